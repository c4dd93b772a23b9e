// Record the simulated VorkalLib through the recording VorkalLib, replay the recording on the
// simulator, and compare: what every read gave back, the log lines (without their times) and
// the simulator's journal of vendor calls, byte for byte but for addresses and handles, which
// must correspond one to one.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "RoundTrip.h"
#include "sim/SimControl.h"
#include "support/TempFolder.h"

namespace {

using ReportTests::CompareJournals;
using ReportTests::ReadText;

struct WalkRun {
    std::vector<std::string> reads;
    std::vector<std::string> log;
    std::vector<SupportTests::JournalEntry> journal;
};

WalkRun WalkOn(SupportTests::SimEnvironment& sim, const SupportTests::LogCapture& log, const std::string& library) {
    const std::size_t mark = log.Lines().size();
    sim.ClearJournal();
    EXPECT_EQ(sim.SetRuntimePath(Platform::Utf8ToUtf16(library)), VKL_RESULT_SUCCESS);
    VorkalApi::Wrapper wrapper;
    WalkRun run;
    run.reads = ReportTests::ReadEverything(wrapper);
    std::vector<SupportTests::LogLine> lines = log.Lines();
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(mark));
    run.log = ReportTests::LogTexts(lines);
    run.journal = sim.Journal();
    return run;
}

// The recording VorkalLib keeps back our loader's record naming it, so the real library's
// journal starts at vklInit.
std::vector<SupportTests::JournalEntry> FromInit(std::vector<SupportTests::JournalEntry> journal) {
    while (!journal.empty() && journal.front().function == "vklSetRuntimePath") {
        journal.erase(journal.begin());
    }
    return journal;
}

TEST(RoundTripTest, EveryExampleScenarioReplaysAsItWasRecorded) {
    for (const char* name : {"every-feature.json", "laptop-and-monitor.json"}) {
        SCOPED_TRACE(name);
        SupportTests::LogCapture log;
        SupportTests::TempFolder folder;
        const std::string recording = (folder / "machine.json").string();
        SupportTests::SimEnvironment sim;
        ASSERT_EQ(sim.TryLoad(ReadText(std::string(VORKAL_EXAMPLE_SCENARIOS "/") + name), name), "");
        const WalkRun direct = WalkOn(sim, log, VORKAL_SIM_PATH);

        ReportTests::SetRecorderEnvironment(VORKAL_SIM_PATH, recording);
        const WalkRun recorded = WalkOn(sim, log, VORKAL_RECORDER_PATH);
        ASSERT_EQ(sim.TryLoad(ReadText(recording), recording), "");
        const WalkRun replay = WalkOn(sim, log, VORKAL_SIM_PATH);

        ASSERT_GT(direct.journal.size(), 100u); // the walk reached every feature
        EXPECT_EQ(recorded.reads, direct.reads);
        EXPECT_EQ(replay.reads, direct.reads);
        EXPECT_EQ(recorded.log, direct.log);
        EXPECT_EQ(replay.log, direct.log);
        EXPECT_EQ(CompareJournals(FromInit(direct.journal), recorded.journal), "");
        EXPECT_EQ(CompareJournals(direct.journal, replay.journal), "");
    }
}

// Failing calls of every kind, on a library that lacks vklGetSetWireFormat.
constexpr char kFailing[] = R"({"adapters": [{
  "properties": {"AdapterName": "Failing Graphics", "SupportedSubfunctionMask": 7},
  "refuse_version_2": true,
  "video_features": {"sharpness": {"get_result": "0x40000010"}, "noise_reduction": {"info_result": "0x48010000"}},
  "displays": [
    {"properties": {"DisplayTargetId": 1}, "properties_result": "0x40000010"},
    {"properties": {"DisplayTargetId": 2}, "power_caps": {"SupportedFeatures": 31},
     "power_settings": [{"OptimizationFeature": 1, "get_result": "0x40000011"},
                        {"OptimizationFeature": 4, "DpstSupportedFeatures": 5, "get_result": "0x40000015", "answer_on_failure": true}],
     "lace": {"MaxMapEntries": 2, "current_values_result": "0x40000012"},
     "scaling": {"SupportedScalingTypes": 3, "get_result": "0x40000013"}},
    {"properties": {"DisplayTargetId": 3}, "power_caps_result": "0x40000014"}]}]})";

TEST(RoundTripTest, MissingEntryAndFailingCallsReplayTheSameFailures) {
    SupportTests::LogCapture log;
    SupportTests::TempFolder folder;
    const std::string recording = (folder / "machine.json").string();
    WalkRun direct;
    WalkRun recorded;
    {
        SupportTests::SimEnvironment lacking(SupportTests::SimOptions{VORKAL_SIM_WITHOUT_VKLGETSETWIREFORMAT_PATH});
        ASSERT_EQ(lacking.TryLoad(kFailing), "");
        direct = WalkOn(lacking, log, VORKAL_SIM_WITHOUT_VKLGETSETWIREFORMAT_PATH);
        ReportTests::SetRecorderEnvironment(VORKAL_SIM_WITHOUT_VKLGETSETWIREFORMAT_PATH, recording);
        recorded = WalkOn(lacking, log, VORKAL_RECORDER_PATH);
    }
    const nlohmann::json written = nlohmann::json::parse(ReadText(recording));
    EXPECT_EQ(written.at("recording").at("missing_entries"), nlohmann::json::array({"vklGetSetWireFormat"}));

    SupportTests::SimEnvironment full;
    ASSERT_EQ(full.TryLoad(ReadText(recording), recording), "");
    const WalkRun replay = WalkOn(full, log, VORKAL_SIM_PATH);

    EXPECT_EQ(recorded.reads, direct.reads);
    EXPECT_EQ(replay.reads, direct.reads);
    EXPECT_EQ(replay.log, direct.log);
    EXPECT_NE(
        std::find(direct.log.begin(), direct.log.end(),
                  "Error: GetSetPowerOptimizationSetting. Failed with error code: 0x40000011. ErrorMessage: Failed to "
                  "Get Power Optimization Setting for Display: 2"),
        direct.log.end());
    // The full simulator is called where the lacking library was not, and answers as a
    // missing entry; without those calls the journals agree.
    std::vector<SupportTests::JournalEntry> replayed;
    for (const SupportTests::JournalEntry& entry : replay.journal) {
        if (entry.function == "vklGetSetWireFormat") {
            EXPECT_EQ(entry.result, 0x40000001u);
        } else {
            replayed.push_back(entry);
        }
    }
    EXPECT_LT(replayed.size(), replay.journal.size());
    EXPECT_EQ(CompareJournals(FromInit(direct.journal), recorded.journal), "");
    EXPECT_EQ(CompareJournals(FromInit(direct.journal), FromInit(replayed)), ""); // the runtime paths name two files
}

} // namespace

namespace {

// After a walk whose vklClose failed, our library keeps the vendor library it loaded (the
// recorder or the simulator); this lets it go with the simulator answering plainly, and starts
// the simulator afresh.
void Unload(SupportTests::SimEnvironment& sim) {
    sim.SetChaos(0, 0);
    sim.Load(SupportTests::Scenario{});
    for (int i = 0; i < 4 && vklClose(nullptr) != VKL_RESULT_ERROR_NOT_LOADED; ++i) {
    }
    sim.Reset();
    sim.SetJournal(VKLSIM_JOURNAL_DEFAULT_LIMIT);
}

// A recording replays the machine it recorded call by call, failures included: under each chaos
// seed 1 to 600 (random machines, failing calls, counts out of bounds) the replay of the walk
// gives what the recorded walk gave, and the simulator sees the same calls with the same
// results and bytes. In chunks of 25 seeds, which ctest runs side by side.
class ChaosRoundTrip : public testing::TestWithParam<int> {};

TEST_P(ChaosRoundTrip, EverySeedReplaysAsItWasRecorded) {
    SupportTests::TempFolder folder;
    const std::string recording = (folder / "machine.json").string();
    SupportTests::SimEnvironment sim;
    ReportTests::SetRecorderEnvironment(VORKAL_SIM_PATH, recording);
    int differing = 0;
    const std::uint64_t first = 25 * static_cast<std::uint64_t>(GetParam()) + 1;
    for (std::uint64_t seed = first; seed < first + 25 && differing < 5; ++seed) {
        SCOPED_TRACE("chaos seed " + std::to_string(seed));
        const SupportTests::LogCapture log; // one a seed: a capture reads all it holds
        sim.SetChaos(seed, VKLSIM_CHAOS_ANSWERS);
        const WalkRun recorded = WalkOn(sim, log, VORKAL_RECORDER_PATH);
        Unload(sim);
        ASSERT_EQ(sim.TryLoad(ReadText(recording), recording), "");
        const WalkRun replay = WalkOn(sim, log, VORKAL_SIM_PATH);
        Unload(sim);
        const std::string journals = CompareJournals(FromInit(recorded.journal), FromInit(replay.journal));
        EXPECT_EQ(replay.reads, recorded.reads);
        EXPECT_EQ(replay.log, recorded.log);
        EXPECT_EQ(journals, "");
        differing += replay.reads != recorded.reads || replay.log != recorded.log || !journals.empty() ? 1 : 0;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ChaosRoundTrip, testing::Range(0, 24));

} // namespace
