// Power optimizations of a display: its capabilities record and its settings, one per
// (feature, plan, power source). A set stores what a caller may change (OptimizationEnable,
// DpstLevel, DpstEnabledFeatures) so a following get reflects it; the ranges and supported
// sub-features stay as the scenario gave them. A get for a key the scenario never named
// answers success with every setting field zero. A setting may also make a get answer with
// another Size, or with a byte of its choice in every byte the record does not name, so a
// caller that writes an answer back shows what it kept, or write its answer and still fail,
// so a caller that trusts a failed answer shows.
#include "sim/Bytes.h"
#include "sim/Core.h"
#include "sim/RecordCall.h"
#include "sim/ScenarioReader.h"
#include "sim/Topology.h"

namespace VorkalSim {
namespace {

using Caps = Records::PowerOptimizationCaps;
using Settings = Records::PowerOptimizationSettings;

const Layout kCaps{Caps::kVendorName, Caps::kSize, true, {}};
const Layout kSettings{Settings::kVendorName, Settings::kSize, true, {}};

Result GetCaps(const Call& call) {
    Result result = kSuccess;
    const Model::Display* display =
        DisplayCall<Caps>(call, result, [](const Model::Display& d) { return d.power.capsResult; });
    if (display == nullptr) {
        return result;
    }
    Store(call.Address(1), Caps::SupportedFeatures, display->power.supportedFeatures);
    return kSuccess;
}

// The display's setting for the record's key, or null (also for a bad handle or record, with
// `result` saying why).
Model::PowerSetting* Setting(const Call& call, Result& result, bool create) {
    Model::Display* display = DisplayCall<Settings>(call, result);
    if (display == nullptr) {
        return nullptr;
    }
    const std::uint8_t* record = call.Address(1);
    const auto plan = Load<std::int32_t>(record, Settings::OptimizationPlan);
    const auto feature = Load<std::uint32_t>(record, Settings::OptimizationFeature);
    const auto source = Load<std::int32_t>(record, Settings::OptimizationPowerSource);
    for (Model::PowerSetting& setting : display->power.settings) {
        if (setting.feature == feature && setting.plan == plan && setting.source == source) {
            return &setting;
        }
    }
    if (!create) {
        return nullptr;
    }
    Model::PowerSetting added;
    added.feature = feature;
    added.plan = plan;
    added.source = source;
    display->power.settings.push_back(added);
    return &display->power.settings.back();
}

Result GetSetting(const Call& call) {
    Result result = kSuccess;
    const Model::PowerSetting* found = Setting(call, result, false);
    if (result != kSuccess) {
        return result;
    }
    const Model::PowerSetting setting = found != nullptr ? *found : Model::PowerSetting{};
    if (setting.getResult != kSuccess && !setting.answerOnFailure) {
        return setting.getResult;
    }
    std::uint8_t* record = call.Address(1);
    FillUnnamed<Settings>(record, setting.unnamedFill);
    if (setting.answerSize) {
        Store(record, Settings::Size, *setting.answerSize);
    }
    Store(record, Settings::OptimizationEnable, static_cast<std::uint8_t>(setting.enable ? 1 : 0));
    Store(record, Settings::DpstMinLevel, setting.dpstMinLevel);
    Store(record, Settings::DpstMaxLevel, setting.dpstMaxLevel);
    Store(record, Settings::DpstLevel, setting.dpstLevel);
    Store(record, Settings::DpstSupportedFeatures, setting.dpstSupportedFeatures);
    Store(record, Settings::DpstEnabledFeatures, setting.dpstEnabledFeatures);
    return setting.getResult;
}

Result SetSetting(const Call& call) {
    Result result = kSuccess;
    Model::PowerSetting* setting = Setting(call, result, true);
    if (result != kSuccess) {
        return result;
    }
    if (setting->setResult != kSuccess) {
        return setting->setResult;
    }
    const std::uint8_t* record = call.Address(1);
    setting->enable = Load<std::uint8_t>(record, Settings::OptimizationEnable) != 0;
    setting->dpstLevel = Load<std::uint8_t>(record, Settings::DpstLevel);
    setting->dpstEnabledFeatures = Load<std::uint32_t>(record, Settings::DpstEnabledFeatures);
    return kSuccess;
}

const Registration kGetCaps({"vklGetPowerOptimizationCaps", GetCaps, {{1, &kCaps}}});
const Registration kGetSetting({"vklGetPowerOptimizationSetting", GetSetting, {{1, &kSettings}}});
const Registration kSetSetting({"vklSetPowerOptimizationSetting", SetSetting, {{1, &kSettings}}});

// ---- Scenario keys ----

Model::PowerSetting ReadSetting(const Node& node) {
    using F = Key<Model::PowerSetting>;
    static constexpr F kFields[] = {
        {"OptimizationFeature", [](const Node& n, Model::PowerSetting& s) { s.feature = n.U32(); }},
        {"OptimizationPlan", [](const Node& n, Model::PowerSetting& s) { s.plan = n.I32(); }},
        {"OptimizationPowerSource", [](const Node& n, Model::PowerSetting& s) { s.source = n.I32(); }},
        {"OptimizationEnable", [](const Node& n, Model::PowerSetting& s) { s.enable = n.Bool(); }},
        {"DpstMinLevel", [](const Node& n, Model::PowerSetting& s) { s.dpstMinLevel = n.U8(); }},
        {"DpstMaxLevel", [](const Node& n, Model::PowerSetting& s) { s.dpstMaxLevel = n.U8(); }},
        {"DpstLevel", [](const Node& n, Model::PowerSetting& s) { s.dpstLevel = n.U8(); }},
        {"DpstSupportedFeatures", [](const Node& n, Model::PowerSetting& s) { s.dpstSupportedFeatures = n.U32(); }},
        {"DpstEnabledFeatures", [](const Node& n, Model::PowerSetting& s) { s.dpstEnabledFeatures = n.U32(); }},
        {"get_result", [](const Node& n, Model::PowerSetting& s) { s.getResult = n.U32(); }},
        {"set_result", [](const Node& n, Model::PowerSetting& s) { s.setResult = n.U32(); }},
        {"answer_size", [](const Node& n, Model::PowerSetting& s) { s.answerSize = n.U32(); }},
        {"unnamed_fill", [](const Node& n, Model::PowerSetting& s) { s.unnamedFill = n.U8(); }},
        {"answer_on_failure", [](const Node& n, Model::PowerSetting& s) { s.answerOnFailure = n.Bool(); }},
    };
    const Matched found = MatchKeysOf<Model::PowerSetting>(node, kFields);
    if (found[0] == nullptr) {
        node.Fail("an object with OptimizationFeature (the key is feature, plan and power source)");
    }
    Model::PowerSetting setting;
    ReadMatched<Model::PowerSetting>(node, setting, kFields, found);
    return setting;
}

using DisplayKey = Keys<Model::Display>::Registration;
const DisplayKey kPowerCaps("power_caps", [](const Node& node, Model::Display& display) {
    static constexpr Key<Model::DisplayPower> kFields[] = {
        {"SupportedFeatures", [](const Node& n, Model::DisplayPower& p) { p.supportedFeatures = n.U32(); }},
    };
    ReadKeys(node, display.power, kFields);
});
const DisplayKey kPowerCapsResult("power_caps_result",
                                  [](const Node& n, Model::Display& d) { d.power.capsResult = n.U32(); });
const DisplayKey kPowerSettings("power_settings", [](const Node& node, Model::Display& display) {
    for (const Node& element : node.Elements()) {
        const Model::PowerSetting setting = ReadSetting(element);
        for (const Model::PowerSetting& earlier : display.power.settings) {
            if (earlier.feature == setting.feature && earlier.plan == setting.plan &&
                earlier.source == setting.source) {
                element.Fail("a setting whose feature, plan and power source no earlier setting of the display has");
            }
        }
        display.power.settings.push_back(setting);
    }
});

} // namespace
} // namespace VorkalSim
