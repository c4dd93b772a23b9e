// The manual page of vorkalctl, generated from the tool's own command definitions as completion
// is (tools/Completion.h): every command with its options, their values and its examples, the
// environment variables the tool reads, the files it writes and reads, and the exit-status
// table. The build writes it (`vorkalctl --man > vorkalctl.1`) and installs it.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <string_view>

namespace Vorkalctl {

// An environment variable vorkalctl (or a module it loads) reads, with what it does.
struct EnvironmentVariable {
    const char* name;
    const char* meaning;
};

inline constexpr char kSimulatorLibraryVariable[] = "VORKAL_SIM_LIBRARY";
inline constexpr char kSimulatorScenarioVariable[] = "VORKAL_SIM_SCENARIO";
inline constexpr char kRecorderLibraryVariable[] = "VORKAL_RECORDER_LIBRARY";

// Every variable the manual page names, in its order.
inline constexpr EnvironmentVariable kEnvironment[] = {
    {kSimulatorLibraryVariable,
     "The simulated VorkalLib that --sim loads, by its full path; without it, the one installed with the tool "
     "(lib/vorkal-sim/ of its prefix), else the one of its build."},
    {kSimulatorScenarioVariable,
     "The scenario the simulated VorkalLib reads when it opens its first context; --sim sets it."},
    {kRecorderLibraryVariable,
     "The recording VorkalLib that record loads, by its full path; without it, the one installed with the tool "
     "(lib/vorkal-recorder/ of its prefix), else the one of its build."},
    {"XDG_DATA_HOME, HOME", "The folder of the log file: $XDG_DATA_HOME, else $HOME/.local/share (see FILES)."},
    {"XDG_DATA_DIRS", "With --service, the log file is below its first folder, else below /usr/local/share."},
    {"NO_COLOR, TERM", "With --color auto, NO_COLOR set or TERM=dumb keeps the library's error lines uncoloured."},
};

// The page in roff (man(7)) for `version`.
std::string ManPage(const CLI::App& app, std::string_view version);

} // namespace Vorkalctl
