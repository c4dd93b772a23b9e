// The command line's names and messages: each enumeration and video feature by the one name the
// documents print, in any case, or by its number there; the switches' words; a mistyped option,
// command, value, feature or field answered with the closest and the list; and only the tool's
// own words on standard error, never the option parser's.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "EveryCommand.h"
#include "RunVorkalctl.h"
#include "support/LogCapture.h"

namespace {

using SupportTests::TempFolder;
using ToolsTests::RunVorkalctl;
using ToolsTests::ToolRun;

using Arguments = std::vector<std::string>;

// VORKAL_EXAMPLE_SCENARIOS has to be a string literal: it is joined with "/" by the compiler,
// before the name is added at run time, so a build that defines it without its quotes does not
// compile.
std::string Example(const std::string& name) {
    return VORKAL_EXAMPLE_SCENARIOS "/" + name;
}

// Takes the arguments by value, so a list that a caller uses again stays as it was. The two words
// go in front and the case's own words keep their order at the end: {"--jsno", "adapters"} becomes
// --sim, the machine, --jsno, adapters. A row that needs other words around --sim spells it out
// itself, as the one with --vendor-lib does.
Arguments On(const std::string& machine, Arguments arguments) {
    arguments.insert(arguments.begin(), {"--sim", machine});
    return arguments;
}

// What CLI11 itself says; none of it may reach the user.
const char* const kParserPhrases[] = {
    "The following argument",
    "is required",
    "At Most",
    "At least",
    "Exactly 1 option",
    "not in {",
    "Could not convert",
    " excludes ",
    " requires ",
    "Expected exactly",
    "too many inputs",
    "Run with --help",
    "INI",
    "was not readable",
    "Requires at",
};

// Each row is one mistaken command line and the complete text expected on standard error, without
// its final line end. All of them must end with status 2. The rows share a folder and a machine
// but nothing else, so a new one can go anywhere in the list.
TEST(CommandLineTest, MistakesAreToldInTheToolsWordsWithWhereToReadMore) {
    TempFolder folder;
    const std::string machine = Example("laptop-and-monitor.json");
    // The subcommands of power are read from the tool's own help at run time, so the row with
    // 'sett' goes on matching when power gains or loses a subcommand.
    const std::string power = ToolsTests::SubcommandList(ToolsTests::HelpOf(folder, {"power"}));
    // The video features as the refusals name them: "FilmModeDetection (0), ..." and by name alone.
    std::string numbered;
    std::string named;
// Every entry of Features.inc turns into these two statements, so the macro must be defined before
// the include, and the include must stand inside the function, where both strings are in scope.
// The separator is added only once a string holds something, which leaves no comma in front: the
// first entry gives "FilmModeDetection (0)", the next one adds ", " and its own name and number. A
// feature added to Features.inc thus reaches the expected messages by itself.
#define VORKAL_VIDEO_FEATURE(number, Name, ENUMERATOR, c_name, kind)                                                   \
    numbered += std::string(numbered.empty() ? "" : ", ") + #Name " (" #number ")";                                    \
    named += std::string(named.empty() ? "" : ", ") + #Name;
#include "video/Features.inc"
    // Not all rows fail at the same point. Some are refused from the words alone, others only
    // after the session with the simulated machine is open, and the loop below allows for both. In
    // "-qx" the letters are a bundle of short options, and the message names '-x' alone, not the
    // whole word. The closest name is offered only where there is one: 'sometimes' and 'maybe' get
    // the list without a suggestion.
    const struct {
        Arguments arguments;
        std::string err; // the whole of standard error
    } cases[] = {
        // An unknown option is told before a required one it may have meant.
        {On(machine, {"power", "get", "--adapter", "0", "--featur", "fbc"}),
         "vorkalctl: '--featur' is not an option of vorkalctl power get (--adapter, --feature, --source, --plan, and "
         "the global options of vorkalctl --help); did you mean '--feature'? (see vorkalctl help power get)"},
        {On(machine, {"power", "get", "--adpter", "0", "--feature", "fbc"}),
         "vorkalctl: '--adpter' is not an option of vorkalctl power get (--adapter, --feature, --source, --plan, and "
         "the global options of vorkalctl --help); did you mean '--adapter'? (see vorkalctl help power get)"},
        {On(machine, {"--jsno", "adapters"}),
         "vorkalctl: '--jsno' is not an option of vorkalctl (--version, --vendor-lib, --sim, --json, --output, "
         "--service, --log-file, --quiet, --color); did you mean '--json'? (see vorkalctl --help)"},
        {On(machine, {"power", "get", "--adapter", "0"}),
         "vorkalctl: vorkalctl power get needs --feature (see vorkalctl help power get)"},
        {On(machine, {"power", "get", "--adapter"}),
         "vorkalctl: --adapter needs a value (see vorkalctl help power get)"},
        {On(machine, {"-o", "a.json", "-o", "b.json", "adapters"}),
         "vorkalctl: -o is given twice; it takes one value (see vorkalctl --help)"},
        {On(machine, {"output-format", "set", "--adapter", "0", "--display", "4353", "--bpc", "4", "--encoding", "2"}),
         "vorkalctl: give only one of --bpc and --encoding (see vorkalctl help output-format set)"},
        {On(machine, {"output-format", "set", "--adapter", "0", "--display", "4353"}),
         "vorkalctl: vorkalctl output-format set needs one of --bpc and --encoding (see vorkalctl help output-format "
         "set)"},
        {On(machine, {"scaling", "set", "--adapter", "0", "--display", "4353", "--type", "custom", "--x", "5"}),
         "vorkalctl: --x needs --y too (see vorkalctl help scaling set)"},
        {{"--sim", machine, "--vendor-lib", machine, "adapters"},
         "vorkalctl: --vendor-lib and --sim cannot be given together (see vorkalctl --help)"},
        {{"--completion", "fish"},
         "vorkalctl: 'fish' is not one of bash, zsh; did you mean 'bash'? (see vorkalctl --help)"},
        // A global option's mistake points at the tool's help, which lists it.
        {On(machine, {"power", "get", "--adapter", "0", "--feature", "fbc", "--color", "sometimes"}),
         "vorkalctl: --color: 'sometimes' is not one of auto, always, never (see vorkalctl --help)"},
        {On(machine, {"watch", "--interval", "0"}),
         "vorkalctl: --interval: '0' is not a number from 1 to 3600000 (see vorkalctl help watch)"},
        {On(machine, {"--json=x", "adapters"}), "vorkalctl: --json takes no value (see vorkalctl --help)"},
        {On(machine, {"-qx", "adapters"}),
         "vorkalctl: '-x' is not an option of vorkalctl (--version, --vendor-lib, --sim, --json, --output, "
         "--service, --log-file, --quiet, --color); did you mean '-o'? (see vorkalctl --help)"},
        {On(machine, {"diff", "a.json", "b.json"}),
         "vorkalctl: 'b.json' is not expected by vorkalctl diff (see vorkalctl help diff)"},
        {On(machine, {"adapters", "extra"}),
         "vorkalctl: 'extra' is not expected: vorkalctl adapters takes options only (see vorkalctl help adapters)"},
        {{"help", "power", "sett"},
         "vorkalctl: 'sett' is not a command of vorkalctl power (" + power +
             "); did you mean 'set'? (see vorkalctl help power)"},
        {On(machine, {"power", "get", "--adapter", "0", "--feature", "3"}),
         "vorkalctl: --feature: '3' is not one of fbc (1), psr (2), lrr (8) (see vorkalctl help power get)"},
        {On(machine, {"video", "get", "--adapter", "0", "--feature", "4"}),
         "vorkalctl: --feature: '4' is not one of " + numbered + " (see vorkalctl help video get)"},
        {On(machine, {"output-format", "set", "--adapter", "0", "--display", "4353", "--bpc", "none"}),
         "vorkalctl: --bpc: 'none' is not one of color-depth-flag1, color-depth-flag2, color-depth-flag4, "
         "color-depth-flag8 or a number (see vorkalctl help output-format set)"},
        {On(machine, {"video", "set", "--adapter", "0", "--feature", "sharpness", "Valu=40"}),
         "vorkalctl: Valu=40: 'Valu' is not one of Enable, Value; did you mean 'Value'? (the fields of Sharpness)"},
        {On(machine, {"video", "set", "--adapter", "0", "Sharpnes.Value=40"}),
         "vorkalctl: Sharpnes.Value=40: 'Sharpnes' is not one of " + named +
             "; did you mean 'Sharpness'? (the video features)"},
        {On(machine, {"video", "set", "--adapter", "0", "--feature", "sharpness", "Enable=maybe"}),
         "vorkalctl: Enable=maybe: 'maybe' is not one of on, off, yes, no, true, false, 1, 0"},
    };
    // The rows are checked with EXPECT, so one wrong message does not hide the others. The
    // expected text serves as the trace, which tells the rows apart in the output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const ToolRun run = RunVorkalctl(folder, c.arguments);
        EXPECT_EQ(run.status, 2);
        // The notice of the machine's adapter without displays comes before a failure found once
        // the session is open.
        std::string err = run.err;
        // rfind with position 0 can match at the start alone, which makes this a test for a
        // prefix. The notice is cut off once and from the front; printed a second time, or after
        // the error, it stays in the text and fails the comparison below. It may also be absent,
        // as it is when the words are refused before the session opens.
        if (const std::string notice = "vorkalctl: adapter 1: no attached displays\n"; err.rfind(notice, 0) == 0) {
            err.erase(0, notice.size());
        }
        // The comparison covers the whole text and not a part of it, so an extra line, a second
        // message or a missing line end fails the row.
        EXPECT_EQ(err, c.err + "\n");
        // A refused command may leave log lines on standard output but no result, so a script that
        // reads the output never takes half an answer for a whole one.
        EXPECT_TRUE(ToolsTests::NonLogLines(run.out).empty()) << run.out;
        // The comparison above cannot replace this search: a row whose expected text was itself
        // written with the parser's words would pass there and fail here. That is why the messages
        // say "needs" where the parser says "is required".
        for (const char* phrase : kParserPhrases) {
            EXPECT_EQ(run.err.find(phrase), std::string::npos) << phrase;
        }
    }
}

// Every spelling of one value makes the same vendor calls and reads back the same document.
TEST(CommandLineTest, EveryNameInAnyCaseAndItsNumberSendTheSame) {
    // Works by comparison, not by fixed expected text: the first spelling in a group sets the
    // reference, and the later ones must give the same sequence of vendor calls and the same
    // output.
    TempFolder folder;
    const std::string machine = Example("laptop-and-monitor.json");
    const Arguments panel = {"--adapter", "0", "--display", "4353"};
    // Appends to a copy, so panel can be used in many rows and the calls can be nested. The inner
    // call adds the display and the outer one the option: with(with({"output-format", "set"},
    // panel), {"--bpc", "4"}) gives output-format set --adapter 0 --display 4353 --bpc 4.
    const auto with = [](Arguments arguments, const Arguments& more) {
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    };
    // An inner list holds the spellings of one request, and needs at least two of them to compare
    // anything. The digit in a name is not its number on the command line: color-depth-flag2 is
    // sent by 4 or 0x4, and color-model1 by 4. Hyphens may be left out as well as the case
    // changed, as in power-saver and PowerSaver.
    const std::vector<std::vector<Arguments>> groups = {
        {{"power", "get", "--adapter", "0", "--feature", "psr"},
         {"power", "get", "--adapter", "0", "--feature", "2"},
         {"power", "get", "--adapter", "0", "--feature", "PSR"}},
        {{"power", "get", "--adapter", "0", "--feature", "fbc", "--source", "dc", "--plan", "power-saver"},
         {"power", "get", "--adapter", "0", "--feature", "1", "--source", "1", "--plan", "2"},
         {"power", "get", "--adapter", "0", "--feature", "Fbc", "--source", "DC", "--plan", "PowerSaver"}},
        {{"power", "set", "--adapter", "0", "--feature", "fbc", "--enable", "on"},
         {"power", "set", "--adapter", "0", "--feature", "fbc", "--enable", "yes"},
         {"power", "set", "--adapter", "0", "--feature", "fbc", "--enable", "true"},
         {"power", "set", "--adapter", "0", "--feature", "fbc", "--enable", "1"},
         {"power", "set", "--adapter", "0", "--feature", "fbc", "--enable", "ON"}},
        {{"dpst", "set", "--adapter", "0", "--epsm", "off"},
         {"dpst", "set", "--adapter", "0", "--epsm", "no"},
         {"dpst", "set", "--adapter", "0", "--epsm", "false"},
         {"dpst", "set", "--adapter", "0", "--epsm", "0"}},
        {with({"scaling", "set"}, {"--adapter", "0", "--display", "4353", "--type", "centered"}),
         with({"scaling", "set"}, {"--adapter", "0", "--display", "4353", "--type", "2"}),
         with({"scaling", "set"}, {"--adapter", "0", "--display", "4353", "--type", "Centered"})},
        {with(with({"output-format", "set"}, panel), {"--bpc", "color-depth-flag2"}),
         with(with({"output-format", "set"}, panel), {"--bpc", "4"}),
         with(with({"output-format", "set"}, panel), {"--bpc", "0x4"}),
         with(with({"output-format", "set"}, panel), {"--bpc", "Color-Depth-Flag2"})},
        {with(with({"output-format", "set"}, panel), {"--encoding", "color-model1"}),
         with(with({"output-format", "set"}, panel), {"--encoding", "4"})},
        {{"video", "get", "--adapter", "0", "--feature", "noise-reduction"},
         {"video", "get", "--adapter", "0", "--feature", "NoiseReduction"},
         {"video", "get", "--adapter", "0", "--feature", "1"}},
        {{"video", "set", "--adapter", "0", "--feature", "sharpness", "Value=10"},
         {"video", "set", "--adapter", "0", "--feature", "2", "value=10"},
         {"video", "set", "--adapter", "0", "--feature", "SHARPNESS", "VALUE=10"}},
        // Without --feature, all seven (GetSetAllVideoSettings): the feature by the same names.
        {{"video", "set", "--adapter", "0", "Sharpness.Value=10", "NoiseReduction.Level=3"},
         {"video", "set", "--adapter", "0", "sharpness.VALUE=10", "noise-reduction.level=3"}},
        {{"video", "set", "--adapter", "0", "--feature", "sharpness", "Enable=off"},
         {"video", "set", "--adapter", "0", "--feature", "sharpness", "enable=no"},
         {"video", "set", "--adapter", "0", "--feature", "sharpness", "Enable=false"},
         {"video", "set", "--adapter", "0", "--feature", "sharpness", "Enable=0"}},
        {{"video", "set", "--adapter", "0", "Sharpness.Enable=off"},
         {"video", "set", "--adapter", "0", "sharpness.Enable=no"}},
    };
    for (const std::vector<Arguments>& group : groups) {
        // Empty means that no spelling of this group has run yet. This works as a mark because the
        // text collected from a run is not empty: it holds at least the name vklClose, which is
        // checked before the text is stored or compared.
        std::string first;
        for (const Arguments& arguments : group) {
            std::string line;
            for (const std::string& word : arguments) {
                line += word + " ";
            }
            SCOPED_TRACE(line);
            const std::string journal = (folder / "journal.jsonl").string();
            // All runs write to the same journal path. With the old file gone, the calls read
            // below can come from this run alone. Before the first run there is no file, and
            // remove then just returns false.
            std::filesystem::remove(journal);
            Arguments json = On(machine, arguments);
            json.insert(json.begin(), "--json");
            const ToolRun run = RunVorkalctl(folder, json, {{"VORKAL_SIM_JOURNAL", journal}});
            EXPECT_EQ(run.status, 0) << run.err;
            // The records hold addresses of the run's own, which differ from run to run.
            std::string calls;
            // Only the names of the functions are taken, in the order of the calls. A spelling
            // that sent another value would make the same calls, so the output is added after
            // them: it shows the values that were read back.
            for (const SupportTests::JournalEntry& call : ToolsTests::ReadJournal(journal)) {
                calls += call.function + "\n";
            }
            calls += run.out;
            // Without this check two runs whose journals were empty would compare as equal and
            // prove nothing about the vendor calls. The name of the closing call shows that the
            // journal was written and that the run got as far as closing the session.
            EXPECT_NE(calls.find("vklClose"), std::string::npos);
            if (first.empty()) {
                first = calls;
            } else {
                EXPECT_EQ(calls, first);
            }
        }
    }
}

// A number that names no value of a bit set is sent only with --force; each value the help
// lists is taken.
TEST(CommandLineTest, ANumberThatIsNoValueIsSentOnlyWhenForced) {
    TempFolder folder;
    const std::string machine = Example("laptop-and-monitor.json");
    // Neither number is a listed value, for different reasons. 1 is a bit below the lowest depth
    // flag, which is 2. 3 is identity (1) and centered (2) together: both bits are known, but a
    // scaling type is one value and not a set of them.
    const struct {
        Arguments arguments;
        std::string err;
    } cases[] = {
        {{"output-format", "set", "--adapter", "0", "--display", "4353", "--bpc", "1"},
         "vorkalctl: --bpc 1 is not one of color-depth-flag1 (2), color-depth-flag2 (4), color-depth-flag4 (8), "
         "color-depth-flag8 (16) (--force sends it anyway)"},
        {{"scaling", "set", "--adapter", "0", "--display", "4353", "--type", "3"},
         "vorkalctl: --type 3 is not one of identity (1), centered (2), stretched (4), aspect-ratio-centered-max (8), "
         "custom (16) (--force sends it anyway)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const ToolRun refused = RunVorkalctl(folder, On(machine, c.arguments));
        EXPECT_EQ(refused.status, 2);
        // Looks for the message within the text instead of comparing all of it, since the notice
        // about the adapter without displays may come first. The added line end makes sure that
        // nothing follows the message on its line.
        EXPECT_NE(refused.err.find(c.err + "\n"), std::string::npos) << refused.err;
        Arguments forced = c.arguments;
        // The forced run differs from the refused one by this word alone, so the change in the
        // result can have no other cause.
        forced.push_back("--force");
        const std::string journal = (folder / "forced.jsonl").string();
        std::filesystem::remove(journal);
        const ToolRun sent = RunVorkalctl(folder, On(machine, forced), {{"VORKAL_SIM_JOURNAL", journal}});
        // Status 2 would mean that the tool refused the request again. Other failures are
        // accepted, because the vendor library may itself turn down a number it does not know.
        // What counts is the journal, which must name the vendor function that belongs to the
        // command.
        EXPECT_NE(sent.status, 2) << sent.err;
        EXPECT_NE(SupportTests::ReadFileBytes(journal).find(c.arguments[0] == "scaling" ? "vklSetCurrentScaling"
                                                                                        : "vklGetSetWireFormat"),
                  std::string::npos);
    }
}

// The options of which a command takes exactly one.
const std::vector<std::vector<std::string>> kOneOf = {{"--enable", "--epsm", "--level"}, {"--bpc", "--encoding"}};

// The values each command's help lists, option by option: every one is taken, on the
// every-feature machine whose display 4352 lists every scaling type, depth and encoding.
TEST(CommandLineTest, EveryListedValueIsTaken) {
    TempFolder folder;
    // The example is changed in memory and written to a file of the test's own further down, so
    // the shipped scenario stays untouched.
    nlohmann::json scenario = nlohmann::json::parse(SupportTests::ReadFileBytes(Example("every-feature.json")));
    // A reference into scenario, so the edits below land in the document that is written out. The
    // assertion after it stops the test if the first display is no longer 4352, since the edits
    // would then widen a display other than the one meant.
    nlohmann::json& panel = scenario["adapters"][0]["displays"][0];
    ASSERT_EQ(panel["properties"]["DisplayTargetId"], 4352);
    // 31 is 1 + 2 + 4 + 8 + 16: identity, centered, stretched, aspect-ratio-centered-max and
    // custom.
    panel["scaling"]["SupportedScalingTypes"] = 31;
    // Starts from an empty array, which drops the formats of the file, and then lists the colour
    // models 0 to 3, each with the depth mask 15. 15 is 1 + 2 + 4 + 8, the depths that the command
    // line names color-depth-flag1, flag2, flag4 and flag8, so any listed depth goes with any
    // listed encoding.
    panel["wire_format"]["SupportedWireFormats"] = nlohmann::json::array();
    for (int model = 0; model < 4; ++model) {
        panel["wire_format"]["SupportedWireFormats"].push_back({{"ColorModel", model}, {"ColorDepth", 15}});
    }
    // DPST levels 1 to 6 for every plan and source, so that the level of dpst set is in range for
    // each --plan and --source.
    nlohmann::json dpst;
    // A copy and not a reference: the loop below appends to the same array, which may move its
    // elements. It stays null when no setting has feature 4, and the assertion after the search
    // catches that.
    for (const nlohmann::json& setting : panel["power_settings"]) {
        if (setting["OptimizationFeature"] == 4) {
            dpst = setting;
        }
    }
    ASSERT_FALSE(dpst.is_null());
    // Three plans and two power sources make six pairs. The pair 0 and 0 is passed over, which
    // leaves five copies to add. Both fields are set anew before each push_back, which stores a
    // copy, so the entries do not affect one another.
    for (int plan = 0; plan < 3; ++plan) {
        for (int source = 0; source < 2; ++source) {
            if (plan != 0 || source != 0) {
                dpst["OptimizationPlan"] = plan;
                dpst["OptimizationPowerSource"] = source;
                panel["power_settings"].push_back(dpst);
            }
        }
    }
    const std::string machine = ToolsTests::WriteFile(folder, "everything.json", scenario.dump());
    const std::string profile = (folder / "profile.json").string();
    // The profile is saved from the widened machine, so that commands that take one get a file
    // whose adapters match. Nothing that needs it could work if the save failed, hence ASSERT.
    ASSERT_EQ(RunVorkalctl(folder, On(machine, {"save", "-o", profile})).status, 0);
    std::size_t tried = 0;
    for (const ToolsTests::Command& command : ToolsTests::kCommands) {
        // Collects the words before the first option, which is how the command is named when its
        // help is asked for: power, get, --adapter, 0 gives power get. front() needs an argument
        // that is not empty.
        Arguments words;
        for (const std::string& argument : command.arguments) {
            if (argument.front() == '-') {
                break;
            }
            words.push_back(argument);
        }
        Arguments help = words;
        help.push_back("--help");
        const std::string text = RunVorkalctl(folder, help).out;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t dashes = line.find("--");
            const std::size_t open = line.find('{');
            const std::size_t close = line.find('}', open);
            // A line counts only if it has an option name followed by a list in braces; headings,
            // plain text and options without a list are passed over. For "  --bpc {a,b}" the
            // option is --bpc and the values are a and b. The last condition drops lines where the
            // first "--" stands inside or after the braces and so is not the name of the option
            // listed.
            if (dashes == std::string::npos || open == std::string::npos || close == std::string::npos ||
                dashes > open) {
                continue;
            }
            const std::string option = line.substr(dashes, line.find(' ', dashes) - dashes);
            std::istringstream values(line.substr(open + 1, close - open - 1));
            for (std::string value; std::getline(values, value, ',');) {
                // Starts again from the command's own arguments for each value, so what was erased
                // or replaced for one value does not carry over to the next. OUT and PROFILE are
                // placeholders, replaced here by paths in the test's folder.
                Arguments arguments = command.arguments;
                for (std::string& argument : arguments) {
                    if (argument == "OUT") {
                        argument = (folder / "written.json").string();
                    } else if (argument == "PROFILE") {
                        argument = profile;
                    }
                }
                if (command.name == std::string("video set")) {
                    continue; // its fields are the chosen feature's: video get takes each feature
                }
                // One of a group of which exactly one is given: the others leave.
                for (const std::vector<std::string>& group : kOneOf) {
                    if (std::find(group.begin(), group.end(), option) == group.end()) {
                        continue;
                    }
                    for (const std::string& other : group) {
                        const auto at = std::find(arguments.begin(), arguments.end(), other);
                        if (other != option && at != arguments.end()) {
                            // Removes the option and the value after it, so an option in kOneOf
                            // must be one that takes a value. To try --epsm on a command that
                            // comes with --level 3, both of those words leave and --epsm is added
                            // below. The position is looked up again for each option, because
                            // erase makes the earlier iterators invalid.
                            arguments.erase(at, at + 2);
                        }
                    }
                }
                // An option that the command already has gets the new value in place; appended, it
                // would be given twice, which the tool refuses. One that it lacks goes to the end
                // with its value.
                bool replaced = false;
                for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
                    if (arguments[i] == option) {
                        arguments[i + 1] = value;
                        replaced = true;
                    }
                }
                if (!replaced) {
                    arguments.insert(arguments.end(), {option, value});
                }
                SCOPED_TRACE(command.name + std::string(" ") + option + " " + value);
                const ToolRun run = RunVorkalctl(folder, On(machine, arguments));
                // Status 2 is how a refused command line ends. A listed value may still lead to
                // another failure, as this test asks only whether the value is accepted.
                EXPECT_NE(run.status, 2) << run.err;
                ++tried;
            }
        }
    }
    // Guards against a test that passes by doing nothing: if the layout of the help changed so
    // that no list in braces was found, no command would run and no check above could fail.
    EXPECT_GT(tried, 40u);
}

} // namespace
