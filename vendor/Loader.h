// The loader's process-wide state as the rest of the library sees it.
//
// REQUIRES: the loader's functions (vklInit, vklClose, vklSetRuntimePath) are called from one
// thread at a time; the state below is read and written without locks.
#pragma once

#include "platform/Platform.h"
#include "vendor/VorkalLib.h"

namespace Vendor {

// The entry of the loaded vendor library with this name, looked up anew on every call; null
// when the library is not loaded or has no such entry.
Platform::EntryPoint LookUpLoaded(const char* name);

template <class Function>
Function LookUpEntry(const char* name) {
    return reinterpret_cast<Function>(LookUpLoaded(name));
}

// The loaded vendor library's module handle (null while not loaded). Nothing in the library
// needs it; it is kept for hosts linking the loader statically.
Platform::ModuleHandle GetLoaderHandle();

// Writes the file name or path to load into the 512-character buffer `pwcDLLPath`.
_vkl_result_t GetVorkalAPIDLLPath(_vkl_init_args_t* pInitArgs, char16_t* pwcDLLPath);

inline constexpr std::size_t kPathBufferLength = 512;

// How the loaded vendor library was named to the system loader, for diagnostics: the runtime
// path or the default file name, as passed. `path` is null while the library is not loaded.
struct LoadedLibrary {
    const char16_t* path = nullptr; // zero-terminated, valid until the library is unloaded
    bool fromRuntimePath = false;
};
LoadedLibrary GetLoadedLibrary();

// Why the last attempt to load failed, for diagnostics: the file name or path handed to the
// system loader (empty when the attempt stopped before it) and the reason, the system loader's
// own text where it gave one. Both null when the last attempt succeeded or none was made; kept
// until the next attempt.
struct LoadFailure {
    const char16_t* path = nullptr; // zero-terminated
    const char* reason = nullptr;   // UTF-8, zero-terminated
};
LoadFailure GetLastLoadFailure();

} // namespace Vendor
