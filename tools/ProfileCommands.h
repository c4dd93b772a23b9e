// Reading and writing profile files, for the commands that take one (save, diff, apply, watch).
#pragma once

#include <string>

#include "wrapper/SettingsProfile.h"

namespace Vorkalctl {

// Throws UsageError for a file that cannot be read or is not a profile document, naming the file
// and the place.
VorkalApi::Profile ReadProfile(const std::string& path);
// Replaces the file whole, or leaves it as it was and throws UsageError (WriteOutputFile).
void WriteProfile(const std::string& path, const VorkalApi::Profile& profile);

} // namespace Vorkalctl
