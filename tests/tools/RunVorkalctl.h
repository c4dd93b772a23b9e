// Runs the built vorkalctl as a child process, its standard output and standard error sent to
// files of a temporary folder, and hands back both texts and the exit status.
//
//   SupportTests::TempFolder folder;
//   const ToolRun run = RunVorkalctl(folder, {"--sim", ExampleScenario(), "adapters"});
//   EXPECT_EQ(run.status, 0);
//
// Through std::system, so it runs the same under a POSIX shell and under cmd.exe (Wine).
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/Scenario.h"
#include "support/SimEnvironment.h"
#include "support/TempFolder.h"

namespace ToolsTests {

struct ToolRun {
    int status = -1; // the tool's exit status
    std::string out; // standard output
    std::string err; // standard error, its line ends as "\n" on every system
};

// `environment`: variables set for the child only. `timeoutSeconds` (0: none) bounds the run as a
// failure: the child is killed after that long and the status is 124 (or 137), which no test
// expects. Through coreutils' timeout on POSIX; under Wine the test's own time limit serves.
ToolRun RunVorkalctl(const SupportTests::TempFolder& folder, const std::vector<std::string>& arguments,
                     const std::vector<std::pair<std::string, std::string>>& environment = {}, int timeoutSeconds = 0);

// The shipped example machine: a laptop panel and an external monitor on one adapter, and a
// second adapter without displays.
std::string ExampleScenario();

// Writes the scenario's JSON (or any text) into the folder and returns the file's path.
std::string WriteScenario(const SupportTests::TempFolder& folder, const SupportTests::Scenario& scenario,
                          const std::string& name = "scenario.json");
std::string WriteFile(const SupportTests::TempFolder& folder, const std::string& name, const std::string& text);

// The calls a tool run journaled into the file VORKAL_SIM_JOURNAL named, oldest first (a
// leading count of dropped entries is skipped).
std::vector<SupportTests::JournalEntry> ReadJournal(const std::string& path);

// The lines of `text` that are not log entries ("yyyy-MM-dd HH:mm:ss |Kind| ..."), each without
// its line end.
std::vector<std::string> NonLogLines(const std::string& text);

// The commands a help text lists, under each heading in turn ("Inventory", "Subcommands"): a
// heading is a line of one word and a colon that is not that of the options, the positionals or
// the examples, followed by lines "  name  description".
struct CommandHeading {
    std::string heading;
    std::vector<std::string> commands;
};
std::vector<CommandHeading> CommandHeadings(const std::string& help);

// A command of the tool's own command tree: its words after "vorkalctl" (none for the tool
// itself), the text `vorkalctl help WORDS...` prints (its line ends as "\n") and the words of
// the subcommands that text lists (CommandHeadings), in the order it lists them.
struct CommandHelp {
    std::vector<std::string> path;
    std::string help;
    std::vector<std::string> subcommands;
};

// One command of the tree: what `vorkalctl help WORDS...` prints for `path`. A help that does
// not succeed fails the test.
CommandHelp HelpOf(const SupportTests::TempFolder& folder, std::vector<std::string> path);

// Every command of the tool, as its help walks them from the top: the tool itself first, each
// command before its subcommands. A help that does not succeed fails the test.
std::vector<CommandHelp> CommandTree(const SupportTests::TempFolder& folder);

// The subcommands of a command, as a refusal names them: "caps, get, set".
std::string SubcommandList(const CommandHelp& command);

// The commands without subcommands ("power get", "adapters"), each as its words joined by spaces.
std::vector<std::string> LeafCommands(const std::vector<CommandHelp>& tree);

// A fixture running the tool on one simulated machine, written to a file of its own.
class ToolOnMachine : public testing::Test {
protected:
    explicit ToolOnMachine(const SupportTests::Scenario& machine) : scenario_(WriteScenario(folder_, machine)) {}

    // Runs `vorkalctl [--json] --sim <machine> arguments...`.
    ToolRun Run(std::vector<std::string> arguments, bool json = true);
    // The JSON document of a run that must succeed.
    nlohmann::json Json(const std::vector<std::string>& arguments);

    SupportTests::TempFolder folder_;
    std::string scenario_;
};

} // namespace ToolsTests
