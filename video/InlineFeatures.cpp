// The three video features whose values fit inside the get/set record itself: film mode
// detection (an enable flag), sharpness and skin tone enhancement (an enable flag and a level).
// They need no info record and no capability query, and send the caller's level untested.
#include "shared/FailureMessage.h"
#include "wrapper/Records.h"
#include "wrapper/Wrapper.h"

namespace VorkalApi {

namespace {

constexpr _vkl_property_value_type_t kBooleanKind = 0;
constexpr _vkl_property_value_type_t kUnsignedKind = 3;

struct InlineFeature {
    vkl_video_processing_feature_t feature;
    _vkl_property_value_type_t valueKind; // unsigned: the level travels in InlineValue too
    std::u16string_view operation;
};

constexpr InlineFeature kFilmModeDetection{VKL_VIDEO_PROCESSING_FEATURE_FILM_MODE_DETECTION, kBooleanKind,
                                           u"GetSetFilmModeDetection"};
constexpr InlineFeature kSharpness{VKL_VIDEO_PROCESSING_FEATURE_SHARPNESS, kUnsignedKind, u"GetSetSharpness"};
constexpr InlineFeature kSkinToneEnhancement{VKL_VIDEO_PROCESSING_FEATURE_SKIN_TONE_ENHANCEMENT, kUnsignedKind,
                                             u"GetSetSkinToneEnhancement"};

// `level` is null for a feature of the boolean kind. A failing get leaves both untouched.
_vkl_result_t GetSetInline(const InlineFeature& row, _vkl_device_adapter_handle_t* adapterHandle, bool isSet,
                           bool& enable, std::uint32_t* level) {
    auto getSet = MakeRecord<_vkl_video_processing_feature_getset_t>();
    getSet.Feature = row.feature;
    getSet.ValueKind = row.valueKind;
    getSet.IsSetRequest = VendorByte(isSet);
    if (isSet) {
        getSet.InlineEnable = VendorByte(enable);
        if (level != nullptr) {
            getSet.InlineValue = *level;
        }
    }
    const _vkl_result_t result = vklGetSetVideoProcessingFeature(adapterHandle, &getSet);
    if (result != VKL_RESULT_SUCCESS) {
        Shared::LogFailure(row.operation, result, isSet ? u"Set error" : u"Get error");
        return result;
    }
    if (!isSet) {
        enable = VendorBool(getSet.InlineEnable);
        if (level != nullptr) {
            *level = getSet.InlineValue;
        }
    }
    return VKL_RESULT_SUCCESS;
}

} // namespace

_vkl_result_t Wrapper::GetSetFilmModeDetection(_vkl_device_adapter_handle_t* adapterHandle, bool isSet,
                                               FilmModeDetectionValues& values) {
    return GetSetInline(kFilmModeDetection, adapterHandle, isSet, values.Enable, nullptr);
}

_vkl_result_t Wrapper::GetSetSharpness(_vkl_device_adapter_handle_t* adapterHandle, bool isSet,
                                       SharpnessValues& values) {
    return GetSetInline(kSharpness, adapterHandle, isSet, values.Enable, &values.Value);
}

_vkl_result_t Wrapper::GetSetSkinToneEnhancement(_vkl_device_adapter_handle_t* adapterHandle, bool isSet,
                                                 SkinToneEnhancementValues& values) {
    return GetSetInline(kSkinToneEnhancement, adapterHandle, isSet, values.Enable, &values.Value);
}

} // namespace VorkalApi
