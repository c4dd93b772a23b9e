// Display scaling: the supported scaling types, answered through
// vklGetSupportedScalingCapability, and the current scaling, answered through
// vklGetCurrentScaling and replaced by vklSetCurrentScaling, so that a get after a set reads
// what was set. The simulator takes any type and custom values; the hardware mode set flag is
// only journaled.
#include "sim/RecordCall.h"
#include "sim/ScenarioReader.h"

namespace VorkalSim {
namespace {

using Caps = Records::ScalingCaps;
using Settings = Records::ScalingSettings;

const Layout kCaps{Caps::kVendorName, Caps::kSize, true, {}};
const Layout kSettings{Settings::kVendorName, Settings::kSize, true, {}};

// Writes just the one field, so Size, Version and whatever else the record holds stay as the
// caller left them.
Result GetCaps(const Call& call) {
    Result result = kSuccess;
    // DisplayCall checks the handle first, then the record's address and Size, and asks the lambda
    // last. A scenario's capsResult therefore shows only on a well-formed call: an unknown handle
    // still answers kInvalidHandle, whatever capsResult says.
    const Model::Display* display =
        DisplayCall<Caps>(call, result, [](const Model::Display& d) { return d.scaling.capsResult; });
    if (display == nullptr) {
        return result;
    }
    Store(call.Address(1), Caps::SupportedScalingTypes, display->scaling.supportedTypes);
    return kSuccess;
}

// A getResult other than kSuccess comes back from DisplayCall as a null display, so a failing get
// leaves the record untouched.
Result GetCurrent(const Call& call) {
    Result result = kSuccess;
    const Model::Display* display =
        DisplayCall<Settings>(call, result, [](const Model::Display& d) { return d.scaling.getResult; });
    if (display == nullptr) {
        return result;
    }
    const Model::ScalingSettings& current = display->scaling.current;
    std::uint8_t* record = call.Address(1);
    // A field's width is part of its type and this one is a single byte, so the bool is turned
    // into a std::uint8_t of 0 or 1 before it is stored.
    Store(record, Settings::ScalingEnable, static_cast<std::uint8_t>(current.enable ? 1 : 0));
    Store(record, Settings::ScalingTypeValue, current.type);
    Store(record, Settings::CustomScalingXValue, current.customX);
    Store(record, Settings::CustomScalingYValue, current.customY);
    return kSuccess;
}

// The failure check comes before the assignment, so a set that answers setResult leaves the
// earlier scaling in place for the next get.
Result SetCurrent(const Call& call) {
    Result result = kSuccess;
    Model::Display* display =
        DisplayCall<Settings>(call, result, [](const Model::Display& d) { return d.scaling.setResult; });
    if (display == nullptr) {
        return result;
    }
    const std::uint8_t* record = call.Address(1);
    // The list fills Model::ScalingSettings by position: type, enable, customX, customY.
    // Reordering those members means reordering this list, and swapping the two custom values
    // would still compile. Any nonzero enable byte counts as true, so a set with 2 reads back as
    // 1.
    display->scaling.current = {Load<std::uint32_t>(record, Settings::ScalingTypeValue),
                                Load<std::uint8_t>(record, Settings::ScalingEnable) != 0,
                                Load<std::uint32_t>(record, Settings::CustomScalingXValue),
                                Load<std::uint32_t>(record, Settings::CustomScalingYValue)};
    return kSuccess;
}

const Registration kGetCaps({"vklGetSupportedScalingCapability", GetCaps, {{1, &kCaps}}});
// The get and the set share kSettings because both take the same record as argument 1.
const Registration kGetCurrent({"vklGetCurrentScaling", GetCurrent, {{1, &kSettings}}});
const Registration kSetCurrent({"vklSetCurrentScaling", SetCurrent, {{1, &kSettings}}});

// ---- Scenario keys ----

Model::ScalingSettings ReadSettings(const Node& node) {
    using F = Key<Model::ScalingSettings>;
    static constexpr F kFields[] = {
        {"ScalingTypeValue", [](const Node& n, Model::ScalingSettings& s) { s.type = n.U32(); }},
        {"ScalingEnable", [](const Node& n, Model::ScalingSettings& s) { s.enable = n.Bool(); }},
        {"CustomScalingXValue", [](const Node& n, Model::ScalingSettings& s) { s.customX = n.U32(); }},
        {"CustomScalingYValue", [](const Node& n, Model::ScalingSettings& s) { s.customY = n.U32(); }},
    };
    // Starts from zeros and false, and the caller assigns the whole object, so "current" replaces
    // the display's earlier scaling rather than merging with it.
    Model::ScalingSettings settings;
    ReadKeys(node, settings, kFields);
    return settings;
}

const Keys<Model::Display>::Registration kScaling("scaling", [](const Node& node, Model::Display& display) {
    using F = Key<Model::DisplayScaling>;
    static constexpr F kFields[] = {
        {"SupportedScalingTypes", [](const Node& n, Model::DisplayScaling& s) { s.supportedTypes = n.U32(); }},
        {"current", [](const Node& n, Model::DisplayScaling& s) { s.current = ReadSettings(n); }},
        {"caps_result", [](const Node& n, Model::DisplayScaling& s) { s.capsResult = n.U32(); }},
        {"get_result", [](const Node& n, Model::DisplayScaling& s) { s.getResult = n.U32(); }},
        {"set_result", [](const Node& n, Model::DisplayScaling& s) { s.setResult = n.U32(); }},
    };
    // Reads straight into the display's own scaling, unlike the nested "current" object, which is
    // built separately and then assigned.
    ReadKeys(node, display.scaling, kFields);
});

} // namespace
} // namespace VorkalSim
