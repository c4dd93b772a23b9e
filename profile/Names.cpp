/*
 * Holds the tables that translate between the words of a profile document and the library's
 * enumerations, flag bits and video request fields. The power maps are keyed by name, while the
 * flag arrays are searched either way. The video tables are generated by including
 * video/Features.inc repeatedly under different macros, so a feature's name, setting and fields
 * come from one list.
 */
#include "profile/Names.h"

#include <array>
#include <cstddef>
#include <stdexcept>

namespace VorkalProfile::Names {

// The maps are built at run time during static initialisation, so another file's static
// initialiser may still find them empty.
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
// Bit 1 has no name here, so a value of 1 is written as a number.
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

// A feature's setting name is its C name with hyphens for underscores (sharpness,
// film-mode-detection).
template <std::size_t N>
constexpr std::array<char, N> Hyphenated(const char (&name)[N]) {
    // N counts the terminating zero, which is copied like any other character, so data() is a C
    // string.
    std::array<char, N> hyphenated{};
    for (std::size_t i = 0; i < N; ++i) {
        hyphenated[i] = name[i] == '_' ? '-' : name[i];
    }
    return hyphenated;
}

#define VORKAL_VIDEO_FEATURE(number, Name, ENUMERATOR, c_name, kind)                                                   \
    constexpr auto kSettingName##Name = Hyphenated(#c_name);
#include "video/Features.inc"

// The option pointers lead into the kSettingName arrays above, which live as long as the program.
const VideoFeature kVideoFeatures[VorkalApi::VideoFeatures::kFeatureCount] = {
#define VORKAL_VIDEO_FEATURE(number, Name, ENUMERATOR, c_name, kind)                                                   \
    {kSettingName##Name.data(), #Name, VorkalApi::VKL_VIDEO_PROCESSING_FEATURE_##ENUMERATOR},
#include "video/Features.inc"
};

// Each lambda yields a pointer into the request it is given, valid only while that request lives.
const VideoField kVideoFields[VorkalApi::VideoFeatures::kFieldCount] = {
#define VORKAL_VIDEO_FIELD(Feature, Field, c_field, type)                                                              \
    {VorkalApi::VideoFeatures::NumberOf::Feature, #Field,                                                              \
     [](VorkalApi::VideoSettingsRequest& request) { return FieldRef{&request.Feature.Field}; }},
#include "video/Features.inc"
};

const VideoFeature& VideoFeatureOf(VorkalApi::vkl_video_processing_feature_t setting) {
    for (const VideoFeature& feature : kVideoFeatures) {
        if (feature.setting == setting) {
            return feature;
        }
    }
    throw std::logic_error("a video feature without a row");
}

} // namespace VorkalProfile::Names
