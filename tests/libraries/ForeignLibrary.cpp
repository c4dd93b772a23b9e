// A library that is not the vendor's yet answers a look-up of its entries with ours: on POSIX it
// links our library and has no vendor entry of its own (a look-up also searches the
// dependencies); on Windows its exports forward to ours (ForeignLibrary.def). The loader must
// take neither for the vendor's.
#include "vendor/VorkalLib.h"

#if defined(_WIN32)
#define FOREIGN_EXPORT __declspec(dllexport)
#else
#define FOREIGN_EXPORT __attribute__((visibility("default")))
#endif

// Makes the dependency on our library a real one, so the linker keeps it.
extern "C" FOREIGN_EXPORT _vkl_result_t vorkal_foreign_close() {
    return vklClose(nullptr);
}
