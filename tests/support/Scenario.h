// Scenario builders for the simulated VorkalLib: what the machine looks like (adapters, their
// displays, the displays' power settings) and which answers are injected, in chained setters,
// serialised to the simulator's JSON schema (docs/Simulator.md) by ToJson().
//
//   Scenario{}.add_adapter(Adapter{}.set_name("A0").add_display(Display{}.set_target_id(7)))
//
// Every injected result is a field that defaults to success (0); every other default is the
// simulator's own (an attached, active display; a graphics device of vendor 0x7E57).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace SupportTests {

// Chained setters over plain fields, so a default stays visible beside its field.
#define SIM_BUILDER_VALUE(type, name, value)                                                                           \
    type name = value;                                                                                                 \
    auto& set_##name(type v) {                                                                                         \
        name = std::move(v);                                                                                           \
        return *this;                                                                                                  \
    }
#define SIM_BUILDER_VECTOR(type, name, singular)                                                                       \
    std::vector<type> name;                                                                                            \
    auto& add_##singular(type v) {                                                                                     \
        name.push_back(std::move(v));                                                                                  \
        return *this;                                                                                                  \
    }

// A handle the enumeration hands out: chosen by the simulator (auto), a given value, or null.
struct Handle {
    enum class Kind { Auto, Value, Null } kind = Kind::Auto;
    std::uintptr_t value = 0;
    static Handle Auto() { return {}; }
    static Handle Null() { return {Kind::Null, 0}; }
    static Handle Of(std::uintptr_t value) { return {Kind::Value, value}; }
};

// One display's power optimization setting, keyed by (feature, plan, power source).
struct PowerSetting {
    SIM_BUILDER_VALUE(std::uint32_t, feature, 4)
    SIM_BUILDER_VALUE(std::int32_t, plan, 0)
    SIM_BUILDER_VALUE(std::int32_t, source, 0)
    SIM_BUILDER_VALUE(bool, enable, false)
    SIM_BUILDER_VALUE(std::uint8_t, dpst_min_level, 0)
    SIM_BUILDER_VALUE(std::uint8_t, dpst_max_level, 0)
    SIM_BUILDER_VALUE(std::uint8_t, dpst_level, 0)
    SIM_BUILDER_VALUE(std::uint32_t, dpst_supported_features, 0)
    SIM_BUILDER_VALUE(std::uint32_t, dpst_enabled_features, 0)
    SIM_BUILDER_VALUE(std::uint32_t, get_result, 0)
    SIM_BUILDER_VALUE(std::uint32_t, set_result, 0)
    SIM_BUILDER_VALUE(std::optional<std::uint32_t>, answer_size, std::nullopt) // Size a get writes back
    SIM_BUILDER_VALUE(std::uint8_t, unnamed_fill, 0)  // a get writes it into every byte no field names
    SIM_BUILDER_VALUE(bool, answer_on_failure, false) // a failing get still writes its answer
};

// ---- LACE ----

struct LaceMapEntry {
    std::uint32_t lux = 0;
    std::uint8_t aggressiveness = 0;
};

// One display's LACE configuration and the answers to its three calls.
struct Lace {
    SIM_BUILDER_VALUE(bool, enabled, false)
    SIM_BUILDER_VALUE(std::uint32_t, trigger, 0)
    SIM_BUILDER_VALUE(std::uint32_t, max_map_entries, 0)
    SIM_BUILDER_VECTOR(LaceMapEntry, map, entry)
    // MapEntryCount the current values report instead of the number of entries written.
    SIM_BUILDER_VALUE(std::optional<std::uint32_t>, reported_map_entry_count, std::nullopt)
    // MapEntries address the current values write back (0: null).
    SIM_BUILDER_VALUE(std::optional<std::uintptr_t>, answer_map_entries, std::nullopt)
    SIM_BUILDER_VALUE(std::uint8_t, entry_padding, 0) // bytes 5 to 7 of each entry answered
    SIM_BUILDER_VALUE(std::uint32_t, first_query_result, 0)
    SIM_BUILDER_VALUE(std::uint32_t, current_values_result, 0)
    SIM_BUILDER_VALUE(std::uint32_t, set_result, 0)
};

// ---- Scaling and wire format ----

struct ScalingSettings {
    SIM_BUILDER_VALUE(std::uint32_t, type, 0) // 1 identity, 2 centred, 4 stretched, 8 aspect ratio, 16 custom
    SIM_BUILDER_VALUE(bool, enable, false)
    SIM_BUILDER_VALUE(std::uint32_t, custom_x, 0)
    SIM_BUILDER_VALUE(std::uint32_t, custom_y, 0)
};

// One display's scaling: what it supports, what is current (a set replaces it), the answers.
struct Scaling {
    SIM_BUILDER_VALUE(std::uint32_t, supported_types, 0)
    SIM_BUILDER_VALUE(ScalingSettings, current, {})
    SIM_BUILDER_VALUE(std::uint32_t, caps_result, 0)
    SIM_BUILDER_VALUE(std::uint32_t, get_result, 0)
    SIM_BUILDER_VALUE(std::uint32_t, set_result, 0)
};

struct WireFormat {
    SIM_BUILDER_VALUE(std::uint32_t, color_model, 0) // 0 to 3
    SIM_BUILDER_VALUE(std::uint32_t, color_depth, 0) // flags 1, 2, 4, 8
};

// One display's wire format: the current one (a set or restore replaces it), up to four
// supported entries, the default a restore brings back (the current one unless given), and
// the answer of each operation.
struct WireFormatState {
    SIM_BUILDER_VALUE(WireFormat, current, {})
    SIM_BUILDER_VECTOR(WireFormat, supported, supported)
    SIM_BUILDER_VALUE(std::optional<WireFormat>, default_format, std::nullopt)
    SIM_BUILDER_VALUE(std::uint32_t, get_result, 0)
    SIM_BUILDER_VALUE(std::uint32_t, set_result, 0)
    SIM_BUILDER_VALUE(std::uint32_t, restore_result, 0)
    SIM_BUILDER_VALUE(std::optional<std::uint32_t>, answer_size, std::nullopt) // Size a get writes back
    SIM_BUILDER_VALUE(std::uint8_t, unnamed_fill, 0) // a get writes it into every byte no field names
};

struct Display {
    SIM_BUILDER_VALUE(Handle, handle, Handle::Auto())
    SIM_BUILDER_VALUE(std::uint32_t, target_id, 0)
    SIM_BUILDER_VALUE(std::uint32_t, output_type, 0)
    SIM_BUILDER_VALUE(std::uint32_t, mux_type, 0)
    SIM_BUILDER_VALUE(std::uint32_t, converter_output_type, 0)
    SIM_BUILDER_VALUE(std::uint32_t, converter_type, 0)
    SIM_BUILDER_VALUE(std::uint32_t, state_flags, 3)   // bit 0 active, bit 1 attached
    SIM_BUILDER_VALUE(std::uint32_t, feature_flags, 0) // bit 2 DRRS
    SIM_BUILDER_VALUE(std::uint32_t, properties_result, 0)
    SIM_BUILDER_VALUE(std::uint32_t, supported_features, 0) // power caps: 1 FBC 2 PSR 4 DPST 8 LRR 16 LACE
    SIM_BUILDER_VALUE(std::uint32_t, power_caps_result, 0)
    SIM_BUILDER_VECTOR(PowerSetting, power_settings, power_setting)
    SIM_BUILDER_VALUE(std::optional<Lace>, lace, std::nullopt)
    SIM_BUILDER_VALUE(std::optional<Scaling>, scaling, std::nullopt)
    SIM_BUILDER_VALUE(std::optional<WireFormatState>, wire_format, std::nullopt)

    auto& set_null_handle() { return set_handle(Handle::Null()); }
};

// Fields of the device-adapter properties record that the simulator can write into an answer
// on top of (or instead of) its normal fill; an absent field is left alone.
struct PropertiesOverride {
    std::optional<std::uint32_t> size;
    std::optional<std::uintptr_t> adapter_id_buffer; // 0 writes a null address
    std::optional<std::uint32_t> adapter_id_size;
    auto& set_size(std::uint32_t v) {
        size = v;
        return *this;
    }
    auto& set_adapter_id_buffer(std::uintptr_t v) {
        adapter_id_buffer = v;
        return *this;
    }
    auto& set_adapter_id_size(std::uint32_t v) {
        adapter_id_size = v;
        return *this;
    }
    bool empty() const { return !size && !adapter_id_buffer && !adapter_id_size; }
};

// ---- Video processing ----

// One video feature of an adapter, named by its scenario key ("sharpness", "noise_reduction",
// "total_color_correction", ...), with fields by their vendor names: the current values
// ("InlineEnable", "NoiseReductionLevel", ...) and the info record ("CoexistenceSupported", or
// a range). A float keeps its bits, NaN included.
struct VideoFeature {
    struct Number {
        bool isFloat = false;
        std::uint32_t integer = 0;
        float real = 0;
    };
    SIM_BUILDER_VALUE(std::string, key, "")
    SIM_BUILDER_VALUE(std::uint32_t, info_result, 0) // the capability query for its info record
    SIM_BUILDER_VALUE(std::uint32_t, get_result, 0)
    SIM_BUILDER_VALUE(std::uint32_t, set_result, 0)
    std::map<std::string, Number> values;
    std::map<std::string, Number> info; // a range's members as "LevelRange.MinValue"

    auto& set_value(const std::string& field, std::uint32_t v) {
        values[field] = {false, v, 0};
        return *this;
    }
    auto& set_float_value(const std::string& field, float v) {
        values[field] = {true, 0, v};
        return *this;
    }
    auto& set_info(const std::string& field, std::uint32_t v) {
        info[field] = {false, v, 0};
        return *this;
    }
    auto& set_range(const std::string& range, std::uint32_t min, std::uint32_t max, std::uint32_t def) {
        info[range + ".MinValue"] = {false, min, 0};
        info[range + ".MaxValue"] = {false, max, 0};
        info[range + ".DefaultValue"] = {false, def, 0};
        return *this;
    }
    auto& set_float_range(const std::string& range, float min, float max, float def) {
        info[range + ".MinValue"] = {true, 0, min};
        info[range + ".MaxValue"] = {true, 0, max};
        info[range + ".DefaultValue"] = {true, 0, def};
        return *this;
    }
};

struct Adapter {
    SIM_BUILDER_VALUE(Handle, handle, Handle::Auto())
    SIM_BUILDER_VALUE(std::uint32_t, device_type, 1)
    SIM_BUILDER_VALUE(std::uint32_t, supported_subfunction_mask, 0)
    SIM_BUILDER_VALUE(std::uint64_t, packed_driver_version, 0)
    SIM_BUILDER_VALUE(std::uint32_t, pci_vendor_id, 0x7E57)
    SIM_BUILDER_VALUE(std::uint32_t, pci_device_id, 0)
    SIM_BUILDER_VALUE(std::uint32_t, pci_revision_id, 0)
    SIM_BUILDER_VALUE(std::uint32_t, luid_low, 0)
    SIM_BUILDER_VALUE(std::int32_t, luid_high, 0)
    SIM_BUILDER_VALUE(std::string, name, "")
    // Raw name bytes instead of `name`: up to the whole 232-byte name area, no terminator added.
    SIM_BUILDER_VALUE(std::optional<std::vector<std::uint8_t>>, name_bytes, std::nullopt)
    SIM_BUILDER_VALUE(std::uint32_t, properties_result, 0)
    // Answer 0x40000009 to a properties request of any Version but 0 (so to Version 2), so
    // the caller retries with 0.
    SIM_BUILDER_VALUE(bool, refuse_version_2, false)
    SIM_BUILDER_VALUE(PropertiesOverride, refusal_answer, {})   // written into the refusal
    SIM_BUILDER_VALUE(PropertiesOverride, answer_override, {})  // written into a successful answer
    SIM_BUILDER_VALUE(std::uint32_t, display_count_result, 0)   // enumeration with a null array
    SIM_BUILDER_VALUE(std::uint32_t, display_handles_result, 0) // enumeration into an array
    SIM_BUILDER_VECTOR(Display, displays, display)
    SIM_BUILDER_VALUE(std::uint32_t, video_caps_result, 0) // every video capability query
    SIM_BUILDER_VECTOR(VideoFeature, video_features, video_feature)

    auto& set_null_handle() { return set_handle(Handle::Null()); }
};

struct Scenario {
    SIM_BUILDER_VALUE(std::optional<std::uintptr_t>, api_handle, std::nullopt) // first context's
    SIM_BUILDER_VALUE(std::uint32_t, device_count_result, 0)
    SIM_BUILDER_VALUE(std::uint32_t, device_handles_result, 0)
    SIM_BUILDER_VECTOR(Adapter, adapters, adapter)
    // Default answer of a function by name (any vendor function).
    std::map<std::string, std::uint32_t> results;
    auto& set_result(std::string function, std::uint32_t result) {
        results[std::move(function)] = result;
        return *this;
    }

    std::string ToJson() const;
};

#undef SIM_BUILDER_VALUE
#undef SIM_BUILDER_VECTOR

} // namespace SupportTests
