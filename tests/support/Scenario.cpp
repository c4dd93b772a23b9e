#include "support/Scenario.h"

#include <nlohmann/json.hpp>

namespace Sim {
namespace {

using nlohmann::json;

json HandleJson(const Handle& handle) {
    switch (handle.kind) {
    case Handle::Kind::Auto: return "auto";
    case Handle::Kind::Null: return nullptr;
    case Handle::Kind::Value: return static_cast<std::uint64_t>(handle.value);
    }
    return "auto";
}

json OverrideJson(const PropertiesOverride& override) {
    json object = json::object();
    if (override.size) object["Size"] = *override.size;
    if (override.adapter_id_buffer) object["AdapterIdBuffer"] = static_cast<std::uint64_t>(*override.adapter_id_buffer);
    if (override.adapter_id_size) object["AdapterIdSize"] = *override.adapter_id_size;
    return object;
}

json SettingJson(const PowerSetting& setting) {
    return {{"OptimizationFeature", setting.feature},
            {"OptimizationPlan", setting.plan},
            {"OptimizationPowerSource", setting.source},
            {"OptimizationEnable", setting.enable},
            {"DpstMinLevel", setting.dpst_min_level},
            {"DpstMaxLevel", setting.dpst_max_level},
            {"DpstLevel", setting.dpst_level},
            {"DpstSupportedFeatures", setting.dpst_supported_features},
            {"DpstEnabledFeatures", setting.dpst_enabled_features},
            {"get_result", setting.get_result},
            {"set_result", setting.set_result}};
}

json DisplayJson(const Display& display) {
    json settings = json::array();
    for (const PowerSetting& setting : display.power_settings) {
        settings.push_back(SettingJson(setting));
    }
    return {{"handle", HandleJson(display.handle)},
            {"properties",
             {{"DisplayTargetId", display.target_id},
              {"OutputType", display.output_type},
              {"MuxType", display.mux_type},
              {"ConverterOutputType", display.converter_output_type},
              {"ConverterType", display.converter_type},
              {"DisplayStateFlags", display.state_flags},
              {"DisplayFeatureFlags", display.feature_flags}}},
            {"properties_result", display.properties_result},
            {"power_caps", {{"SupportedFeatures", display.supported_features}}},
            {"power_caps_result", display.power_caps_result},
            {"power_settings", std::move(settings)}};
}

json AdapterJson(const Adapter& adapter) {
    json properties = {{"DeviceType", adapter.device_type},
                       {"SupportedSubfunctionMask", adapter.supported_subfunction_mask},
                       {"PackedDriverVersion", adapter.packed_driver_version},
                       {"PciVendorId", adapter.pci_vendor_id},
                       {"PciDeviceId", adapter.pci_device_id},
                       {"PciRevisionId", adapter.pci_revision_id},
                       {"AdapterIdLowPart", adapter.luid_low},
                       {"AdapterIdHighPart", adapter.luid_high}};
    if (adapter.name_bytes) {
        properties["AdapterNameBytes"] = *adapter.name_bytes;
    } else {
        properties["AdapterName"] = adapter.name;
    }
    json displays = json::array();
    for (const Display& display : adapter.displays) {
        displays.push_back(DisplayJson(display));
    }
    return {{"handle", HandleJson(adapter.handle)},
            {"properties", std::move(properties)},
            {"properties_result", adapter.properties_result},
            {"refuse_version_2", adapter.refuse_version_2},
            {"refusal_answer", OverrideJson(adapter.refusal_answer)},
            {"answer_override", OverrideJson(adapter.answer_override)},
            {"display_count_result", adapter.display_count_result},
            {"display_handles_result", adapter.display_handles_result},
            {"displays", std::move(displays)}};
}

} // namespace

std::string Scenario::ToJson() const {
    json adapterList = json::array();
    for (const Adapter& adapter : adapters) {
        adapterList.push_back(AdapterJson(adapter));
    }
    json document = {{"device_count_result", device_count_result},
                     {"device_handles_result", device_handles_result},
                     {"results", results},
                     {"adapters", std::move(adapterList)}};
    if (api_handle) {
        document["api_handle"] = static_cast<std::uint64_t>(*api_handle);
    }
    return document.dump(2);
}

} // namespace Sim
