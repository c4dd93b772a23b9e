// The names vorkalctl gives the library's enumerations and fields, on the command line and in its
// tables: one table per enumeration, shared by the command files. Those a profile document holds
// are the profile library's (profile/Names.h), so a profile and the command line say the same.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "profile/Names.h"
#include "tools/Commands.h"
#include "wrapper/Wrapper.h"

namespace Vorkalctl::Names {

using VorkalProfile::Names::FieldRef;
using VorkalProfile::Names::FlagName;
using VorkalProfile::Names::kBpcFlags;
using VorkalProfile::Names::kEncodingFlags;
using VorkalProfile::Names::kPowerFeatures;
using VorkalProfile::Names::kPowerPlans;
using VorkalProfile::Names::kPowerSources;
using VorkalProfile::Names::kScalingTypes;
using VorkalProfile::Names::kVideoFeatures;
using VorkalProfile::Names::kVideoFields;
using VorkalProfile::Names::VideoFeature;
using VorkalProfile::Names::VideoFeatureOf;
using VorkalProfile::Names::VideoField;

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

} // namespace Vorkalctl::Names
