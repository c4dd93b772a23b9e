// Chaos mode: a seed gives the same run every time and another seed another run; it draws its
// scenario at the vklInit that opens a session; an enumeration's two calls may report counts
// that differ, of any size an input's bytes ask for; switching it off (flags 0, or clearing the
// injections) gives the plain answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/SimControl.h"
#include "support/SimEnvironment.h"

namespace {

using SupportTests::SimEnvironment;

// What a run answered, call by call: function, result and every answered record's bytes.
std::vector<std::string> Answers(const SimEnvironment& sim) {
    std::vector<std::string> answers;
    for (const SupportTests::JournalEntry& entry : sim.Journal()) {
        if (entry.function == "vklSetRuntimePath") {
            continue; // our loader passing the fixture's record on, whose path lives elsewhere each run
        }
        std::string answer = entry.function + " " + std::to_string(entry.result);
        for (const SupportTests::JournalRecord& record : entry.records) {
            answer += " " + record.path + "=" + std::string(record.answered.begin(), record.answered.end());
        }
        answers.push_back(answer);
    }
    return answers;
}

// A session's first steps through our library: open, both enumerations of the adapters, and
// the properties of each adapter handed out. Returns the counts the two calls reported.
std::pair<std::uint32_t, std::uint32_t> Walk(SimEnvironment& sim) {
    _vkl_api_handle_t* api = nullptr;
    if (sim.TryInit(&api) != VKL_RESULT_SUCCESS) {
        return {0, 0};
    }
    std::uint32_t count = 0;
    vklEnumerateDevices(api, &count, nullptr);
    const std::uint32_t first = count;
    std::vector<_vkl_device_adapter_handle_t*> handles(count < 4096 ? count : 4096, nullptr);
    count = static_cast<std::uint32_t>(handles.size());
    vklEnumerateDevices(api, &count, handles.data());
    for (_vkl_device_adapter_handle_t* handle : handles) {
        if (handle != nullptr) {
            _vkl_device_adapter_properties_t properties{};
            properties.Size = sizeof properties;
            properties.Version = 2;
            vklGetDeviceProperties(handle, &properties);
        }
    }
    return {first, count};
}

std::vector<std::string> RunOf(std::uint64_t seed) {
    SimEnvironment sim;
    sim.SetChaos(seed, VKLSIM_CHAOS_ANSWERS);
    sim.ClearJournal();
    Walk(sim);
    return Answers(sim);
}

TEST(Chaos, TheSameSeedGivesTheSameRunAndAnotherSeedAnother) {
    const std::vector<std::string> run = RunOf(7);
    ASSERT_FALSE(run.empty());
    EXPECT_EQ(RunOf(7), run);
    bool anyOther = false;
    for (std::uint64_t seed = 8; seed < 16 && !anyOther; ++seed) {
        anyOther = RunOf(seed) != run;
    }
    EXPECT_TRUE(anyOther);
}

TEST(Chaos, SessionsDrawScenariosAndTheSecondEnumerationCallMayReportAnotherCount) {
    bool anyAdapters = false;
    bool anyFailure = false;
    bool anyChangedCount = false;
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        SimEnvironment sim;
        sim.SetChaos(seed, VKLSIM_CHAOS_ANSWERS);
        sim.ClearJournal();
        const auto [first, second] = Walk(sim);
        anyAdapters = anyAdapters || sim.AdapterHandle(0) != 0;
        anyChangedCount = anyChangedCount || first != second;
        for (const SupportTests::JournalEntry& entry : sim.Journal()) {
            anyFailure = anyFailure || entry.result != 0;
        }
    }
    EXPECT_TRUE(anyAdapters);
    EXPECT_TRUE(anyFailure);
    EXPECT_TRUE(anyChangedCount);
}

// A fuzzer's input reaches every size of count with a few bytes: the first two draw a session
// that fails nothing and has no adapter, then the count call draws its kind, a power-of-two
// bound's exponent and the count below it.
TEST(Chaos, InputBytesReachEveryCountSizeUpTo4096AndHugeOnesWhenAskedFor) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint32_t flags;
        std::uint32_t count;
    };
    const Case cases[] = {
        {{0, 0, 55}, VKLSIM_CHAOS_ANSWERS, 0},                    // the plain count
        {{0, 0, 57, 2}, VKLSIM_CHAOS_ANSWERS, 3},                 // a few more than there are
        {{0, 0, 60, 0, 5}, VKLSIM_CHAOS_ANSWERS, 1},              // below 2
        {{0, 0, 61, 5, 17}, VKLSIM_CHAOS_ANSWERS, 17},            // below 33: past 16
        {{0, 0, 60, 12, 0x00, 0x10}, VKLSIM_CHAOS_ANSWERS, 4096}, // below 4097
        {{0, 0, 62, 12, 0xFF, 0x0F}, VKLSIM_CHAOS_ANSWERS, 4095}, // huge ones not asked for
        {{0, 0, 63, 3}, VKLSIM_CHAOS_ANSWERS | VKLSIM_CHAOS_HUGE_COUNTS, 0xFFFFFFFCu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        SimEnvironment sim;
        sim.SetChaosBytes(c.bytes, c.flags);
        EXPECT_EQ(Walk(sim).first, c.count);
    }
}

TEST(Chaos, SwitchedOffTheLoadedScenarioAnswersPlainly) {
    for (const bool byClearing : {false, true}) {
        SCOPED_TRACE(byClearing ? "cleared" : "flags 0");
        SimEnvironment sim;
        sim.Load(SupportTests::Scenario{}.add_adapter(SupportTests::Adapter{}).add_adapter(SupportTests::Adapter{}));
        sim.SetChaos(3, VKLSIM_CHAOS_ANSWERS);
        if (byClearing) {
            sim.ClearInjections();
        } else {
            sim.SetChaos(3, 0);
        }
        sim.ClearJournal();
        EXPECT_EQ(Walk(sim), (std::pair<std::uint32_t, std::uint32_t>{2, 2}));
        for (const SupportTests::JournalEntry& entry : sim.Journal()) {
            EXPECT_EQ(entry.result, 0u) << entry.function;
        }
    }
}

} // namespace
