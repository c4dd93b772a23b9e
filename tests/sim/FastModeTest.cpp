// The simulator's fast mode: the same answers as without it, found through its handle index,
// with nothing journaled; a scenario loaded while it is on is indexed anew, and a reset ends it.
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "sim/SimControl.h"
#include "support/SimEnvironment.h"

namespace {

using SupportTests::Adapter;
using SupportTests::Display;
using SupportTests::Handle;
using SupportTests::Scenario;
using SupportTests::SimEnvironment;

_vkl_device_adapter_handle_t* AsAdapter(std::uintptr_t h) {
    return reinterpret_cast<_vkl_device_adapter_handle_t*>(h);
}
_vkl_display_output_handle_t* AsDisplay(std::uintptr_t h) {
    return reinterpret_cast<_vkl_display_output_handle_t*>(h);
}

// vklsim_reset, looked up in the simulator module the fixture keeps loaded.
void ResetSimulator() {
    const std::u16string path = Platform::Utf8ToUtf16(VORKAL_SIM_PATH);
    // Loading a module that is already loaded yields the same instance, so the reset acts on the
    // simulator the fixture uses; FreeLibrary below gives this extra reference back.
    Platform::ModuleHandle module = Platform::LoadLibrary(path.c_str(), 0);
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_NE(module, nullptr);
    const auto reset = reinterpret_cast<vklsim_reset_fn>(Platform::LookUp(module, VKLSIM_RESET));
    ASSERT_NE(reset, nullptr);
    reset();
    Platform::FreeLibrary(module);
}

// Four displays in all, one on the first adapter and three on the second, the middle one of these
// with a null handle. The parameter sets the first display's target id, which lets a test tell one
// loaded scenario from another.
Scenario TwoAdapters(std::uint32_t firstTarget) {
    return Scenario{}
        .add_adapter(Adapter{}.set_luid_low(0x51).add_display(Display{}.set_target_id(firstTarget)))
        .add_adapter(Adapter{}
                         .set_handle(Handle::Of(0xB000))
                         .add_display(Display{}.set_target_id(21).set_feature_flags(4))
                         .add_display(Display{}.set_null_handle())
                         .add_display(Display{}.set_target_id(23).set_supported_features(16)));
}

// What a caller reads back: the enumerations, each display's target id and feature flags and
// its power caps, and the first adapter's id.
struct Answers {
    std::vector<std::uintptr_t> adapters;
    // The rows of all adapters joined in enumeration order, null handles included.
    std::vector<std::uintptr_t> displays;
    // Five values per display (properties result, target id, feature flags, power caps result,
    // supported features), then the result of the adapter's properties call and the first byte of
    // its id. Tests index into this layout, so a value added here moves their positions.
    std::vector<std::uint32_t> values;
    bool operator==(const Answers&) const = default;
};

Answers Read(_vkl_api_handle_t* api) {
    Answers answers;
    std::uint32_t count = 0;
    // With a null array the call reports only the count; the second call fills the array sized
    // from it.
    EXPECT_EQ(vklEnumerateDevices(api, &count, nullptr), VKL_RESULT_SUCCESS);
    answers.adapters.resize(count);
    EXPECT_EQ(
        vklEnumerateDevices(api, &count, reinterpret_cast<_vkl_device_adapter_handle_t**>(answers.adapters.data())),
        VKL_RESULT_SUCCESS);
    for (const std::uintptr_t adapter : answers.adapters) {
        std::uint32_t displays = 0;
        EXPECT_EQ(vklEnumerateDisplayOutputs(AsAdapter(adapter), &displays, nullptr), VKL_RESULT_SUCCESS);
        std::vector<std::uintptr_t> row(displays);
        EXPECT_EQ(vklEnumerateDisplayOutputs(AsAdapter(adapter), &displays,
                                             reinterpret_cast<_vkl_display_output_handle_t**>(row.data())),
                  VKL_RESULT_SUCCESS);
        answers.displays.insert(answers.displays.end(), row.begin(), row.end());
    }
    for (const std::uintptr_t display : answers.displays) {
        // Zeroed anew for each display, so a field that a refused call leaves alone does not carry
        // over from the display before.
        _vkl_display_properties_t properties{};
        properties.Size = sizeof properties;
        // Results are stored rather than expected to succeed: a refusal is an answer too, and both
        // modes must give the same one.
        answers.values.push_back(vklGetDisplayProperties(AsDisplay(display), &properties));
        answers.values.push_back(properties.DisplayTargetId);
        answers.values.push_back(properties.DisplayFeatureFlags);
        _vkl_power_optimization_caps_t caps{};
        caps.Size = sizeof caps;
        answers.values.push_back(vklGetPowerOptimizationCaps(AsDisplay(display), &caps));
        answers.values.push_back(caps.SupportedFeatures);
    }
    std::uint8_t id[8] = {};
    _vkl_device_adapter_properties_t properties{};
    properties.Size = sizeof properties;
    properties.AdapterIdBuffer = id;
    properties.AdapterIdSize = sizeof id;
    answers.values.push_back(vklGetDeviceProperties(AsAdapter(answers.adapters.at(0)), &properties));
    // The id starts with the low half of the LUID, lowest byte first, so 0x51 in the scenario
    // shows up here as the first byte.
    answers.values.push_back(id[0]);
    return answers;
}

TEST(FastMode, AnswersAsTheJournaledModeDoesAndJournalsNothing) {
    SimEnvironment sim;
    sim.Load(TwoAdapters(7));
    _vkl_api_handle_t* api = sim.Init();
    const Answers journaled = Read(api);
    // Shows that the journal is on before fast mode starts; without this the empty journal further
    // down would prove nothing.
    ASSERT_FALSE(sim.Journal().empty());
    // Index 1 is the target id of the first display; the last value is the first byte of the
    // adapter id.
    EXPECT_EQ(journaled.values.at(1), 7u);
    EXPECT_EQ(journaled.values.back(), 0x51u);

    sim.ClearJournal();
    sim.SetFastMode(true);
    EXPECT_EQ(Read(api), journaled);
    EXPECT_TRUE(sim.Journal().empty());

    // An unknown or null handle is refused as without the index.
    _vkl_display_properties_t properties{};
    properties.Size = sizeof properties;
    EXPECT_EQ(vklGetDisplayProperties(AsDisplay(0x1234), &properties), VKLSIM_RESULT_INVALID_HANDLE);
    EXPECT_EQ(vklGetDisplayProperties(nullptr, &properties), VKLSIM_RESULT_INVALID_HANDLE);

    sim.SetFastMode(false);
    // The answers are not needed here, only the journal entries the calls leave once fast mode is
    // off.
    Read(api);
    EXPECT_FALSE(sim.Journal().empty());
}

TEST(FastMode, AScenarioLoadedInFastModeIsIndexedAnewAndAResetEndsIt) {
    SimEnvironment sim;
    sim.Load(TwoAdapters(7));
    _vkl_api_handle_t* api = sim.Init();
    sim.ClearJournal();
    sim.SetFastMode(true);
    // Loaded over the running session: the API handle from before stays in use, and the answers
    // must come from the new scenario, with target id 8 instead of 7 and a third adapter.
    sim.Load(
        TwoAdapters(8).add_adapter(Adapter{}.set_handle(Handle::Of(0xC000)).add_display(Display{}.set_target_id(31))));
    const Answers answers = Read(api);
    ASSERT_EQ(answers.adapters.size(), 3u);
    EXPECT_EQ(answers.values.at(1), 8u);
    // The four displays of the first two adapters fill 4 * 5 = 20 values, indices 0 to 19; the
    // added display starts at 20, and its target id follows at 21.
    EXPECT_EQ(answers.values.at(5 * 4 + 1), 31u) << "the display of the added adapter";
    EXPECT_TRUE(sim.Journal().empty());

    ResetSimulator();
    // A reset also switches the journal off, so it has to be switched on again before its entries
    // can show that fast mode has ended.
    sim.SetJournal(VKLSIM_JOURNAL_DEFAULT_LIMIT);
    sim.Load(TwoAdapters(7));
    api = sim.Init();
    Read(api);
    EXPECT_FALSE(sim.Journal().empty());
}

} // namespace
