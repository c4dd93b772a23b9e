#include "robustness/EveryOperation.h"

namespace Robustness {

namespace {

using namespace VorkalApi;

bool AnyCapability(const PowerOptimizationSettings& caps) {
    return caps.Fbc || caps.Psr || caps.Dpst || caps.Lrr || caps.Drrs || caps.Lace;
}

Outcome PowerSetting(Wrapper& wrapper, const Target& target) {
    PowerSettingsRequest request;
    ZeroFill(request);
    request.IsSet = false;
    request.Setting = VKL_POWER_OPTIMIZATION_FLAG_FBC;
    request.PowerSource = VKL_POWER_SOURCE_DC;
    request.PowerPlan = VKL_POWER_OPTIMIZATION_PLAN_POWER_SAVER;
    return Keeping(request, [&](PowerSettingsRequest& r) {
        return wrapper.GetSetPowerOptimizationSetting(target.adapterIndex, r);
    });
}

Outcome Dpst(Wrapper& wrapper, const Target& target) {
    DpstSettingRequest request;
    ZeroFill(request);
    request.RequestType = GetAll;
    request.PowerSource = VKL_POWER_SOURCE_DC;
    request.DpstInfo.MinLevel = 2;
    request.DpstInfo.MaxLevel = 5;
    request.DpstInfo.Level = 3;
    return Keeping(request, [&](DpstSettingRequest& r) { return wrapper.GetSetDpst(target.adapterIndex, r); });
}

Outcome Lace(Wrapper& wrapper, const Target& target) {
    LaceSettingRequest request;
    ZeroFill(request);
    return Keeping(request, [&](LaceSettingRequest& r) { return wrapper.GetSetLace(target.adapterIndex, r); });
}

// One of the three scaling operations, on a record whose every field is set.
template <bool (Wrapper::*Exchange)(std::uint32_t, std::uint32_t, DisplayScalingValues&)>
Outcome Scaling(Wrapper& wrapper, const Target& target) {
    DisplayScalingValues scaling;
    ZeroFill(scaling);
    scaling.ScalingType = ScalingRequestType::Custom;
    scaling.Enable = true;
    scaling.CustomScalingX = 50;
    scaling.CustomScalingY = 60;
    scaling.HardwareModeSet = true;
    return Keeping(scaling, [&](DisplayScalingValues& s) {
        return (wrapper.*Exchange)(target.adapterIndex, target.displayId, s);
    });
}

template <bool (Wrapper::*Exchange)(std::uint32_t, std::uint32_t, OverrideOutputFormatValues&)>
Outcome OutputFormat(Wrapper& wrapper, const Target& target) {
    OverrideOutputFormatValues format;
    ZeroFill(format);
    format.SupportedBPC = OverrideOutputBPCValues::ColorDepthFlag1;
    format.SupportedEncoding = OverrideOutputEncodingValues::ColorModel1;
    format.OutputBPC = OverrideOutputBPCValues::ColorDepthFlag2;
    format.OutputEncoding = OverrideOutputEncodingValues::ColorModel2;
    return Keeping(format, [&](OverrideOutputFormatValues& f) {
        return (wrapper.*Exchange)(target.adapterIndex, target.displayId, f);
    });
}

template <bool (Wrapper::*Exchange)(std::uint32_t, VideoSettingsRequest&)>
Outcome Video(Wrapper& wrapper, const Target& target, bool isSet) {
    VideoSettingsRequest request;
    ZeroFill(request);
    request.IsSet = isSet;
    request.Setting = VKL_VIDEO_PROCESSING_FEATURE_SHARPNESS;
    request.Sharpness = {true, 7};
    request.NoiseReduction = {true, false, 9};
    request.StandardColorCorrection.Contrast = 1.5f;
    request.TotalColorCorrection.Red = 40;
    request.SkinToneEnhancement = {true, 2};
    return Keeping(request, [&](VideoSettingsRequest& r) { return (wrapper.*Exchange)(target.adapterIndex, r); });
}

} // namespace

std::vector<Operation> EveryOperation() {
    return {
        {"GetAdaptersInfo", [](Wrapper& w, const Target&) { return Outcome{!w.GetAdaptersInfo().empty()}; }},
        {"GetDisplaysInfo", [](Wrapper& w, const Target&) { return Outcome{!w.GetDisplaysInfo().empty()}; }},
        {"GetPowerOptimizationCaps",
         [](Wrapper& w, const Target& t) {
             return Outcome{AnyCapability(w.GetPowerOptimizationCaps(t.adapterIndex))};
         }},
        {"GetSetPowerOptimizationSetting", PowerSetting},
        {"GetSetDpst", Dpst},
        {"GetSetLace", Lace},
        {"GetSupportedScalingCapability", Scaling<&Wrapper::GetSupportedScalingCapability>},
        {"GetCurrentScaling", Scaling<&Wrapper::GetCurrentScaling>},
        {"SetCurrentScaling", Scaling<&Wrapper::SetCurrentScaling>},
        {"GetOverrideOutputFormat", OutputFormat<&Wrapper::GetOverrideOutputFormat>},
        {"SetOverrideOutputFormat", OutputFormat<&Wrapper::SetOverrideOutputFormat>},
        {"ResetOverrideOutputFormat",
         [](Wrapper& w, const Target& t) { return Outcome{w.ResetOverrideOutputFormat(t.adapterIndex, t.displayId)}; }},
        {"GetSetVideoSetting",
         [](Wrapper& w, const Target& t) { return Video<&Wrapper::GetSetVideoSetting>(w, t, false); }},
        {"GetSetAllVideoSettings",
         [](Wrapper& w, const Target& t) { return Video<&Wrapper::GetSetAllVideoSettings>(w, t, true); }},
    };
}

std::vector<std::string> OperationNames() {
    std::vector<std::string> names;
    for (const Operation& operation : EveryOperation()) {
        names.push_back(operation.name);
    }
    return names;
}

} // namespace Robustness
