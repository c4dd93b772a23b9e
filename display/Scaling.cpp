// Display scaling: the supported types, the current scaling, and setting a new one, with the
// hardware mode set that a switch to custom scaling needs decided from the current type.
#include "shared/FailureMessage.h"
#include "wrapper/DisplayDetails.h"
#include "wrapper/Records.h"

namespace VorkalApi {

namespace {

constexpr std::uint32_t kCustom = static_cast<std::uint32_t>(ScalingRequestType::Custom);
// What a switch to custom scaling sends when the display has no custom values of its own.
constexpr std::uint32_t kFirstCustomScaling = 100;

_vkl_scaling_settings_t MakeScalingSettings() {
    return MakeRecord<_vkl_scaling_settings_t>(ScalingAPIVersion);
}

} // namespace

bool Wrapper::GetSupportedScalingCapability(std::uint32_t adapterIndex, std::uint32_t displayID,
                                            DisplayScalingValues& scaling) {
    return DisplayWalk::TryWithTargetId(
        *this, adapterIndex, displayID, [&](const DisplayDetails& details, _vkl_display_output_handle_t* display) {
            _vkl_scaling_caps_t caps = MakeRecord<_vkl_scaling_caps_t>();
            const _vkl_result_t result = vklGetSupportedScalingCapability(display, &caps);
            if (result != VKL_RESULT_SUCCESS) {
                Shared::LogFailure(u"GetSupportedScalingCapability", result,
                                   u"Failed to get Scaling Capabilities for display: " +
                                       Shared::ToDecimal(details.displayId));
                return false;
            }
            scaling.ScalingType = static_cast<ScalingRequestType>(caps.SupportedScalingTypes);
            return true;
        });
}

bool Wrapper::GetCurrentScaling(std::uint32_t adapterIndex, std::uint32_t displayID, DisplayScalingValues& scaling) {
    return DisplayWalk::TryWithTargetId(
        *this, adapterIndex, displayID, [&](const DisplayDetails& details, _vkl_display_output_handle_t* display) {
            _vkl_scaling_settings_t current = MakeScalingSettings();
            const _vkl_result_t result = vklGetCurrentScaling(display, &current);
            if (result != VKL_RESULT_SUCCESS) {
                Shared::LogFailure(u"GetCurrentScaling", result,
                                   u"Failed to get Current Scaling for display: " +
                                       Shared::ToDecimal(details.displayId));
                return false;
            }
            scaling.ScalingType = static_cast<ScalingRequestType>(current.ScalingTypeValue);
            // The vendor's custom values mean something only for custom scaling.
            if (current.ScalingTypeValue == kCustom) {
                scaling.CustomScalingX = current.CustomScalingXValue;
                scaling.CustomScalingY = current.CustomScalingYValue;
            }
            scaling.Enable = VendorBool(current.ScalingEnable);
            return true;
        });
}

bool Wrapper::SetCurrentScaling(std::uint32_t adapterIndex, std::uint32_t displayID, DisplayScalingValues& scaling) {
    return DisplayWalk::TryWithTargetId(
        *this, adapterIndex, displayID, [&](const DisplayDetails& details, _vkl_display_output_handle_t* display) {
            // The request's Enable and HardwareModeSet are not consulted, and no value is checked
            // against a range: the vendor library judges them.
            _vkl_scaling_settings_t settings = MakeScalingSettings();
            settings.ScalingEnable = VendorByte(true);
            settings.ScalingTypeValue = static_cast<std::uint32_t>(scaling.ScalingType);
            if (settings.ScalingTypeValue == kCustom) {
                settings.CustomScalingXValue = scaling.CustomScalingX;
                settings.CustomScalingYValue = scaling.CustomScalingY;
                // The whole public read (fresh details, its own failure lines). Its custom values
                // are filled only when Custom is current, so a switch to Custom always finds them
                // zero and sends the first custom scaling with a mode set. When the read fails
                // the caller's values go out without one.
                DisplayScalingValues current;
                if (GetCurrentScaling(adapterIndex, displayID, current)) {
                    const bool switching = current.ScalingType != ScalingRequestType::Custom;
                    settings.HardwareModeSetFlag = VendorByte(switching);
                    if (switching && current.CustomScalingX == 0 && current.CustomScalingY == 0) {
                        settings.CustomScalingXValue = kFirstCustomScaling;
                        settings.CustomScalingYValue = kFirstCustomScaling;
                    }
                }
            }
            const _vkl_result_t result = vklSetCurrentScaling(display, &settings);
            if (result != VKL_RESULT_SUCCESS) {
                Shared::LogFailure(u"SetCurrentScaling", result,
                                   u"Failed to Set Current Scaling for display: " +
                                       Shared::ToDecimal(details.displayId));
                return false;
            }
            return true;
        });
}

} // namespace VorkalApi
