// The names a profile document gives the library's enumerations and fields, which vorkalctl's
// command line and tables give them too: one table per enumeration.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "profile/Export.h"
#include "video/Features.h"
#include "wrapper/Wrapper.h"

namespace VorkalProfile::Names {

// ---- Power ----
extern VORKAL_PROFILE_API const std::map<std::string, VorkalApi::vkl_power_optimization_flag_t>
    kPowerFeatures; // fbc, psr, lrr
extern VORKAL_PROFILE_API const std::map<std::string, VorkalApi::vkl_power_source_t> kPowerSources;
extern VORKAL_PROFILE_API const std::map<std::string, VorkalApi::vkl_power_optimization_plan_t> kPowerPlans;

// ---- Scaling and output format: one name per flag ----
struct FlagName {
    std::uint32_t bit;
    const char* name;
};
extern VORKAL_PROFILE_API const FlagName kScalingTypes[5];
extern VORKAL_PROFILE_API const FlagName kBpcFlags[4];
extern VORKAL_PROFILE_API const FlagName kEncodingFlags[4];

// ---- Video ----
// Expanded from video/Features.inc.
struct VideoFeature {
    const char* option; // the setting's name after "video/", and the Feature of vorkalctl's errors
    const char* key;    // the request's field, the name vorkalctl's options and documents give it
    VorkalApi::vkl_video_processing_feature_t setting;
};
extern VORKAL_PROFILE_API const VideoFeature kVideoFeatures[VorkalApi::VideoFeatures::kFeatureCount];
// The row of a feature with an operation; std::logic_error for any other.
VORKAL_PROFILE_API const VideoFeature& VideoFeatureOf(VorkalApi::vkl_video_processing_feature_t setting);

// One public field of a value record, reached in a request.
using FieldRef = std::variant<bool*, std::uint32_t*, float*>;
struct VideoField {
    VorkalApi::vkl_video_processing_feature_t feature;
    const char* name;
    FieldRef (*in)(VorkalApi::VideoSettingsRequest& request);
};
// In each record's declaration order, so a document reads like the record.
extern VORKAL_PROFILE_API const VideoField kVideoFields[VorkalApi::VideoFeatures::kFieldCount];

} // namespace VorkalProfile::Names
