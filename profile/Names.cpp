#include "profile/Names.h"

#include <stdexcept>

namespace VorkalProfile::Names {

const std::map<std::string, VorkalApi::vkl_power_optimization_flag_t> kPowerFeatures = {
    {"fbc", VorkalApi::VKL_POWER_OPTIMIZATION_FLAG_FBC},
    {"psr", VorkalApi::VKL_POWER_OPTIMIZATION_FLAG_PSR},
    {"lrr", VorkalApi::VKL_POWER_OPTIMIZATION_FLAG_LRR},
};
const std::map<std::string, VorkalApi::vkl_power_source_t> kPowerSources = {
    {"ac", VorkalApi::VKL_POWER_SOURCE_AC},
    {"dc", VorkalApi::VKL_POWER_SOURCE_DC},
};
const std::map<std::string, VorkalApi::vkl_power_optimization_plan_t> kPowerPlans = {
    {"balanced", VorkalApi::VKL_POWER_OPTIMIZATION_PLAN_BALANCED},
    {"high-performance", VorkalApi::VKL_POWER_OPTIMIZATION_PLAN_HIGH_PERFORMANCE},
    {"power-saver", VorkalApi::VKL_POWER_OPTIMIZATION_PLAN_POWER_SAVER},
};

const FlagName kScalingTypes[5] = {
    {1, "identity"}, {2, "centered"}, {4, "stretched"}, {8, "aspect-ratio-centered-max"}, {16, "custom"},
};
const FlagName kBpcFlags[4] = {
    {2, "color-depth-flag1"},
    {4, "color-depth-flag2"},
    {8, "color-depth-flag4"},
    {16, "color-depth-flag8"},
};
const FlagName kEncodingFlags[4] = {
    {2, "color-model0"},
    {4, "color-model1"},
    {8, "color-model2"},
    {16, "color-model3"},
};

const VideoFeature kVideoFeatures[7] = {
    {"film-mode-detection", "FilmModeDetection", VorkalApi::VKL_VIDEO_PROCESSING_FEATURE_FILM_MODE_DETECTION},
    {"noise-reduction", "NoiseReduction", VorkalApi::VKL_VIDEO_PROCESSING_FEATURE_NOISE_REDUCTION},
    {"sharpness", "Sharpness", VorkalApi::VKL_VIDEO_PROCESSING_FEATURE_SHARPNESS},
    {"adaptive-contrast-enhancement", "AdaptiveContrastEnhancement",
     VorkalApi::VKL_VIDEO_PROCESSING_FEATURE_ADAPTIVE_CONTRAST_ENHANCEMENT},
    {"standard-color-correction", "StandardColorCorrection",
     VorkalApi::VKL_VIDEO_PROCESSING_FEATURE_STANDARD_COLOR_CORRECTION},
    {"total-color-correction", "TotalColorCorrection", VorkalApi::VKL_VIDEO_PROCESSING_FEATURE_TOTAL_COLOR_CORRECTION},
    {"skin-tone-enhancement", "SkinToneEnhancement", VorkalApi::VKL_VIDEO_PROCESSING_FEATURE_SKIN_TONE_ENHANCEMENT},
};

#define VIDEO_FIELD(feature, record, field)                                                                            \
    {                                                                                                                  \
        VorkalApi::VKL_VIDEO_PROCESSING_FEATURE_##feature, #field,                                                     \
            [](VorkalApi::VideoSettingsRequest& request) { return FieldRef{&request.record.field}; }                   \
    }

const VideoField kVideoFields[23] = {
    VIDEO_FIELD(FILM_MODE_DETECTION, FilmModeDetection, Enable),
    VIDEO_FIELD(NOISE_REDUCTION, NoiseReduction, Enable),
    VIDEO_FIELD(NOISE_REDUCTION, NoiseReduction, AutoDetect),
    VIDEO_FIELD(NOISE_REDUCTION, NoiseReduction, Level),
    VIDEO_FIELD(SHARPNESS, Sharpness, Enable),
    VIDEO_FIELD(SHARPNESS, Sharpness, Value),
    VIDEO_FIELD(ADAPTIVE_CONTRAST_ENHANCEMENT, AdaptiveContrastEnhancement, Enable),
    VIDEO_FIELD(ADAPTIVE_CONTRAST_ENHANCEMENT, AdaptiveContrastEnhancement, Coexistence),
    VIDEO_FIELD(ADAPTIVE_CONTRAST_ENHANCEMENT, AdaptiveContrastEnhancement, Value),
    VIDEO_FIELD(STANDARD_COLOR_CORRECTION, StandardColorCorrection, Enable),
    VIDEO_FIELD(STANDARD_COLOR_CORRECTION, StandardColorCorrection, Brightness),
    VIDEO_FIELD(STANDARD_COLOR_CORRECTION, StandardColorCorrection, Contrast),
    VIDEO_FIELD(STANDARD_COLOR_CORRECTION, StandardColorCorrection, Hue),
    VIDEO_FIELD(STANDARD_COLOR_CORRECTION, StandardColorCorrection, Saturation),
    VIDEO_FIELD(TOTAL_COLOR_CORRECTION, TotalColorCorrection, Enable),
    VIDEO_FIELD(TOTAL_COLOR_CORRECTION, TotalColorCorrection, Red),
    VIDEO_FIELD(TOTAL_COLOR_CORRECTION, TotalColorCorrection, Green),
    VIDEO_FIELD(TOTAL_COLOR_CORRECTION, TotalColorCorrection, Blue),
    VIDEO_FIELD(TOTAL_COLOR_CORRECTION, TotalColorCorrection, Cyan),
    VIDEO_FIELD(TOTAL_COLOR_CORRECTION, TotalColorCorrection, Magenta),
    VIDEO_FIELD(TOTAL_COLOR_CORRECTION, TotalColorCorrection, Yellow),
    VIDEO_FIELD(SKIN_TONE_ENHANCEMENT, SkinToneEnhancement, Enable),
    VIDEO_FIELD(SKIN_TONE_ENHANCEMENT, SkinToneEnhancement, Value),
};

#undef VIDEO_FIELD

const VideoFeature& VideoFeatureOf(VorkalApi::vkl_video_processing_feature_t setting) {
    for (const VideoFeature& feature : kVideoFeatures) {
        if (feature.setting == setting) {
            return feature;
        }
    }
    throw std::logic_error("a video feature without a row");
}

} // namespace VorkalProfile::Names
