// The words of the video features' table (video/Features.inc) as C++ names, so a user of the
// table expands its `kind` and `type` columns as VorkalApi::VideoFeatures::<word>, and a field
// row's feature as VorkalApi::VideoFeatures::NumberOf::<Feature>.
#pragma once

#include <cstddef>
#include <cstdint>

#include "video/VideoSettings.h"

namespace VorkalApi::VideoFeatures {

// Where a feature's values travel in the get/set record.
enum class Kind {
    InlineFlag,  // inline, value kind 0: the enable flag alone
    InlineLevel, // inline, value kind 3: the enable flag and a level
    Record,      // in a value record of its own, value kind 5
};
inline constexpr Kind InlineFlag = Kind::InlineFlag;
inline constexpr Kind InlineLevel = Kind::InlineLevel;
inline constexpr Kind Record = Kind::Record;

// The types of the value records' fields.
using Flag = bool;
using Unsigned = std::uint32_t;
using Float = float;

// Each feature's number by its name: NumberOf::Sharpness.
namespace NumberOf {
#define VORKAL_VIDEO_FEATURE(number, Name, ENUMERATOR, c_name, kind)                                                   \
    inline constexpr vkl_video_processing_feature_t Name = VKL_VIDEO_PROCESSING_FEATURE_##ENUMERATOR;
#include "video/Features.inc"
} // namespace NumberOf

// The features with an operation, and the fields of their value records.
#define VORKAL_VIDEO_FEATURE(number, Name, ENUMERATOR, c_name, kind) +1
inline constexpr std::size_t kFeatureCount = 0
#include "video/Features.inc"
    ;
#define VORKAL_VIDEO_FIELD(Feature, Field, c_field, type) +1
inline constexpr std::size_t kFieldCount = 0
#include "video/Features.inc"
    ;

} // namespace VorkalApi::VideoFeatures
