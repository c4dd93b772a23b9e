// The Windows system header as the tests that call the system directly take it: without the
// min and max macros, which would break std::min and std::max (libstdc++'s mingw headers may
// have defined NOMINMAX already), and without the parts of the header no test uses.
#pragma once

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif
