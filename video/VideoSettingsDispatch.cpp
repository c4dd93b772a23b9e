// The public video operations and their dispatcher: check the adapter, probe its video
// processing, then call one feature operation, or all seven in the vendor's order.
#include "shared/FailureMessage.h"
#include "wrapper/Records.h"
#include "wrapper/Wrapper.h"
#include "vendor/Loader.h"

namespace VorkalApi {

namespace {

using Visitor = _vkl_result_t (*)(Wrapper& wrapper, _vkl_device_adapter_handle_t* adapterHandle,
                                  VideoSettingsRequest& request);

// Calls one feature operation with the request's set flag and that feature's value record.
template <auto operation, auto record>
_vkl_result_t Visit(Wrapper& wrapper, _vkl_device_adapter_handle_t* adapterHandle, VideoSettingsRequest& request) {
    return (wrapper.*operation)(adapterHandle, request.IsSet, request.*record);
}

struct Feature {
    vkl_video_processing_feature_t setting;
    Visitor visit;
};

} // namespace

bool Wrapper::GetSetVideoSetting(std::uint32_t adapterIndex, VideoSettingsRequest& request) {
    return GetSetVideoSettings(adapterIndex, request, false);
}

bool Wrapper::GetSetAllVideoSettings(std::uint32_t adapterIndex, VideoSettingsRequest& request) {
    return GetSetVideoSettings(adapterIndex, request, true);
}

bool Wrapper::GetSetVideoSettings(std::uint32_t adapterIndex, VideoSettingsRequest& request, bool getSetAllSettings) {
    const Vendor::LoadScope scope(load_);
    // In the order of the all-features mode; each row hands its operation its own record.
    static constexpr Feature kFeatures[] = {
        {VKL_VIDEO_PROCESSING_FEATURE_FILM_MODE_DETECTION,
         Visit<&Wrapper::GetSetFilmModeDetection, &VideoSettingsRequest::FilmModeDetection>},
        {VKL_VIDEO_PROCESSING_FEATURE_NOISE_REDUCTION,
         Visit<&Wrapper::GetSetNoiseReduction, &VideoSettingsRequest::NoiseReduction>},
        {VKL_VIDEO_PROCESSING_FEATURE_SHARPNESS, Visit<&Wrapper::GetSetSharpness, &VideoSettingsRequest::Sharpness>},
        {VKL_VIDEO_PROCESSING_FEATURE_ADAPTIVE_CONTRAST_ENHANCEMENT,
         Visit<&Wrapper::GetSetAdaptiveContrastEnhancement, &VideoSettingsRequest::AdaptiveContrastEnhancement>},
        {VKL_VIDEO_PROCESSING_FEATURE_STANDARD_COLOR_CORRECTION,
         Visit<&Wrapper::GetSetStandardColorCorrection, &VideoSettingsRequest::StandardColorCorrection>},
        {VKL_VIDEO_PROCESSING_FEATURE_TOTAL_COLOR_CORRECTION,
         Visit<&Wrapper::GetSetTotalColorCorrection, &VideoSettingsRequest::TotalColorCorrection>},
        {VKL_VIDEO_PROCESSING_FEATURE_SKIN_TONE_ENHANCEMENT,
         Visit<&Wrapper::GetSetSkinToneEnhancement, &VideoSettingsRequest::SkinToneEnhancement>},
    };

    auto caps = MakeRecord<_vkl_video_processing_feature_caps_t>();
    _vkl_device_adapter_handle_t* const adapterHandle = AdapterHandleAt(adapterIndex);
    if (adapterHandle == nullptr) {
        return false;
    }
    // The answer is not read: the probe only proves that the adapter answers video queries. A
    // feature the adapter lacks shows up as a failing call in its own operation.
    const _vkl_result_t capsResult = vklGetSupportedVideoProcessingCapabilities(adapterHandle, &caps);
    if (capsResult != VKL_RESULT_SUCCESS) {
        Shared::LogFailure(u"GetSetVideoSettings", capsResult, u"Error when getting video caps");
        return false;
    }

    if (getSetAllSettings) {
        // Every feature is visited; the earlier results are in the log, only the last counts.
        _vkl_result_t result = VKL_RESULT_SUCCESS;
        for (const Feature& feature : kFeatures) {
            result = feature.visit(*this, adapterHandle, request);
        }
        return result == VKL_RESULT_SUCCESS;
    }
    for (const Feature& feature : kFeatures) {
        if (feature.setting == request.Setting) {
            return feature.visit(*this, adapterHandle, request) == VKL_RESULT_SUCCESS;
        }
    }
    return true; // super resolution, the end marker, or no feature at all
}

} // namespace VorkalApi
