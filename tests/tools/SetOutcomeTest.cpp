// What a single set of vorkalctl tells once it has read its setting back: a value the machine
// kept is a failure (exit 1, "display 4352 kept scaling stretched; asked centered"), a value it
// adjusted a warning naming it, and the document says which, with the values asked, expected,
// before and after. The machine that keeps every value is a recording of the shipped one: its
// reads answer as recorded, whatever was set in between.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "RunVorkalctl.h"

namespace {

using TestSupport::RunVorkalctl;
using TestSupport::TempFolder;
using TestSupport::ToolRun;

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
    std::vector<Sim::JournalEntry> calls;

    std::vector<const Sim::JournalEntry*> Calls(const std::string& function) const {
        std::vector<const Sim::JournalEntry*> found;
        for (const Sim::JournalEntry& call : calls) {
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
            RunVorkalctl(*recordingFolder_, {"--sim", TestSupport::ExampleScenario(), "record", "-o", recording_});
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
        journaled.calls = TestSupport::ReadJournal(journal);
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
        const char* setCall; // journaled: the set was sent
        const char* setting;
        nlohmann::json asked;
        nlohmann::json now;
    } rows[] = {
        {{"scaling", "set", "--adapter", "0", "--display", "4352", "--type", "centered"},
         "display 4352 kept scaling stretched; asked centered",
         "vklSetCurrentScaling",
         "scaling",
         {{"ScalingType", "centered"}, {"Enable", true}},
         {{"ScalingType", "stretched"}, {"Enable", true}}},
        {{"output-format", "set", "--adapter", "0", "--display", "4353", "--bpc", "color-depth-flag2"},
         "display 4353 kept output format color-depth-flag4, color-model0; asked color-depth-flag2, color-model0",
         "vklGetSetWireFormat",
         "output-format",
         {{"OutputBPC", "color-depth-flag2"}, {"OutputEncoding", "color-model0"}},
         {{"OutputBPC", "color-depth-flag4"}, {"OutputEncoding", "color-model0"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        const JournaledRun journaled = Run(recording_, row.arguments);
        EXPECT_EQ(journaled.run.status, 1) << journaled.run.err;
        EXPECT_TRUE(Contains(journaled.run.err, std::string("vorkalctl: ") + row.message + "\n")) << journaled.run.err;
        EXPECT_FALSE(journaled.Calls(row.setCall).empty());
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
    };
    for (const std::vector<std::string>& arguments : rows) {
        SCOPED_TRACE(arguments[0]);
        const JournaledRun journaled = Run(TestSupport::ExampleScenario(), arguments);
        EXPECT_EQ(journaled.run.status, 0) << journaled.run.err;
        EXPECT_FALSE(Contains(journaled.run.err, "warning")) << journaled.run.err;
        nlohmann::json set = Document(journaled.run)["Set"];
        ASSERT_EQ(set.size(), 1u) << set;
        EXPECT_EQ(set[0]["Outcome"], "applied");
        EXPECT_EQ(set[0]["Now"], set[0]["Asked"]);
    }
}

// An encoding goes with the default depth of the display's current model: display 4353 is at
// model 0, whose first supported entry has depth flags 1, 2 and 4, so the depth becomes flag 1
// (public color-depth-flag1), named before the set is sent.
TEST_F(SetOutcome, AnEncodingSetNamesTheDepthItBrings) {
    const JournaledRun journaled =
        Run(TestSupport::ExampleScenario(),
            {"output-format", "set", "--adapter", "0", "--display", "4353", "--encoding", "color-model1"});
    EXPECT_EQ(journaled.run.status, 0) << journaled.run.err;
    EXPECT_TRUE(Contains(journaled.run.err,
                         "vorkalctl: warning: display 4353: the depth becomes color-depth-flag1, the default depth of "
                         "its current encoding color-model0 (a set of --bpc after it changes the depth alone)\n"))
        << journaled.run.err;
    // What was sent: model 1 with vendor depth flag 1, the depth the warning named.
    constexpr std::size_t kModel = Sim::Records::GetSetWireFormatConfig::WireFormat.offset;
    std::vector<std::vector<std::uint32_t>> sets;
    for (const Sim::JournalEntry* call : journaled.Calls("vklGetSetWireFormat")) {
        const Sim::Bytes& sent = call->Record("pGetSetWireFormatSetting").received;
        if (Sim::ReadU32(sent, Sim::Records::GetSetWireFormatConfig::WireFormatOperation) == 1) {
            sets.push_back({Sim::ReadU32(sent, kModel), Sim::ReadU32(sent, kModel + 4)});
        }
    }
    EXPECT_EQ(sets, (std::vector<std::vector<std::uint32_t>>{{1, 1}}));
    nlohmann::json set = Document(journaled.run)["Set"];
    ASSERT_EQ(set.size(), 1u) << set;
    EXPECT_EQ(set[0]["Outcome"], "applied");
    EXPECT_EQ(set[0]["Asked"],
              nlohmann::json::parse(R"({"OutputBPC": "color-depth-flag1", "OutputEncoding": "color-model1"})"));
    // The depth set alone names no depth of its own.
    const JournaledRun depth = Run(TestSupport::ExampleScenario(), {"output-format", "set", "--adapter", "0",
                                                                    "--display", "4353", "--bpc", "color-depth-flag2"});
    EXPECT_EQ(depth.run.status, 0) << depth.run.err;
    EXPECT_FALSE(Contains(depth.run.err, "warning")) << depth.run.err;
}

} // namespace
