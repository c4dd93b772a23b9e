// Reading and writing profile files, for the commands that take one (save, diff, apply, watch).
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "wrapper/SettingsProfile.h"

namespace Vorkalctl {

// Throws UsageError for a file that cannot be read or is not a profile document, naming the file
// and the place.
VorkalApi::Profile ReadProfile(const std::string& path);
// Replaces the file whole, or leaves it as it was and throws UsageError (WriteOutputFile).
void WriteProfile(const std::string& path, const VorkalApi::Profile& profile);

// "applied", "adjusted", "failed", "not supported", "adapter not present", "display not present",
// "not taken", "displays unknown".
const char* OutcomeText(VorkalApi::ApplyOutcome outcome);

// Whether a setting of that outcome fails apply and watch --apply (exit status 1): the set
// failed, was not taken, or is for a display the adapter could not list.
bool ResultFails(VorkalApi::ApplyOutcome outcome);

// A failure the library logged for a setting, as a result shows it: {"Operation", "Code",
// "Description"}.
nlohmann::ordered_json FailureJson(const VorkalApi::LoggedFailure& failure);

} // namespace Vorkalctl
