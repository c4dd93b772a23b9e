/* The one home of the export attribute of the library: its public C++ classes and the C entry
 * points it exports under the vendor's names. The library is built with hidden visibility, so a
 * class or function is reachable from a host only when marked with it. Plain preprocessor, so
 * the C header vendor/VorkalLib.h takes it too. */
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
