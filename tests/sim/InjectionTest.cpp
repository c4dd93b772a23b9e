// Injected results and faults: a chosen code on every call or on the nth call only, and a real
// invalid memory access inside the simulator's vklInit or vklClose, journaled before it happens.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "support/SimEnvironment.h"

namespace {

using SupportTests::SimEnvironment;

// The handle 0x10 belongs to no adapter, yet the call succeeds when nothing is injected, so any
// other result comes from the injection or the scenario.
_vkl_result_t CheckDriverVersion() {
    return vklCheckDriverVersion(reinterpret_cast<_vkl_device_adapter_handle_t*>(0x10), 1);
}

TEST(Injection, AResultOnTheNthCallOnlyOrOnEveryCall) {
    SimEnvironment sim;
    sim.Init();
    // The last argument counts calls from 1, starting at the injection: the first passes, the
    // second fails, the third passes again.
    sim.FailCall("vklCheckDriverVersion", 0x40000061, 2);
    EXPECT_EQ(CheckDriverVersion(), VKL_RESULT_SUCCESS);
    EXPECT_EQ(CheckDriverVersion(), 0x40000061u);
    EXPECT_EQ(CheckDriverVersion(), VKL_RESULT_SUCCESS);
    sim.FailCall("vklCheckDriverVersion", 0x40000062);
    EXPECT_EQ(CheckDriverVersion(), 0x40000062u);
    EXPECT_EQ(CheckDriverVersion(), 0x40000062u);
    sim.ClearInjections();
    EXPECT_EQ(CheckDriverVersion(), VKL_RESULT_SUCCESS);
    const auto calls = sim.Calls("vklCheckDriverVersion");
    // Three calls under the first injection, two under the second and one after clearing; indices
    // 1 and 3 are the first failure of each.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[1].result, 0x40000061u);
    EXPECT_EQ(calls[3].result, 0x40000062u);
}

TEST(Injection, AnInjectedResultLeavesTheRecordUntouched) {
    SimEnvironment sim;
    sim.Load(SupportTests::Scenario{}.add_adapter(SupportTests::Adapter{}));
    sim.Init();
    sim.FailCall("vklGetDeviceProperties", 0x40000063);
    _vkl_device_adapter_properties_t properties{};
    properties.Size = sizeof properties;
    EXPECT_EQ(
        vklGetDeviceProperties(reinterpret_cast<_vkl_device_adapter_handle_t*>(sim.AdapterHandle(0)), &properties),
        0x40000063u);
    // The loaded adapter has a vendor id that a plain answer would write here; 0 shows that the
    // injected result replaced the whole answer.
    EXPECT_EQ(properties.PciVendorId, 0u);
}

TEST(Injection, ScenarioResultsAreTheDefaultAnswerOfAFunction) {
    SimEnvironment sim;
    sim.Load(SupportTests::Scenario{}.set_result("vklCheckDriverVersion", 0x40000064));
    sim.Init();
    EXPECT_EQ(CheckDriverVersion(), 0x40000064u);
}

TEST(Injection, UnknownNamesAreRefused) {
    SimEnvironment sim;
    // The fixture reports an unknown name as a test failure; the macro catches it and passes only
    // if the message contains the given text.
    EXPECT_NONFATAL_FAILURE(sim.FailCall("vklNoSuchCall", 1), "no vendor function vklNoSuchCall");
    EXPECT_NONFATAL_FAILURE(sim.FaultIn("vklGetDeviceProperties"), "cannot fault in vklGetDeviceProperties");
}

// RunGuarded takes a plain function and one untyped pointer, so the place for the API handle
// travels as that pointer.
void InitThroughOurLibrary(void* handle) {
    _vkl_init_args_t args{};
    args.Size = sizeof args;
    args.CallerApiVersion = 0x00010001;
    vklInit(&args, static_cast<_vkl_api_handle_t**>(handle));
}

void CloseThroughOurLibrary(void* handle) {
    vklClose(static_cast<_vkl_api_handle_t*>(handle));
}

TEST(Injection, AFaultInInitIsARealAccessFaultAfterTheCallIsJournaled) {
    SimEnvironment sim;
    sim.FaultIn("vklInit", 1);
    _vkl_api_handle_t* handle = nullptr;
    // RunGuarded turns the access fault into a C++ exception, so the test survives it and can read
    // the journal afterwards.
    EXPECT_THROW(Platform::RunGuarded(InitThroughOurLibrary, &handle), Platform::AccessFault);
    const auto inits = sim.Calls("vklInit");
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_TRUE(inits[0].fault);
    // The entry was written before the fault, so the argument is there although the call never
    // returned.
    EXPECT_EQ(inits[0].Arg("phAPIHandle").value, reinterpret_cast<std::uintptr_t>(&handle));
    EXPECT_TRUE(sim.OpenContexts().empty());
    sim.Init(); // only the first call faulted
}

TEST(Injection, AFaultInCloseLeavesTheContextOpen) {
    SimEnvironment sim;
    _vkl_api_handle_t* handle = sim.Init();
    // Without a call number the fault hits each call, so both closes below throw and the context
    // stays open.
    sim.FaultIn("vklClose");
    EXPECT_THROW(Platform::RunGuarded(CloseThroughOurLibrary, handle), Platform::AccessFault);
    EXPECT_THROW(Platform::RunGuarded(CloseThroughOurLibrary, handle), Platform::AccessFault);
    EXPECT_EQ(sim.OpenContexts().size(), 1u);
    EXPECT_TRUE(sim.Calls("vklClose").at(1).fault);
}

} // namespace
