// The four video features whose values travel in a value record of their own, beside an info
// record in which the vendor reports ranges and options: noise reduction, adaptive contrast
// enhancement, standard and total colour correction. Their shared course is
// GetSetFeatureRecord (video/FeatureExchange.h); here is what each fills in a set and copies
// back in a get. The info record is read only where a feature needs it.
#include "video/FeatureExchange.h"

namespace VorkalApi {

namespace {

using namespace std::string_view_literals; // operation names of known length, not measured per call

using NoiseReductionInfo = _vkl_video_processing_noise_reduction_info_t;
using NoiseReductionRecord = _vkl_video_processing_noise_reduction_t;
using ContrastInfo = _vkl_video_processing_adaptive_contrast_enhancement_info_t;
using ContrastRecord = _vkl_video_processing_adaptive_contrast_enhancement_t;
using StandardInfo = _vkl_video_processing_standard_color_correction_info_t;
using StandardRecord = _vkl_video_processing_standard_color_correction_t;
using TotalInfo = _vkl_video_processing_total_color_correction_info_t;
using TotalRecord = _vkl_video_processing_total_color_correction_t;

// One ranged value: its public field, its range in the info record, its field in the value
// record.
template <class Values, class Info, class Record, class Value, class Range>
struct Channel {
    Value Values::*value;
    Range Info::*range;
    Value Record::*field;
};

using StandardChannel =
    Channel<StandardColorCorrectionValues, StandardInfo, StandardRecord, float, _vkl_property_range_float_t>;
using TotalChannel =
    Channel<TotalColorCorrectionValues, TotalInfo, TotalRecord, std::uint32_t, _vkl_property_range_uint_t>;

// Tested in this order; a range found inverted stops the walk there.
constexpr StandardChannel kStandardChannels[] = {
    {&StandardColorCorrectionValues::Brightness, &StandardInfo::BrightnessRange, &StandardRecord::BrightnessValue},
    {&StandardColorCorrectionValues::Contrast, &StandardInfo::ContrastRange, &StandardRecord::ContrastValue},
    {&StandardColorCorrectionValues::Hue, &StandardInfo::HueRange, &StandardRecord::HueValue},
    {&StandardColorCorrectionValues::Saturation, &StandardInfo::SaturationRange, &StandardRecord::SaturationValue},
};

// In the public record's order, which is not the vendor's (red, green, blue, yellow, cyan,
// magenta): the order decides which channels are already replaced when a range is inverted.
constexpr TotalChannel kTotalChannels[] = {
    {&TotalColorCorrectionValues::Red, &TotalInfo::RedRange, &TotalRecord::RedValue},
    {&TotalColorCorrectionValues::Green, &TotalInfo::GreenRange, &TotalRecord::GreenValue},
    {&TotalColorCorrectionValues::Blue, &TotalInfo::BlueRange, &TotalRecord::BlueValue},
    {&TotalColorCorrectionValues::Cyan, &TotalInfo::CyanRange, &TotalRecord::CyanValue},
    {&TotalColorCorrectionValues::Magenta, &TotalInfo::MagentaRange, &TotalRecord::MagentaValue},
    {&TotalColorCorrectionValues::Yellow, &TotalInfo::YellowRange, &TotalRecord::YellowValue},
};

} // namespace

_vkl_result_t Wrapper::GetSetNoiseReduction(_vkl_device_adapter_handle_t* adapterHandle, bool isSet,
                                            NoiseReductionValues& values) {
    return GetSetFeatureRecord<VKL_VIDEO_PROCESSING_FEATURE_NOISE_REDUCTION, NoiseReductionInfo, NoiseReductionRecord>(
        u"GetSetNoiseReduction"sv, adapterHandle, isSet,
        [&values](const NoiseReductionInfo& info, NoiseReductionRecord& record) {
            record.NoiseReductionEnable = VendorByte(values.Enable);
            const _vkl_property_range_uint_t& range = info.LevelRange;
            record.NoiseReductionLevel =
                InRange(values.Level, range.MinValue, range.MaxValue) ? values.Level : range.DefaultValue;
            record.NoiseReductionAutoDetect = VendorByte(values.AutoDetect);
        },
        [&values](const NoiseReductionInfo&, const NoiseReductionRecord& record) {
            values.Enable = VendorBool(record.NoiseReductionEnable);
            values.Level = record.NoiseReductionLevel;
            values.AutoDetect = VendorBool(record.NoiseReductionAutoDetect);
        });
}

_vkl_result_t Wrapper::GetSetAdaptiveContrastEnhancement(_vkl_device_adapter_handle_t* adapterHandle, bool isSet,
                                                         AdaptiveContrastEnhancementValues& values) {
    return GetSetFeatureRecord<VKL_VIDEO_PROCESSING_FEATURE_ADAPTIVE_CONTRAST_ENHANCEMENT, ContrastInfo,
                               ContrastRecord>(
        u"GetSetAdaptiveContrastEnhancement"sv, adapterHandle, isSet,
        [&values](const ContrastInfo& info, ContrastRecord& record) {
            record.AdaptiveContrastEnable = VendorByte(values.Enable);
            record.AdaptiveContrastLevel = values.Value; // untested: the vendor decides
            if (VendorBool(info.CoexistenceSupported)) {
                record.AdaptiveContrastCoexistence = VendorByte(values.Coexistence);
            }
        },
        [&values](const ContrastInfo& info, const ContrastRecord& record) {
            values.Enable = VendorBool(record.AdaptiveContrastEnable);
            values.Value = record.AdaptiveContrastLevel;
            if (VendorBool(info.CoexistenceSupported)) {
                values.Coexistence = VendorBool(record.AdaptiveContrastCoexistence);
            }
        });
}

_vkl_result_t Wrapper::GetSetStandardColorCorrection(_vkl_device_adapter_handle_t* adapterHandle, bool isSet,
                                                     StandardColorCorrectionValues& values) {
    return GetSetFeatureRecord<VKL_VIDEO_PROCESSING_FEATURE_STANDARD_COLOR_CORRECTION, StandardInfo, StandardRecord>(
        u"GetSetStandardColorCorrection"sv, adapterHandle, isSet,
        [&values](const StandardInfo& info, StandardRecord& record) {
            record.StandardColorCorrectionEnable = VendorByte(values.Enable);
            for (const StandardChannel& channel : kStandardChannels) {
                const float value = values.*channel.value;
                const _vkl_property_range_float_t& range = info.*channel.range;
                record.*channel.field = InRange(value, range.MinValue, range.MaxValue) ? value : range.DefaultValue;
            }
        },
        [&values](const StandardInfo&, const StandardRecord& record) {
            values.Enable = VendorBool(record.StandardColorCorrectionEnable);
            for (const StandardChannel& channel : kStandardChannels) {
                values.*channel.value = record.*channel.field;
            }
        });
}

_vkl_result_t Wrapper::GetSetTotalColorCorrection(_vkl_device_adapter_handle_t* adapterHandle, bool isSet,
                                                  TotalColorCorrectionValues& values) {
    return GetSetFeatureRecord<VKL_VIDEO_PROCESSING_FEATURE_TOTAL_COLOR_CORRECTION, TotalInfo, TotalRecord>(
        u"GetSetTotalColorCorrection"sv, adapterHandle, isSet,
        [&values](const TotalInfo& info, TotalRecord& record) {
            record.TotalColorCorrectionEnable = VendorByte(values.Enable);
            // The defaults go into the caller's record first, so the caller keeps what was sent
            // (and keeps them even when a later range is inverted).
            for (const TotalChannel& channel : kTotalChannels) {
                std::uint32_t& value = values.*channel.value;
                const _vkl_property_range_uint_t& range = info.*channel.range;
                if (!InRange(value, range.MinValue, range.MaxValue)) {
                    value = range.DefaultValue;
                }
            }
            for (const TotalChannel& channel : kTotalChannels) {
                record.*channel.field = values.*channel.value;
            }
        },
        [&values](const TotalInfo&, const TotalRecord& record) {
            values.Enable = VendorBool(record.TotalColorCorrectionEnable);
            for (const TotalChannel& channel : kTotalChannels) {
                values.*channel.value = record.*channel.field;
            }
        });
}

} // namespace VorkalApi
