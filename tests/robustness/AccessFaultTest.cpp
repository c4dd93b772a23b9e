// Invalid memory accesses inside the vendor's vklInit and vklClose, planted by the simulator,
// beside other Wrappers of the same process: the faulting Wrapper logs the fault and ends
// without a context, the vendor library stays loaded (no close succeeded), and every other
// Wrapper goes on working. Each case names a fault, so that runs which must not see one (the
// memcheck run) can leave them out by name.
#include <gtest/gtest.h>

#include <string>

#include "sim/SimControl.h"
#include "support/FailureLines.h"
#include "support/WrapperFixture.h"
#include "support/WrapperTestAccess.h"

namespace {

using SupportTests::Adapter;
using SupportTests::Display;
namespace FailureLines = SupportTests::FailureLines;
using SupportTests::LogLine;
using SupportTests::Scenario;
using VorkalApi::Wrapper;
using VorkalApi::WrapperTestAccess;

using AccessFault = SupportTests::WrapperFixture;

Scenario OneAdapter() {
    return Scenario{}.add_adapter(Adapter{}.add_display(Display{}.set_target_id(7).set_supported_features(1)));
}

// The one line of a fault inside the vendor's function: the code is still "not yet known", and
// the fault's own description follows the fixed text.
void ExpectFaultLine(const std::vector<LogLine>& lines, const std::string& operation) {
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, "Error");
    const std::string prefix = operation + ". Failed with error code: 0x4000FFFF. ErrorMessage: " + operation +
                               ". Access Violation Exception: ";
    EXPECT_EQ(lines[0].message.substr(0, prefix.size()), prefix);
    EXPECT_GT(lines[0].message.size(), prefix.size());
}

const std::vector<LogLine> kNoApiHandle = FailureLines::LinesOf(FailureLines::AdaptersWithoutContext, 0);

TEST_F(AccessFault, InTheSecondInitLeavesThatWrapperWithoutAContextAndTheFirstWorking) {
    sim.Load(OneAdapter());
    sim.FaultIn("vklInit", 2);
    ASSERT_TRUE(wrapper.InitializeVorkalLibraryHandle()); // loads the library
    Wrapper second;
    EXPECT_FALSE(second.InitializeVorkalLibraryHandle());
    ExpectFaultLine(NewLines(), "InitializeVorkalLibraryHandle");
    EXPECT_EQ(WrapperTestAccess::ApiHandle(second), nullptr);
    EXPECT_EQ(sim.OpenContexts().size(), 1u);

    MarkLog();
    EXPECT_EQ(wrapper.GetAdaptersInfo().size(), 1u);
    EXPECT_EQ(wrapper.GetDisplaysInfo().size(), 1u);
    EXPECT_TRUE(wrapper.GetPowerOptimizationCaps(0).Fbc);
    EXPECT_TRUE(NewLines().empty());
    EXPECT_TRUE(second.GetAdaptersInfo().empty());
    EXPECT_EQ(NewLines(), kNoApiHandle);

    // Only that call faulted: the same Wrapper opens on the next try, without a new load.
    MarkLog();
    ASSERT_TRUE(second.InitializeVorkalLibraryHandle());
    EXPECT_EQ(second.GetAdaptersInfo().size(), 1u);
    EXPECT_TRUE(NewLines().empty());
    EXPECT_EQ(sim.Calls("vklSetRuntimePath").size(), 1u);
    second.CloseVorkalLibraryHandle();
}

TEST_F(AccessFault, InEveryInitIsLoggedEachTimeAndTheLibraryStaysLoaded) {
    sim.Load(OneAdapter());
    sim.FaultIn("vklInit");
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        MarkLog();
        EXPECT_FALSE(wrapper.InitializeVorkalLibraryHandle());
        ExpectFaultLine(NewLines(), "InitializeVorkalLibraryHandle");
        EXPECT_EQ(WrapperTestAccess::ApiHandle(wrapper), nullptr);
    }
    const auto inits = sim.Calls("vklInit");
    ASSERT_EQ(inits.size(), 2u);
    EXPECT_TRUE(inits[0].fault);
    EXPECT_TRUE(inits[1].fault);

    // The library was loaded before its vklInit faulted and stays so: the runtime path was
    // handed over once, and the next open needs none.
    sim.ClearInjections();
    MarkLog();
    ASSERT_TRUE(wrapper.InitializeVorkalLibraryHandle());
    EXPECT_EQ(sim.Calls("vklSetRuntimePath").size(), 1u);
    EXPECT_EQ(wrapper.GetAdaptersInfo().size(), 1u);
    EXPECT_TRUE(NewLines().empty());
}

// The library is loaded once its module is stored; a fault while it receives the pending
// runtime path cuts that call short and nothing else: forwarders reach it, and the next open
// goes straight to its vklInit without handing the path over again.
TEST_F(AccessFault, InTheLoadsSetRuntimePathLeavesTheLibraryLoaded) {
    sim.Load(OneAdapter());
    sim.FaultOfKindIn("vklSetRuntimePath", VKLSIM_FAULT_ACCESS, 1);
    EXPECT_FALSE(wrapper.InitializeVorkalLibraryHandle());
    ExpectFaultLine(NewLines(), "InitializeVorkalLibraryHandle");
    EXPECT_TRUE(sim.Calls("vklInit").empty());
    std::uint32_t count = 0;
    EXPECT_NE(vklEnumerateDevices(nullptr, &count, nullptr), VKL_RESULT_ERROR_NOT_LOADED);
    EXPECT_EQ(sim.Calls("vklEnumerateDevices").size(), 1u);

    MarkLog();
    ASSERT_TRUE(wrapper.InitializeVorkalLibraryHandle());
    EXPECT_EQ(sim.Calls("vklInit").size(), 1u);
    EXPECT_EQ(sim.Calls("vklSetRuntimePath").size(), 1u);
    EXPECT_EQ(wrapper.GetAdaptersInfo().size(), 1u);
    EXPECT_TRUE(NewLines().empty());
}

TEST_F(AccessFault, InOneWrappersCloseKeepsTheLibraryForTheOthers) {
    Enumerate(OneAdapter());
    Wrapper second;
    ASSERT_TRUE(second.InitializeVorkalLibraryHandle());
    ASSERT_EQ(second.GetAdaptersInfo().size(), 1u);
    ASSERT_EQ(second.GetDisplaysInfo().size(), 1u);
    sim.FaultIn("vklClose", 1);
    MarkLog();
    second.CloseVorkalLibraryHandle();
    ExpectFaultLine(NewLines(), "CloseVorkalLibraryHandle");
    EXPECT_EQ(WrapperTestAccess::ApiHandle(second), nullptr);
    EXPECT_TRUE(WrapperTestAccess::AdapterHandles(second).empty());
    EXPECT_EQ(WrapperTestAccess::DisplayTableSize(second), 0u);
    EXPECT_EQ(sim.OpenContexts().size(), 2u); // the faulted close closed nothing

    // No close succeeded, so the library is still there for the first Wrapper's handles.
    MarkLog();
    EXPECT_TRUE(wrapper.GetPowerOptimizationCaps(0).Fbc);
    EXPECT_EQ(wrapper.GetAdaptersInfo().size(), 1u);
    EXPECT_TRUE(NewLines().empty());
    // The faulted Wrapper is idle: its close again calls nothing.
    sim.ClearJournal();
    second.CloseVorkalLibraryHandle();
    EXPECT_TRUE(sim.Journal().empty());
    EXPECT_TRUE(NewLines().empty());
    wrapper.CloseVorkalLibraryHandle();
    EXPECT_TRUE(NewLines().empty());
    EXPECT_EQ(sim.OpenContexts().size(), 1u); // the faulted Wrapper's context is the library's
}

} // namespace
