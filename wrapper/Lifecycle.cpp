// Wrapper's construction, the opening and closing of the vendor context, and the adapter
// enumeration that builds the handle tables.
#include <algorithm>
#include <exception>
#include <new>

#include "platform/Platform.h"
#include "shared/FailureMessage.h"
#include "shared/LogFilePath.h"
#include "shared/Logger.h"
#include "vendor/Loader.h"
#include "wrapper/Records.h"
#include "wrapper/Wrapper.h"

namespace VorkalApi {

namespace {

constexpr std::u16string_view kInitialize = u"InitializeVorkalLibraryHandle";
constexpr std::u16string_view kClose = u"CloseVorkalLibraryHandle";
constexpr std::u16string_view kAdaptersHandles = u"GetAdaptersHandles";

// Major version 1, minor version 1.
constexpr std::uint32_t kCallerApiVersion = 0x00010001;

// Tells the vendor library which application is calling; the same on every call.
constexpr _vkl_application_id_t kApplicationId = {
    0x5F3C2A71, 0x9B1E, 0x4D2A, {0x8C, 0x41, 0x6E, 0x0B, 0x72, 0xD9, 0x15, 0xA3}};

// The vendor's vklInit and vklClose run under the fault guard: a fault inside them that the
// vendor does not handle itself becomes a Platform::AccessFault or UnhandledFault. No object
// with a destructor lives between the guard and the vendor's code (the loader releases its
// path buffer before it calls into the library), as the guard requires; what the loader holds
// inside the call it gives back through Vendor::RecoverFromFault.
struct InitCall {
    _vkl_init_args_t* args;
    _vkl_api_handle_t** handle;
    std::uint64_t* load;
    _vkl_result_t result;
};

struct CloseCall {
    _vkl_api_handle_t* handle;
    _vkl_result_t result;
};

// Every vendor call of a Wrapper's operations is tied to the load its context was opened in
// (load_, 0 before the first), so a Wrapper whose context came from an earlier load reaches
// nothing of a later one: its context and both tables then went with that load.
bool ContextOfAnEarlierLoad(std::uint64_t load) {
    return load != 0 && Vendor::LatestLoad() != load;
}

// Logs an error raised while opening or closing the context, as the operation's failure line,
// once the loader has what it held inside the interrupted call back.
void LogRaised(std::u16string_view operation, _vkl_result_t result) {
    Vendor::RecoverFromFault();
    try {
        throw;
    } catch (const Platform::AccessFault& fault) {
        Shared::LogFailure(operation, result,
                           std::u16string(operation) + u". Access Violation Exception: " +
                               Platform::Utf8ToUtf16(fault.what()));
    } catch (const std::exception& error) {
        Shared::LogFailure(operation, result,
                           std::u16string(operation) + u". Unknown exception: " + Platform::Utf8ToUtf16(error.what()));
    } catch (...) {
        Shared::LogFailure(operation, result, std::u16string(operation) + u". Unknown exception: ");
    }
}

} // namespace

Wrapper::Wrapper() : Wrapper(false) {}

Wrapper::Wrapper(bool runInService) {
    if (runInService) {
        // Other users can write in the all-users folder: no link below it is followed.
        Shared::Logger::Instance().SetLogFilePathBelow(
            Platform::GetKnownFolder(Platform::KnownFolder::CommonApplicationData),
            Shared::DatedLogFileBelow(u"lumbra_svc_lace_log_"));
    }
}

bool Wrapper::InitializeVorkalLibraryHandle() {
    _vkl_init_args_t initArgs = MakeRecord<_vkl_init_args_t>();
    initArgs.CallerApiVersion = kCallerApiVersion;
    initArgs.ApplicationId = kApplicationId;

    _vkl_api_handle_t* handle = nullptr;
    std::uint64_t load = 0;
    InitCall call{&initArgs, &handle, &load, VKL_RESULT_ERROR_UNKNOWN};
    try {
        Platform::RunGuarded(
            [](void* context) {
                auto* init = static_cast<InitCall*>(context);
                init->result = Vendor::Init(init->args, init->handle, init->load);
            },
            &call);
        if (call.result != VKL_RESULT_SUCCESS) {
            Shared::LogFailure(kInitialize, call.result, u"Failed to initialize Vorkal Library");
            return false;
        }
        if (load != load_) {
            // Handles of an earlier load mean nothing to this one.
            displayHandles_.clear();
            adapterHandles_.clear();
            displayListingFailures_.clear();
        }
        apiHandle_ = handle;
        load_ = load;
        return true;
    } catch (...) {
        LogRaised(kInitialize, call.result);
        apiHandle_ = nullptr;
        return false;
    }
}

void Wrapper::CloseVorkalLibraryHandle() {
    CloseCall call{apiHandle_, VKL_RESULT_ERROR_UNKNOWN};
    try {
        // A context of an earlier load went with that load: there is nothing left to close.
        if (apiHandle_ != nullptr && !ContextOfAnEarlierLoad(load_)) {
            Platform::RunGuarded(
                [](void* context) {
                    auto* close = static_cast<CloseCall*>(context);
                    close->result = vklClose(close->handle);
                },
                &call);
            if (call.result != VKL_RESULT_SUCCESS) {
                Shared::LogFailure(kClose, call.result, u"Failed to close Vorkal Library context");
            }
        }
    } catch (...) {
        LogRaised(kClose, call.result);
    }
    // Whatever happened, no context is held any more.
    displayHandles_.clear();
    adapterHandles_.clear();
    displayListingFailures_.clear();
    apiHandle_ = nullptr;
    load_ = 0;
}

// GetAdaptersInfo's first step: builds the adapter handle table (by adapter index) and a display
// handle table of as many absent rows, filled by GetDisplaysInfo. 0, or the failing step's code.
_vkl_result_t Wrapper::GetAdaptersHandles() {
    const Vendor::LoadScope scope(load_);
    if (apiHandle_ == nullptr) {
        Shared::LogFailure(kAdaptersHandles, VKL_RESULT_ERROR_NULL_API_HANDLE,
                           u"NULL pointer Exception. Failed to Get Vorkal Library Handle");
        return VKL_RESULT_ERROR_NULL_API_HANDLE;
    }
    std::uint32_t count = 0;
    _vkl_result_t result = vklEnumerateDevices(apiHandle_, &count, nullptr);
    if (result != VKL_RESULT_SUCCESS) {
        Shared::LogFailure(kAdaptersHandles, result, u"Failed to get Adapter Count");
        return result;
    }
    if (count == 0) {
        Shared::LogNotice(kAdaptersHandles, u"No Adapters found");
        return VKL_RESULT_ERROR_NO_ADAPTER;
    }
    if (count == adapterHandles_.size() && count == displayHandles_.size()) {
        // The same count: the tables keep their storage and become what new ones would be, every
        // entry null and every row absent, before the vendor writes into them.
        std::fill(adapterHandles_.begin(), adapterHandles_.end(), nullptr);
        for (std::optional<DisplayRow>& row : displayHandles_) {
            row.reset();
        }
    } else {
        // Both tables are made before either is replaced, so a count too large to allocate
        // leaves the earlier ones in place, as a failed count query does.
        std::vector<_vkl_device_adapter_handle_t*> adapterHandles;
        std::vector<std::optional<DisplayRow>> displayHandles;
        try {
            adapterHandles.resize(count, nullptr);
            displayHandles.resize(count);
        } catch (const std::bad_alloc&) {
            Shared::LogFailure(kAdaptersHandles, VKL_RESULT_ERROR_OUT_OF_MEMORY,
                               u"Failed to allocate the handle tables for " + Shared::ToDecimal(count) + u" adapters");
            return VKL_RESULT_ERROR_OUT_OF_MEMORY;
        }
        adapterHandles_.swap(adapterHandles);
        displayHandles_.swap(displayHandles);
    }
    // The tables keep the first count, whatever the second call writes back into it.
    std::uint32_t written = count;
    result = vklEnumerateDevices(apiHandle_, &written, adapterHandles_.data());
    if (result != VKL_RESULT_SUCCESS) {
        Shared::LogFailure(kAdaptersHandles, result, u"Failed to Get hDevices Handle");
        return result;
    }
    return VKL_RESULT_SUCCESS;
}

} // namespace VorkalApi
