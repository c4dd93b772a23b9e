// The document of `vorkalctl support` (docs/support.schema.json): everything a developer asks a
// user for, in one file. Built on the main thread once the command's session has run.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/Commands.h"

namespace Vorkalctl::Support {

// The variables of the environment that the support file carries: those of this name's start.
constexpr char kVariablePrefix[] = "VORKAL_";

// The last lines of the log file that the support file carries at most.
constexpr std::size_t kLogLines = 200;

// The support file: the versions, the report (`report` as `vorkalctl report --json` gives it),
// the recording's text (nothing: none was made), the log file in use and its last lines, and
// the environment (`environment`: the variables of kVariablePrefix). With `redact` every adapter's name and id and every folder of an
// absolute path are left out of the parts the tool writes itself; the recording comes redacted
// from the recording VorkalLib.
std::string Build(const std::vector<VorkalApi::GfxAdapter>& adapters, const nlohmann::ordered_json& report,
                  const std::optional<std::string>& recording,
                  const std::vector<std::pair<std::string, std::u16string>>& environment, bool redact);

// `text` without the folders of the absolute paths it holds ("/home/ann/VorkalLib.so" becomes
// "VorkalLib.so", "C:\Users\ann\x.json" "x.json").
std::string WithoutFolders(const std::string& text);

} // namespace Vorkalctl::Support
