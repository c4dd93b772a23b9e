// The attached display details: each attached display's target id, position in its adapter's
// display row, and power capabilities, read afresh on every call.
#include "wrapper/DisplayDetails.h"

#include "shared/FailureMessage.h"
#include "wrapper/Records.h"

namespace VorkalApi {

namespace {

// Builds the list of attached displays with their power features, which WalkAttachedDisplays hands
// to its visitors. It takes the attached displays from GetAttachedDisplaysProperties, asks the
// vendor for each one's capabilities, and for DPST asks again per power source through
// IsBkltOrOpstSupported. The display rows must have been filled by GetDisplaysInfo; until then the
// list is empty. No load scope is taken here: WalkAttachedDisplays holds one around the call.
constexpr std::u16string_view kDetails = u"GetAttachedDisplaysDetails";
constexpr std::u16string_view kBkltOrOpst = u"IsBkltOrOpstSupported";

constexpr std::uint32_t kDrrsSupported = 4;       // DisplayFeatureFlags
constexpr std::uint32_t kDpstBacklightOrOpst = 5; // DpstSupportedFeatures: backlight 1, OPST 4

bool Has(std::uint32_t flags, vkl_power_optimization_flag_t flag) {
    return (flags & flag) != 0;
}

} // namespace

Wrapper::DisplayDetailsList Wrapper::GetAttachedDisplaysDetails(std::uint32_t adapterIndex,
                                                                std::pmr::memory_resource* memory) {
    DisplayDetailsList details(memory);
    if (AdapterHandleAt(adapterHandles_, adapterIndex) == nullptr) {
        return details;
    }
    const AttachedDisplayList attached = GetAttachedDisplaysProperties(adapterIndex, memory);
    details.reserve(attached.size());
    for (const auto& [displayIndex, properties] : attached) {
        _vkl_display_output_handle_t* const display = DisplayHandleAt(displayHandles_, adapterIndex, displayIndex);
        const std::uint32_t targetId = properties.DisplayTargetId;
        const Shared::FailureDisplay concerned(targetId);
        _vkl_power_optimization_caps_t caps = MakeRecord<_vkl_power_optimization_caps_t>();
        const _vkl_result_t result = vklGetPowerOptimizationCaps(display, &caps);
        if (result != VKL_RESULT_SUCCESS) {
            Shared::LogFailure(kDetails, result,
                               u"Failed to Get Power Optimization Caps for Display: " + Shared::ToDecimal(targetId));
            continue;
        }
        PowerOptimizationSettings powerCaps;
        powerCaps.Fbc = Has(caps.SupportedFeatures, VKL_POWER_OPTIMIZATION_FLAG_FBC);
        powerCaps.Psr = Has(caps.SupportedFeatures, VKL_POWER_OPTIMIZATION_FLAG_PSR);
        if (Has(caps.SupportedFeatures, VKL_POWER_OPTIMIZATION_FLAG_DPST)) {
            // Both sources are always asked, so each failure is logged.
            const bool onAc = IsBkltOrOpstSupported(display, VKL_POWER_OPTIMIZATION_PLAN_BALANCED, VKL_POWER_SOURCE_AC);
            const bool onDc = IsBkltOrOpstSupported(display, VKL_POWER_OPTIMIZATION_PLAN_BALANCED, VKL_POWER_SOURCE_DC);
            powerCaps.Dpst = onAc || onDc;
        }
        powerCaps.Lrr = Has(caps.SupportedFeatures, VKL_POWER_OPTIMIZATION_FLAG_LRR);
        powerCaps.Lace = Has(caps.SupportedFeatures, VKL_POWER_OPTIMIZATION_FLAG_LACE);
        powerCaps.Drrs = (properties.DisplayFeatureFlags & kDrrsSupported) != 0;
        details.emplace_back(targetId, displayIndex, powerCaps);
    }
    return details;
}

// A failed query is logged and counts as unsupported, so the other power source can still decide
// the caller's result.
bool Wrapper::IsBkltOrOpstSupported(_vkl_display_output_handle_t* display, vkl_power_optimization_plan_t powerPlan,
                                    vkl_power_source_t powerSource) {
    _vkl_power_optimization_settings_t settings = MakeRecord<_vkl_power_optimization_settings_t>();
    // The record carries both question and answer: these three fields select the plan, feature and
    // source, and the reply is read from DpstSupportedFeatures.
    settings.OptimizationPlan = powerPlan;
    settings.OptimizationFeature = VKL_POWER_OPTIMIZATION_FLAG_DPST;
    settings.OptimizationPowerSource = powerSource;
    const _vkl_result_t result = vklGetPowerOptimizationSetting(display, &settings);
    if (result != VKL_RESULT_SUCCESS) {
        Shared::LogFailure(kBkltOrOpst, result, u"Failed to Get DPST Info");
        return false;
    }
    // Either bit is enough: a value of 4 gives 4 & 5 = 4, so true, while 2 gives 0, so false.
    return (settings.DpstSupportedFeatures & kDpstBacklightOrOpst) != 0;
}

} // namespace VorkalApi
