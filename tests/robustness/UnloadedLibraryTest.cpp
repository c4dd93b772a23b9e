// A Wrapper whose vendor library was unloaded under it by another Wrapper's successful close,
// while its own context and handle tables still stand: every vendor call it makes then ends
// in the forwarding entry points' 0x40000001, and each operation fails as it does for a failing
// vendor call, logged with that code, without reaching the vendor library.
#include <gtest/gtest.h>

#include <map>

#include "platform/Platform.h"
#include "robustness/EveryOperation.h"
#include "support/FailureLines.h"
#include "support/WrapperFixture.h"
#include "support/WrapperTestAccess.h"
#include "wrapper/Operations.h"

namespace {

using RobustnessTests::Operation;
using RobustnessTests::Target;
using SupportTests::Adapter;
using SupportTests::Display;
using SupportTests::LogLine;
using SupportTests::Scenario;
namespace FailureLines = SupportTests::FailureLines;
using VorkalApi::WrapperTestAccess;

constexpr std::uint32_t kNotLoaded = 0x40000001;

// Two adapters, the first with two attached displays that support every power feature, so a
// per-display operation would have displays to act on had the library stayed.
Scenario TwoAdapters() {
    const Display display = Display{}.set_supported_features(31);
    return Scenario{}
        .add_adapter(
            Adapter{}.add_display(Display{display}.set_target_id(7)).add_display(Display{display}.set_target_id(9)))
        .add_adapter(Adapter{}.add_display(Display{}.set_target_id(12)));
}

// What each operation logs when its vendor calls answer 0x40000001, on the fixture's wrapper
// as UnloadUnderTheWrapper leaves it.
std::map<std::string, std::vector<LogLine>> NotLoadedLines() {
    const auto twice = [](FailureLines::Id id) {
        const std::vector<LogLine> once = FailureLines::LinesOf(id, kNotLoaded);
        std::vector<LogLine> lines = once;
        lines.insert(lines.end(), once.begin(), once.end());
        return lines;
    };
    const std::vector<LogLine> videoCaps = FailureLines::LinesOf(FailureLines::VideoProbeFails, kNotLoaded);
    std::map<std::string, std::vector<LogLine>> lines{
        {"GetAdaptersInfo", FailureLines::LinesOf(FailureLines::AdapterCountFails, kNotLoaded)},
        {"GetDisplaysInfo", twice(FailureLines::DisplayCountFails)}, // one per adapter
        {"GetSetVideoSetting", videoCaps},
        {"GetSetAllVideoSettings", videoCaps},
    };
    // Adapter 0 has two displays in its row: each per-display operation asks both for their
    // properties, and with none attached it has nothing to act on and logs nothing more.
    for (const VorkalApi::Operations::Operation& operation : VorkalApi::Operations::kOperations) {
        if (operation.needs == VorkalApi::Operations::Needs::Displays) {
            lines.emplace(operation.name, twice(FailureLines::WalkDisplayPropertiesFail));
        }
    }
    return lines;
}

class UnloadedLibrary : public SupportTests::WrapperFixture {
protected:
    // The fixture's wrapper enumerated; a second Wrapper opens a context of its own and closes
    // it, which unloads the vendor library for the whole process.
    void UnloadUnderTheWrapper() {
        Enumerate(TwoAdapters());
        VorkalApi::Wrapper other;
        ASSERT_TRUE(other.InitializeVorkalLibraryHandle());
        other.CloseVorkalLibraryHandle();
        ASSERT_TRUE(NewLines().empty());
        ASSERT_NE(WrapperTestAccess::ApiHandle(wrapper), nullptr);
        ASSERT_EQ(WrapperTestAccess::AdapterHandles(wrapper).size(), 2u);
        sim.ClearJournal();
    }

    // Runs every operation once on the fixture's wrapper: each fails as with the library not
    // loaded, leaves the caller's record alone, and the failed inventories keep the tables.
    void ExpectEveryOperationFailsWithNotLoaded() {
        const std::map<std::string, std::vector<LogLine>> expected = NotLoadedLines();
        ASSERT_EQ(expected.size(), RobustnessTests::OperationNames().size());
        for (const Operation& operation : RobustnessTests::EveryOperation()) {
            SCOPED_TRACE(operation.name);
            ASSERT_EQ(expected.count(operation.name), 1u);
            MarkLog();
            const RobustnessTests::Outcome outcome = operation.run(wrapper, Target{0, 7});
            EXPECT_FALSE(outcome.result);
            EXPECT_TRUE(outcome.recordUnchanged);
            EXPECT_EQ(NewLines(), expected.at(operation.name));
        }
        EXPECT_EQ(WrapperTestAccess::AdapterHandles(wrapper).size(), 2u);
        EXPECT_NE(WrapperTestAccess::DisplayRow(wrapper, 0), nullptr);
    }
};

TEST_F(UnloadedLibrary, EveryOperationFailsWithNotLoadedAndReachesNothing) {
    UnloadUnderTheWrapper();
    ExpectEveryOperationFailsWithNotLoaded();
    EXPECT_TRUE(sim.Journal().empty());
}
TEST_F(UnloadedLibrary, CloseIsLoggedWithNotLoadedAndLeavesTheWrapperIdle) {
    UnloadUnderTheWrapper();
    const auto contexts = sim.OpenContexts();
    wrapper.CloseVorkalLibraryHandle();
    EXPECT_EQ(NewLines(), FailureLines::LinesOf(FailureLines::CloseFails, kNotLoaded));
    EXPECT_EQ(WrapperTestAccess::ApiHandle(wrapper), nullptr);
    EXPECT_TRUE(WrapperTestAccess::AdapterHandles(wrapper).empty());
    EXPECT_EQ(WrapperTestAccess::DisplayTableSize(wrapper), 0u);
    EXPECT_TRUE(sim.Journal().empty());
    EXPECT_EQ(sim.OpenContexts(), contexts); // the context the library lost stays the library's

    // Idle now: a second close does nothing, and a new runtime path opens a working context.
    MarkLog();
    wrapper.CloseVorkalLibraryHandle();
    EXPECT_TRUE(NewLines().empty());
    ASSERT_EQ(sim.SetRuntimePath(Platform::Utf8ToUtf16(VORKAL_SIM_PATH)), VKL_RESULT_SUCCESS);
    ASSERT_TRUE(wrapper.InitializeVorkalLibraryHandle());
    EXPECT_EQ(wrapper.GetAdaptersInfo().size(), 2u);
    EXPECT_EQ(wrapper.GetDisplaysInfo().size(), 3u);
    EXPECT_TRUE(NewLines().empty());
}

// Opening again through the Wrapper that lost its library loads it anew (no runtime path is
// pending any more, so only with a new one), and the Wrapper works on its new context.
TEST_F(UnloadedLibrary, InitializingAgainReloadsTheLibrary) {
    UnloadUnderTheWrapper();
    ASSERT_EQ(sim.SetRuntimePath(Platform::Utf8ToUtf16(VORKAL_SIM_PATH)), VKL_RESULT_SUCCESS);
    ASSERT_TRUE(wrapper.InitializeVorkalLibraryHandle());
    EXPECT_EQ(sim.Calls("vklSetRuntimePath").size(), 1u); // loaded again, and given the path
    EXPECT_EQ(wrapper.GetAdaptersInfo().size(), 2u);
    EXPECT_EQ(wrapper.GetDisplaysInfo().size(), 3u);
    EXPECT_TRUE(wrapper.GetPowerOptimizationCaps(0).Fbc);
    EXPECT_TRUE(NewLines().empty());
}

// The sequence of two Wrappers where the other one closes and opens again: the library is
// loaded anew, and the fixture's wrapper, whose context came from the earlier load, is dead.
// Its operations fail as with the library not loaded, its old handles never reach the new
// load, its close calls nothing, and the other Wrapper keeps its library and its context.
TEST_F(UnloadedLibrary, AfterAReloadByAnotherWrapperTheEarlierContextIsDead) {
    Enumerate(TwoAdapters());
    VorkalApi::Wrapper other;
    ASSERT_TRUE(other.InitializeVorkalLibraryHandle());
    other.CloseVorkalLibraryHandle();
    ASSERT_EQ(sim.SetRuntimePath(Platform::Utf8ToUtf16(VORKAL_SIM_PATH)), VKL_RESULT_SUCCESS);
    ASSERT_TRUE(other.InitializeVorkalLibraryHandle());
    _vkl_api_handle_t* const otherContext = WrapperTestAccess::ApiHandle(other);
    sim.ClearJournal();
    MarkLog();

    ExpectEveryOperationFailsWithNotLoaded();
    MarkLog();
    wrapper.CloseVorkalLibraryHandle();
    EXPECT_TRUE(NewLines().empty());
    EXPECT_EQ(WrapperTestAccess::ApiHandle(wrapper), nullptr);
    EXPECT_TRUE(WrapperTestAccess::AdapterHandles(wrapper).empty());
    EXPECT_TRUE(sim.Journal().empty()); // not one call of the dead Wrapper reached the library

    EXPECT_EQ(sim.OpenContexts().back(), reinterpret_cast<std::uintptr_t>(otherContext));
    MarkLog();
    EXPECT_EQ(other.GetAdaptersInfo().size(), 2u);
    EXPECT_EQ(other.GetDisplaysInfo().size(), 3u);
    for (const SupportTests::JournalEntry& call : sim.Calls("vklEnumerateDevices")) {
        EXPECT_EQ(call.Arg("hAPIHandle").value, reinterpret_cast<std::uintptr_t>(otherContext));
    }

    // Opening again gives the dead Wrapper a context of the current load, without the old tables.
    ASSERT_TRUE(wrapper.InitializeVorkalLibraryHandle());
    EXPECT_TRUE(WrapperTestAccess::AdapterHandles(wrapper).empty());
    EXPECT_EQ(wrapper.GetAdaptersInfo().size(), 2u);
    EXPECT_TRUE(NewLines().empty());
    other.CloseVorkalLibraryHandle();
}

// The same Wrapper opening again after a reload: its earlier tables belong to the earlier
// load and are dropped, so no per-display operation can hand an old handle to the new load.
TEST_F(UnloadedLibrary, OpeningAgainInALaterLoadDropsTheOldTables) {
    UnloadUnderTheWrapper();
    ASSERT_EQ(sim.SetRuntimePath(Platform::Utf8ToUtf16(VORKAL_SIM_PATH)), VKL_RESULT_SUCCESS);
    ASSERT_TRUE(wrapper.InitializeVorkalLibraryHandle());
    EXPECT_TRUE(WrapperTestAccess::AdapterHandles(wrapper).empty());
    EXPECT_EQ(WrapperTestAccess::DisplayTableSize(wrapper), 0u);
    sim.ClearJournal();
    EXPECT_FALSE(wrapper.GetPowerOptimizationCaps(0).Fbc);
    EXPECT_TRUE(sim.Journal().empty());
}

} // namespace
