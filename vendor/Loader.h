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

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/Platform.h"
#include "vendor/VorkalLib.h"

namespace Vendor {

inline constexpr std::size_t kPathBufferLength = 512;

// One load's record (see Loader.cpp): a module and a count of holds. Here, with the state the
// forwarding path reads, so that a forwarded call's hold, look-up and release are inline and the
// only call it makes is the look-up in the system's loader; Loader.cpp alone writes them.
struct Load {
    std::atomic<std::uint64_t> holds{0}; // 0: the record is free for a later load
    // Set while the load's vklSetRuntimePath is given the pending record, under the loader's lock.
    std::atomic<bool> receivingRecord{false};
    // Written only while the record is free, read only under a hold.
    Platform::ModuleHandle module = nullptr;
    std::uint64_t number = 0;
    char16_t path[kPathBufferLength] = {}; // what the load was given, for diagnostics
    bool fromRuntimePath = false;
    Load* next = nullptr; // every record made, under the loader's lock
};

namespace Detail {

extern constinit std::atomic<Load*> current; // the load while loaded, published with one hold

// The calling thread's innermost LoadScope: the load it ties the calls to (0: none), and that
// load, held by a scope (null when the scope holds none). Read by every forwarded call.
struct Scope {
    std::uint64_t load = 0;
    Load* hold = nullptr;
};
VORKAL_FAST_TLS extern constinit thread_local Scope scope;

} // namespace Detail

// Drops a hold; the last one releases the module.
inline void Release(Load* load) {
    // Read while still held: once the count reaches zero a later load may reuse the record.
    const Platform::ModuleHandle module = load->module;
    if (load->holds.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        Platform::FreeLibrary(module);
    }
}

// Holds the current load, whatever the thread's scope; null while not loaded. A record is held
// only while its count is above zero, then checked to be still the current one.
inline Load* HoldLoad() {
    for (;;) {
        Load* const load = Detail::current.load(std::memory_order_acquire);
        if (load == nullptr) {
            return nullptr;
        }
        // Mostly the publication's hold alone: tried first, the count read only when it fails.
        std::uint64_t holds = 1;
        while (!load->holds.compare_exchange_weak(holds, holds + 1, std::memory_order_acquire,
                                                  std::memory_order_relaxed)) {
            if (holds == 0) {
                break; // freed meanwhile: read `current` again
            }
        }
        if (holds != 0) {
            if (Detail::current.load(std::memory_order_acquire) == load) {
                return load;
            }
            // Unloaded, or unloaded and loaded again, while we took the hold.
            Release(load);
        }
    }
}

// The entry of this name in the load's module, or null when it has none. An entry that lies
// inside our own library counts as none: a library that lacks the entry but depends on ours
// (or forwards to ours) would answer with our own export, which calls itself forever.
inline Platform::EntryPoint LookUpIn(const Load* load, const char* name) {
    const Platform::EntryPoint entry = Platform::LookUp(load->module, name);
    return entry != nullptr && !Platform::IsInOwnModule(reinterpret_cast<const void*>(entry)) ? entry : nullptr;
}

template <class Function>
Function EntryOf(const Load* load, const char* name) {
    return reinterpret_cast<Function>(LookUpIn(load, name));
}

// What a forwarded call calls: the entry of its name in the load it calls into, looked up anew
// on every call (null when there is none to call), and the load the call holds for itself
// (`held`: Release it when the call returns; null when it holds none). Within a LoadScope the
// scope's hold serves: the entry is looked up in the load the scope holds while that is still
// the current one, else there is none. Outside one, the current load is held for the call; no
// entry while not loaded.
struct CallTarget {
    Load* held = nullptr;
    Platform::EntryPoint entry = nullptr;
};
inline CallTarget HoldForCall(const char* name) {
    if (Load* const held = Detail::scope.hold) {
        // Held by the scope, so the record is still this load's; gone once it is not current.
        return {nullptr, Detail::current.load(std::memory_order_acquire) == held ? LookUpIn(held, name) : nullptr};
    }
    if (Detail::scope.load != 0) {
        return {}; // the scope's load was gone when the scope began
    }
    Load* const load = HoldLoad();
    return {load, load != nullptr ? LookUpIn(load, name) : nullptr};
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
