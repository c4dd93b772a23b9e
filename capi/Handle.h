// What every C entry point shares: the wrapper object behind the opaque handle, the calling
// thread's C-side failure, the guard that keeps C++ exceptions inside, and texts into caller
// buffers.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "capi/vorkal.h"
#include "profile/ProfileDocument.h"
#include "wrapper/Diagnostics.h"
#include "wrapper/Wrapper.h"

struct vorkal_wrapper {
    explicit vorkal_wrapper(bool runInService) : wrapper(runInService) {}

    VorkalApi::Wrapper wrapper;
    // The lists of the last enumerations, kept for the texts and for a call with more room.
    std::vector<VorkalApi::GfxAdapter> adapters;
    std::vector<VorkalApi::GfxDisplay> displays;
    bool adaptersPending = false; // enumerated, not yet copied: the next call copies this one
    bool displaysPending = false;
};

namespace VorkalC {

// The failure of the thread's last call that the C library itself met, if that call ended in
// one (vorkal_last_error): a video range error (VORKAL_ERROR_RANGE), or a profile document that
// could not be read or written (VORKAL_ERROR_DOCUMENT).
struct CallError {
    bool active = false;
    vorkal_result result = VORKAL_OK;
    std::string operation;
    std::string message;
    std::int32_t feature = -1;
};
CallError& ThreadCallError();

// Runs `call` (returning a vorkal_result) with every exception turned into a result: a video
// range error into VORKAL_ERROR_RANGE, recorded for the thread under `operation` and
// `feature`; a refused profile document into VORKAL_ERROR_DOCUMENT, recorded with its reason;
// an allocation failure into VORKAL_ERROR_OUT_OF_MEMORY; anything else into
// VORKAL_ERROR_FAILED. The thread's earlier failure is forgotten first, so that
// vorkal_last_error tells what this call met.
template <class Call>
vorkal_result Guard(const char* operation, std::int32_t feature, Call&& call) noexcept {
    CallError& error = ThreadCallError();
    error.active = false;
    VorkalApi::Diagnostics::ClearLastFailure();
    const auto record = [&](vorkal_result result, const char* message, std::int32_t asked) noexcept -> vorkal_result {
        try {
            error.result = result;
            error.operation = operation;
            error.message = message;
            error.feature = asked;
            error.active = true;
        } catch (...) {
            return VORKAL_ERROR_OUT_OF_MEMORY;
        }
        return result;
    };
    try {
        return call();
    } catch (const VorkalApi::VideoRangeException& e) {
        return record(VORKAL_ERROR_RANGE, e.what(), feature);
    } catch (const VorkalProfile::DocumentError& e) {
        return record(VORKAL_ERROR_DOCUMENT, e.what(), -1);
    } catch (const std::bad_alloc&) {
        return VORKAL_ERROR_OUT_OF_MEMORY;
    } catch (...) {
        return VORKAL_ERROR_FAILED;
    }
}

template <class Call>
vorkal_result Guard(const char* operation, Call&& call) noexcept {
    return Guard(operation, -1, static_cast<Call&&>(call));
}

// Writes `text` and its terminating zero into the caller's buffer when it fits (see vorkal.h).
inline vorkal_result PutText(std::string_view text, char* buffer, std::uint32_t capacity, std::uint32_t* needed) {
    if (needed == nullptr || (buffer == nullptr && capacity != 0)) {
        return VORKAL_ERROR_INVALID_ARGUMENT;
    }
    if (text.size() >= UINT32_MAX) {
        return VORKAL_ERROR_OUT_OF_MEMORY;
    }
    *needed = static_cast<std::uint32_t>(text.size() + 1);
    if (capacity < *needed) {
        return VORKAL_ERROR_NO_ROOM;
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return VORKAL_OK;
}

// A text argument of the caller, in UTF-16; throws std::bad_alloc like any allocation.
std::u16string FromUtf8(const char* text);
std::string ToUtf8(std::u16string_view text);

} // namespace VorkalC
