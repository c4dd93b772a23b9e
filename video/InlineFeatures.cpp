// The video features whose values fit inside the get/set record itself (the InlineFlag and
// InlineLevel rows of video/Features.inc: film mode detection, an enable flag; sharpness and
// skin tone enhancement, an enable flag and a level). They need no info record and no capability
// query, and send the caller's level untested. Their operations are expanded from the table.
// Each feature operation returns the vendor result (0 on success) and logs its own failures.
#include "shared/FailureMessage.h"
#include "video/Features.h"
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

// The level of an InlineLevel feature's record, none for an InlineFlag one.
template <VideoFeatures::Kind kind, class Values>
std::uint32_t* LevelOf(Values& values) {
    if constexpr (kind == VideoFeatures::Kind::InlineLevel) {
        return &values.Value;
    } else {
        static_assert(kind == VideoFeatures::Kind::InlineFlag, "a record-carrying feature is not inline");
        return nullptr;
    }
}

constexpr _vkl_property_value_type_t ValueKindOf(VideoFeatures::Kind kind) {
    return kind == VideoFeatures::Kind::InlineLevel ? kUnsignedKind : kBooleanKind;
}

} // namespace

// A Record row's operation is video/RecordFeatures.cpp's.
#define VORKAL_VIDEO_FEATURE(number, Name, ENUMERATOR, c_name, kind) VORKAL_INLINE_FEATURE_##kind(Name, ENUMERATOR)
#define VORKAL_INLINE_FEATURE_Record(Name, ENUMERATOR)
#define VORKAL_INLINE_FEATURE_InlineFlag(Name, ENUMERATOR) VORKAL_INLINE_FEATURE(Name, ENUMERATOR, InlineFlag)
#define VORKAL_INLINE_FEATURE_InlineLevel(Name, ENUMERATOR) VORKAL_INLINE_FEATURE(Name, ENUMERATOR, InlineLevel)
#define VORKAL_INLINE_FEATURE(Name, ENUMERATOR, kind)                                                                  \
    _vkl_result_t Wrapper::GetSet##Name(_vkl_device_adapter_handle_t* adapterHandle, bool isSet,                       \
                                        Name##Values& values) {                                                        \
        static constexpr InlineFeature kRow{VKL_VIDEO_PROCESSING_FEATURE_##ENUMERATOR,                                 \
                                            ValueKindOf(VideoFeatures::kind), u"GetSet" #Name};                        \
        return GetSetInline(kRow, adapterHandle, isSet, values.Enable, LevelOf<VideoFeatures::kind>(values));          \
    }
#include "video/Features.inc"
#undef VORKAL_INLINE_FEATURE
#undef VORKAL_INLINE_FEATURE_InlineLevel
#undef VORKAL_INLINE_FEATURE_InlineFlag
#undef VORKAL_INLINE_FEATURE_Record

} // namespace VorkalApi
