// The forwarding entry points: VorkalLib's whole C interface under its own names.
//
// Each one looks the function of its own name up in the loaded vendor library, on every call
// (nothing is cached, so a reloaded library is the one called; inside a LoadScope of an earlier
// load, none is), and calls it with the arguments unchanged. When the library is not loaded, or
// lacks that entry, the caller gets VKL_RESULT_ERROR_NOT_LOADED and its arguments are not
// touched. Nothing is logged. A call holds the load it calls into until it returns, without a
// lock; inside a LoadScope, the scope's hold serves every call (see Loader.h).
#include "vendor/Loader.h"

#define VKL_FUNCTION(name, params, args)                                                                               \
    extern "C" VORKAL_API _vkl_result_t name params {                                                                  \
        const Vendor::CallTarget target = Vendor::HoldForCall(#name);                                                  \
        const auto entry = reinterpret_cast<_vkl_result_t(*) params>(target.entry);                                    \
        const _vkl_result_t result = entry != nullptr ? entry args : VKL_RESULT_ERROR_NOT_LOADED;                      \
        if (target.held != nullptr) {                                                                                  \
            Vendor::Release(target.held);                                                                              \
        }                                                                                                              \
        return result;                                                                                                 \
    }
#include "vendor/Functions.inc"
#undef VKL_FUNCTION

// The one check of the table against the vendor's interface: the rows of each group, counted
// here, against its numbers of forwarded functions, loader entries and exports, stated here only.
namespace {
#define VKL_FUNCTION(name, params, args) +1
constexpr int kForwardedRows = 0
#include "vendor/Functions.inc"
    ;
#undef VKL_FUNCTION
#define VKL_FUNCTION(name, params, args)
#define VKL_LOADER_FUNCTION(name, params, args) +1
constexpr int kLoaderRows = 0
#include "vendor/Functions.inc"
    ;
#undef VKL_LOADER_FUNCTION
#undef VKL_FUNCTION
static_assert(kForwardedRows == 102 && kLoaderRows == 3 && kForwardedRows + kLoaderRows == 105);
} // namespace
