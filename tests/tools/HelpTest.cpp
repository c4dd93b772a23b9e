// What vorkalctl tells a person: values by name in the help and in the errors, the closest
// command or value to a mistyped one, `vorkalctl help CMD`, examples under every command, the
// adapter a one-adapter machine needs not name, and --version.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "RunVorkalctl.h"
#include "report/SchemaCheck.h"
#include "wrapper/Operations.h"
#include "support/LogCapture.h"

namespace {

using SupportTests::Adapter;
using SupportTests::Display;
using SupportTests::Scaling;
using SupportTests::ScalingSettings;
using SupportTests::Scenario;
using SupportTests::TempFolder;
using ToolsTests::RunVorkalctl;
using ToolsTests::ToolRun;

using Arguments = std::vector<std::string>;

// Standard output with "\n" line ends, as on POSIX (Windows writes text with "\r\n").
std::string Out(const ToolRun& run) {
    // The run is constant and its raw output is still wanted for comparing two runs, so the
    // carriage returns are taken out of a copy.
    std::string out = run.out;
    out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
    return out;
}

TEST(HelpTest, ValuesAreNamedAndMistakesGetTheClosestName) {
    TempFolder folder;
    const std::string machine = ToolsTests::ExampleScenario();
    const std::string commands = ToolsTests::SubcommandList(ToolsTests::HelpOf(folder, {}));
    const std::string power = ToolsTests::SubcommandList(ToolsTests::HelpOf(folder, {"power"}));
    const struct {
        Arguments arguments;
        std::string err; // the whole line on standard error
    } cases[] = {
        {{"--color", "alwys", "adapters"},
         "vorkalctl: --color: 'alwys' is not one of auto, always, never; did you mean 'always'? (see vorkalctl "
         "--help)"},
        {{"power", "get", "--adapter", "0", "--feature", "lr"},
         "vorkalctl: --feature: 'lr' is not one of fbc (1), psr (2), lrr (8); did you mean 'lrr'? (see vorkalctl help "
         "power get)"},
        {{"power", "set", "--adapter", "0", "--feature", "fbc", "--enable", "maybe"},
         "vorkalctl: --enable: 'maybe' is not one of on, off, yes, no, true, false, 1, 0 (see vorkalctl help power "
         "set)"},
        {{"scaling", "set", "--adapter", "0", "--display", "4352", "--type", "bogus"},
         "vorkalctl: --type: 'bogus' is not one of identity, centered, stretched, aspect-ratio-centered-max, custom "
         "or a number (see vorkalctl help scaling set)"},
        {{"scaling", "get", "--adapter", "first", "--display", "4352"},
         "vorkalctl: --adapter: 'first' is not a number (see vorkalctl help scaling get)"},
        {{"powr", "caps"},
         "vorkalctl: 'powr' is not a command of vorkalctl (" + commands +
             "); did you mean 'power'? (see vorkalctl --help)"},
        {{"--sim", machine, "power", "gte"},
         "vorkalctl: 'gte' is not a command of vorkalctl power (" + power +
             "); did you mean 'get'? (see vorkalctl help power)"},
        {{"power"}, "vorkalctl: vorkalctl power needs one of its commands: " + power + " (see vorkalctl help power)"},
        {{"help", "power", "st"},
         "vorkalctl: 'st' is not a command of vorkalctl power (" + power +
             "); did you mean 'set'? (see vorkalctl help power)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const ToolRun run = RunVorkalctl(folder, c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.err + "\n");
        EXPECT_EQ(run.out, "");
    }
    // A name in any case, and a number where numbers are allowed, still pass.
    EXPECT_EQ(RunVorkalctl(folder, {"--sim", machine, "power", "get", "--adapter", "0", "--feature", "FBC"}).status, 0);
    EXPECT_EQ(RunVorkalctl(folder,
                           {"--sim", machine, "scaling", "set", "--adapter", "0", "--display", "4352", "--type", "0x2"})
                  .status,
              0);

    const ToolRun help = RunVorkalctl(folder, {"power", "set", "--help"});
    EXPECT_NE(help.out.find("--feature ENUM:{fbc,psr,lrr} or 1, 2, 8 REQUIRED"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--enable BOOLEAN:{on,off,yes,no,true,false,1,0} REQUIRED"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("->"), std::string::npos) << help.out;
}

// The tool's commands are listed under its groups, in their order, each command once; the
// man page, made from the same command tree, lists the same groups with the same commands.
TEST(HelpTest, CommandsAreListedInGroups) {
    TempFolder folder;
    const std::vector<ToolsTests::CommandHeading> headings =
        ToolsTests::CommandHeadings(Out(RunVorkalctl(folder, {"--help"})));
    std::vector<std::string> order;
    std::map<std::string, std::string> groupOf;
    for (const ToolsTests::CommandHeading& heading : headings) {
        order.push_back(heading.heading);
        EXPECT_FALSE(heading.commands.empty()) << heading.heading;
        for (const std::string& command : heading.commands) {
            EXPECT_TRUE(groupOf.emplace(command, heading.heading).second) << command << " is listed twice";
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Inventory", "Features", "Profiles", "Machine", "Help"}));
    const std::pair<const char*, const char*> members[] = {
        {"displays", "Inventory"}, {"video", "Features"}, {"apply", "Profiles"}, {"support", "Machine"}};
    for (const auto& [command, group] : members) {
        EXPECT_EQ(groupOf[command], group) << command;
    }
    // A command's own subcommands keep one list.
    const std::vector<ToolsTests::CommandHeading> power =
        ToolsTests::CommandHeadings(Out(RunVorkalctl(folder, {"power", "--help"})));
    ASSERT_EQ(power.size(), 1u);
    EXPECT_EQ(power.front().heading, "Subcommands");

    std::string man = Out(RunVorkalctl(folder, {"--man"}));
    for (std::size_t at = man.find("\\-"); at != std::string::npos; at = man.find("\\-", at)) {
        man.erase(at, 1);
    }
    std::size_t previous = 0;
    for (const ToolsTests::CommandHeading& heading : headings) {
        std::string names;
        for (const std::string& command : heading.commands) {
            names += (names.empty() ? "" : ", ") + command;
        }
        const std::size_t at = man.find(".SS \"" + heading.heading + "\"\n" + names + "\n");
        EXPECT_NE(at, std::string::npos) << heading.heading;
        EXPECT_GT(at, previous) << heading.heading;
        previous = at == std::string::npos ? previous : at;
    }
}

// Every command's help (through `help` and through --help alike) ends in examples of that
// command; the exit-status table is the top-level help's alone.
TEST(HelpTest, EveryCommandHasExamplesAndHelpShowsItsHelp) {
    TempFolder folder;
    const std::vector<ToolsTests::CommandHelp> tree = ToolsTests::CommandTree(folder);
    ASSERT_FALSE(tree.empty());
    EXPECT_EQ(tree.front().help, Out(RunVorkalctl(folder, {"--help"})));
    EXPECT_NE(tree.front().help.find("Exit status:"), std::string::npos);
    for (const ToolsTests::CommandHelp& command : tree) {
        if (command.path.empty()) {
            continue;
        }
        std::string words;
        for (const std::string& word : command.path) {
            words += " " + word;
        }
        SCOPED_TRACE(words);
        Arguments flagArguments = command.path;
        flagArguments.push_back("--help");
        EXPECT_EQ(command.help, Out(RunVorkalctl(folder, flagArguments)));
        EXPECT_NE(command.help.find("Usage: vorkalctl" + words), std::string::npos) << command.help;
        EXPECT_EQ(command.help.find("Exit status:"), std::string::npos) << command.help;
        if (command.subcommands.empty()) {
            EXPECT_NE(command.help.find("\nExamples:\n  vorkalctl" + words), std::string::npos) << command.help;
        }
    }
    EXPECT_GE(ToolsTests::LeafCommands(tree).size(), 20u);
}

// The operations a command's description names, "(GetCurrentScaling)" or "(GetSetVideoSetting)
// or ...": the words in parentheses that are one identifier each.
std::set<std::string> NamedOperations(const std::string& description) {
    static const std::regex named(R"(\(([A-Z][A-Za-z]*)\))");
    std::set<std::string> names;
    for (auto match = std::sregex_iterator(description.begin(), description.end(), named);
         match != std::sregex_iterator(); ++match) {
        names.insert((*match)[1]);
    }
    return names;
}

// Every public operation of the operations table but the lifecycle is run by a command of the
// tool, whose description names it, and a command names only operations of the table.
TEST(HelpTest, EveryOperationOfTheTableHasItsCommand) {
    TempFolder folder;
    std::set<std::string> named;
    for (const ToolsTests::CommandHelp& command : ToolsTests::CommandTree(folder)) {
        if (command.path.empty() || !command.subcommands.empty()) {
            continue;
        }
        for (const std::string& name : NamedOperations(command.help.substr(0, command.help.find('\n')))) {
            named.insert(name);
        }
    }
    std::set<std::string> table;
    for (const VorkalApi::Operations::Operation& operation : VorkalApi::Operations::kOperations) {
        table.insert(std::string(operation.name));
        if (operation.shape == VorkalApi::Operations::Shape::Lifecycle) {
            continue; // every command opens and closes
        }
        EXPECT_EQ(named.count(std::string(operation.name)), 1u)
            << operation.name << " of wrapper/Operations.inc has no command of vorkalctl that names it";
    }
    for (const std::string& name : named) {
        EXPECT_EQ(table.count(name), 1u) << "a command of vorkalctl names " << name
                                         << ", which is no row of wrapper/Operations.inc";
    }
}

// The commands README.md's table of vorkalctl names in its first column: each `...` item is a
// command's words up to its first option or placeholder; a word that is no command of the tool
// continues the group of the item before it (`output-format get`, `set`).
std::set<std::string> ReadmeCommands(const std::string& readme, const std::set<std::string>& topLevel) {
    std::set<std::string> commands;
    std::istringstream lines(readme);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("| `", 0) != 0) {
            continue;
        }
        const std::string cell = line.substr(2, line.find(" |", 2) - 2);
        std::string group;
        for (std::size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open)) {
            const std::size_t close = cell.find('`', open + 1);
            std::istringstream words(cell.substr(open + 1, close - open - 1));
            std::vector<std::string> command;
            for (std::string word; words >> word && std::islower(static_cast<unsigned char>(word[0]));) {
                command.push_back(word);
            }
            if (!command.empty() && topLevel.count(command.front()) == 0 && !group.empty()) {
                command.insert(command.begin(), group);
            }
            if (!command.empty()) {
                group = command.front();
                std::string joined;
                for (const std::string& word : command) {
                    joined += (joined.empty() ? "" : " ") + word;
                }
                commands.insert(joined);
            }
            open = close + 1;
        }
    }
    return commands;
}

// README.md's table of the tool names every command but help, and only commands.
TEST(HelpTest, TheReadmeTableNamesEveryCommand) {
    TempFolder folder;
    const std::vector<ToolsTests::CommandHelp> tree = ToolsTests::CommandTree(folder);
    ASSERT_FALSE(tree.empty());
    const std::set<std::string> topLevel(tree.front().subcommands.begin(), tree.front().subcommands.end());
    std::set<std::string> leaves;
    for (const std::string& leaf : ToolsTests::LeafCommands(tree)) {
        leaves.insert(leaf);
    }
    leaves.erase("help");
    EXPECT_EQ(ReadmeCommands(SupportTests::ReadFileBytes(VORKAL_README), topLevel), leaves)
        << "README.md's table of vorkalctl and the tool's commands differ";
}

// A display's command on a machine of one graphics adapter (and one adapter that is not one)
// needs no --adapter, nor --display on an adapter of one display; of two graphics adapters the
// only one with displays is the default; where a choice remains, the command line must make it.
TEST(HelpTest, TheOnlyAdapterAndDisplayAreTheDefault) {
    TempFolder folder;
    const auto scaled = [](std::uint32_t target) {
        return Display{}.set_target_id(target).set_scaling(
            Scaling{}.set_supported_types(3).set_current(ScalingSettings{}.set_type(2)));
    };
    const Scenario one =
        Scenario{}.add_adapter(Adapter{}.add_display(scaled(7))).add_adapter(Adapter{}.set_device_type(2));
    const std::string oneFile = ToolsTests::WriteScenario(folder, one, "one.json");
    const ToolRun named =
        RunVorkalctl(folder, {"--json", "--sim", oneFile, "scaling", "get", "--adapter", "0", "--display", "7"});
    ASSERT_EQ(named.status, 0) << named.err;
    for (const std::vector<std::string>& left :
         std::vector<std::vector<std::string>>{{"--display", "7"}, {"--adapter", "0"}, {}}) {
        std::vector<std::string> arguments = {"--json", "--sim", oneFile, "scaling", "get"};
        arguments.insert(arguments.end(), left.begin(), left.end());
        const ToolRun defaulted = RunVorkalctl(folder, arguments);
        EXPECT_EQ(defaulted.status, 0) << defaulted.err;
        EXPECT_EQ(defaulted.out, named.out);
    }

    // The example machine: adapter 0 with displays 4352 and 4353, adapter 1 without displays.
    const ToolRun example = RunVorkalctl(folder, {"--json", "--sim", ToolsTests::ExampleScenario(), "power", "caps"});
    EXPECT_EQ(example.status, 0) << example.err;
    EXPECT_EQ(example.out, RunVorkalctl(folder, {"--json", "--sim", ToolsTests::ExampleScenario(), "power", "caps",
                                                 "--adapter", "0"})
                               .out);
    const ToolRun twoDisplays = RunVorkalctl(folder, {"--sim", ToolsTests::ExampleScenario(), "scaling", "get"});
    EXPECT_EQ(twoDisplays.status, 2);
    EXPECT_EQ(twoDisplays.err,
              "vorkalctl: --display is required: adapter 0 has the displays 4352 and 4353 (see vorkalctl displays)\n");

    const Scenario two =
        Scenario{}.add_adapter(Adapter{}.add_display(scaled(7))).add_adapter(Adapter{}.add_display(scaled(8)));
    const ToolRun both =
        RunVorkalctl(folder, {"--sim", ToolsTests::WriteScenario(folder, two, "two.json"), "power", "caps"});
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.err, "vorkalctl: --adapter is required: the machine has the graphics adapters 0 and 1, adapters 0 "
                        "and 1 with attached displays (see vorkalctl adapters)\n");
}

// The examples a help text lists under "Examples:", each as its words after "vorkalctl",
// without its comment.
std::vector<Arguments> ExamplesOf(const std::string& help) {
    std::vector<Arguments> examples;
    const std::size_t start = help.find("\nExamples:\n");
    if (start == std::string::npos) {
        return examples;
    }
    std::istringstream lines(help.substr(start + 11));
    for (std::string line; std::getline(lines, line) && line.rfind("  vorkalctl ", 0) == 0;) {
        std::istringstream words(line.substr(0, line.find(" #")));
        Arguments example;
        for (std::string word; words >> word;) {
            example.push_back(word);
        }
        example.erase(example.begin());
        examples.push_back(example);
    }
    return examples;
}

// Every example of the help, as a user would type it, runs on both shipped machines: the files
// it names are in the current folder (a profile saved there, a recording of the machine).
TEST(HelpTest, EveryExampleRunsOnTheShippedMachines) {
    TempFolder folder;
    std::vector<Arguments> examples;
    for (const ToolsTests::CommandHelp& command : ToolsTests::CommandTree(folder)) {
        for (const Arguments& example : ExamplesOf(command.help)) {
            examples.push_back(example);
        }
    }
    EXPECT_GE(examples.size(), 40u);
    for (const char* machine : {"laptop-and-monitor.json", "every-feature.json"}) {
        SCOPED_TRACE(machine);
        const std::string scenario = std::string(VORKAL_EXAMPLE_SCENARIOS "/") + machine;
        std::filesystem::copy_file(scenario, folder / "machine.json",
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(RunVorkalctl(folder, {"--sim", scenario, "save", "-o", (folder / "profile.json").string()}).status,
                  0);
        for (const Arguments& example : examples) {
            Arguments arguments;
            bool simulated = false;
            for (const std::string& word : example) {
                simulated = simulated || word == "--sim";
                const bool file = word.size() > 5 && word.compare(word.size() - 5, 5, ".json") == 0;
                arguments.push_back(file ? (folder / word).string() : word);
            }
            if (!simulated) {
                arguments.insert(arguments.begin(), {"--sim", scenario});
            }
            std::string words;
            for (const std::string& word : example) {
                words += " " + word;
            }
            SCOPED_TRACE("vorkalctl" + words);
            const ToolRun run = RunVorkalctl(folder, arguments, {}, 60);
            EXPECT_EQ(run.status, 0) << run.err;
        }
    }
}

TEST(HelpTest, VersionNamesTheToolTheLibraryTheSystemAndTheVendorLibrary) {
    TempFolder folder;
    const ToolRun text = RunVorkalctl(folder, {"--version"});
    EXPECT_EQ(text.status, 0);
    for (const char* line :
         {"vorkalctl       0.1.0", "library         0.1.0", "platform        ", "vendor library  "}) {
        EXPECT_NE(text.out.find(line), std::string::npos) << text.out;
    }
    const ToolRun json = RunVorkalctl(folder, {"--json", "--sim", ToolsTests::ExampleScenario(), "--version"});
    ASSERT_EQ(json.status, 0);
    const nlohmann::json version = nlohmann::json::parse(json.out).at("Version");
    EXPECT_EQ(version.at("ToolVersion"), "0.1.0");
    EXPECT_EQ(version.at("LibraryVersion"), "0.1.0");
    EXPECT_FALSE(version.at("Platform").get<std::string>().empty());
    EXPECT_NE(version.at("VendorLibrary").get<std::string>().find("(the simulated VorkalLib, --sim)"),
              std::string::npos);
    const nlohmann::json schema = nlohmann::json::parse(SupportTests::ReadFileBytes(VORKAL_VERSION_SCHEMA));
    EXPECT_EQ(ReportTests::CheckSchema(nlohmann::json::parse(json.out), schema), "");
    const nlohmann::json systems = nlohmann::json::parse(RunVorkalctl(folder, {"--json", "--version"}).out);
    EXPECT_EQ(ReportTests::CheckSchema(systems, schema), "");
    const std::string system = systems.at("Version").at("VendorLibrary").get<std::string>();
    EXPECT_TRUE(system.rfind("libVorkalLib.so (", 0) == 0 || system.rfind("VorkalLib.dll (", 0) == 0) << system;
}

// The log file --version names is the one the same command line's library lines reach: the
// default of the day, the service's, or --log-file's.
TEST(HelpTest, VersionNamesTheLogFileInUse) {
    TempFolder folder;
    const std::string home = (folder / "home").string();
    const std::string shared = (folder / "shared").string();
    const std::vector<std::pair<std::string, std::string>> environment = {{"XDG_DATA_HOME", home},
                                                                          {"XDG_DATA_DIRS", shared}};
    std::filesystem::create_directories(folder / "home" / "Orvanta" / "Lumbra");
    std::filesystem::create_directories(folder / "shared" / "Orvanta" / "Lumbra");
    // Its display listing fails, so every command line logs an Error line.
    const std::string machine = ToolsTests::WriteScenario(
        folder, Scenario{}.add_adapter(Adapter{}.add_display(Display{}.set_target_id(7).set_properties_result(1))));
    const std::vector<Arguments> cases = {
        {"--log-file", (folder / "chosen.log").string()},
#if !defined(_WIN32) // the system's folders there are the shell's, which no variable moves
        {},
        {"--service"},
#endif
    };
    std::vector<std::string> named;
    for (const Arguments& options : cases) {
        Arguments version = {"--json", "--version"};
        version.insert(version.end(), options.begin(), options.end());
        const ToolRun run = RunVorkalctl(folder, version, environment);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string logFile = nlohmann::json::parse(run.out).at("Version").at("LogFile").get<std::string>();
        SCOPED_TRACE(logFile);
        Arguments displays = {"--sim", machine, "displays"};
        displays.insert(displays.end(), options.begin(), options.end());
        EXPECT_EQ(RunVorkalctl(folder, displays, environment).status, 1);
        EXPECT_NE(SupportTests::ReadFileBytes(logFile).find("|Error| GetAttachedDisplaysProperties."),
                  std::string::npos);
        named.push_back(logFile);
    }
    EXPECT_EQ(std::set<std::string>(named.begin(), named.end()).size(), cases.size());
}

} // namespace
