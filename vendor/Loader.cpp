// The loader: finds and loads the vendor library on the first vklInit, keeps it loaded for the
// process, and unloads it when a vklClose succeeds. Logs nothing; results go to the caller.
#include "vendor/Loader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace {

// Process-wide, both null at start (see Loader.h for the threading contract).
Platform::ModuleHandle hinstLib = nullptr;
// The caller's own record from the last vklSetRuntimePath accepted while not loaded.
_vkl_runtime_path_args_t* pRuntimeArgs = nullptr;
// What the last successful load was given, kept for diagnostics only; no allocation, so the
// copy costs nothing at unload or process end.
char16_t loadedPath[Vendor::kPathBufferLength] = {};
bool loadedFromRuntimePath = false;
// The last failed attempt's path and reason, in buffers of their own for the same reason.
char16_t failedPath[Vendor::kPathBufferLength] = {};
char failureReason[512] = {};
bool loadFailed = false;

// Confines the search for a bare file name to the system folder (and the DLL's own
// dependencies with it); a full path names the file itself.
constexpr std::uint32_t kLoadLibrarySearchSystem32 = 0x00000800;

constexpr char16_t kLibraryBaseName[] = u"VorkalLib";

using InitFunction = _vkl_result_t (*)(_vkl_init_args_t*, _vkl_api_handle_t**);
using CloseFunction = _vkl_result_t (*)(_vkl_api_handle_t*);
using SetRuntimePathFunction = _vkl_result_t (*)(_vkl_runtime_path_args_t*);

std::uint16_t CallerMajorVersion(const _vkl_init_args_t* initArgs) {
    return static_cast<std::uint16_t>(initArgs->CallerApiVersion >> 16);
}

// Formats the platform's file name pattern with the base name, bounded by `capacityBytes`
// (zero-terminated, cut if it would not fit).
void FormatLibraryFileName(char16_t* out, std::size_t capacityBytes) {
    const std::size_t capacity = capacityBytes / sizeof(char16_t);
    std::size_t written = 0;
    auto put = [&](char16_t c) {
        if (written + 1 < capacity) {
            out[written++] = c;
        }
    };
    const std::u16string_view pattern = Platform::LibraryFileNamePattern();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u's') {
            for (const char16_t* c = kLibraryBaseName; *c != 0; ++c) {
                put(*c);
            }
            ++i;
        } else {
            put(pattern[i]);
        }
    }
    out[written] = 0;
}

// Keeps what the failed attempt was given and why it failed; a reason too long is cut.
void KeepLoadFailure(const char16_t* path, std::string_view reason) {
    failedPath[0] = 0;
    if (path != nullptr) {
        std::memcpy(failedPath, path, sizeof failedPath);
    }
    const std::size_t length = std::min(reason.size(), sizeof failureReason - 1);
    std::memcpy(failureReason, reason.data(), length);
    failureReason[length] = 0;
    loadFailed = true;
}

} // namespace

namespace Vendor {

Platform::EntryPoint LookUpLoaded(const char* name) {
    const Platform::ModuleHandle module = hinstLib;
    const Platform::EntryPoint entry = module != nullptr ? Platform::LookUp(module, name) : nullptr;
    // A library that lacks the entry but depends on ours (or forwards to ours) would answer
    // with our own export, which calls itself forever: that is no vendor entry.
    return entry != nullptr && !Platform::IsInOwnModule(reinterpret_cast<const void*>(entry)) ? entry : nullptr;
}

Platform::ModuleHandle GetLoaderHandle() {
    return hinstLib;
}

LoadedLibrary GetLoadedLibrary() {
    return hinstLib != nullptr ? LoadedLibrary{loadedPath, loadedFromRuntimePath} : LoadedLibrary{};
}

LoadFailure GetLastLoadFailure() {
    return loadFailed ? LoadFailure{failedPath, failureReason} : LoadFailure{};
}

_vkl_result_t GetVorkalAPIDLLPath(_vkl_init_args_t* pInitArgs, char16_t* pwcDLLPath) {
    if (pRuntimeArgs != nullptr && pRuntimeArgs->RuntimePath != nullptr) {
        // A path that does not fit whole is refused: a cut path would name a file the caller
        // never named.
        const char16_t* path = pRuntimeArgs->RuntimePath;
        std::size_t length = 0;
        while (length < kPathBufferLength && path[length] != 0) {
            ++length;
        }
        if (length >= kPathBufferLength) {
            return VKL_RESULT_ERROR_LOAD_FAILED;
        }
        std::memcpy(pwcDLLPath, path, length * sizeof(char16_t));
        pwcDLLPath[length] = 0;
        return VKL_RESULT_SUCCESS;
    }
    if (pInitArgs == nullptr) {
        return VKL_RESULT_ERROR_NOT_LOADED; // no record, so no version to check: nothing is loaded
    }
    if (CallerMajorVersion(pInitArgs) > 1) {
        return VKL_RESULT_ERROR_UNSUPPORTED_VERSION;
    }
    FormatLibraryFileName(pwcDLLPath, kPathBufferLength);
    return VKL_RESULT_SUCCESS;
}

} // namespace Vendor

extern "C" VKL_API _vkl_result_t vklInit(_vkl_init_args_t* pInitDesc, _vkl_api_handle_t** phAPIHandle) {
    if (hinstLib == nullptr) {
        std::unique_ptr<char16_t[]> path(new (std::nothrow) char16_t[Vendor::kPathBufferLength]());
        if (path == nullptr) {
            KeepLoadFailure(nullptr, "out of memory");
            return VKL_RESULT_ERROR_OUT_OF_MEMORY;
        }
        const _vkl_result_t pathResult = Vendor::GetVorkalAPIDLLPath(pInitDesc, path.get());
        if (pathResult != VKL_RESULT_SUCCESS) {
            KeepLoadFailure(nullptr, pathResult == VKL_RESULT_ERROR_UNSUPPORTED_VERSION
                                         ? "no runtime path given, and the caller's major version is above 1"
                                         : "the runtime path is longer than 511 characters");
            return pathResult;
        }
        std::string systemReason;
        hinstLib = Platform::LoadLibrary(path.get(), kLoadLibrarySearchSystem32, &systemReason);
        if (hinstLib == nullptr) {
            KeepLoadFailure(path.get(), systemReason);
            return VKL_RESULT_ERROR_LOAD_FAILED;
        }
        // A path naming this very library would make every entry call itself forever.
        if (Platform::IsOwnModule(hinstLib)) {
            Platform::FreeLibrary(hinstLib);
            hinstLib = nullptr;
            KeepLoadFailure(path.get(), "the file is this library itself, not the vendor library");
            return VKL_RESULT_ERROR_LOAD_FAILED;
        }
        loadFailed = false;
        std::memcpy(loadedPath, path.get(), sizeof loadedPath);
        loadedFromRuntimePath = pRuntimeArgs != nullptr && pRuntimeArgs->RuntimePath != nullptr;
        if (pRuntimeArgs != nullptr) {
            vklSetRuntimePath(pRuntimeArgs); // now passes the record on; its result is not ours
        }
    }
    const auto entry = Vendor::LookUpEntry<InitFunction>("vklInit");
    if (entry == nullptr) {
        return VKL_RESULT_ERROR_NOT_LOADED;
    }
    return entry(pInitDesc, phAPIHandle);
}

extern "C" VKL_API _vkl_result_t vklClose(_vkl_api_handle_t* hAPIHandle) {
    _vkl_result_t result = VKL_RESULT_ERROR_NOT_LOADED;
    if (hinstLib != nullptr) {
        if (const auto entry = Vendor::LookUpEntry<CloseFunction>("vklClose")) {
            result = entry(hAPIHandle);
            if (result == VKL_RESULT_SUCCESS) {
                Platform::FreeLibrary(hinstLib);
                hinstLib = nullptr;
            }
        }
    }
    pRuntimeArgs = nullptr;
    return result;
}

extern "C" VKL_API _vkl_result_t vklSetRuntimePath(_vkl_runtime_path_args_t* pArgs) {
    if (hinstLib != nullptr) {
        const auto entry = Vendor::LookUpEntry<SetRuntimePathFunction>("vklSetRuntimePath");
        return entry != nullptr ? entry(pArgs) : VKL_RESULT_ERROR_NOT_LOADED;
    }
    // A missing record is answered as a record without a path: nothing is stored.
    if (pArgs == nullptr || pArgs->RuntimePath == nullptr) {
        return VKL_RESULT_ERROR_NOT_LOADED;
    }
    pRuntimeArgs = pArgs;
    return VKL_RESULT_SUCCESS;
}
