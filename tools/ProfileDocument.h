// The profile document of vorkalctl save, diff and apply (docs/profile.schema.json): a version,
// the identity of the machine's adapters, and each adapter's and display's settings by name.
// The library keeps profiles as plain records (wrapper/SettingsProfile.h); the text is ours.
// Version 2 has the public records' key style; version 1 (lower-case keys, NaN and the
// infinities as texts) is still read, so that profiles saved before keep applying.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "wrapper/SettingsProfile.h"

namespace Vorkalctl::ProfileDocument {

inline constexpr int kVersion = 2;

// Writes version 2. A float that is NaN or an infinity is null; LeaveOutNotFinite first.
nlohmann::ordered_json ToJson(const VorkalApi::Profile& profile);

// Throws UsageError naming `origin`, the place (a JSON pointer) and what was expected there.
VorkalApi::Profile FromJson(const nlohmann::ordered_json& document, const std::string& origin);

// A setting whose value holds a float that is NaN or an infinity cannot be brought back: the
// library replaces a value outside the vendor's range, and such a value is outside every finite
// one, by the range's default, so applying it would change the machine, not restore it. Save
// leaves such settings out and so does reading a profile of version 1, which could hold them.
// LeaveOutNotFinite removes those settings and gives a line for each.
std::vector<std::string> LeaveOutNotFinite(VorkalApi::Profile& profile);

// "power/fbc/balanced/ac", "dpst/balanced/ac/level", "lace", "video/sharpness", "scaling",
// "output-format".
std::string SettingName(const VorkalApi::SettingKey& key);

// A setting's value as the document holds it.
nlohmann::ordered_json ValueToJson(const VorkalApi::SettingKey& key, const VorkalApi::SettingValue& value);

// "applied", "adjusted", "failed", "not supported", "adapter not present", "display not present".
const char* OutcomeText(VorkalApi::ApplyOutcome outcome);
// "differs", or the text of the outcome an Apply gives such a difference.
const char* DifferenceText(VorkalApi::DifferenceKind kind);

// The adapter as a line names it: "Name (0x7E57:0x46A6 rev 12)", with "#2" for the second of
// identical ones.
std::string AdapterText(const VorkalApi::AdapterIdentity& identity);

} // namespace Vorkalctl::ProfileDocument
