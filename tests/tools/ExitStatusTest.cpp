// The exit-status table of `vorkalctl --help`, row by row, for every command: each run is made
// with --json and must also say "vorkalctl: ..." on standard error and give the document
// {"Error": {...}} with the same status.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/FailureLines.h"
#include "EveryCommand.h"
#include "DocsSchema.h"
#include "RunVorkalctl.h"
#include "report/SchemaCheck.h"
#include "support/LogCapture.h"

namespace {

namespace FailureLines = SupportTests::FailureLines;

using SupportTests::TempFolder;
using ToolsTests::DocsSchema;
using ToolsTests::RunVorkalctl;
using ToolsTests::ToolRun;

using Arguments = std::vector<std::string>;
using Environment = std::vector<std::pair<std::string, std::string>>;

using ToolsTests::Command;
using ToolsTests::kCommands;

// Runs vorkalctl on simulated machines and checks its exit status, standard error and output. The
// parameterised test takes one entry of kCommands, fills in its file placeholders, derives rows
// from it that each change one thing about a run that succeeds, and puts every row through the
// same checks. Of the two plain tests, one compares kCommands with the tool's own command tree, so
// that a new command cannot go untested, and the other runs fixed command lines. Each test makes a
// TempFolder first, because the scenarios, profiles and output files are written there.
std::string Example(const std::string& name) {
    // The macro must be a string literal: it is joined to "/" at compile time, before the name is
    // appended.
    return VORKAL_EXAMPLE_SCENARIOS "/" + name;
}

// The every-feature machine with `function` answering 0x40000001.
std::string FailingMachine(const TempFolder& folder, const std::string& function) {
    nlohmann::json scenario = nlohmann::json::parse(SupportTests::ReadFileBytes(Example("every-feature.json")));
    // Indexing a non-const json object adds a missing key, so the function needs no entry in the
    // example's results beforehand.
    scenario["results"][function] = "0x40000001";
    return ToolsTests::WriteFile(folder, "failing.json", scenario.dump());
}

// The option's value replaced, or nothing when the command has no such option.
bool Replace(Arguments& arguments, const std::string& option, const std::string& value) {
    // Stopping one short of the end means an option that is the last word, with no value after it,
    // does not match. Writing the bound as i + 1 also keeps an empty list from wrapping around, as
    // size() - 1 would. Only the first occurrence is changed.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == option) {
            arguments[i + 1] = value;
            return true;
        }
    }
    return false;
}

// Instantiated below under a prefix, so its tests belong to the suite EveryCommand/ExitStatusTest;
// the TESTs named plain ExitStatusTest take no parameter and do not use this class.
class ExitStatusTest : public testing::TestWithParam<Command> {};

TEST_P(ExitStatusTest, EveryRowOfTheTable) {
    const Command& command = GetParam();
    TempFolder folder;
    const std::string machine = Example("every-feature.json");
    Arguments plain = command.arguments;
    // "OUT" is replaced through its option, not by its text, so for a command without -o this does
    // nothing and the result can be ignored.
    Replace(plain, "-o", (folder / "written.json").string());
    for (std::string& argument : plain) {
        if (argument == "PROFILE") {
            // The loop variable is a reference: the path is put into plain first, and the save
            // then writes the profile to that same path, so it exists before any row reads it.
            argument = (folder / "profile.json").string();
            ASSERT_EQ(RunVorkalctl(folder, {"--sim", machine, "save", "-o", argument}).status, 0);
        }
    }
    const std::string malformed = ToolsTests::WriteFile(folder, "malformed.json", "{\"adapters\": [");
    const std::string notALibrary = ToolsTests::WriteFile(folder, "NotALibrary.dll", "not a library");
    // Nothing creates no-folder, so opening a file inside it fails.
    const std::string missingFolder = (folder / "no-folder" / "out.json").string();

    struct Row {
        std::string name;
        int status;
        Arguments global; // before the command
        Arguments command;
        Environment environment;
    };
    // Each row holds its own copy of plain, so changing one row's command leaves the others as
    // they are.
    std::vector<Row> rows = {
        {"success", 0, {"--sim", machine}, plain, {}},
        {"vendor library that cannot be loaded", 1, {"--vendor-lib", notALibrary}, plain, {}},
        {"unknown option", 2, {"--sim", machine}, plain, {}},
        {"missing scenario", 2, {"--sim", (folder / "absent.json").string()}, plain, {}},
        {"invalid scenario", 2, {"--sim", malformed}, plain, {}},
        {"simulator missing", 2, {"--sim", machine}, plain, {{"VORKAL_SIM_LIBRARY", (folder / "absent").string()}}},
    };
    // The index is the position of "unknown option" in the list above; a row inserted before it
    // must move this index too.
    rows[2].command.push_back("--bogus");
    if (command.failingFunction != nullptr) {
        rows.push_back({"vendor failure", 1, {"--sim", FailingMachine(folder, command.failingFunction)}, plain, {}});
    }
    Arguments outOfRange = plain;
    // The result of Replace also tells whether the command takes --adapter at all: "power get"
    // gets both adapter rows, "displays" gets neither. The every-feature machine has adapters 0
    // and 1, so 9 is a well-formed index that names none.
    if (Replace(outOfRange, "--adapter", "9")) {
        rows.push_back({"adapter out of range", 2, {"--sim", machine}, outOfRange, {}});
        Arguments malformedIndex = plain;
        Replace(malformedIndex, "--adapter", "first");
        rows.push_back({"malformed adapter", 2, {"--sim", machine}, malformedIndex, {}});
    }
    Arguments unwritable = plain;
    if (Replace(unwritable, "-o", missingFolder)) {
        rows.push_back({"output file that cannot be written", 2, {"--sim", machine}, unwritable, {}});
    } else {
        // A command without its own -o is given the global one, which has to stand before the
        // command's words.
        rows.push_back({"output file that cannot be written", 2, {"--sim", machine, "-o", missingFolder}, plain, {}});
    }
    if (plain[0] == "record" || plain[0] == "support") {
        rows.push_back({"recorder missing",
                        2,
                        {"--sim", machine},
                        plain,
                        {{"VORKAL_RECORDER_LIBRARY", (folder / "absent").string()}}});
    }

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Arguments arguments = {"--json"};
        arguments.insert(arguments.end(), row.global.begin(), row.global.end());
        arguments.insert(arguments.end(), row.command.begin(), row.command.end());
        const ToolRun run = RunVorkalctl(folder, arguments, row.environment);
        EXPECT_EQ(run.status, row.status) << run.err;
        // Only a successful run of a streaming command is read line by line; when it fails, it
        // goes through the single-document checks below like any other command.
        if (row.status == 0 && command.streams) {
            std::istringstream lines(run.out);
            for (std::string line; std::getline(lines, line);) {
                // parse throws on malformed text, so accept is asserted first, which shows the
                // offending line and ends the test for this command.
                ASSERT_TRUE(nlohmann::json::accept(line)) << line;
                EXPECT_EQ(ReportTests::CheckSchemaFile(nlohmann::json::parse(line), DocsSchema(command.schema)), "")
                    << line;
            }
            continue;
        }
        ASSERT_TRUE(nlohmann::json::accept(run.out)) << run.out;
        const nlohmann::json document = nlohmann::json::parse(run.out);
        // A failure before anything was read is the error document (with the Time of a line, for
        // a command that streams); one after, the command's document with its Error.
        const bool errorOnly =
            document.contains("Error") && document.size() == (command.streams && document.contains("Time") ? 2u : 1u);
        // For example, {"Error"} alone has size 1 and is checked against the error schema, as is
        // {"Time", "Error"} from watch. An Error beside one other member of a command that does
        // not stream has size 2, not 1, so that command's own schema applies.
        EXPECT_EQ(ReportTests::CheckSchemaFile(document, DocsSchema(errorOnly ? "error" : command.schema)), "")
            << run.out;
        if (row.status == 0) {
            EXPECT_FALSE(document.contains("Error")) << run.out;
            continue;
        }
        // The message may come first or begin a later line, since other lines can precede it; in
        // the middle of a line it does not count.
        EXPECT_EQ(run.err.rfind("vorkalctl: ", 0) == 0 || run.err.find("\nvorkalctl: ") != std::string::npos, true)
            << run.err;
        EXPECT_EQ(document["Error"]["ExitStatus"], row.status) << run.out;
    }
}

// The name generator is needed because test names may hold only letters, digits and underscores:
// "output-format get" becomes output_format_get.
INSTANTIATE_TEST_SUITE_P(EveryCommand, ExitStatusTest, testing::ValuesIn(kCommands), ToolsTests::CommandTestName);

// The table of commands (EveryCommand.h: each one's schema, a run that succeeds, the vendor
// function that fails it) holds every command of the tool's own tree, and nothing else; `help`
// has its rows below.
TEST(ExitStatusTest, EveryCommandOfTheToolHasItsRow) {
    TempFolder folder;
    std::vector<std::string> tree = ToolsTests::LeafCommands(ToolsTests::CommandTree(folder));
    tree.erase(std::remove(tree.begin(), tree.end(), "help"), tree.end());
    std::vector<std::string> table;
    for (const Command& command : kCommands) {
        table.push_back(command.name);
    }
    std::sort(tree.begin(), tree.end());
    // Sorted vectors are compared, not sets, so the order of kCommands is free but a command
    // entered twice still fails.
    std::sort(table.begin(), table.end());
    EXPECT_EQ(table, tree) << "a command of vorkalctl lacks its row in tests/tools/EveryCommand.h, or a row names "
                              "no command";
}

// The rows that do not depend on the command.
TEST(ExitStatusTest, RowsOfNoCommandInParticular) {
    TempFolder folder;
    // Here the count of adapters itself fails, so the adapters command has nothing to list and
    // ends with status 1; the code set here reappears in the message expected below.
    const std::string noAdapter = ToolsTests::WriteScenario(
        folder, SupportTests::Scenario{}.set_device_count_result(0x40000001), "no-adapter.json");
    const struct {
        const char* name;
        Arguments arguments;
        Environment environment;
        int status;
        std::string err; // part of standard error
    } rows[] = {
        {"help", {"--help"}, {}, 0, ""},
        {"no adapter listed",
         {"--sim", noAdapter, "adapters"},
         {},
         1,
         "vorkalctl: the library listed no adapter: GetAdaptersInfo failed with 0x40000001 "
         "(VKL_RESULT_ERROR_NOT_LOADED): " +
             FailureLines::TextOf(FailureLines::AdapterCountFails, {}, 1)},
        // Without a scenario the simulator is an empty machine, which shows it was the one loaded.
        {"vendor library by path", {"--vendor-lib", VORKAL_SIM_PATH, "adapters"}, {}, 1, "listed no adapter"},
        {"simulator from the environment",
         {"--sim", Example("laptop-and-monitor.json"), "adapters"},
         {{"VORKAL_SIM_LIBRARY", VORKAL_SIM_WITHOUT_VKLGETDEVICEPROPERTIES_PATH}},
         1,
         FailureLines::TextOf(FailureLines::AdapterPropertiesFail)},
        {"no command", {"--sim", Example("laptop-and-monitor.json")}, {}, 2, "vorkalctl: no command given"},
        {"unknown command",
         {"--sim", Example("laptop-and-monitor.json"), "monitors"},
         {},
         2,
         "vorkalctl: 'monitors' is not a command of vorkalctl ("},
        {"--sim with --vendor-lib",
         {"--sim", Example("laptop-and-monitor.json"), "--vendor-lib", VORKAL_SIM_PATH, "adapters"},
         {},
         2,
         "vorkalctl: --vendor-lib and --sim cannot be given together (see vorkalctl --help)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // These runs pass no --json unless a row says so, unlike those of the parameterised test,
        // so a failure is looked for on standard error alone.
        const ToolRun run = RunVorkalctl(folder, row.arguments, row.environment);
        EXPECT_EQ(run.status, row.status) << run.out << run.err;
        EXPECT_NE(run.err.find(row.err), std::string::npos) << run.err;
        if (row.status != 0) {
            // Log lines may share standard output, so they are filtered out before it is required
            // to be empty.
            EXPECT_TRUE(ToolsTests::NonLogLines(run.out).empty()) << "no document after a failure: " << run.out;
        }
    }
    // The table is written once, in the tool's help, and not under every command.
    EXPECT_NE(RunVorkalctl(folder, {"--help"}).out.find("Exit status:"), std::string::npos);
    // One command is enough here; HelpTest asks the same of each command in the tree.
    EXPECT_EQ(RunVorkalctl(folder, {"power", "get", "--help"}).out.find("Exit status:"), std::string::npos);
}

} // namespace
