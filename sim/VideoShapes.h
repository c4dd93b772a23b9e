// The shapes of the seven video features the simulator answers: each feature's number, its key
// in a scenario's video_features, where its values travel (inline in the get/set record, or in
// a value record it points to) and the offsets of its info and value fields, by their vendor
// names. The simulator answers by this table, and the recording VorkalLib (recorder/) reads
// the answers it sees by the same table, so both agree on every offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VorkalSim::VideoShapes {

inline constexpr std::size_t kCapsSize = 88;
inline constexpr std::size_t kRecordSize = 120; // details and get/set records alike
inline constexpr std::uint32_t kRecordKind = 5;

enum class Kind { Byte, U32, F32 };

struct Field {
    const char* name;
    std::size_t offset;
    Kind kind;
    bool range = false; // a range of three members of `kind`
};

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
inline constexpr RangeMember kRangeMembers[] = {{"MinValue", 0}, {"MaxValue", 4}, {"DefaultValue", 12}};

inline const std::vector<Field> kInlineLevel = {{"InlineEnable", 32, Kind::Byte}, {"InlineValue", 36, Kind::U32}};

inline const std::vector<FeatureShape> kFeatures = {
    {0, "film_mode_detection", 0, 0, {}, 0, {{"InlineEnable", 32, Kind::Byte}}},
    {1,
     "noise_reduction",
     kRecordKind,
     96,
     {{"LevelRange", 12, Kind::U32, true}},
     84,
     {{"NoiseReductionEnable", 8, Kind::Byte},
      {"NoiseReductionLevel", 12, Kind::U32},
      {"NoiseReductionAutoDetect", 16, Kind::Byte}}},
    {2, "sharpness", 3, 0, {}, 0, kInlineLevel},
    {3,
     "adaptive_contrast_enhancement",
     kRecordKind,
     96,
     {{"CoexistenceSupported", 28, Kind::Byte}},
     84,
     {{"AdaptiveContrastEnable", 8, Kind::Byte},
      {"AdaptiveContrastLevel", 12, Kind::U32},
      {"AdaptiveContrastCoexistence", 16, Kind::Byte}}},
    {5,
     "standard_color_correction",
     kRecordKind,
     152,
     {{"BrightnessRange", 12, Kind::F32, true},
      {"ContrastRange", 32, Kind::F32, true},
      {"HueRange", 52, Kind::F32, true},
      {"SaturationRange", 72, Kind::F32, true}},
     88,
     {{"StandardColorCorrectionEnable", 5, Kind::Byte},
      {"BrightnessValue", 8, Kind::F32},
      {"ContrastValue", 12, Kind::F32},
      {"HueValue", 16, Kind::F32},
      {"SaturationValue", 20, Kind::F32}}},
    {6,
     "total_color_correction",
     kRecordKind,
     192,
     {{"RedRange", 12, Kind::U32, true},
      {"GreenRange", 32, Kind::U32, true},
      {"BlueRange", 52, Kind::U32, true},
      {"YellowRange", 72, Kind::U32, true},
      {"CyanRange", 92, Kind::U32, true},
      {"MagentaRange", 112, Kind::U32, true}},
     96,
     {{"TotalColorCorrectionEnable", 5, Kind::Byte},
      {"RedValue", 8, Kind::U32},
      {"GreenValue", 12, Kind::U32},
      {"BlueValue", 16, Kind::U32},
      {"YellowValue", 20, Kind::U32},
      {"CyanValue", 24, Kind::U32},
      {"MagentaValue", 28, Kind::U32}}},
    {7, "skin_tone_enhancement", 3, 0, {}, 0, kInlineLevel},
};

inline const FeatureShape* FindShape(std::int32_t number) {
    for (const FeatureShape& shape : kFeatures) {
        if (shape.number == number) {
            return &shape;
        }
    }
    return nullptr;
}

} // namespace VorkalSim::VideoShapes
