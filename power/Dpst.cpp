// Display power saving: read the state of the first DPST display that answers, or change one
// aspect of it by writing back that display's current record with the aspect changed.
#include "power/DpstLevel.h"
#include "shared/FailureMessage.h"
#include "wrapper/DisplayDetails.h"
#include "wrapper/Records.h"

namespace VorkalApi {

namespace {

constexpr std::u16string_view kDpst = u"GetSetDpst";

// DpstSupportedFeatures / DpstEnabledFeatures bits.
constexpr std::uint32_t kOpst = 4;
constexpr std::uint32_t kEpsm = 16;

bool Has(std::uint32_t features, std::uint32_t bit) {
    return (features & bit) != 0;
}

void FillRequest(DpstSettingRequest& request, const _vkl_power_optimization_settings_t& read) {
    request.DpstEnable = VendorBool(read.OptimizationEnable);
    request.DpstInfo.Level = read.DpstLevel;
    request.DpstInfo.MaxLevel = read.DpstMaxLevel;
    request.DpstInfo.MinLevel = read.DpstMinLevel;
    request.DpstInfo.EpsmEnable = Has(read.DpstEnabledFeatures, kEpsm);
    request.DpstInfo.EpsmSupported = Has(read.DpstSupportedFeatures, kEpsm);
    request.DpstInfo.OpstSupported = Has(read.DpstSupportedFeatures, kOpst);
}

// The record to write: the display's record as read, every byte it names and every byte it
// does not, with only the request's aspect changed. Any request type but GetAll gets here;
// an unknown one writes the record back as read.
_vkl_power_optimization_settings_t SetRecord(const _vkl_power_optimization_settings_t& read,
                                             const DpstSettingRequest& request) {
    _vkl_power_optimization_settings_t set = read;
    // A vendor that stamps a larger size into its answer must not make us claim more bytes
    // than the record we pass.
    if (set.Size > sizeof set) {
        set.Size = sizeof set;
    }
    if (request.RequestType == SetDpst) {
        set.OptimizationEnable = VendorByte(request.DpstEnable);
    }
    if (request.RequestType == SetLevel) {
        set.DpstLevel = ClampedDpstLevel(request.DpstInfo.Level, read.DpstMinLevel, read.DpstMaxLevel);
    }
    // Only EPSM goes back among the enabled sub-features; no mode bit is derived and added.
    set.DpstEnabledFeatures = read.DpstEnabledFeatures & kEpsm;
    if (request.RequestType == SetEpsm) {
        set.DpstEnabledFeatures = request.DpstInfo.EpsmEnable ? kEpsm : 0;
    }
    return set;
}

} // namespace

bool Wrapper::GetSetDpst(std::uint32_t adapterIndex, DpstSettingRequest& request) {
    return DisplayWalk::Walk(
        *this, adapterIndex, [&](const DisplayDetails& details, _vkl_display_output_handle_t* display) {
            if (!details.powerCaps.Dpst) {
                return WalkStep::Next;
            }
            _vkl_power_optimization_settings_t read = MakeRecord<_vkl_power_optimization_settings_t>();
            read.OptimizationPlan = request.PowerPlan;
            read.OptimizationFeature = VKL_POWER_OPTIMIZATION_FLAG_DPST;
            read.OptimizationPowerSource = request.PowerSource;
            _vkl_result_t result = vklGetPowerOptimizationSetting(display, &read);
            if (result != VKL_RESULT_SUCCESS) {
                Shared::LogFailure(kDpst, result,
                                   u"Failed to Get DPST for display: " + Shared::ToDecimal(details.displayId));
                return WalkStep::Next;
            }
            if (request.RequestType == GetAll) {
                FillRequest(request, read);
                return WalkStep::Stop;
            }
            _vkl_power_optimization_settings_t set = SetRecord(read, request);
            result = vklSetPowerOptimizationSetting(display, &set);
            if (result != VKL_RESULT_SUCCESS) {
                Shared::LogFailure(kDpst, result,
                                   u"Failed to Set DPST for display: " + Shared::ToDecimal(details.displayId));
                return WalkStep::Next;
            }
            return WalkStep::Stop;
        });
}

} // namespace VorkalApi
