// One C function per public operation of Wrapper, each one line of its shape: an adapter's
// in/out record, a display's in/out record, a display alone, or a kept list.
#include "capi/Handle.h"
#include "capi/Records.h"

namespace VorkalC {
namespace {

using VorkalApi::Wrapper;

// The operation's record in C++, filled from the caller's, exchanged, copied back: also after
// a false, which leaves in it what the operation left (as it was, for most). An exception
// leaves the caller's record untouched.
template <class C, class Exchange>
vorkal_result ExchangeRecord(const char* operation, std::int32_t feature, vorkal_wrapper* handle, C* record,
                             Exchange&& exchange) noexcept {
    return Guard(operation, feature, [&]() -> vorkal_result {
        if (handle == nullptr || !ValidRecord(record)) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        typename Record<C>::Cpp cpp{};
        Record<C>::In(*record, cpp);
        const bool succeeded = exchange(handle->wrapper, cpp);
        Record<C>::Out(cpp, *record);
        return succeeded ? VORKAL_OK : VORKAL_ERROR_FAILED;
    });
}

// Enumerates unless the last call of the same list left one uncopied, then copies the kept
// list when it fits at the caller's stride.
template <class C, class Cpp, class Enumerate>
vorkal_result CopyList(const char* operation, vorkal_wrapper* handle, std::vector<Cpp> vorkal_wrapper::*list,
                       bool vorkal_wrapper::*pending, C* records, std::uint32_t capacity, std::uint32_t* count,
                       bool emptyFails, Enumerate&& enumerate) noexcept {
    return Guard(operation, [&]() -> vorkal_result {
        if (handle == nullptr || count == nullptr || (records == nullptr && capacity != 0) ||
            (capacity != 0 && !ValidRecord(records))) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        std::vector<Cpp>& kept = handle->*list;
        if (!(handle->*pending)) {
            kept = enumerate(handle->wrapper);
        }
        *count = static_cast<std::uint32_t>(kept.size());
        if (kept.empty()) {
            handle->*pending = false;
            return emptyFails ? VORKAL_ERROR_FAILED : VORKAL_OK;
        }
        if (capacity < kept.size()) {
            handle->*pending = true;
            return VORKAL_ERROR_NO_ROOM;
        }
        handle->*pending = false;
        const std::uint32_t stride = records->size;
        auto* at = reinterpret_cast<unsigned char*>(records);
        for (const Cpp& item : kept) {
            C out{};
            out.size = stride;
            Record<C>::Out(item, out);
            std::memcpy(at, &out, sizeof out);
            at += stride;
        }
        return VORKAL_OK;
    });
}

} // namespace
} // namespace VorkalC

using namespace VorkalC;

// ---- Inventory ----------------------------------------------------------------------------------

extern "C" vorkal_result vorkal_get_adapters_info(vorkal_wrapper* wrapper, vorkal_adapter* adapters, uint32_t capacity,
                                                  uint32_t* count) {
    return CopyList("GetAdaptersInfo", wrapper, &vorkal_wrapper::adapters, &vorkal_wrapper::adaptersPending, adapters,
                    capacity, count, true, [](Wrapper& w) { return w.GetAdaptersInfo(); });
}

extern "C" vorkal_result vorkal_get_displays_info(vorkal_wrapper* wrapper, vorkal_display* displays, uint32_t capacity,
                                                  uint32_t* count) {
    return CopyList("GetDisplaysInfo", wrapper, &vorkal_wrapper::displays, &vorkal_wrapper::displaysPending, displays,
                    capacity, count, false, [](Wrapper& w) { return w.GetDisplaysInfo(); });
}

namespace {

template <class Field>
vorkal_result AdapterText(vorkal_wrapper* wrapper, uint32_t position, Field field, char* buffer, uint32_t capacity,
                          uint32_t* needed) {
    return Guard("GetAdaptersInfo", [&]() -> vorkal_result {
        if (wrapper == nullptr || position >= wrapper->adapters.size()) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        const std::optional<std::u16string>& text = wrapper->adapters[position].*field;
        return PutText(text ? ToUtf8(*text) : std::string(), buffer, capacity, needed);
    });
}

} // namespace

extern "C" vorkal_result vorkal_adapter_name(vorkal_wrapper* wrapper, uint32_t position, char* buffer,
                                             uint32_t capacity, uint32_t* needed) {
    return AdapterText(wrapper, position, &VorkalApi::GfxAdapter::Name, buffer, capacity, needed);
}

extern "C" vorkal_result vorkal_adapter_driver_version(vorkal_wrapper* wrapper, uint32_t position, char* buffer,
                                                       uint32_t capacity, uint32_t* needed) {
    return AdapterText(wrapper, position, &VorkalApi::GfxAdapter::DriverVersion, buffer, capacity, needed);
}

// ---- Power features -----------------------------------------------------------------------------

extern "C" vorkal_result vorkal_get_power_optimization_caps(vorkal_wrapper* wrapper, uint32_t adapter_index,
                                                            vorkal_power_optimization_settings* caps) {
    return ExchangeRecord("GetPowerOptimizationCaps", -1, wrapper, caps,
                          [&](Wrapper& w, VorkalApi::PowerOptimizationSettings& out) {
                              out = w.GetPowerOptimizationCaps(adapter_index);
                              return true;
                          });
}

// An operation on an adapter's in/out record: `bool Wrapper::Op(std::uint32_t, Request&)`.
#define VORKAL_C_ADAPTER_OPERATION(function, CType, Operation)                                                         \
    extern "C" vorkal_result function(vorkal_wrapper* wrapper, uint32_t adapter_index, CType* request) {               \
        return ExchangeRecord(#Operation, -1, wrapper, request,                                                        \
                              [&](Wrapper& w, auto& cpp) { return w.Operation(adapter_index, cpp); });                 \
    }

VORKAL_C_ADAPTER_OPERATION(vorkal_get_set_power_optimization_setting, vorkal_power_settings_request,
                           GetSetPowerOptimizationSetting)
VORKAL_C_ADAPTER_OPERATION(vorkal_get_set_dpst, vorkal_dpst_setting_request, GetSetDpst)
VORKAL_C_ADAPTER_OPERATION(vorkal_get_set_lace, vorkal_lace_setting_request, GetSetLace)
VORKAL_C_ADAPTER_OPERATION(vorkal_get_set_all_video_settings, vorkal_video_settings_request, GetSetAllVideoSettings)

// The one-feature call tells the feature asked for with a range error.
extern "C" vorkal_result vorkal_get_set_video_setting(vorkal_wrapper* wrapper, uint32_t adapter_index,
                                                      vorkal_video_settings_request* request) {
    return ExchangeRecord("GetSetVideoSetting", ValidRecord(request) ? request->setting : -1, wrapper, request,
                          [&](Wrapper& w, auto& cpp) { return w.GetSetVideoSetting(adapter_index, cpp); });
}

// ---- Scaling and output format ------------------------------------------------------------------

// An operation on a display's in/out record: `bool Wrapper::Op(std::uint32_t, std::uint32_t, Record&)`.
#define VORKAL_C_DISPLAY_OPERATION(function, CType, Operation)                                                         \
    extern "C" vorkal_result function(vorkal_wrapper* wrapper, uint32_t adapter_index, uint32_t display_id,            \
                                      CType* record) {                                                                 \
        return ExchangeRecord(#Operation, -1, wrapper, record,                                                         \
                              [&](Wrapper& w, auto& cpp) { return w.Operation(adapter_index, display_id, cpp); });     \
    }

VORKAL_C_DISPLAY_OPERATION(vorkal_get_supported_scaling_capability, vorkal_display_scaling_values,
                           GetSupportedScalingCapability)
VORKAL_C_DISPLAY_OPERATION(vorkal_get_current_scaling, vorkal_display_scaling_values, GetCurrentScaling)
VORKAL_C_DISPLAY_OPERATION(vorkal_set_current_scaling, vorkal_display_scaling_values, SetCurrentScaling)
VORKAL_C_DISPLAY_OPERATION(vorkal_get_override_output_format, vorkal_override_output_format_values,
                           GetOverrideOutputFormat)
VORKAL_C_DISPLAY_OPERATION(vorkal_set_override_output_format, vorkal_override_output_format_values,
                           SetOverrideOutputFormat)

extern "C" vorkal_result vorkal_reset_override_output_format(vorkal_wrapper* wrapper, uint32_t adapter_index,
                                                             uint32_t display_id) {
    return Guard("ResetOverrideOutputFormat", [&]() -> vorkal_result {
        if (wrapper == nullptr) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        return wrapper->wrapper.ResetOverrideOutputFormat(adapter_index, display_id) ? VORKAL_OK : VORKAL_ERROR_FAILED;
    });
}
