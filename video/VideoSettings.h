// Public records of the video-processing operations: the request that GetSetVideoSetting and
// GetSetAllVideoSettings take, one value record per feature, the feature enumeration, and the
// one exception the library raises to its caller.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "shared/Export.h"

namespace VorkalApi {

// The vendor's numbering of the video features; the same numbers go into vendor records.
enum vkl_video_processing_feature_t : std::int32_t {
    VKL_VIDEO_PROCESSING_FEATURE_FILM_MODE_DETECTION = 0,
    VKL_VIDEO_PROCESSING_FEATURE_NOISE_REDUCTION = 1,
    VKL_VIDEO_PROCESSING_FEATURE_SHARPNESS = 2,
    VKL_VIDEO_PROCESSING_FEATURE_ADAPTIVE_CONTRAST_ENHANCEMENT = 3,
    VKL_VIDEO_PROCESSING_FEATURE_SUPER_RESOLUTION = 4, // known to the vendor, never read or written
    VKL_VIDEO_PROCESSING_FEATURE_STANDARD_COLOR_CORRECTION = 5,
    VKL_VIDEO_PROCESSING_FEATURE_TOTAL_COLOR_CORRECTION = 6,
    VKL_VIDEO_PROCESSING_FEATURE_SKIN_TONE_ENHANCEMENT = 7,
    VKL_VIDEO_PROCESSING_FEATURE_MAX = 8,
};

// One value record per feature: a get fills it from the adapter, a set sends it. Enable
// switches the feature; the numbers are in the vendor's units and ranges.
struct FilmModeDetectionValues {
    bool Enable = false;
};

// A set sends the vendor's default level in place of one outside the vendor's range; the
// record keeps the level the caller gave.
struct NoiseReductionValues {
    bool Enable = false;
    bool AutoDetect = false;
    std::uint32_t Level = 0;
};

struct SharpnessValues {
    bool Enable = false;
    std::uint32_t Value = 0;
};

// Coexistence is exchanged only when the adapter supports it; otherwise a set sends false and
// a get leaves the field as the caller passed it.
struct AdaptiveContrastEnhancementValues {
    bool Enable = false;
    bool Coexistence = false;
    std::uint32_t Value = 0;
};

// A set sends each range's default in place of a value outside it (a value that is not a
// number included); the record keeps the values the caller gave.
struct StandardColorCorrectionValues {
    bool Enable = false;
    float Brightness = 0;
    float Contrast = 0;
    float Hue = 0;
    float Saturation = 0;
};

// A set replaces a channel outside its vendor range by the range's default in this record
// before sending it, so the caller sees what was sent.
struct TotalColorCorrectionValues {
    bool Enable = false;
    std::uint32_t Red = 0;
    std::uint32_t Green = 0;
    std::uint32_t Blue = 0;
    std::uint32_t Cyan = 0;
    std::uint32_t Magenta = 0;
    std::uint32_t Yellow = 0;
};

struct SkinToneEnhancementValues {
    bool Enable = false;
    std::uint32_t Value = 0;
};

// IsSet false reads the visited features' values into their records; true writes them. Only
// the records of the visited features are read or written.
struct VideoSettingsRequest {
    bool IsSet = false;
    vkl_video_processing_feature_t Setting =
        VKL_VIDEO_PROCESSING_FEATURE_FILM_MODE_DETECTION; // GetSetVideoSetting only
    FilmModeDetectionValues FilmModeDetection;
    NoiseReductionValues NoiseReduction;
    SharpnessValues Sharpness;
    AdaptiveContrastEnhancementValues AdaptiveContrastEnhancement;
    StandardColorCorrectionValues StandardColorCorrection;
    TotalColorCorrectionValues TotalColorCorrection;
    SkinToneEnhancementValues SkinToneEnhancement;
};

// Raised to the caller of GetSetVideoSetting or GetSetAllVideoSettings when the vendor reports
// a value range whose maximum is below its minimum during a set. Nothing is logged, and the
// feature whose range it is reaches the vendor library no more; in the all-features mode
// neither do the features after it. Message: "Max value is smaller than Min value".
class VORKAL_API VideoRangeException : public std::invalid_argument {
public:
    VideoRangeException();
    ~VideoRangeException() override;
};

} // namespace VorkalApi
