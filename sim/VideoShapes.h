// The shapes of the video features the simulator answers, one per row of the features' table
// (video/Features.inc): each feature's number, its key in a scenario's video_features (the
// row's C name), where its values travel (inline in the get/set record, or in a value record it
// points to) and its info and value fields, from the table of the record layouts, with the kind
// of value each holds. The simulator answers by this table, the
// recording VorkalLib (recorder/) reads the answers it sees by the same table, and the
// benchmarks (bench/VideoBench.cpp) make their vendor calls by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sim/RecordLayouts.h"

namespace VorkalSim::VideoShapes {

using Details = Records::VideoProcessingFeatureDetails;
using Caps = Records::VideoProcessingFeatureCaps;
using GetSet = Records::VideoProcessingFeatureGetSet;
static_assert(Details::kSize == GetSet::kSize, "details and get/set records are walked alike");
inline constexpr std::size_t kCapsSize = Caps::kSize;
inline constexpr std::size_t kRecordSize = GetSet::kSize; // details and get/set records alike
inline constexpr std::uint32_t kRecordKind = 5;

enum class Kind { Byte, U32, F32 };

struct Field {
    const char* name;
    std::size_t offset;
    Kind kind;
    bool range = false; // a range of three members of `kind`
};

// A field of the table read as `kind`.
inline Field Named(Records::Field field, Kind kind, bool range = false) {
    return {field.name, field.offset, kind, range};
}

struct FeatureShape {
    std::int32_t number;
    const char* key;         // in the scenario's video_features
    std::uint32_t valueKind; // 0 boolean and 3 unsigned: inline in the get/set record
    std::size_t infoSize;
    std::vector<Field> info;
    std::size_t valueSize;
    std::vector<Field> values; // offsets in the value record, or in the get/set record when inline
};

struct RangeMember {
    const char* name;
    std::size_t offset;
};
// The members of a range, alike in the unsigned and the float one.
using Range = Records::PropertyRangeUint;
static_assert(Range::MaxValue.offset == Records::PropertyRangeFloat::MaxValue.offset &&
                  Range::DefaultValue.offset == Records::PropertyRangeFloat::DefaultValue.offset,
              "unsigned and float ranges are read alike");
inline constexpr RangeMember kRangeMembers[] = {{Range::MinValue.name, Range::MinValue.offset},
                                                {Range::MaxValue.name, Range::MaxValue.offset},
                                                {Range::DefaultValue.name, Range::DefaultValue.offset}};

inline const std::vector<Field> kInlineLevel = {Named(GetSet::InlineEnable, Kind::Byte),
                                                Named(GetSet::InlineValue, Kind::U32)};

namespace FeatureRecords {
using NoiseInfo = Records::NoiseReductionInfo;
using Noise = Records::NoiseReduction;
using ContrastInfo = Records::AdaptiveContrastEnhancementInfo;
using Contrast = Records::AdaptiveContrastEnhancement;
using StandardInfo = Records::StandardColorCorrectionInfo;
using Standard = Records::StandardColorCorrection;
using TotalInfo = Records::TotalColorCorrectionInfo;
using Total = Records::TotalColorCorrection;
} // namespace FeatureRecords

// The record-carrying features' records, by the simulator's own layouts; the scenario key and
// the inline features come from the features' table.
inline const std::vector<FeatureShape> kRecordShapes = {
    {1,
     nullptr,
     kRecordKind,
     FeatureRecords::NoiseInfo::kSize,
     {Named(FeatureRecords::NoiseInfo::LevelRange, Kind::U32, true)},
     FeatureRecords::Noise::kSize,
     {Named(FeatureRecords::Noise::NoiseReductionEnable, Kind::Byte),
      Named(FeatureRecords::Noise::NoiseReductionLevel, Kind::U32),
      Named(FeatureRecords::Noise::NoiseReductionAutoDetect, Kind::Byte)}},
    {3,
     nullptr,
     kRecordKind,
     FeatureRecords::ContrastInfo::kSize,
     {Named(FeatureRecords::ContrastInfo::CoexistenceSupported, Kind::Byte)},
     FeatureRecords::Contrast::kSize,
     {Named(FeatureRecords::Contrast::AdaptiveContrastEnable, Kind::Byte),
      Named(FeatureRecords::Contrast::AdaptiveContrastLevel, Kind::U32),
      Named(FeatureRecords::Contrast::AdaptiveContrastCoexistence, Kind::Byte)}},
    {5,
     nullptr,
     kRecordKind,
     FeatureRecords::StandardInfo::kSize,
     {Named(FeatureRecords::StandardInfo::BrightnessRange, Kind::F32, true),
      Named(FeatureRecords::StandardInfo::ContrastRange, Kind::F32, true),
      Named(FeatureRecords::StandardInfo::HueRange, Kind::F32, true),
      Named(FeatureRecords::StandardInfo::SaturationRange, Kind::F32, true)},
     FeatureRecords::Standard::kSize,
     {Named(FeatureRecords::Standard::StandardColorCorrectionEnable, Kind::Byte),
      Named(FeatureRecords::Standard::BrightnessValue, Kind::F32),
      Named(FeatureRecords::Standard::ContrastValue, Kind::F32), Named(FeatureRecords::Standard::HueValue, Kind::F32),
      Named(FeatureRecords::Standard::SaturationValue, Kind::F32)}},
    {6,
     nullptr,
     kRecordKind,
     FeatureRecords::TotalInfo::kSize,
     {Named(FeatureRecords::TotalInfo::RedRange, Kind::U32, true),
      Named(FeatureRecords::TotalInfo::GreenRange, Kind::U32, true),
      Named(FeatureRecords::TotalInfo::BlueRange, Kind::U32, true),
      Named(FeatureRecords::TotalInfo::YellowRange, Kind::U32, true),
      Named(FeatureRecords::TotalInfo::CyanRange, Kind::U32, true),
      Named(FeatureRecords::TotalInfo::MagentaRange, Kind::U32, true)},
     FeatureRecords::Total::kSize,
     {Named(FeatureRecords::Total::TotalColorCorrectionEnable, Kind::Byte),
      Named(FeatureRecords::Total::RedValue, Kind::U32), Named(FeatureRecords::Total::GreenValue, Kind::U32),
      Named(FeatureRecords::Total::BlueValue, Kind::U32), Named(FeatureRecords::Total::YellowValue, Kind::U32),
      Named(FeatureRecords::Total::CyanValue, Kind::U32), Named(FeatureRecords::Total::MagentaValue, Kind::U32)}},
};

// A Record row's shape under its key. A row without a shape above has no records the simulator
// could answer by: it stops the simulator as it loads, before any call.
inline FeatureShape RecordShape(std::int32_t number, const char* key) {
    for (const FeatureShape& shape : kRecordShapes) {
        if (shape.number == number) {
            FeatureShape keyed = shape;
            keyed.key = key;
            return keyed;
        }
    }
    std::fprintf(stderr, "VorkalLib (simulated): the video feature %s has no record shape\n", key);
    std::abort();
}

inline const std::vector<Field> kInlineFlag = {Named(GetSet::InlineEnable, Kind::Byte)};

// Every feature of the table (video/Features.inc) in its order.
#define VORKAL_SIM_SHAPE_InlineFlag(number, key)                                                                       \
    { number, key, 0, 0, {}, 0, kInlineFlag }
#define VORKAL_SIM_SHAPE_InlineLevel(number, key)                                                                      \
    { number, key, 3, 0, {}, 0, kInlineLevel }
#define VORKAL_SIM_SHAPE_Record(number, key) RecordShape(number, key)
inline const std::vector<FeatureShape> kFeatures = {
#define VORKAL_VIDEO_FEATURE(number, Name, ENUMERATOR, c_name, kind) VORKAL_SIM_SHAPE_##kind(number, #c_name),
#include "video/Features.inc"
};
#undef VORKAL_SIM_SHAPE_InlineFlag
#undef VORKAL_SIM_SHAPE_InlineLevel
#undef VORKAL_SIM_SHAPE_Record

inline const FeatureShape* FindShape(std::int32_t number) {
    for (const FeatureShape& shape : kFeatures) {
        if (shape.number == number) {
            return &shape;
        }
    }
    return nullptr;
}

} // namespace VorkalSim::VideoShapes
