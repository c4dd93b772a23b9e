// The loader: finds and loads the vendor library on the first vklInit, keeps it loaded for the
// process, and unloads it when a vklClose succeeds. Logs nothing; results go to the caller.
//
// Each load has a record: the module, the load's number and a count of holds. While the load
// is current, its publication in `current` is one hold; every call into the library is one
// more for its length. Whoever drops the last hold releases the module, so an unload never
// pulls the library from under a call still inside it. Records are never freed: a record whose
// holds have run out is reused by a later load, which is what lets a call read `current` and
// then take a hold without any lock (it takes one only while the count is above zero, then
// checks that the record is still the current one).
#include "vendor/Loader.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>

namespace Vendor::Detail {

constinit std::atomic<Load*> current{nullptr};
VORKAL_FAST_TLS constinit thread_local Scope scope;

} // namespace Vendor::Detail

namespace {

using Vendor::Load;
using Vendor::Detail::current;
using Vendor::Detail::scope;
std::atomic<std::uint64_t> latestLoad{0};

// The loader's lock: taken by vklInit to load, and by the calls that read or change the
// pending runtime path. Never taken on the forwarding path, and never held across the
// library's own vklInit or vklClose. It is held across the system loader's load (the library's
// start-up code runs inside it) and across the loaded library's vklSetRuntimePath; a call back
// into the loader from either, on the same thread, never takes it again (see lockedByCall).
std::mutex loaderLock;
Load staticRecords[4];
Load* records = nullptr;                          // made beyond the static ones, under loaderLock
std::uint64_t loadsMade = 0;                      // under loaderLock
_vkl_runtime_path_args_t* pRuntimeArgs = nullptr; // under loaderLock; the caller's own record
// The last failed attempt's path and reason, under loaderLock; buffers of their own, so that
// keeping them allocates nothing.
char16_t failedPath[Vendor::kPathBufferLength] = {};
char failureReason[512] = {};
bool loadFailed = false;

// What this thread's loader calls hold while they are inside the vendor library, so that a
// fault guard's jump out of them can give it back (RecoverFromFault): the holds of the calls in
// flight (more than one when the vendor's code calls the loader back), the load receiving the
// pending record, and the loader's lock. Plain values, no destructors: nothing in these frames
// needs unwinding.
constexpr int kMaxHeldByCalls = 8;
thread_local Load* heldByCalls[kMaxHeldByCalls] = {};
thread_local int heldByCallsDepth = 0;
thread_local Load* receivingByCall = nullptr;
thread_local bool lockedByCall = false;

// Counts a hold as this thread's while its vendor call runs. Beyond the depth kept, a hold is
// not counted: a fault there costs a module that stays loaded, never a double release.
void PushHeld(Load* load) {
    if (heldByCallsDepth < kMaxHeldByCalls) {
        heldByCalls[heldByCallsDepth] = load;
    }
    ++heldByCallsDepth;
}

void PopHeld() {
    --heldByCallsDepth;
    if (heldByCallsDepth < kMaxHeldByCalls) {
        heldByCalls[heldByCallsDepth] = nullptr;
    }
}

void Lock() {
    loaderLock.lock();
    lockedByCall = true;
}

void Unlock() {
    lockedByCall = false;
    loaderLock.unlock();
}

// Holds the current load once its pending record has been passed on, waiting on the loader's
// lock while it is being passed (a load receives the record before anything but a forwarder
// reaches it); null while not loaded. Not for a call made back from the vendor's code inside
// the loader, which holds that lock already.
Load* HoldReady() {
    Load* load = Vendor::HoldLoad();
    if (load != nullptr && load->receivingRecord.load(std::memory_order_acquire)) {
        Vendor::Release(load);
        Lock();
        load = Vendor::HoldLoad();
        Unlock();
    }
    return load;
}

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

// Keeps what the failed attempt was given and why it failed; a reason too long is cut. Under
// loaderLock.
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

// A free record for a new load; null when memory is short. Under loaderLock. A few records
// live in static storage, which covers a load and the ones still held by calls that block;
// more come from the heap and stay for the process.
Load* FreeRecord() {
    for (Load& record : staticRecords) {
        if (record.holds.load(std::memory_order_acquire) == 0) {
            return &record;
        }
    }
    for (Load* record = records; record != nullptr; record = record->next) {
        if (record->holds.load(std::memory_order_acquire) == 0) {
            return record;
        }
    }
    Load* const record = new (std::nothrow) Load();
    if (record != nullptr) {
        record->next = records;
        records = record;
    }
    return record;
}

const char* PathFailureReason(_vkl_result_t result) {
    switch (result) {
        case VKL_RESULT_ERROR_UNSUPPORTED_VERSION:
            return "no runtime path given, and the caller's major version is above 1";
        case VKL_RESULT_ERROR_NOT_LOADED:
            return "no runtime path given, and no init-args record to read the version from";
        default:
            return "the runtime path is longer than 511 characters";
    }
}

// Loads the library file into a free record, not yet held or published. Its frame holds the
// path buffer and the system's reason, both released when it returns: LoadLibraryFile then
// calls into the library under the fault guard, whose recovery runs no destructor. Under
// loaderLock, while not loaded.
_vkl_result_t OpenLibraryFile(_vkl_init_args_t* pInitDesc, Load*& opened) {
    std::unique_ptr<char16_t[]> path(new (std::nothrow) char16_t[Vendor::kPathBufferLength]());
    if (path == nullptr) {
        KeepLoadFailure(nullptr, "out of memory");
        return VKL_RESULT_ERROR_OUT_OF_MEMORY;
    }
    const _vkl_result_t pathResult = Vendor::GetVorkalAPIDLLPath(pInitDesc, path.get());
    if (pathResult != VKL_RESULT_SUCCESS) {
        KeepLoadFailure(nullptr, PathFailureReason(pathResult));
        return pathResult;
    }
    std::string systemReason;
    const Platform::ModuleHandle module = Platform::LoadLibrary(path.get(), kLoadLibrarySearchSystem32, &systemReason);
    if (module == nullptr) {
        KeepLoadFailure(path.get(), systemReason);
        return VKL_RESULT_ERROR_LOAD_FAILED;
    }
    // A path naming this very library would make every entry call itself forever.
    if (Platform::IsOwnModule(module)) {
        Platform::FreeLibrary(module);
        KeepLoadFailure(path.get(), "the file is this library itself, not the vendor library");
        return VKL_RESULT_ERROR_LOAD_FAILED;
    }
    Load* const load = FreeRecord();
    if (load == nullptr) {
        Platform::FreeLibrary(module);
        KeepLoadFailure(nullptr, "out of memory");
        return VKL_RESULT_ERROR_OUT_OF_MEMORY;
    }
    loadFailed = false;
    load->module = module;
    load->number = ++loadsMade;
    std::memcpy(load->path, path.get(), sizeof load->path);
    load->fromRuntimePath = pRuntimeArgs != nullptr && pRuntimeArgs->RuntimePath != nullptr;
    opened = load;
    return VKL_RESULT_SUCCESS;
}

// Loads the library and makes it the current load at once, then passes the pending record to
// the library's own vklSetRuntimePath under a hold of this call's, which it hands on to the
// caller in `held`; from the publication on, the library is loaded whatever that call does (a
// fault inside it gives back only the call's hold). `held` is null when the vendor's own code
// closed the library from inside that call. Under loaderLock, while not loaded. Nothing with a
// destructor lives in this frame.
_vkl_result_t LoadLibraryFile(_vkl_init_args_t* pInitDesc, Load*& held) {
    Load* load = nullptr;
    const _vkl_result_t opened = OpenLibraryFile(pInitDesc, load);
    if (opened != VKL_RESULT_SUCCESS) {
        return opened;
    }
    _vkl_runtime_path_args_t* const pending = pRuntimeArgs;
    load->receivingRecord.store(pending != nullptr, std::memory_order_relaxed);
    load->holds.store(2, std::memory_order_release); // the publication's and this call's
    latestLoad.store(load->number, std::memory_order_release);
    current.store(load, std::memory_order_release);
    if (pending != nullptr) {
        if (const auto entry = Vendor::EntryOf<SetRuntimePathFunction>(load, "vklSetRuntimePath")) {
            receivingByCall = load;
            PushHeld(load);
            static_cast<void>(entry(pending)); // its result is not ours
            PopHeld();
            receivingByCall = nullptr;
        }
        load->receivingRecord.store(false, std::memory_order_release);
    }
    if (current.load(std::memory_order_acquire) != load) {
        Vendor::Release(load); // closed from inside: the module goes with the last hold
        load = nullptr;
    }
    held = load;
    return VKL_RESULT_SUCCESS;
}

// Calls the load's entry of this name with `args`, counting the call's hold as this thread's
// while it runs; VKL_RESULT_ERROR_NOT_LOADED when the load has no such entry.
template <class Function, class... Args>
_vkl_result_t CallHeld(Load* load, const char* name, Args... args) {
    const auto entry = Vendor::EntryOf<Function>(load, name);
    if (entry == nullptr) {
        return VKL_RESULT_ERROR_NOT_LOADED;
    }
    PushHeld(load);
    const _vkl_result_t result = entry(args...);
    PopHeld();
    return result;
}

} // namespace

namespace Vendor {

bool HasLoadedEntry(const char* name) {
    Load* const load = Vendor::HoldLoad();
    if (load == nullptr) {
        return false;
    }
    const bool found = LookUpIn(load, name) != nullptr;
    Release(load);
    return found;
}

std::uint64_t LatestLoad() {
    return latestLoad.load(std::memory_order_acquire);
}

LoadScope::LoadScope(std::uint64_t load) : outerLoad_(scope.load), outerHold_(scope.hold) {
    scope.load = load;
    if (load == 0) {
        scope.hold = nullptr;
    } else if (outerHold_ != nullptr && outerHold_->number == load) {
        scope.hold = outerHold_;
    } else {
        hold_ = Vendor::HoldLoad();
        if (hold_ != nullptr && hold_->number != load) {
            Release(hold_); // a later load: the scope's own is gone, and load numbers only grow
            hold_ = nullptr;
        }
        scope.hold = hold_;
    }
}

LoadScope::~LoadScope() {
    scope.load = outerLoad_;
    scope.hold = outerHold_;
    if (hold_ != nullptr) {
        Release(hold_);
    }
}

void RecoverFromFault() {
    if (Load* const load = receivingByCall) {
        receivingByCall = nullptr;
        load->receivingRecord.store(false, std::memory_order_release);
    }
    for (int depth = std::min(heldByCallsDepth, kMaxHeldByCalls); depth > 0; --depth) {
        Release(heldByCalls[depth - 1]);
        heldByCalls[depth - 1] = nullptr;
    }
    heldByCallsDepth = 0;
    if (lockedByCall) {
        Unlock();
    }
}

Platform::ModuleHandle GetLoaderHandle() {
    Load* const load = Vendor::HoldLoad();
    if (load == nullptr) {
        return nullptr;
    }
    const Platform::ModuleHandle module = load->module;
    Release(load);
    return module;
}

LoadFailure GetLastLoadFailure() {
    LoadFailure failure;
    if (lockedByCall) { // asked from vendor code the loader is running: the lock is ours already
        if (loadFailed) {
            failure = {true, failedPath, failureReason};
        }
        return failure;
    }
    Lock();
    try {
        if (loadFailed) {
            failure = {true, failedPath, failureReason};
        }
    } catch (...) {
        Unlock();
        throw;
    }
    Unlock();
    return failure;
}

LoadedLibrary GetLoadedLibrary() {
    Load* const load = Vendor::HoldLoad();
    if (load == nullptr) {
        return {};
    }
    LoadedLibrary loaded;
    try {
        loaded = {true, load->path, load->fromRuntimePath, Platform::ModuleFilePath(load->module)};
    } catch (...) {
        Release(load);
        throw;
    }
    Release(load);
    return loaded;
}

_vkl_result_t GetVorkalAPIDLLPath(_vkl_init_args_t* pInitArgs, char16_t* pwcDLLPath) {
    // Called by the loader under its lock; pRuntimeArgs is read there only.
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

_vkl_result_t Init(_vkl_init_args_t* pInitDesc, _vkl_api_handle_t** phAPIHandle, std::uint64_t* loadNumber) {
    Load* load = nullptr;
    if (lockedByCall) {
        // Called back from vendor code this thread's loader is running. Inside the loaded
        // library's vklSetRuntimePath the library is loaded; inside its start-up code nothing
        // is, and nothing may change while the system loader runs.
        load = Vendor::HoldLoad();
        if (load == nullptr) {
            return VKL_RESULT_ERROR_NOT_LOADED;
        }
    } else {
        load = HoldReady();
        if (load == nullptr) {
            Lock();
            load = Vendor::HoldLoad(); // another thread may have loaded it meanwhile
            if (load == nullptr) {
                const _vkl_result_t loaded = LoadLibraryFile(pInitDesc, load);
                if (loaded != VKL_RESULT_SUCCESS) {
                    Unlock();
                    return loaded;
                }
            }
            Unlock();
            if (load == nullptr) {
                return VKL_RESULT_ERROR_NOT_LOADED; // the library closed itself while loading
            }
        }
    }
    _vkl_result_t result = VKL_RESULT_ERROR_NOT_LOADED;
    if (const auto entry = EntryOf<InitFunction>(load, "vklInit")) {
        if (loadNumber != nullptr) {
            *loadNumber = load->number;
        }
        PushHeld(load);
        result = entry(pInitDesc, phAPIHandle);
        PopHeld();
    }
    Release(load);
    return result;
}

} // namespace Vendor

extern "C" VORKAL_API _vkl_result_t vklInit(_vkl_init_args_t* pInitDesc, _vkl_api_handle_t** phAPIHandle) {
    return Vendor::Init(pInitDesc, phAPIHandle, nullptr);
}

extern "C" VORKAL_API _vkl_result_t vklClose(_vkl_api_handle_t* hAPIHandle) {
    // Called back from the vendor's start-up code, the library is not loaded yet and the pending
    // runtime path is the load's: nothing changes.
    const bool calledBack = lockedByCall;
    Load* const load = calledBack ? Vendor::HoldLoad() : HoldReady();
    if (calledBack && load == nullptr) {
        return VKL_RESULT_ERROR_NOT_LOADED;
    }
    _vkl_result_t result = VKL_RESULT_ERROR_NOT_LOADED;
    if (load != nullptr) {
        result = CallHeld<CloseFunction>(load, "vklClose", hAPIHandle);
        // Not loaded at once for every new call; the module goes with the last hold. Only one of
        // two closes that succeed together unpublishes the load.
        Load* published = load;
        if (result == VKL_RESULT_SUCCESS &&
            current.compare_exchange_strong(published, nullptr, std::memory_order_acq_rel)) {
            Vendor::Release(load);
        }
        Vendor::Release(load);
    }
    if (calledBack) {
        pRuntimeArgs = nullptr; // the lock is this thread's already
        return result;
    }
    Lock();
    pRuntimeArgs = nullptr;
    Unlock();
    return result;
}

extern "C" VORKAL_API _vkl_result_t vklSetRuntimePath(_vkl_runtime_path_args_t* pArgs) {
    const bool calledBack = lockedByCall;
    if (!calledBack) {
        Lock();
    }
    if (Load* const load = Vendor::HoldLoad()) {
        if (!calledBack) {
            Unlock();
        }
        const _vkl_result_t result = CallHeld<SetRuntimePathFunction>(load, "vklSetRuntimePath", pArgs);
        Vendor::Release(load);
        return result;
    }
    if (calledBack) {
        return VKL_RESULT_ERROR_NOT_LOADED; // from the start-up code: the pending path stays the load's
    }
    // Decided under the lock, so a load in another thread either sees this record or has
    // already made the library loaded.
    // A missing record is answered as a record without a path: nothing is stored.
    if (pArgs == nullptr || pArgs->RuntimePath == nullptr) {
        Unlock();
        return VKL_RESULT_ERROR_NOT_LOADED;
    }
    pRuntimeArgs = pArgs;
    Unlock();
    return VKL_RESULT_SUCCESS;
}
