// What a single set of vorkalctl tells once it has read its setting back: a value the machine
// kept is a failure (exit 1, "display 4352 kept scaling stretched; asked centered"), a value it
// adjusted a warning naming it, and the document says which, with the values asked, expected,
// before and after. The machine that keeps every value is a recording of the shipped one: its
// reads answer as recorded, whatever was set in between.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "RunVorkalctl.h"

namespace {

using SupportTests::TempFolder;
using ToolsTests::RunVorkalctl;
using ToolsTests::ToolRun;
namespace Records = SupportTests::Records;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

nlohmann::json Document(const ToolRun& run) {
    EXPECT_TRUE(nlohmann::json::accept(run.out)) << run.out << run.err;
    return nlohmann::json::accept(run.out) ? nlohmann::json::parse(run.out) : nlohmann::json();
}

// The calls of a run that journaled into its own file.
struct JournaledRun {
    ToolRun run;
    std::vector<SupportTests::JournalEntry> calls;

    // Whether a call of `function` received `value` in the record `path` at `field` (one byte or
    // four).
    template <class Field>
    bool Received(const std::string& function, const std::string& path, Field, std::uint32_t value) const {
        for (const SupportTests::JournalEntry* call : Calls(function)) {
            const SupportTests::Bytes& received = call->Record(path).received;
            if ((Field::width == 1 ? SupportTests::ReadU8(received, Field::offset)
                                   : SupportTests::ReadU32(received, Field::offset)) == value) {
                return true;
            }
        }
        return false;
    }

    std::vector<const SupportTests::JournalEntry*> Calls(const std::string& function) const {
        std::vector<const SupportTests::JournalEntry*> found;
        for (const SupportTests::JournalEntry& call : calls) {
            if (call.function == function) {
                found.push_back(&call);
            }
        }
        return found;
    }
};

class SetOutcome : public testing::Test {
protected:
    // A recording of the shipped laptop-and-monitor machine, made once for the suite.
    static void SetUpTestSuite() {
        recordingFolder_ = new TempFolder;
        recording_ = (*recordingFolder_ / "recording.json").string();
        const ToolRun recorded =
            RunVorkalctl(*recordingFolder_, {"--sim", ToolsTests::ExampleScenario(), "record", "-o", recording_});
        ASSERT_EQ(recorded.status, 0) << recorded.err;
    }
    static void TearDownTestSuite() {
        delete recordingFolder_;
        recordingFolder_ = nullptr;
    }

    // `vorkalctl --json --sim <machine> arguments...`, journaled.
    JournaledRun Run(const std::string& machine, std::vector<std::string> arguments) {
        const std::string journal = (folder_ / ("journal-" + std::to_string(++runs_) + ".jsonl")).string();
        arguments.insert(arguments.begin(), {"--json", "--sim", machine});
        JournaledRun journaled{RunVorkalctl(folder_, arguments, {{"VORKAL_SIM_JOURNAL", journal}}), {}};
        journaled.calls = ToolsTests::ReadJournal(journal);
        return journaled;
    }

    static TempFolder* recordingFolder_;
    static std::string recording_;
    TempFolder folder_;
    int runs_ = 0;
};

TempFolder* SetOutcome::recordingFolder_ = nullptr;
std::string SetOutcome::recording_;

// Replayed, each set is answered with success and each read as recorded: the value is kept.
TEST_F(SetOutcome, ASetTheMachineKeepsExitsOneNamingBothValues) {
    const struct {
        std::vector<std::string> arguments;
        const char* message;
        std::function<bool(const JournaledRun&)> sent; // the journal shows the set sent as asked
        const char* setting;
        nlohmann::json asked;
        nlohmann::json now;
    } rows[] = {
        {{"scaling", "set", "--adapter", "0", "--display", "4352", "--type", "centered"},
         "display 4352 kept scaling stretched; asked centered",
         [](const JournaledRun& run) {
             return run.Received("vklSetCurrentScaling", "pSetScalingType", Records::ScalingSettings::ScalingTypeValue,
                                 2);
         },
         "scaling",
         {{"ScalingType", "centered"}, {"Enable", true}},
         {{"ScalingType", "stretched"}, {"Enable", true}}},
        {{"output-format", "set", "--adapter", "0", "--display", "4353", "--bpc", "color-depth-flag2"},
         "display 4353 kept output format color-depth-flag4, color-model0; asked color-depth-flag2, color-model0",
         [](const JournaledRun& run) {
             return run.Received("vklGetSetWireFormat", "pGetSetWireFormatSetting",
                                 Records::GetSetWireFormatConfig::WireFormatOperation, 1);
         },
         "output-format",
         {{"OutputBPC", "color-depth-flag2"}, {"OutputEncoding", "color-model0"}},
         {{"OutputBPC", "color-depth-flag4"}, {"OutputEncoding", "color-model0"}}},
        {{"video", "set", "--adapter", "0", "--feature", "sharpness", "Value=10"},
         "adapter 0 kept sharpness Value=40; asked Value=10",
         [](const JournaledRun& run) {
             return run.Received("vklGetSetVideoProcessingFeature", "pFeature",
                                 Records::VideoProcessingFeatureGetSet::IsSetRequest, 1) &&
                    run.Received("vklGetSetVideoProcessingFeature", "pFeature",
                                 Records::VideoProcessingFeatureGetSet::InlineValue, 10);
         },
         "video/sharpness",
         {{"Enable", true}, {"Value", 10}},
         {{"Enable", true}, {"Value", 40}}},
        {{"power", "set", "--adapter", "0", "--feature", "fbc", "--enable", "off"},
         "adapter 0 kept FBC on; asked off",
         [](const JournaledRun& run) {
             return run.Received("vklSetPowerOptimizationSetting", "pPowerOptimizationSettings",
                                 Records::PowerOptimizationSettings::OptimizationEnable, 0);
         },
         "power/fbc/balanced/ac",
         false,
         true},
        {{"lace", "set", "--adapter", "0", "--enable", "off"},
         "adapter 0 kept LACE on; asked off",
         [](const JournaledRun& run) {
             return run.Received("vklSetLACEConfig", "pLaceConfig", Records::LaceConfig::LaceEnabled, 0);
         },
         "lace",
         false,
         true},
        {{"dpst", "set", "--adapter", "0", "--enable", "off"},
         "adapter 0 kept DPST on; asked off",
         [](const JournaledRun& run) {
             return run.Received("vklSetPowerOptimizationSetting", "pPowerOptimizationSettings",
                                 Records::PowerOptimizationSettings::OptimizationEnable, 0);
         },
         "dpst/balanced/ac/enable",
         false,
         true},
        {{"dpst", "set", "--adapter", "0", "--level", "2", "--source", "dc"},
         "adapter 0 kept DPST level 5; asked 2",
         [](const JournaledRun& run) {
             return run.Received("vklSetPowerOptimizationSetting", "pPowerOptimizationSettings",
                                 Records::PowerOptimizationSettings::DpstLevel, 2);
         },
         "dpst/balanced/dc/level",
         2,
         5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        const JournaledRun journaled = Run(recording_, row.arguments);
        EXPECT_EQ(journaled.run.status, 1) << journaled.run.err;
        EXPECT_TRUE(Contains(journaled.run.err, std::string("vorkalctl: ") + row.message + "\n")) << journaled.run.err;
        EXPECT_TRUE(row.sent(journaled));
        nlohmann::json document = Document(journaled.run); // not const: a missing member reads as null
        EXPECT_EQ(document["Error"]["Text"], row.message);
        EXPECT_EQ(document["Error"]["ExitStatus"], 1);
        ASSERT_EQ(document["Set"].size(), 1u) << document;
        const nlohmann::json& set = document["Set"][0];
        EXPECT_EQ(set["Setting"], row.setting);
        EXPECT_EQ(set["Outcome"], "not taken");
        EXPECT_EQ(set["Asked"], row.asked);
        EXPECT_EQ(set["Expected"], row.asked);
        EXPECT_EQ(set["Before"], row.now);
        EXPECT_EQ(set["Now"], row.now);
    }
}

// The same sets on the machine itself take: exit 0, "applied", no warning.
TEST_F(SetOutcome, ASetThatTakesIsApplied) {
    const std::vector<std::vector<std::string>> rows = {
        {"scaling", "set", "--adapter", "0", "--display", "4352", "--type", "centered"},
        {"output-format", "set", "--adapter", "0", "--display", "4353", "--bpc", "color-depth-flag2"},
        {"video", "set", "--adapter", "0", "--feature", "sharpness", "Value=10"},
        {"power", "set", "--adapter", "0", "--feature", "fbc", "--enable", "off"},
        {"lace", "set", "--adapter", "0", "--enable", "off"},
        {"dpst", "set", "--adapter", "0", "--epsm", "off"},
        {"dpst", "set", "--adapter", "0", "--level", "6"},
    };
    for (const std::vector<std::string>& arguments : rows) {
        SCOPED_TRACE(arguments[0]);
        const JournaledRun journaled = Run(ToolsTests::ExampleScenario(), arguments);
        EXPECT_EQ(journaled.run.status, 0) << journaled.run.err;
        EXPECT_FALSE(Contains(journaled.run.err, "warning")) << journaled.run.err;
        nlohmann::json set = Document(journaled.run)["Set"];
        ASSERT_EQ(set.size(), 1u) << set;
        EXPECT_EQ(set[0]["Outcome"], "applied");
        EXPECT_EQ(set[0]["Now"], set[0]["Asked"]);
    }
}

// An encoding goes with the default depth of the display's current model, named before the set
// is sent: the lowest depth flag of that model's first supported entry that has one, else flag 2.
TEST_F(SetOutcome, AnEncodingSetNamesTheDepthItBrings) {
    using SupportTests::WireFormat;
    // Display 5 is at model 1, whose only supported entry has no depth flag.
    const std::string fallback = ToolsTests::WriteScenario(
        folder_, SupportTests::Scenario{}.add_adapter(
                     SupportTests::Adapter{}.add_display(SupportTests::Display{}.set_target_id(5).set_wire_format(
                         SupportTests::WireFormatState{}
                             .set_current(WireFormat{}.set_color_model(1).set_color_depth(4))
                             .add_supported(WireFormat{}.set_color_model(0).set_color_depth(6))
                             .add_supported(WireFormat{}.set_color_model(1).set_color_depth(0))))));
    const struct {
        std::string machine;
        std::string display;
        const char* encoding;
        const char* warning;
        std::vector<std::uint32_t> sent; // vendor colour model and depth flag
        nlohmann::json asked;
    } rows[] = {
        // Display 4353 is at model 0, whose first entry has depth flags 1, 2 and 4: flag 1.
        {ToolsTests::ExampleScenario(),
         "4353",
         "color-model1",
         "display 4353: the depth becomes color-depth-flag1, the default depth of its current encoding color-model0 (a "
         "set of --bpc after it changes the depth alone)",
         {1, 1},
         {{"OutputBPC", "color-depth-flag1"}, {"OutputEncoding", "color-model1"}}},
        {fallback,
         "5",
         "color-model0",
         "display 5: the depth becomes color-depth-flag2, the default depth of its current encoding color-model1 (a "
         "set of --bpc after it changes the depth alone)",
         {0, 2},
         {{"OutputBPC", "color-depth-flag2"}, {"OutputEncoding", "color-model0"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.warning);
        const JournaledRun journaled = Run(row.machine, {"output-format", "set", "--adapter", "0", "--display",
                                                         row.display, "--encoding", row.encoding});
        EXPECT_EQ(journaled.run.status, 0) << journaled.run.err;
        EXPECT_TRUE(Contains(journaled.run.err, std::string("vorkalctl: warning: ") + row.warning + "\n"))
            << journaled.run.err;
        // What was sent: the model asked with the depth the warning named.
        constexpr std::size_t kModel = SupportTests::Records::GetSetWireFormatConfig::WireFormat.offset;
        std::vector<std::vector<std::uint32_t>> sets;
        for (const SupportTests::JournalEntry* call : journaled.Calls("vklGetSetWireFormat")) {
            const SupportTests::Bytes& sent = call->Record("pGetSetWireFormatSetting").received;
            if (SupportTests::ReadU32(sent, SupportTests::Records::GetSetWireFormatConfig::WireFormatOperation) == 1) {
                sets.push_back({SupportTests::ReadU32(sent, kModel), SupportTests::ReadU32(sent, kModel + 4)});
            }
        }
        EXPECT_EQ(sets, std::vector<std::vector<std::uint32_t>>{row.sent});
        nlohmann::json set = Document(journaled.run)["Set"];
        ASSERT_EQ(set.size(), 1u) << set;
        EXPECT_EQ(set[0]["Outcome"], "applied");
        EXPECT_EQ(set[0]["Asked"], row.asked);
    }
    // The depth set alone names no depth of its own.
    const JournaledRun depth = Run(ToolsTests::ExampleScenario(), {"output-format", "set", "--adapter", "0",
                                                                   "--display", "4353", "--bpc", "color-depth-flag2"});
    EXPECT_EQ(depth.run.status, 0) << depth.run.err;
    EXPECT_FALSE(Contains(depth.run.err, "warning")) << depth.run.err;
}

// The level sets of each DPST record sent, in order.
std::vector<std::uint32_t> LevelsSent(const JournaledRun& journaled) {
    std::vector<std::uint32_t> levels;
    for (const SupportTests::JournalEntry* call : journaled.Calls("vklSetPowerOptimizationSetting")) {
        levels.push_back(SupportTests::ReadU8(call->Record("pPowerOptimizationSettings").received,
                                              SupportTests::Records::PowerOptimizationSettings::DpstLevel));
    }
    return levels;
}

// The shipped panel reports levels 1 to 6 for balanced on both sources. A level outside is
// refused before anything is sent, naming the range of the source and plan asked for; forced, it
// is sent, and the library moves it into the range: adjusted, with a warning naming the level
// set. Above 255 it does not fit the record's byte: refused even forced.
TEST_F(SetOutcome, ADpstLevelOutsideTheDisplaysRangeIsRefusedUnlessForced) {
    const struct {
        std::vector<std::string> arguments;
        const char* refusal;
    } refused[] = {
        {{"--level", "99"},
         "--level 99 is outside the range 1 to 6 the display reports for balanced on ac, so the library would set 6 "
         "(--force sends it anyway)"},
        {{"--level", "0", "--source", "dc"},
         "--level 0 is outside the range 1 to 6 the display reports for balanced on dc, so the library would set 1 "
         "(--force sends it anyway)"},
        {{"--level", "256", "--force"},
         "--level 256 is above 255: a DPST level is one byte, and the library would send its low 8 bits (--force "
         "does not send it)"},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.refusal);
        std::vector<std::string> arguments = {"dpst", "set", "--adapter", "0"};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        const JournaledRun journaled = Run(ToolsTests::ExampleScenario(), arguments);
        EXPECT_EQ(journaled.run.status, 2);
        EXPECT_TRUE(Contains(journaled.run.err, std::string("vorkalctl: ") + row.refusal + "\n")) << journaled.run.err;
        EXPECT_TRUE(LevelsSent(journaled).empty());
        nlohmann::json document = Document(journaled.run);
        EXPECT_EQ(document["Error"]["ExitStatus"], 2);
        EXPECT_EQ(document["Error"]["Adapter"], 0);
    }

    const JournaledRun forced =
        Run(ToolsTests::ExampleScenario(), {"dpst", "set", "--adapter", "0", "--level", "99", "--force"});
    EXPECT_EQ(forced.run.status, 0) << forced.run.err;
    EXPECT_TRUE(Contains(forced.run.err, "vorkalctl: warning: adapter 0 took DPST level 6; asked 99\n"))
        << forced.run.err;
    EXPECT_EQ(LevelsSent(forced), std::vector<std::uint32_t>{6});
    nlohmann::json document = Document(forced.run);
    EXPECT_EQ(document["Dpst"]["Level"], 6);
    EXPECT_EQ(document["Set"], nlohmann::json::parse(R"([{"Setting": "dpst/balanced/ac/level", "Outcome": "adjusted",
        "Asked": 99, "Expected": 6, "Before": 3, "Now": 6}])"));

    // Inside the range: sent as asked, on the source's own range.
    const JournaledRun inside =
        Run(ToolsTests::ExampleScenario(), {"dpst", "set", "--adapter", "0", "--level", "1", "--source", "dc"});
    EXPECT_EQ(inside.run.status, 0) << inside.run.err;
    EXPECT_EQ(LevelsSent(inside), std::vector<std::uint32_t>{1});
    EXPECT_FALSE(Contains(inside.run.err, "warning")) << inside.run.err;
}

// Without --feature all seven features are set, and each one the set changes is judged; a feature
// whose value the adapter kept fails the set, naming only the fields asked otherwise. Replayed, noise
// reduction keeps its level 0 too, where the set sent the range's default 32 (named in a warning
// before it was sent).
TEST_F(SetOutcome, EachVideoFeatureOfASetOfAllIsJudged) {
    const JournaledRun kept = Run(recording_, {"video", "set", "--adapter", "0", "Sharpness.Value=10"});
    EXPECT_EQ(kept.run.status, 1) << kept.run.err;
    EXPECT_TRUE(Contains(kept.run.err, "vorkalctl: adapter 0 kept noise-reduction Level=0; asked Level=32. adapter 0 "
                                       "kept sharpness Value=40; asked Value=10\n"))
        << kept.run.err;
    // The features the set does not change are not listed.
    nlohmann::json set = Document(kept.run)["Set"];
    ASSERT_EQ(set.size(), 2u) << set;
    EXPECT_EQ(set[0]["Setting"], "video/noise-reduction");
    EXPECT_EQ(set[1]["Setting"], "video/sharpness");
    for (const nlohmann::json& row : set) {
        EXPECT_EQ(row["Outcome"], "not taken") << row;
    }

    // Forced outside its range, a named value is replaced by the range's default: adjusted. An
    // unnamed one the library replaces was named before the set, and is not asked otherwise.
    const JournaledRun forced = Run(ToolsTests::ExampleScenario(), {"video", "set", "--adapter", "0", "--feature",
                                                                    "noise-reduction", "Level=65", "--force"});
    EXPECT_EQ(forced.run.status, 0) << forced.run.err;
    EXPECT_TRUE(
        Contains(forced.run.err, "vorkalctl: warning: adapter 0 took noise-reduction Level=32; asked Level=65\n"))
        << forced.run.err;
    set = Document(forced.run)["Set"];
    ASSERT_EQ(set.size(), 1u) << set;
    EXPECT_EQ(set[0]["Outcome"], "adjusted");
    EXPECT_EQ(set[0]["Asked"]["Level"], 65);
    EXPECT_EQ(set[0]["Expected"]["Level"], 32);
    EXPECT_EQ(set[0]["Now"]["Level"], 32);
    const JournaledRun unnamed = Run(ToolsTests::ExampleScenario(),
                                     {"video", "set", "--adapter", "0", "--feature", "noise-reduction", "Enable=on"});
    EXPECT_EQ(unnamed.run.status, 0) << unnamed.run.err;
    EXPECT_FALSE(Contains(unnamed.run.err, "took")) << unnamed.run.err;
    EXPECT_EQ(Document(unnamed.run)["Set"][0]["Outcome"], "applied");
}

} // namespace
