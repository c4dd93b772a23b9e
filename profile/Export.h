/* The export attribute of the profile library (VorkalProfile): its public functions, classes and
 * tables. The library is built with hidden visibility, so only what is marked with it is
 * reachable from a host. */
#pragma once

#if defined(_WIN32)
#if defined(VORKAL_PROFILE_BUILDING)
#define VORKAL_PROFILE_API __declspec(dllexport)
#else
#define VORKAL_PROFILE_API __declspec(dllimport)
#endif
#else
#define VORKAL_PROFILE_API __attribute__((visibility("default")))
#endif
