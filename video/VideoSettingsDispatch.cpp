// The public video operations and their dispatcher: check the adapter, probe its video
// processing, then call one feature operation, or all seven in the vendor's order.
#include "shared/FailureMessage.h"
#include "wrapper/Records.h"
#include "wrapper/HandleTables.h"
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
    // In the order of the all-features mode, the table's; each row hands its operation its own
    // record. A number without a row (super resolution, the end marker, any other) visits none.
    static constexpr Feature kFeatures[] = {
#define VORKAL_VIDEO_FEATURE(number, Name, ENUMERATOR, c_name, kind)                                                   \
    {VKL_VIDEO_PROCESSING_FEATURE_##ENUMERATOR, Visit<&Wrapper::GetSet##Name, &VideoSettingsRequest::Name>},
#include "video/Features.inc"
    };

    auto caps = MakeRecord<_vkl_video_processing_feature_caps_t>();
    _vkl_device_adapter_handle_t* const adapterHandle = AdapterHandleAt(adapterHandles_, adapterIndex);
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
