// The ranged values of the four video features that carry their values in records of their own:
// for each, its public field, its range in the info record and its field in the value record,
// in the order a set tests them. Shared by the feature operations and by the diagnostic view
// of the ranges, so both name and order the fields alike. Internal to the library.
#pragma once

#include <cstdint>
#include <string_view>

#include "vendor/VorkalLib.h"
#include "video/VideoSettings.h"

namespace VorkalApi::VideoChannels {

using NoiseReductionInfo = _vkl_video_processing_noise_reduction_info_t;
using NoiseReductionRecord = _vkl_video_processing_noise_reduction_t;
using ContrastInfo = _vkl_video_processing_adaptive_contrast_enhancement_info_t;
using ContrastRecord = _vkl_video_processing_adaptive_contrast_enhancement_t;
using StandardInfo = _vkl_video_processing_standard_color_correction_info_t;
using StandardRecord = _vkl_video_processing_standard_color_correction_t;
using TotalInfo = _vkl_video_processing_total_color_correction_info_t;
using TotalRecord = _vkl_video_processing_total_color_correction_t;

// One ranged value: its public field (and that field's name), its range in the info record,
// its field in the value record.
template <class Values, class Info, class Record, class Value, class Range>
struct Channel {
    std::u16string_view name;
    Value Values::*value;
    Range Info::*range;
    Value Record::*field;
};

using StandardChannel =
    Channel<StandardColorCorrectionValues, StandardInfo, StandardRecord, float, _vkl_property_range_float_t>;
using TotalChannel =
    Channel<TotalColorCorrectionValues, TotalInfo, TotalRecord, std::uint32_t, _vkl_property_range_uint_t>;

// Tested in this order; a range found inverted stops the walk there.
inline constexpr StandardChannel kStandardChannels[] = {
    {u"Brightness", &StandardColorCorrectionValues::Brightness, &StandardInfo::BrightnessRange,
     &StandardRecord::BrightnessValue},
    {u"Contrast", &StandardColorCorrectionValues::Contrast, &StandardInfo::ContrastRange,
     &StandardRecord::ContrastValue},
    {u"Hue", &StandardColorCorrectionValues::Hue, &StandardInfo::HueRange, &StandardRecord::HueValue},
    {u"Saturation", &StandardColorCorrectionValues::Saturation, &StandardInfo::SaturationRange,
     &StandardRecord::SaturationValue},
};

// In the public record's order, which is not the vendor's (red, green, blue, yellow, cyan,
// magenta): the order decides which channels are already replaced when a range is inverted.
inline constexpr TotalChannel kTotalChannels[] = {
    {u"Red", &TotalColorCorrectionValues::Red, &TotalInfo::RedRange, &TotalRecord::RedValue},
    {u"Green", &TotalColorCorrectionValues::Green, &TotalInfo::GreenRange, &TotalRecord::GreenValue},
    {u"Blue", &TotalColorCorrectionValues::Blue, &TotalInfo::BlueRange, &TotalRecord::BlueValue},
    {u"Cyan", &TotalColorCorrectionValues::Cyan, &TotalInfo::CyanRange, &TotalRecord::CyanValue},
    {u"Magenta", &TotalColorCorrectionValues::Magenta, &TotalInfo::MagentaRange, &TotalRecord::MagentaValue},
    {u"Yellow", &TotalColorCorrectionValues::Yellow, &TotalInfo::YellowRange, &TotalRecord::YellowValue},
};

} // namespace VorkalApi::VideoChannels
