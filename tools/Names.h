// The names vorkalctl gives the library's enumerations and fields, on the command line, in its
// tables and in its profile documents: one table per enumeration, shared by the command files.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "wrapper/Wrapper.h"

namespace Vorkalctl::Names {

// ---- Power ----
extern const std::map<std::string, VorkalApi::vkl_power_optimization_flag_t> kPowerFeatures; // fbc, psr, lrr
extern const std::map<std::string, VorkalApi::vkl_power_source_t> kPowerSources;
extern const std::map<std::string, VorkalApi::vkl_power_optimization_plan_t> kPowerPlans;
extern const std::map<std::string, bool> kOnOff;

// ---- Scaling and output format: one name per flag ----
struct FlagName {
    std::uint32_t bit;
    const char* name;
};
extern const FlagName kScalingTypes[5];
extern const FlagName kBpcFlags[4];
extern const FlagName kEncodingFlags[4];

// ---- Video ----
struct VideoFeature {
    const char* option; // --feature value
    const char* key;    // the request's field, and the document's section
    VorkalApi::vkl_video_processing_feature_t setting;
};
extern const VideoFeature kVideoFeatures[7];
// The row of a feature with an operation; std::logic_error for any other.
const VideoFeature& VideoFeatureOf(VorkalApi::vkl_video_processing_feature_t setting);

// One public field of a value record, reached in a request.
using FieldRef = std::variant<bool*, std::uint32_t*, float*>;
struct VideoField {
    VorkalApi::vkl_video_processing_feature_t feature;
    const char* name;
    FieldRef (*in)(VorkalApi::VideoSettingsRequest& request);
};
// In each record's declaration order, so a document reads like the record.
extern const VideoField kVideoFields[23];

} // namespace Vorkalctl::Names
