// What the loader holds when a fault cuts the guarded call short is released by the guard:
// after a fault in the vendor's vklSetRuntimePath during the load, in its vklInit and in its
// vklClose, nothing is left allocated (the leak checkers of the sanitizer and memcheck runs
// judge it; the simulator's planted write is suppressed for memcheck), and the library works on.
#include <gtest/gtest.h>

#include "sim/SimControl.h"
#include "support/WrapperFixture.h"

namespace {

using SupportTests::Adapter;
using SupportTests::Scenario;

using GuardRecovery = SupportTests::WrapperFixture;

TEST_F(GuardRecovery, NothingIsLeftBehindByAnInterruptedLoadInitOrClose) {
    sim.Load(Scenario{}.add_adapter(Adapter{}));
    sim.FaultOfKindIn("vklSetRuntimePath", VKLSIM_FAULT_ACCESS, 1); // inside the load
    EXPECT_FALSE(wrapper.InitializeVorkalLibraryHandle());
    EXPECT_TRUE(sim.Calls("vklInit").empty());
    sim.FaultOfKindIn("vklInit", VKLSIM_FAULT_ACCESS, 1);
    EXPECT_FALSE(wrapper.InitializeVorkalLibraryHandle());
    ASSERT_TRUE(wrapper.InitializeVorkalLibraryHandle());
    sim.FaultOfKindIn("vklClose", VKLSIM_FAULT_ACCESS, 1);
    wrapper.CloseVorkalLibraryHandle();
    EXPECT_EQ(NewLines().size(), 3u);
    // The interrupted hand-over of the runtime path kept the library loaded: it was not loaded
    // again, and the path went over once.
    EXPECT_EQ(sim.Calls("vklSetRuntimePath").size(), 1u);
}

} // namespace
