// The loader's process-wide state as the rest of the library sees it.
//
// Threads: every function here, and the loader's exported vklInit, vklClose and
// vklSetRuntimePath, may be called from any thread at any time. A load is published as soon as
// its module is stored; until it has passed a pending runtime path on to the library's own
// vklSetRuntimePath, vklInit, vklClose and vklSetRuntimePath on other threads wait for it, while
// forwarders reach the library already. Called back on the loading thread from the vendor's
// code (its start-up while the system loader runs, or its vklSetRuntimePath), they never wait:
// from the start-up code they answer VKL_RESULT_ERROR_NOT_LOADED and change nothing; from the
// vklSetRuntimePath they act on the loaded library. A load is the library file
// loaded by one vklInit until the vklClose that unloads it; each load has a number of its own,
// counted from 1 for the process. A successful vklClose makes the library "not loaded" at once
// for every call that starts afterwards, while the module itself is released when the last
// call still running inside it has returned (a call that blocks inside the vendor library
// keeps it loaded as long as it blocks). The forwarding path takes no lock: it counts itself
// in and out of the load with atomic operations.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Platform.h"
#include "vendor/VorkalLib.h"

namespace Vendor {

struct Load;

void Release(Load* load);

// What a forwarded call calls into. Within a LoadScope the scope's hold serves (`own` false):
// the load it holds while that is still the current one, else none. Outside one, the current
// load held for the call (`own` true: Release it when the call returns); null while not loaded.
struct CallTarget {
    Load* load = nullptr;
    bool own = false;
};
CallTarget HoldForCall();

// The entry of this name in the load's module, or null when it has none. An entry that lies
// inside our own library counts as none: a library that lacks the entry but depends on ours
// (or forwards to ours) would answer with our own export, which calls itself forever.
Platform::EntryPoint LookUpIn(const Load* load, const char* name);

template <class Function>
Function EntryOf(const Load* load, const char* name) {
    return reinterpret_cast<Function>(LookUpIn(load, name));
}

// Whether the loaded vendor library has an entry of this name (it is looked up, never kept or
// called); false when the library is not loaded.
bool HasLoadedEntry(const char* name);

// The number of the most recent load of the process; 0 before the first.
std::uint64_t LatestLoad();

// Ties the vendor calls the calling thread makes while it lives to the load numbered `load`,
// and holds that load once for all of them, so that a public operation pays one hold however
// many vendor calls it makes. Once that load is no longer the current one (a close succeeded,
// on any thread), they answer VKL_RESULT_ERROR_NOT_LOADED as if it were not loaded; the module
// stays until the scope ends. 0 ties them to nothing and holds nothing: each call holds for
// itself. Scopes nest; the innermost one counts, and one of the same load as the scope around it
// takes no hold of its own.
class LoadScope {
public:
    explicit LoadScope(std::uint64_t load);
    ~LoadScope();
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;

private:
    std::uint64_t outerLoad_;
    Load* outerHold_;
    Load* hold_ = nullptr; // taken by this scope
};

// vklInit, also telling the number of the load the opened context belongs to (`load` is left
// as it was when the call fails before the library's own vklInit is called).
_vkl_result_t Init(_vkl_init_args_t* pInitDesc, _vkl_api_handle_t** phAPIHandle, std::uint64_t* load);

// Lets go of what this thread's loader calls held when a fault guard cut them short inside the
// vendor library (the holds of the calls in flight, the loader's own lock, the mark of a load
// receiving the pending record); harmless otherwise. A load published before the fault stays
// loaded.
void RecoverFromFault();

// The loaded vendor library's module handle (null while not loaded); it may be unloaded by
// another thread as soon as it is returned. Nothing in the library needs it; it is kept for
// hosts linking the loader statically.
Platform::ModuleHandle GetLoaderHandle();

// Writes the file name or path to load into the 512-character buffer `pwcDLLPath`.
_vkl_result_t GetVorkalAPIDLLPath(_vkl_init_args_t* pInitArgs, char16_t* pwcDLLPath);

inline constexpr std::size_t kPathBufferLength = 512;

// How the loaded vendor library was named to the system loader, for diagnostics: the runtime
// path or the default file name, as passed, and the file the system loaded for it. `loaded`
// is false while the library is not loaded.
struct LoadedLibrary {
    bool loaded = false;
    std::u16string path;
    bool fromRuntimePath = false;
    std::u16string file;
};
LoadedLibrary GetLoadedLibrary();

// Why the last attempt to load failed, for diagnostics: the file name or path handed to the
// system loader (empty when the attempt stopped before it) and the reason, the system loader's
// own text where it gave one. `failed` is false when the last attempt succeeded or none was
// made; kept until the next attempt. A copy, taken under the loader's lock.
struct LoadFailure {
    bool failed = false;
    std::u16string path;
    std::string reason; // UTF-8
};
LoadFailure GetLastLoadFailure();

} // namespace Vendor
