// Reads the power features of one adapter's attached displays, on mains power and the balanced
// plan.
#include <cstdio>

#include "Features.h"
#include "Text.h"

namespace ExampleHost {

namespace {

// The request goes both ways: Setting selects the feature, and Enable is read back from the same
// record after the call. Enable is looked at just when the call returns true; otherwise it would
// still hold what the request started with.
void PrintSetting(VorkalApi::Wrapper& wrapper, std::uint32_t adapterIndex, const char* name,
                  VorkalApi::vkl_power_optimization_flag_t setting) {
    VorkalApi::PowerSettingsRequest request;
    request.Setting = setting;
    if (wrapper.GetSetPowerOptimizationSetting(adapterIndex, request)) {
        std::printf("  %s: %s\n", name, request.Enable ? "on" : "off");
    } else {
        std::printf("  %s: no display answered\n", name);
    }
}

} // namespace

void PrintPowerFeatures(VorkalApi::Wrapper& wrapper, std::uint32_t adapterIndex) {
    // The capabilities come back by value with no success flag to test, so this line is printed in
    // every case. They don't gate the reads below, which are made even for a feature shown as
    // "no".
    const VorkalApi::PowerOptimizationSettings caps = wrapper.GetPowerOptimizationCaps(adapterIndex);
    std::printf("power of adapter %u: FBC %s, PSR %s, DPST %s, LRR %s, DRRS %s, LACE %s\n", adapterIndex,
                YesNo(caps.Fbc), YesNo(caps.Psr), YesNo(caps.Dpst), YesNo(caps.Lrr), YesNo(caps.Drrs),
                YesNo(caps.Lace));

    // DPST and LACE have request types of their own further down; DRRS appears just in the
    // capabilities line.
    PrintSetting(wrapper, adapterIndex, "FBC", VorkalApi::VKL_POWER_OPTIMIZATION_FLAG_FBC);
    PrintSetting(wrapper, adapterIndex, "PSR", VorkalApi::VKL_POWER_OPTIMIZATION_FLAG_PSR);
    PrintSetting(wrapper, adapterIndex, "LRR", VorkalApi::VKL_POWER_OPTIMIZATION_FLAG_LRR);

    VorkalApi::DpstSettingRequest dpst; // GetAll
    if (wrapper.GetSetDpst(adapterIndex, dpst)) {
        // A reference into dpst, which must outlive it. The on/off state sits in the request
        // itself, the level and its bounds in this nested record.
        const VorkalApi::DpstInfo& info = dpst.DpstInfo;
        std::printf("  DPST: %s, level %u of %u to %u, EPSM %s (supported %s), OPST supported %s\n",
                    dpst.DpstEnable ? "on" : "off", info.Level, info.MinLevel, info.MaxLevel,
                    info.EpsmEnable ? "on" : "off", YesNo(info.EpsmSupported), YesNo(info.OpstSupported));
    } else {
        std::printf("  DPST: no display answered\n");
    }

    VorkalApi::LaceSettingRequest lace;
    if (wrapper.GetSetLace(adapterIndex, lace)) {
        std::printf("  LACE: %s\n", lace.Enable ? "on" : "off");
    } else {
        std::printf("  LACE: no display answered\n");
    }
}

} // namespace ExampleHost
