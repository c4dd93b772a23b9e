// Power optimization capabilities of an adapter's displays taken together, and the on/off
// settings of the simple features (FBC, PSR, LRR), read or changed on every display that
// supports them.
#include "shared/FailureMessage.h"
#include "wrapper/DisplayDetails.h"
#include "wrapper/Records.h"

namespace VorkalApi {

namespace {

constexpr std::u16string_view kPowerSetting = u"GetSetPowerOptimizationSetting";

// The capability flag of a simple feature; null for DPST and LACE (they have operations of
// their own), for MAX, 0 and any combination of bits.
const bool* SimpleFeatureCap(const PowerOptimizationSettings& caps, vkl_power_optimization_flag_t setting) {
    switch (setting) {
        case VKL_POWER_OPTIMIZATION_FLAG_FBC:
            return &caps.Fbc;
        case VKL_POWER_OPTIMIZATION_FLAG_PSR:
            return &caps.Psr;
        case VKL_POWER_OPTIMIZATION_FLAG_LRR:
            return &caps.Lrr;
        default:
            return nullptr;
    }
}

void Include(PowerOptimizationSettings& all, const PowerOptimizationSettings& one) {
    all.Fbc = all.Fbc || one.Fbc;
    all.Psr = all.Psr || one.Psr;
    all.Dpst = all.Dpst || one.Dpst;
    all.Lrr = all.Lrr || one.Lrr;
    all.Drrs = all.Drrs || one.Drrs;
    all.Lace = all.Lace || one.Lace;
}

} // namespace

PowerOptimizationSettings Wrapper::GetPowerOptimizationCaps(std::uint32_t adapterIndex) {
    PowerOptimizationSettings all;
    DisplayWalk::Walk(*this, adapterIndex, [&](const DisplayDetails& details, _vkl_display_output_handle_t*) {
        Include(all, details.powerCaps);
        return WalkStep::Next;
    });
    return all;
}

bool Wrapper::GetSetPowerOptimizationSetting(std::uint32_t adapterIndex, PowerSettingsRequest& request) {
    bool anyAnswered = false;
    // Stopped only by an invalid setting, which the first display already shows, so such a
    // request never reaches the vendor library.
    const bool invalid = DisplayWalk::Walk(
        *this, adapterIndex, [&](const DisplayDetails& details, _vkl_display_output_handle_t* display) {
            const bool* supported = SimpleFeatureCap(details.powerCaps, request.Setting);
            if (supported == nullptr) {
                Shared::LogFailure(kPowerSetting, VKL_RESULT_ERROR_INVALID_REQUEST,
                                   u"Invalid setting in request: " +
                                       Shared::ToDecimal(static_cast<std::int32_t>(request.Setting)));
                return WalkStep::Stop;
            }
            if (!*supported) {
                return WalkStep::Next;
            }
            _vkl_power_optimization_settings_t settings = MakeRecord<_vkl_power_optimization_settings_t>();
            settings.OptimizationFeature = request.Setting;
            settings.OptimizationPowerSource = request.PowerSource;
            settings.OptimizationPlan = request.PowerPlan;
            _vkl_result_t result = VKL_RESULT_SUCCESS;
            if (request.IsSet) {
                settings.OptimizationEnable = VendorByte(request.Enable);
                result = vklSetPowerOptimizationSetting(display, &settings);
            } else {
                result = vklGetPowerOptimizationSetting(display, &settings);
                // Only an answer counts: a failed read may still have written into the record.
                if (result == VKL_RESULT_SUCCESS) {
                    request.Enable = request.Enable || VendorBool(settings.OptimizationEnable);
                }
            }
            if (result != VKL_RESULT_SUCCESS) {
                Shared::LogFailure(kPowerSetting, result,
                                   std::u16string(u"Failed to ") + (request.IsSet ? u"Set" : u"Get") +
                                       u" Power Optimization Setting for Display: " +
                                       Shared::ToDecimal(details.displayId));
            }
            anyAnswered = anyAnswered || result == VKL_RESULT_SUCCESS;
            return WalkStep::Next;
        });
    return !invalid && anyAnswered;
}

} // namespace VorkalApi
