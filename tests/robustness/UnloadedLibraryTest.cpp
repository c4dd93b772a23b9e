// A Wrapper whose vendor library was unloaded under it by another Wrapper's successful close,
// while its own context and handle tables still stand: every vendor call it makes then ends
// in the forwarding entry points' 0x40000001, and each operation fails as it does for a failing
// vendor call, logged with that code, without reaching the vendor library.
#include <gtest/gtest.h>

#include <map>

#include "platform/Platform.h"
#include "robustness/EveryOperation.h"
#include "support/WrapperFixture.h"
#include "support/WrapperTestAccess.h"

namespace {

using Robustness::Operation;
using Robustness::Target;
using Sim::Adapter;
using Sim::Display;
using Sim::Scenario;
using TestSupport::FailureLine;
using TestSupport::LogLine;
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

class UnloadedLibrary : public TestSupport::WrapperFixture {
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
};

TEST_F(UnloadedLibrary, EveryOperationFailsWithNotLoadedAndReachesNothing) {
    UnloadUnderTheWrapper();
    const LogLine displayProperties =
        FailureLine("GetAttachedDisplaysProperties", kNotLoaded, "Failed to Get Display Properties");
    // Adapter 0 has two displays in its row: each per-display operation asks both for their
    // properties, and with none attached it has nothing to act on and logs nothing more.
    const std::vector<LogLine> perDisplay{displayProperties, displayProperties};
    const std::vector<LogLine> videoCaps{
        FailureLine("GetSetVideoSettings", kNotLoaded, "Error when getting video caps")};
    const std::map<std::string, std::vector<LogLine>> expected{
        {"GetAdaptersInfo",
         {FailureLine("GetAdaptersHandles", kNotLoaded, "Failed to get Adapter Count"),
          FailureLine("GetAdaptersInfo", kNotLoaded, "Failed to get display adapter handle")}},
        {"GetDisplaysInfo",
         {FailureLine("GetDisplaysInfo", kNotLoaded, "Failed to Get Display_count"),
          FailureLine("GetDisplaysInfo", kNotLoaded, "Failed to Get Display_count")}},
        {"GetPowerOptimizationCaps", perDisplay},
        {"GetSetPowerOptimizationSetting", perDisplay},
        {"GetSetDpst", perDisplay},
        {"GetSetLace", perDisplay},
        {"GetSupportedScalingCapability", perDisplay},
        {"GetCurrentScaling", perDisplay},
        {"SetCurrentScaling", perDisplay},
        {"GetOverrideOutputFormat", perDisplay},
        {"SetOverrideOutputFormat", perDisplay},
        {"ResetOverrideOutputFormat", perDisplay},
        {"GetSetVideoSetting", videoCaps},
        {"GetSetAllVideoSettings", videoCaps},
    };
    ASSERT_EQ(expected.size(), Robustness::OperationNames().size());

    for (const Operation& operation : Robustness::EveryOperation()) {
        SCOPED_TRACE(operation.name);
        ASSERT_EQ(expected.count(operation.name), 1u);
        MarkLog();
        const Robustness::Outcome outcome = operation.run(wrapper, Target{0, 7});
        EXPECT_FALSE(outcome.result);
        EXPECT_TRUE(outcome.recordUnchanged);
        EXPECT_EQ(NewLines(), expected.at(operation.name));
    }
    // The failed inventories kept the tables they had: the failures stopped before replacing them.
    EXPECT_EQ(WrapperTestAccess::AdapterHandles(wrapper).size(), 2u);
    EXPECT_NE(WrapperTestAccess::DisplayRow(wrapper, 0), nullptr);
    EXPECT_TRUE(sim.Journal().empty());
}

TEST_F(UnloadedLibrary, CloseIsLoggedWithNotLoadedAndLeavesTheWrapperIdle) {
    UnloadUnderTheWrapper();
    const auto contexts = sim.OpenContexts();
    wrapper.CloseVorkalLibraryHandle();
    EXPECT_EQ(NewLines(), (std::vector<LogLine>{FailureLine("CloseVorkalLibraryHandle", kNotLoaded,
                                                            "Failed to close Vorkal Library context")}));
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

} // namespace
