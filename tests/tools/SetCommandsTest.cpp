// What a set of vorkalctl changes and shows: it checks what it names against what the display
// or adapter reports before sending (exit 2 naming what is supported; --force sends anyway),
// warns about unnamed fields the library will replace, makes custom scaling two sets, reads
// back and shows what is now reported, and exits 1 naming the display a set failed on. On the
// shipped scenarios where the guide's examples run, and on small machines of their own.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "RunVorkalctl.h"
#include "video/Features.h"

namespace {

using SupportTests::Adapter;
using SupportTests::Display;
using SupportTests::PowerSetting;
using SupportTests::Scenario;
using SupportTests::TempFolder;
using SupportTests::VideoFeature;
using ToolsTests::RunVorkalctl;
using ToolsTests::ToolRun;

// The result code the small machines give for a call they turn down.
// VideoFieldsListsWhatASetOfEachFieldSends also expects it as text, 0x40000011, so the two must
// change together.
constexpr std::uint32_t kRefused = 0x40000011;

// The tests expect the exact ranges, defaults and lists of these files, such as 1 to 64 for the
// noise reduction level, so a change to a scenario can call for a change here.
std::string Shipped(const std::string& name) {
    return VORKAL_EXAMPLE_SCENARIOS "/" + name;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// `vorkalctl --json --sim <scenario> arguments...`.
ToolRun RunJson(const TempFolder& folder, const std::string& scenario, std::vector<std::string> arguments) {
    // The vector is a copy, so a caller can append --force to its own list and run it again
    // without finding these three options in it.
    arguments.insert(arguments.begin(), {"--json", "--sim", scenario});
    return RunVorkalctl(folder, arguments);
}

// The same, with the vendor calls the simulator journaled.
struct JournaledRun {
    ToolRun run;
    std::vector<SupportTests::JournalEntry> calls;

    // The calls of `function` whose record `path` came in with `value` in the first byte of `field`.
    std::vector<SupportTests::JournalEntry> Sent(const std::string& function, const std::string& path,
                                                 SupportTests::Records::Field field, std::uint8_t value) const {
        std::vector<SupportTests::JournalEntry> sent;
        for (const SupportTests::JournalEntry& call : calls) {
            // The function is compared first, so Record(path) is asked only of calls of that
            // function. The field has to be looked at because one function both reads and sets:
            // Sent("vklGetSetVideoProcessingFeature", "pFeature", kIsSetRequestAt, 1) leaves out
            // the reads.
            if (call.function == function && SupportTests::ReadU8(call.Record(path).received, field.offset) == value) {
                sent.push_back(call);
            }
        }
        return sent;
    }
};

// Runs the tool with VORKAL_SIM_JOURNAL naming a file for the simulator to write, then reads the
// calls back. This lets a test check what was sent, and not only what the tool says.
JournaledRun RunJournaled(const TempFolder& folder, const std::string& scenario, std::vector<std::string> arguments) {
    // Counts across all tests of the process, so that two runs in one folder, as in
    // CustomScalingIsSetToTheValuesAsked, write to journals of their own and the calls of the
    // first do not turn up in the second.
    static int runs = 0;
    const std::string journal = (folder / ("journal-" + std::to_string(++runs) + ".jsonl")).string();
    arguments.insert(arguments.begin(), {"--json", "--sim", scenario});
    JournaledRun journaled{RunVorkalctl(folder, arguments, {{"VORKAL_SIM_JOURNAL", journal}}), {}};
    // The journal is read only once the run above has returned its result, since it is the run
    // that fills the file.
    journaled.calls = ToolsTests::ReadJournal(journal);
    // Several tests expect that no set was sent. An empty journal would satisfy them without
    // proving anything, so it counts as a failure here.
    EXPECT_FALSE(journaled.calls.empty()) << "nothing journaled in " << journal;
    return journaled;
}

// Where each set's record says that it is one: the video get/set record's IsSetRequest, the
// wire format record's WireFormatOperation (1 set).
constexpr auto kIsSetRequestAt = SupportTests::Records::VideoProcessingFeatureGetSet::IsSetRequest;
// Sent reads the one byte at this offset. A read of the wire format goes through the same
// function, so the name of the call does not show whether it sets.
constexpr auto kWireFormatOperationAt = SupportTests::Records::GetSetWireFormatConfig::WireFormatOperation;

// Output that is not JSON is reported together with the error text, and a null document is
// returned in place of an exception, so that the rest of the test still runs and shows what else
// is wrong.
nlohmann::json Document(const ToolRun& run) {
    EXPECT_TRUE(nlohmann::json::accept(run.out)) << run.out << run.err;
    return nlohmann::json::accept(run.out) ? nlohmann::json::parse(run.out) : nlohmann::json();
}

// ---- video ----

TEST(SetCommandsTest, AVideoSetKeepsTheChannelsItDoesNotName) {
    TempFolder folder;
    const ToolRun run = RunJson(folder, Shipped("every-feature.json"),
                                {"video", "set", "--adapter", "0", "--feature", "total-color-correction", "Enable=on"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The six channels hold six different values, 50 to 55, so a channel that was reset, or
    // swapped with another on the way back to the adapter, would show.
    EXPECT_EQ(Document(run)["TotalColorCorrection"],
              nlohmann::json::parse(R"({"Enable": true, "Red": 50, "Green": 51, "Blue": 52, "Cyan": 54,
                                        "Magenta": 55, "Yellow": 53})"));
    // The warning is for unnamed values that the library will replace. Here they are all kept, so
    // none may appear.
    EXPECT_FALSE(Contains(run.err, "warning")) << run.err;
}

// The channels read are outside the range the adapter reports (0..0, as the shipped scenario
// once had it): the library will send the default in their place, and the tool says so first.
TEST(SetCommandsTest, UnnamedFieldsTheLibraryWillReplaceAreNamedInAWarning) {
    TempFolder folder;
    // Each channel gets a range of 0 to 0 with the default 0, and the current value 50 outside it.
    // Enable is the only field named in the set, so all six values are ones the tool has read
    // itself.
    VideoFeature total = VideoFeature{}.set_key("total_color_correction");
    for (const char* channel : {"Red", "Green", "Blue", "Yellow", "Cyan", "Magenta"}) {
        total.set_range(std::string(channel) + "Range", 0, 0, 0).set_value(std::string(channel) + "Value", 50);
    }
    const std::string scenario =
        ToolsTests::WriteScenario(folder, Scenario{}.add_adapter(Adapter{}.add_video_feature(total)));
    const ToolRun run = RunJson(folder, scenario,
                                {"video", "set", "--adapter", "0", "--feature", "total-color-correction", "Enable=on"});
    // Values the user did not name only cause a warning, and the set goes ahead with status 0. A
    // named value out of range is refused with 2, as the next test shows.
    EXPECT_EQ(run.status, 0) << run.err;
    // The warning gives the value read, the range and what will be sent, once for each of the six
    // channels.
    for (const char* channel : {"Red", "Green", "Blue", "Cyan", "Magenta", "Yellow"}) {
        EXPECT_TRUE(Contains(run.err, "vorkalctl: warning: TotalColorCorrection." + std::string(channel) +
                                          " (not named) is 50, outside the adapter's range 0 to 0: the library "
                                          "sends its default 0"))
            << run.err;
    }
    // Read back after the set: 50 has become the default 0, just as the warning said.
    EXPECT_EQ(Document(run)["TotalColorCorrection"]["Red"], 0);
}

// Each row is run twice. The first run must refuse with status 2 and send no set; the second, with
// --force added, must succeed and only warn.
TEST(SetCommandsTest, ANamedVideoValueOutsideTheAdaptersRangeIsRefusedUnlessForced) {
    // The last entry of values is the assignment at fault, which also labels the row. Some lie
    // just past the bound, 65 where 64 is the highest and 101 where it is 100. The row for Cyan
    // names the feature in the assignment itself and needs no --feature.
    const struct {
        std::vector<std::string> values;
        const char* refusal;
    } rows[] = {
        {{"--feature", "standard-color-correction", "Brightness=1e9"},
         "StandardColorCorrection.Brightness=1e9 is outside the adapter's range -100 to 100, so the library would "
         "send its default 0 (--force sends it anyway)"},
        {{"--feature", "noise-reduction", "Level=65"},
         "NoiseReduction.Level=65 is outside the adapter's range 1 to 64, so the library would send its default 32 "
         "(--force sends it anyway)"},
        {{"TotalColorCorrection.Cyan=101"},
         "TotalColorCorrection.Cyan=101 is outside the adapter's range 0 to 100, so the library would send its "
         "default 50 (--force sends it anyway)"},
        {{"--feature", "adaptive-contrast-enhancement", "Coexistence=on"},
         "AdaptiveContrastEnhancement.Coexistence=on: the adapter does not support coexistence, so the library "
         "would send off (--force sends it anyway)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.values.back());
        TempFolder folder;
        std::vector<std::string> arguments = {"video", "set", "--adapter", "0"};
        arguments.insert(arguments.end(), row.values.begin(), row.values.end());
        // Run with a journal, because the message alone would not prove that nothing was changed.
        const JournaledRun refused = RunJournaled(folder, Shipped("laptop-and-monitor.json"), arguments);
        EXPECT_EQ(refused.run.status, 2);
        EXPECT_TRUE(Contains(refused.run.err, std::string("vorkalctl: ") + row.refusal)) << refused.run.err;
        // Reads go through this function too, so calls to it are allowed. What must not be there
        // is one with IsSetRequest at 1.
        EXPECT_TRUE(refused.Sent("vklGetSetVideoProcessingFeature", "pFeature", kIsSetRequestAt, 1).empty());
        // With --json a refusal is a document as well: its Error repeats the exit status and names
        // the adapter, for scripts that do not read the error text.
        const nlohmann::json error = Document(refused.run)["Error"];
        EXPECT_EQ(error["ExitStatus"], 2);
        EXPECT_EQ(error["Adapter"], 0);

        // Added to the same list, so the two runs differ in nothing but this option.
        arguments.push_back("--force");
        const ToolRun forced = RunJson(folder, Shipped("laptop-and-monitor.json"), arguments);
        EXPECT_EQ(forced.status, 0) << forced.err;
        // Forcing does not silence the tool: what was a refusal comes back as a warning.
        EXPECT_TRUE(Contains(forced.err, "vorkalctl: warning: ")) << forced.err;
    }
}

// The bounds belong to the range: -100 is the lowest Brightness of -100 to 100 and is neither
// refused nor replaced by the default, and no warning appears.
TEST(SetCommandsTest, ValuesAtTheBoundsAreSentAsNamed) {
    TempFolder folder;
    const ToolRun run = RunJson(
        folder, Shipped("laptop-and-monitor.json"),
        {"video", "set", "--adapter", "0", "--feature", "standard-color-correction", "Brightness=-100", "Hue=180"});
    EXPECT_EQ(run.status, 0) << run.err;
    const nlohmann::json standard = Document(run)["StandardColorCorrection"];
    EXPECT_EQ(standard["Brightness"], -100.0);
    EXPECT_EQ(standard["Hue"], 180.0);
    EXPECT_FALSE(Contains(run.err, "warning")) << run.err;
}

TEST(SetCommandsTest, VideoFieldsListsWhatASetOfEachFieldSends) {
    TempFolder folder;
    const ToolRun run = RunJson(folder, Shipped("laptop-and-monitor.json"), {"video", "fields", "--adapter", "0"});
    EXPECT_EQ(run.status, 0) << run.err;
    const nlohmann::json fields = Document(run)["Fields"];
    ASSERT_EQ(fields.size(), VorkalApi::VideoFeatures::kFieldCount); // every field of every value record
    // Finds the row of one field by the names of its feature and field. If there is none it
    // returns null, so that a comparison with an expected row or number fails without an
    // exception.
    const auto row = [&fields](const std::string& feature, const std::string& field) {
        for (const nlohmann::json& row : fields) {
            if (row["Feature"] == feature && row["Field"] == field) {
                return row;
            }
        }
        return nlohmann::json();
    };
    EXPECT_EQ(row("NoiseReduction", "Level"), nlohmann::json::parse(R"({"AdapterIndex": 0, "Feature": "NoiseReduction",
        "Field": "Level", "Type": "unsigned", "MinValue": 1, "MaxValue": 64, "DefaultValue": 32,
        "Sent": "the value inside the range, else the default"})"));
    EXPECT_EQ(row("StandardColorCorrection", "Brightness")["MinValue"], -100.0);
    EXPECT_EQ(row("TotalColorCorrection", "Yellow")["DefaultValue"], 50);
    EXPECT_EQ(row("Sharpness", "Value")["MinValue"], nullptr);
    // A field without a range is passed on unchecked. This line also proves that the row exists,
    // because a null MinValue is what a missing row would give too.
    EXPECT_EQ(row("Sharpness", "Value")["Sent"], "as given");
    // The listing tells beforehand what the refusal of Coexistence=on says above: the library
    // would send off.
    EXPECT_EQ(row("AdaptiveContrastEnhancement", "Coexistence")["Sent"], "off: coexistence is not supported");

    // An info query the adapter refuses leaves its feature's ranges unknown, and says why.
    const std::string refusing = ToolsTests::WriteScenario(
        folder, Scenario{}.add_adapter(Adapter{}.add_video_feature(
                    VideoFeature{}.set_key("standard_color_correction").set_info_result(kRefused))));
    // No --adapter is given here; the scenario has a single adapter.
    const nlohmann::json unknown = Document(RunJson(folder, refusing, {"video", "fields"}))["Fields"];
    for (const nlohmann::json& field : unknown) {
        // The scenario sets up the failing query for this feature alone, so nothing is claimed
        // about the rows of the others.
        if (field["Feature"] == "StandardColorCorrection") {
            EXPECT_EQ(field["Sent"], "unknown: the info query failed with 0x40000011") << field;
            EXPECT_EQ(field["MaxValue"], nullptr);
        }
    }
}

// ---- scaling and output format ----

// Each scaling set as sent: type, custom x, custom y, hardware mode set.
std::vector<std::vector<std::uint32_t>> ScalingSets(const JournaledRun& journaled) {
    // The sets stay in the order they were made, which the test of custom scaling relies on: it
    // expects the switch first and the values second.
    std::vector<std::vector<std::uint32_t>> sets;
    for (const SupportTests::JournalEntry& call : journaled.calls) {
        if (call.function == "vklSetCurrentScaling") {
            using Settings = SupportTests::Records::ScalingSettings;
            // received is the record as it came into the call, that is, what was asked for and not
            // what the simulator made of it.
            const SupportTests::Bytes& sent = call.Record("pSetScalingType").received;
            // The list {16, 90, 80, 0} reads as custom scaling, 90 by 80, without a hardware mode
            // set. The flag is a single byte and is widened to fit beside the others.
            sets.push_back({SupportTests::ReadU32(sent, Settings::ScalingTypeValue),
                            SupportTests::ReadU32(sent, Settings::CustomScalingXValue),
                            SupportTests::ReadU32(sent, Settings::CustomScalingYValue),
                            SupportTests::ReadU8(sent, Settings::HardwareModeSetFlag)});
        }
    }
    return sets;
}

// As with the video values, a refusal must leave the display untouched, and --force must get the
// same request through. The message lists what the display does support, so that the user can
// choose from it.
TEST(SetCommandsTest, AScalingTypeOrFormatTheDisplayDoesNotListIsRefusedUnlessForced) {
    const struct {
        std::vector<std::string> arguments;
        const char* refusal;
    } rows[] = {
        {{"scaling", "set", "--adapter", "0", "--display", "4352", "--type", "custom"},
         "display 4352 does not support scaling type custom; it supports identity, centered, stretched"},
        {{"output-format", "set", "--adapter", "0", "--display", "4352", "--bpc", "color-depth-flag8"},
         "display 4352 does not support BPC color-depth-flag8; it supports color-depth-flag2, color-depth-flag4"},
        {{"output-format", "set", "--adapter", "0", "--display", "4352", "--encoding", "color-model1"},
         "display 4352 does not support encoding color-model1; it supports color-model0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments[0] + " " + row.arguments.back());
        TempFolder folder;
        const JournaledRun refused = RunJournaled(folder, Shipped("laptop-and-monitor.json"), row.arguments);
        EXPECT_EQ(refused.run.status, 2);
        EXPECT_TRUE(Contains(refused.run.err, row.refusal)) << refused.run.err;
        EXPECT_EQ(Document(refused.run)["Error"]["Display"], 4352);
        // Scaling has a function of its own for setting, so any call to it counts. The wire format
        // shares one function with its reads and is told apart by its operation. Both checks run
        // for every row.
        EXPECT_TRUE(ScalingSets(refused).empty());
        EXPECT_TRUE(refused.Sent("vklGetSetWireFormat", "pGetSetWireFormatSetting", kWireFormatOperationAt, 1).empty());
        // Copied, because the rows are const and the list has to grow by one.
        std::vector<std::string> forced = row.arguments;
        forced.push_back("--force");
        EXPECT_EQ(RunJson(folder, Shipped("laptop-and-monitor.json"), forced).status, 0);
    }
}

// Display 4353 is at identity: the switch to custom sends 100 x 100 with a hardware mode set, the
// second set the values asked, without one.
TEST(SetCommandsTest, CustomScalingIsSetToTheValuesAsked) {
    TempFolder folder;
    const JournaledRun journaled = RunJournaled(
        folder, Shipped("laptop-and-monitor.json"),
        {"scaling", "set", "--adapter", "0", "--display", "4353", "--type", "custom", "--x", "90", "--y", "80"});
    EXPECT_EQ(journaled.run.status, 0) << journaled.run.err;
    EXPECT_EQ(
        Document(journaled.run)["Scaling"],
        nlohmann::json::parse(
            R"({"ScalingType": {"Value": 16, "Names": ["custom"]}, "Enable": true, "CustomScalingX": 90, "CustomScalingY": 80})"));
    // The order is part of the check: if the values asked went first, the 100 x 100 of the switch
    // would overwrite them.
    EXPECT_EQ(ScalingSets(journaled), (std::vector<std::vector<std::uint32_t>>{{16, 100, 100, 1}, {16, 90, 80, 0}}));

    // Already custom: one set sends the values.
    const std::string custom = ToolsTests::WriteScenario(
        folder,
        Scenario{}.add_adapter(Adapter{}.add_display(
            Display{}.set_target_id(5).set_scaling(SupportTests::Scaling{}.set_supported_types(31).set_current(
                SupportTests::ScalingSettings{}.set_type(16).set_enable(true).set_custom_x(100).set_custom_y(100))))));
    // The display lists its types as 31, which is 1 + 2 + 4 + 8 + 16. Custom is 16, so it counts
    // as supported and no --force is needed.
    const JournaledRun again = RunJournaled(
        folder, custom,
        {"scaling", "set", "--adapter", "0", "--display", "5", "--type", "custom", "--x", "90", "--y", "80"});
    EXPECT_EQ(again.run.status, 0) << again.run.err;
    // With custom scaling already on, the 100 x 100 step and its hardware mode set are left out.
    EXPECT_EQ(ScalingSets(again), (std::vector<std::vector<std::uint32_t>>{{16, 90, 80, 0}}));
}

TEST(SetCommandsTest, CustomValuesForAnotherTypeAreAUsageError) {
    TempFolder folder;
    const ToolRun run = RunJson(
        folder, Shipped("laptop-and-monitor.json"),
        {"scaling", "set", "--adapter", "0", "--display", "4353", "--type", "stretched", "--x", "90", "--y", "80"});
    // The display is not at fault here: the options do not fit together, as only custom scaling
    // takes --x and --y. The message has to name both.
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, "--x and --y")) << run.err;
}

// ---- power ----

// Both displays support FBC and have it on; display 8 refuses the change.
Scenario TwoFbcDisplays() {
    // The supported features and the power setting use the same number, 1, so the display reports
    // support for the very feature it has a setting for. setResult is what it answers to a change:
    // 0 accepts it.
    const auto fbc = [](std::uint32_t target, std::uint32_t setResult) {
        return Display{}.set_target_id(target).set_supported_features(1).add_power_setting(
            PowerSetting{}.set_feature(1).set_enable(true).set_set_result(setResult));
    };
    // The display that accepts comes first, so the failure is met after a set that worked.
    return Scenario{}.add_adapter(Adapter{}.add_display(fbc(7, 0)).add_display(fbc(8, kRefused)));
}

// After the set, the displays are asked again, and their answer is what the tool shows.
TEST(SetCommandsTest, PowerAndLaceSetsShowWhatTheDisplayNowReports) {
    const struct {
        std::vector<std::string> arguments;
        const char* set;
        const char* get;
    } rows[] = {
        {{"power", "set", "--adapter", "0", "--feature", "fbc", "--enable", "off"},
         "vklSetPowerOptimizationSetting",
         "vklGetPowerOptimizationSetting"},
        {{"lace", "set", "--adapter", "0", "--enable", "off"}, "vklSetLACEConfig", "vklGetLACEConfig"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.set);
        TempFolder folder;
        const JournaledRun journaled = RunJournaled(folder, Shipped("laptop-and-monitor.json"), row.arguments);
        EXPECT_EQ(journaled.run.status, 0) << journaled.run.err;
        // Keeps only the calls of this row's set and get, in order, so that other calls between
        // them do not matter.
        std::vector<std::string> functions;
        for (const SupportTests::JournalEntry& call : journaled.calls) {
            if (call.function == row.set || call.function == row.get) {
                functions.push_back(call.function);
            }
        }
        // Searched from the back to find the last set. With get, set, get it is the second from
        // the end, so a read follows it. If the set were at the very end, the iterator would equal
        // rbegin() and the check below would fail.
        const auto lastSet = std::find(functions.rbegin(), functions.rend(), row.set);
        // Must stop the test: without any set, lastSet would be rend(), which also differs from
        // rbegin(), and the next check would pass for the wrong reason.
        ASSERT_NE(lastSet, functions.rend());
        EXPECT_NE(lastSet, functions.rbegin()) << "no read after the set";
    }
}

// One scenario holds both outcomes, so the test shows that a failure on one display is neither
// hidden by the success of the other nor a reason to print no document.
TEST(SetCommandsTest, APowerSetThatFailsOnOneDisplayExitsOneNamingIt) {
    TempFolder folder;
    const std::string scenario = ToolsTests::WriteScenario(folder, TwoFbcDisplays());
    const ToolRun run =
        RunJson(folder, scenario, {"power", "set", "--adapter", "0", "--feature", "fbc", "--enable", "off"});
    // The status is 1 and not 2, because the request was in order and it was the display that
    // turned it down.
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "vorkalctl: ")) << run.err;
    // The adapter has two displays, so without the number the user could not tell which of them
    // failed.
    EXPECT_TRUE(Contains(run.err, "Display: 8")) << run.err;
    // What the displays now report: display 8 kept FBC on.
    EXPECT_EQ(Document(run)["PowerSetting"]["Enable"], true);
}

} // namespace
