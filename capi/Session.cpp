// The C entry points around the operations: version, lifecycle, the runtime path, the thread's
// last failure, the log and the diagnostics.
#include <list>
#include <memory>
#include <mutex>

#include "capi/Handle.h"
#include "platform/Platform.h"
#include "shared/Logger.h"
#include "vendor/VorkalLib.h"
#include "wrapper/Diagnostics.h"

namespace VorkalC {

// The reference is to the calling thread's own record, so a failure on one thread is never seen
// from another. Don't hand it to a different thread: the record ends with its thread.
CallError& ThreadCallError() {
    thread_local CallError error;
    return error;
}

std::u16string FromUtf8(const char* text) {
    return Platform::Utf8ToUtf16(text);
}

std::string ToUtf8(std::u16string_view text) {
    return Platform::Utf16ToUtf8(text);
}

namespace {

// The loader keeps the caller's record by address and reads it, and its text, at the next
// load. Each path set is kept here; the older ones are dropped once a set is accepted while no
// vendor library is loaded, as the loader then holds the newest alone.
struct RuntimePath {
    // args.RuntimePath points into this string, so the text must not be changed, moved or copied
    // elsewhere once args is filled.
    std::u16string text;
    _vkl_runtime_path_args_t args{};
};
std::mutex runtimePathsLock;
// A list, because its elements keep their addresses while others are added or erased; a vector
// would move the records the loader still points at.
std::list<RuntimePath> runtimePaths;

// The text is read anew on each call, so it can grow between asking for the size and fetching it;
// a host has to check the second result too. `read` is a plain function pointer, so lambdas passed
// here cannot capture anything.
vorkal_result StaticText(const char* operation, std::u16string (*read)(), char* buffer, uint32_t capacity,
                         uint32_t* needed) {
    return Guard(operation, [&] { return PutText(ToUtf8(read()), buffer, capacity, needed); });
}

struct LogCallback {
    vorkal_log_callback callback = nullptr;
    void* context = nullptr;
};
LogCallback logCallback;

// The context given by the logger is unused, since the host's own travels in logCallback beside
// its function.
void ForwardLine(void* /*context*/, std::string_view line) {
    const LogCallback target = logCallback;
    if (target.callback != nullptr) {
        const std::string text(line); // zero-terminated for the host
        // The text ends with this call, so a host that wants to keep a line must copy it inside
        // the callback.
        target.callback(target.context, text.c_str());
    }
}

} // namespace
} // namespace VorkalC

using namespace VorkalC;

extern "C" const char* vorkal_version(void) {
    return VORKAL_C_VERSION;
}

// ---- Lifecycle ----------------------------------------------------------------------------------

extern "C" vorkal_result vorkal_wrapper_create(int32_t run_in_service, vorkal_wrapper** wrapper) {
    return Guard("Wrapper", [&]() -> vorkal_result {
        if (wrapper == nullptr) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        *wrapper = new vorkal_wrapper(run_in_service != 0);
        return VORKAL_OK;
    });
}

extern "C" vorkal_result vorkal_wrapper_open(vorkal_wrapper* wrapper) {
    return Guard("InitializeVorkalLibraryHandle", [&]() -> vorkal_result {
        if (wrapper == nullptr) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        return wrapper->wrapper.InitializeVorkalLibraryHandle() ? VORKAL_OK : VORKAL_ERROR_FAILED;
    });
}

extern "C" vorkal_result vorkal_wrapper_close(vorkal_wrapper* wrapper) {
    return Guard("CloseVorkalLibraryHandle", [&]() -> vorkal_result {
        if (wrapper == nullptr) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        // The handle itself survives the close and still has to be passed to
        // vorkal_wrapper_destroy.
        wrapper->wrapper.CloseVorkalLibraryHandle();
        return VORKAL_OK;
    });
}

extern "C" void vorkal_wrapper_destroy(vorkal_wrapper* wrapper) {
    // Null is allowed, as delete ignores it. A handle may be destroyed only once.
    delete wrapper;
}

extern "C" vorkal_result vorkal_set_runtime_path(const char* path) {
    return Guard("vklSetRuntimePath", [&]() -> vorkal_result {
        if (path == nullptr) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        // Held to the end, so that the last list element stays this call's own set and the list's
        // order matches the order in which the loader got the sets.
        const std::lock_guard<std::mutex> lock(runtimePathsLock);
        // The record is built in its final place before anything takes its address. The text comes
        // first, then the pointer to it: a short string can live inside the object, so assigning
        // or moving it later would leave the pointer stale.
        RuntimePath& kept = runtimePaths.emplace_back();
        kept.text = FromUtf8(path);
        kept.args.Size = sizeof kept.args;
        kept.args.RuntimePath = kept.text.c_str();
        const bool loaded = VorkalApi::Diagnostics::VendorLibrary().Source != VorkalApi::VendorLibrarySource::NotLoaded;
        if (vklSetRuntimePath(&kept.args) != VKL_RESULT_SUCCESS) {
            // Only the refused set goes. The earlier ones stay, because the loader may still hold
            // one of them.
            runtimePaths.pop_back();
            return VORKAL_ERROR_FAILED;
        }
        if (!loaded) {
            // Keeps the last element alone: of three sets the first two go, and with a single set
            // the range is empty. While a library is loaded nothing is dropped, so the list grows
            // by one with each accepted path.
            runtimePaths.erase(runtimePaths.begin(), std::prev(runtimePaths.end()));
        }
        return VORKAL_OK;
    });
}

// ---- The thread's last failure ------------------------------------------------------------------

namespace {

// The thread's last failure as texts: the C library's own, else the library's logged failure.
bool LastFailureTexts(std::string& operation, std::string& message, vorkal_error* error) {
    const CallError& own = ThreadCallError();
    if (own.active) {
        operation = own.operation;
        message = own.message;
        if (error != nullptr) {
            error->result = own.result;
            // Own failures carry no vendor code but may name a feature; logged ones are the
            // reverse. A range error gives code 0 and its feature, a failed DPST read gives
            // 0x40000001 and feature -1.
            error->code = 0;
            error->feature = own.feature;
        }
        return true;
    }
    const std::optional<VorkalApi::LoggedFailure> logged = VorkalApi::Diagnostics::LastFailure();
    if (!logged) {
        return false;
    }
    operation = ToUtf8(logged->Operation);
    message = ToUtf8(logged->Description);
    if (error != nullptr) {
        error->result = VORKAL_ERROR_FAILED;
        error->code = logged->Code;
        error->feature = -1;
    }
    return true;
}

} // namespace

// The caller sets size first; a larger record is accepted and only the known fields are written.
// VORKAL_OK as the return value means the record was read, while the failure itself is in
// error->result.
extern "C" vorkal_result vorkal_last_error(vorkal_error* error) {
    if (error == nullptr || error->size < sizeof *error) {
        return VORKAL_ERROR_INVALID_ARGUMENT;
    }
    // Reading leaves the failure in place, as a host asks for the record, the operation and the
    // message in separate calls. No exception may cross into C, and bad_alloc is caught first
    // because the general handler would swallow it.
    try {
        std::string operation;
        std::string message;
        if (!LastFailureTexts(operation, message, error)) {
            error->result = VORKAL_OK;
            error->code = 0;
            error->feature = -1;
        }
        return VORKAL_OK;
    } catch (const std::bad_alloc&) {
        return VORKAL_ERROR_OUT_OF_MEMORY;
    } catch (...) {
        return VORKAL_ERROR_FAILED;
    }
}

namespace {

vorkal_result LastFailureText(bool wantOperation, char* buffer, uint32_t capacity, uint32_t* needed) {
    try {
        std::string operation;
        std::string message;
        // The result can be ignored: without a failure both texts stay empty, and the host gets an
        // empty text rather than an error.
        LastFailureTexts(operation, message, nullptr);
        return PutText(wantOperation ? operation : message, buffer, capacity, needed);
    } catch (const std::bad_alloc&) {
        return VORKAL_ERROR_OUT_OF_MEMORY;
    } catch (...) {
        return VORKAL_ERROR_FAILED;
    }
}

} // namespace

extern "C" vorkal_result vorkal_last_error_operation(char* buffer, uint32_t capacity, uint32_t* needed) {
    return LastFailureText(true, buffer, capacity, needed);
}

extern "C" vorkal_result vorkal_last_error_message(char* buffer, uint32_t capacity, uint32_t* needed) {
    return LastFailureText(false, buffer, capacity, needed);
}

extern "C" void vorkal_clear_last_error(void) {
    // Both must be cleared, or the logged failure would show up once the own one is gone. The own
    // texts remain but are not read while active is false.
    ThreadCallError().active = false;
    VorkalApi::Diagnostics::ClearLastFailure();
}

// ---- Log ----------------------------------------------------------------------------------------

namespace {

// Failures here are only returned, not stored as the thread's last failure.
vorkal_result Log(const char* message, void (Shared::Logger::*write)(const std::u16string&)) {
    try {
        if (message == nullptr) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        (Shared::Logger::Instance().*write)(FromUtf8(message));
        return VORKAL_OK;
    } catch (const std::bad_alloc&) {
        return VORKAL_ERROR_OUT_OF_MEMORY;
    } catch (...) {
        return VORKAL_ERROR_FAILED;
    }
}

} // namespace

extern "C" vorkal_result vorkal_log_info(const char* message) {
    return Log(message, &Shared::Logger::Info);
}

extern "C" vorkal_result vorkal_log_error(const char* message) {
    return Log(message, &Shared::Logger::Error);
}

extern "C" vorkal_result vorkal_set_log_file_path(const char* path) {
    // No line is written; the setter merely has the same signature as the log writers. A null path
    // is refused, so it cannot be used to unset the file.
    return Log(path, &Shared::Logger::SetLogFilePath);
}

extern "C" vorkal_result vorkal_set_log_callback(vorkal_log_callback callback, void* context) {
    try {
        // Stored before the observer is installed, so the first forwarded line finds the new pair.
        // When removing, the null stored here makes ForwardLine drop lines until the observer is
        // gone. There is one callback for the whole process, and its context must live until it is
        // replaced.
        logCallback = LogCallback{callback, context};
        Shared::Logger::Instance().SetLineObserver(callback != nullptr ? &ForwardLine : nullptr, nullptr);
        return VORKAL_OK;
    } catch (...) {
        return VORKAL_ERROR_FAILED;
    }
}

// ---- Diagnostics --------------------------------------------------------------------------------

extern "C" vorkal_result vorkal_library_version(char* buffer, uint32_t capacity, uint32_t* needed) {
    return StaticText("LibraryVersion", &VorkalApi::Diagnostics::LibraryVersion, buffer, capacity, needed);
}

extern "C" vorkal_result vorkal_platform_name(char* buffer, uint32_t capacity, uint32_t* needed) {
    return StaticText("PlatformName", &VorkalApi::Diagnostics::PlatformName, buffer, capacity, needed);
}

// The enum's number crosses unchanged, so VendorLibrarySource and the VORKAL_VENDOR_LIBRARY_
// constants must keep equal values.
extern "C" vorkal_result vorkal_vendor_library_source(int32_t* source) {
    return Guard("VendorLibrary", [&]() -> vorkal_result {
        if (source == nullptr) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        *source = static_cast<int32_t>(VorkalApi::Diagnostics::VendorLibrary().Source);
        return VORKAL_OK;
    });
}

extern "C" vorkal_result vorkal_vendor_library_requested_path(char* buffer, uint32_t capacity, uint32_t* needed) {
    return StaticText(
        "VendorLibrary", [] { return VorkalApi::Diagnostics::VendorLibrary().RequestedPath; }, buffer, capacity,
        needed);
}

extern "C" vorkal_result vorkal_vendor_library_loaded_file(char* buffer, uint32_t capacity, uint32_t* needed) {
    return StaticText(
        "VendorLibrary", [] { return VorkalApi::Diagnostics::VendorLibrary().LoadedFile; }, buffer, capacity, needed);
}

extern "C" vorkal_result vorkal_load_failure_path(char* buffer, uint32_t capacity, uint32_t* needed) {
    return StaticText(
        "LastLoadFailure",
        [] {
            const auto failure = VorkalApi::Diagnostics::LastLoadFailure();
            // No failure reads as an empty text with VORKAL_OK, where needed is 1 for the
            // terminating zero.
            return failure ? failure->TriedPath : std::u16string();
        },
        buffer, capacity, needed);
}

extern "C" vorkal_result vorkal_load_failure_reason(char* buffer, uint32_t capacity, uint32_t* needed) {
    return StaticText(
        "LastLoadFailure",
        [] {
            const auto failure = VorkalApi::Diagnostics::LastLoadFailure();
            return failure ? failure->Reason : std::u16string();
        },
        buffer, capacity, needed);
}

extern "C" vorkal_result vorkal_missing_entries(char* buffer, uint32_t capacity, uint32_t* needed) {
    return StaticText(
        "MissingEntries",
        [] {
            std::u16string lines;
            for (const std::u16string& name : VorkalApi::Diagnostics::MissingEntries()) {
                // The newline goes before every name but the first: two names A and B give "A\nB"
                // with none at the end, and no names give an empty text. Before a load every entry
                // counts as missing, so hosts should ask for the size first.
                lines += lines.empty() ? u"" : u"\n";
                lines += name;
            }
            return lines;
        },
        buffer, capacity, needed);
}
