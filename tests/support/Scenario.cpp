/*
 * Turns a scenario into JSON text from the top down: ToJson calls AdapterJson for each adapter,
 * which calls DisplayJson and VideoFeaturesJson, and these call the helpers for the smaller parts.
 * Each helper returns a finished value that its caller moves or places under a key, and none
 * changes the scenario, so ToJson can be called repeatedly. Plain fields are mostly written even
 * at their defaults, while an empty optional leaves its key out.
 */
#include "support/Scenario.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace SupportTests {
namespace {

using nlohmann::json;

// The three kinds become three JSON types: a string, null and a number. Handle::Of(0) therefore
// gives the number 0, which stays distinct from null.
json HandleJson(const Handle& handle) {
    switch (handle.kind) {
        case Handle::Kind::Auto:
            return "auto";
        case Handle::Kind::Null:
            return nullptr;
        case Handle::Kind::Value:
            return static_cast<std::uint64_t>(handle.value);
    }
    // Reached only by a kind outside the enumeration, which is then written as automatic.
    return "auto";
}

// Presence is tested, not the value: a size set to 0 is written as 0, while an unset one has no
// key. With nothing set the result is an empty object, not null, because of json::object().
json OverrideJson(const PropertiesOverride& override) {
    json object = json::object();
    if (override.size)
        object["Size"] = *override.size;
    if (override.adapter_id_buffer)
        object["AdapterIdBuffer"] = static_cast<std::uint64_t>(*override.adapter_id_buffer);
    if (override.adapter_id_size)
        object["AdapterIdSize"] = *override.adapter_id_size;
    return object;
}

json SettingJson(const PowerSetting& setting) {
    // nlohmann::json makes an object of a braced list when every element is a pair that starts
    // with a string; otherwise it makes an array. Each row here must keep that form.
    json object = {{"OptimizationFeature", setting.feature},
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
    if (setting.answer_size)
        object["answer_size"] = *setting.answer_size;
    // Left out at 0, the field's default, so the key appears only when a test asks for a fill.
    if (setting.unnamed_fill != 0)
        object["unnamed_fill"] = setting.unnamed_fill;
    if (setting.answer_on_failure)
        object["answer_on_failure"] = true;
    return object;
}

json LaceJson(const Lace& lace) {
    // Started as an array so that a map without entries is written as [] and not as null. It also
    // makes push_back append the two pairs below as one object.
    json map = json::array();
    for (const LaceMapEntry& entry : lace.map) {
        map.push_back({{"Lux", entry.lux}, {"Aggressiveness", entry.aggressiveness}});
    }
    json object = {{"LaceEnabled", lace.enabled},
                   {"LaceTrigger", lace.trigger},
                   {"MaxMapEntries", lace.max_map_entries},
                   {"MapEntries", std::move(map)},
                   {"entry_padding", lace.entry_padding},
                   {"first_query_result", lace.first_query_result},
                   {"current_values_result", lace.current_values_result},
                   {"set_result", lace.set_result}};
    // Independent of the entries written above: two entries with a reported count of 5 give a
    // two-element MapEntries beside a MapEntryCount of 5.
    if (lace.reported_map_entry_count)
        object["MapEntryCount"] = *lace.reported_map_entry_count;
    if (lace.answer_map_entries)
        object["answer_map_entries"] = static_cast<std::uint64_t>(*lace.answer_map_entries);
    return object;
}

json ScalingJson(const Scaling& scaling) {
    const ScalingSettings& current = scaling.current;
    return {{"SupportedScalingTypes", scaling.supported_types},
            {"current",
             {{"ScalingTypeValue", current.type},
              {"ScalingEnable", current.enable},
              {"CustomScalingXValue", current.custom_x},
              {"CustomScalingYValue", current.custom_y}}},
            {"caps_result", scaling.caps_result},
            {"get_result", scaling.get_result},
            {"set_result", scaling.set_result}};
}

json FormatJson(const WireFormat& format) {
    return {{"ColorModel", format.color_model}, {"ColorDepth", format.color_depth}};
}

json WireFormatJson(const WireFormatState& wire) {
    json supported = json::array();
    for (const WireFormat& format : wire.supported) {
        supported.push_back(FormatJson(format));
    }
    json object = {{"WireFormat", FormatJson(wire.current)}, {"SupportedWireFormats", std::move(supported)},
                   {"get_result", wire.get_result},          {"set_result", wire.set_result},
                   {"restore_result", wire.restore_result},  {"unnamed_fill", wire.unnamed_fill}};
    // The key is absent unless a default was given; the current format is not copied into it here.
    if (wire.default_format)
        object["default"] = FormatJson(*wire.default_format);
    if (wire.answer_size)
        object["answer_size"] = *wire.answer_size;
    return object;
}

json DisplayJson(const Display& display) {
    json settings = json::array();
    for (const PowerSetting& setting : display.power_settings) {
        settings.push_back(SettingJson(setting));
    }
    // The double braces around SupportedFeatures are needed: with a single pair, the name and the
    // number would become a two-element array instead of an object with one member.
    json object = {{"handle", HandleJson(display.handle)},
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
    // An absent optional leaves the key out, whereas a default-constructed Lace, Scaling or
    // WireFormatState still writes its whole object.
    if (display.lace)
        object["lace"] = LaceJson(*display.lace);
    if (display.scaling)
        object["scaling"] = ScalingJson(*display.scaling);
    if (display.wire_format)
        object["wire_format"] = WireFormatJson(*display.wire_format);
    return object;
}

// JSON has no number for NaN or the infinities, and the library would dump them as null, so they
// travel as strings. Finite floats widen to double without loss.
json NumberJson(const VideoFeature::Number& number) {
    if (!number.isFloat) {
        return number.integer;
    }
    if (std::isnan(number.real)) {
        return "nan";
    }
    if (std::isinf(number.real)) {
        return number.real > 0 ? "inf" : "-inf";
    }
    return number.real;
}

// Features are keyed by name, so when two share a key the later one replaces the earlier one
// entirely.
json VideoFeaturesJson(const std::vector<VideoFeature>& features) {
    json object = json::object();
    for (const VideoFeature& feature : features) {
        json values = json::object();
        for (const auto& [name, number] : feature.values) {
            values[name] = NumberJson(number);
        }
        json info = json::object();
        for (const auto& [name, number] : feature.info) {
            // Splits at the first dot, so "LevelRange.MinValue" becomes MinValue inside an object
            // LevelRange, and the three members of a range gather there. The object is created by
            // the first of them. A name must not be used both plain and as a range: indexing into
            // a number by key throws.
            const std::size_t dot = name.find('.');
            if (dot == std::string::npos) {
                info[name] = NumberJson(number);
            } else {
                info[name.substr(0, dot)][name.substr(dot + 1)] = NumberJson(number);
            }
        }
        object[feature.key] = {{"info_result", feature.info_result},
                               {"get_result", feature.get_result},
                               {"set_result", feature.set_result},
                               {"info", std::move(info)},
                               {"values", std::move(values)}};
    }
    return object;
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
    // Exactly one of the two keys is written, and raw bytes win over the name. They go out as an
    // array of numbers because a JSON string must be valid UTF-8, which arbitrary bytes need not
    // be.
    if (adapter.name_bytes) {
        properties["AdapterNameBytes"] = *adapter.name_bytes;
    } else {
        properties["AdapterName"] = adapter.name;
    }
    json displays = json::array();
    for (const Display& display : adapter.displays) {
        displays.push_back(DisplayJson(display));
    }
    // Both overrides are written even when nothing is set in them, as empty objects.
    return {{"handle", HandleJson(adapter.handle)},
            {"properties", std::move(properties)},
            {"properties_result", adapter.properties_result},
            {"refuse_version_2", adapter.refuse_version_2},
            {"refusal_answer", OverrideJson(adapter.refusal_answer)},
            {"answer_override", OverrideJson(adapter.answer_override)},
            {"display_count_result", adapter.display_count_result},
            {"display_handles_result", adapter.display_handles_result},
            {"displays", std::move(displays)},
            {"video_caps_result", adapter.video_caps_result},
            {"video_features", VideoFeaturesJson(adapter.video_features)}};
}

} // namespace

// Adapters and their displays keep the order in which they were added, since they are arrays.
// Object keys come out sorted, nlohmann::json's default, so equal scenarios give equal text.
std::string Scenario::ToJson() const {
    json adapterList = json::array();
    for (const Adapter& adapter : adapters) {
        adapterList.push_back(AdapterJson(adapter));
    }
    json document = {{"device_count_result", device_count_result},
                     {"device_handles_result", device_handles_result},
                     {"results", results},
                     {"adapters", std::move(adapterList)}};
    // A handle set to 0 is still written, as the number 0; only an unset one has no key.
    if (api_handle) {
        document["api_handle"] = static_cast<std::uint64_t>(*api_handle);
    }
    // Indents by two spaces. dump throws when a string, such as an adapter name, is not valid
    // UTF-8; name_bytes is the way to pass such a name.
    return document.dump(2);
}

} // namespace SupportTests
