// Display scaling: the supported scaling types, answered through
// vklGetSupportedScalingCapability, and the current scaling, answered through
// vklGetCurrentScaling and replaced by vklSetCurrentScaling, so that a get after a set reads
// what was set. The simulator takes any type and custom values; the hardware mode set flag is
// only journaled.
//
// Record offsets (scaling caps, 12 bytes): SupportedScalingTypes 8. Scaling settings, 28
// bytes: ScalingEnable 5, ScalingTypeValue 8, CustomScalingXValue 12, CustomScalingYValue 16,
// HardwareModeSetFlag 20.
#include "sim/DisplayCall.h"
#include "sim/ScenarioReader.h"

namespace VorkalSim {
namespace {

constexpr std::size_t kCapsSize = 12;
constexpr std::size_t kSettingsSize = 28;

const Layout kCaps{"_vkl_scaling_caps_t", kCapsSize, true, {}};
const Layout kSettings{"_vkl_scaling_settings_t", kSettingsSize, true, {}};

Result GetCaps(const Call& call) {
    Result result = kSuccess;
    const Model::Display* display = DisplayCall(call, kCapsSize, result);
    if (display == nullptr) {
        return result;
    }
    if (display->scaling.capsResult != kSuccess) {
        return display->scaling.capsResult;
    }
    Store(call.Address(1), 8, display->scaling.supportedTypes);
    return kSuccess;
}

Result GetCurrent(const Call& call) {
    Result result = kSuccess;
    const Model::Display* display = DisplayCall(call, kSettingsSize, result);
    if (display == nullptr) {
        return result;
    }
    if (display->scaling.getResult != kSuccess) {
        return display->scaling.getResult;
    }
    const Model::ScalingSettings& current = display->scaling.current;
    std::uint8_t* record = call.Address(1);
    record[5] = current.enable ? 1 : 0;
    Store(record, 8, current.type);
    Store(record, 12, current.customX);
    Store(record, 16, current.customY);
    return kSuccess;
}

Result SetCurrent(const Call& call) {
    Result result = kSuccess;
    Model::Display* display = DisplayCall(call, kSettingsSize, result);
    if (display == nullptr) {
        return result;
    }
    if (display->scaling.setResult != kSuccess) {
        return display->scaling.setResult;
    }
    const std::uint8_t* record = call.Address(1);
    display->scaling.current = {Load<std::uint32_t>(record, 8), record[5] != 0, Load<std::uint32_t>(record, 12),
                                Load<std::uint32_t>(record, 16)};
    return kSuccess;
}

const Registration kGetCaps({"vklGetSupportedScalingCapability", GetCaps, {{1, &kCaps}}});
const Registration kGetCurrent({"vklGetCurrentScaling", GetCurrent, {{1, &kSettings}}});
const Registration kSetCurrent({"vklSetCurrentScaling", SetCurrent, {{1, &kSettings}}});

// ---- Scenario keys ----

Model::ScalingSettings ReadSettings(const Node& node) {
    node.ExpectObject({"ScalingTypeValue", "ScalingEnable", "CustomScalingXValue", "CustomScalingYValue"});
    Model::ScalingSettings settings;
    if (node.Has("ScalingTypeValue"))
        settings.type = node["ScalingTypeValue"].U32();
    if (node.Has("ScalingEnable"))
        settings.enable = node["ScalingEnable"].Bool();
    if (node.Has("CustomScalingXValue"))
        settings.customX = node["CustomScalingXValue"].U32();
    if (node.Has("CustomScalingYValue"))
        settings.customY = node["CustomScalingYValue"].U32();
    return settings;
}

const Keys<Model::Display>::Registration kScaling("scaling", [](const Node& node, Model::Display& display) {
    node.ExpectObject({"SupportedScalingTypes", "current", "caps_result", "get_result", "set_result"});
    Model::DisplayScaling& scaling = display.scaling;
    if (node.Has("SupportedScalingTypes"))
        scaling.supportedTypes = node["SupportedScalingTypes"].U32();
    if (node.Has("current"))
        scaling.current = ReadSettings(node["current"]);
    if (node.Has("caps_result"))
        scaling.capsResult = node["caps_result"].U32();
    if (node.Has("get_result"))
        scaling.getResult = node["get_result"].U32();
    if (node.Has("set_result"))
        scaling.setResult = node["set_result"].U32();
});

} // namespace
} // namespace VorkalSim
