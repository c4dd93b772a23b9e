// The profile document of vorkalctl save, diff and apply (docs/profile.schema.json): a version,
// the identity of the machine's adapters, and each adapter's and display's settings by name.
// The library keeps profiles as plain records (wrapper/SettingsProfile.h); the text is ours.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "wrapper/SettingsProfile.h"

namespace Vorkalctl::ProfileDocument {

inline constexpr int kVersion = 1;

nlohmann::ordered_json ToJson(const VorkalApi::Profile& profile);

// Throws UsageError naming `origin`, the place (a JSON pointer) and what was expected there.
VorkalApi::Profile FromJson(const nlohmann::ordered_json& document, const std::string& origin);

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
