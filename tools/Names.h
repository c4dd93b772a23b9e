// The names vorkalctl gives the library's enumerations and fields, on the command line, in its
// tables and in its profile documents: one table per enumeration, shared by the command files.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "tools/Commands.h"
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
extern const FlagName kSubfunctionFlags[3]; // an adapter's SupportedSubfunctionFlags

// The set bits by name ("identity,centered"), the bits without a name in hexadecimal, "-" for
// none: the one text of a bit set, in tables and messages.
std::string FlagsText(std::uint32_t flags, std::span<const FlagName> names, std::string_view separator = ",");
// A bit set as both outputs show it: FlagsText in the table; in JSON the number beside the names
// of its set bits, {"Value": 12, "Names": ["color-depth-flag2", "color-depth-flag4"]} (a bit
// without a name shows in Value only).
Cell FlagsCell(std::uint32_t flags, std::span<const FlagName> names);

// A value of an enumeration by the name the command line gives it, in both outputs; a value
// without a name shows as its number.
template <class Value>
Cell NameCell(const std::map<std::string, Value>& names, Value value) {
    for (const auto& [name, named] : names) {
        if (named == value) {
            return Cell::Text(std::string_view(name));
        }
    }
    return Cell::Signed(static_cast<std::int64_t>(value));
}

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
