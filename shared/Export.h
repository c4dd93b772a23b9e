// The one home of the export attribute for the library's public C++ classes. The library is
// built with hidden visibility, so a class is reachable from a host only when marked with it.
#pragma once

#if defined(_WIN32)
#if defined(VORKAL_BUILDING_LIBRARY)
#define VORKAL_API __declspec(dllexport)
#else
#define VORKAL_API __declspec(dllimport)
#endif
#else
#define VORKAL_API __attribute__((visibility("default")))
#endif
