// The simulated scaling and wire format as a caller of the vendor interface sees them: the
// answers to requests our library never makes (an unknown operation, a short record, an
// unknown handle), and the scenario keys it refuses.
#include <gtest/gtest.h>

#include "support/SimEnvironment.h"

namespace {

using SupportTests::Adapter;
using SupportTests::Display;
using SupportTests::Scenario;
using SupportTests::SimEnvironment;
using SupportTests::WireFormat;
using SupportTests::WireFormatState;

// Refusal code for a bad request: a null record, a Size below the record's own, or an operation
// the simulator does not know.
constexpr _vkl_result_t kInvalidArgument = 0x40000003;
// Refusal code for a well-formed request whose handle names no display of the loaded scenario.
constexpr _vkl_result_t kInvalidHandle = 0x40000004;

_vkl_display_output_handle_t* AsDisplay(std::uintptr_t handle) {
    return reinterpret_cast<_vkl_display_output_handle_t*>(handle);
}

TEST(DisplayFormats, RequestsOurLibraryNeverMakesAreRefused) {
    SimEnvironment sim;
    // The current format is deliberately not zero (color model 2): if a refused read still filled
    // the record, the ColorModel check below would see 2 instead of 0.
    sim.Load(Scenario{}.add_adapter(Adapter{}.add_display(
        Display{}.set_wire_format(WireFormatState{}.set_current(WireFormat{}.set_color_model(2).set_color_depth(4))))));
    sim.Init();
    const auto display = AsDisplay(sim.DisplayHandle(0, 0));

    _vkl_get_set_wire_format_config_t config{};
    config.Size = sizeof config;
    config.WireFormatOperation = 3;
    EXPECT_EQ(vklGetSetWireFormat(display, &config), kInvalidArgument);
    // Back to a valid operation, so the Size, one byte short, is the only thing left to refuse.
    config.WireFormatOperation = 0;
    config.Size = sizeof config - 1;
    EXPECT_EQ(vklGetSetWireFormat(display, &config), kInvalidArgument);
    EXPECT_EQ(vklGetSetWireFormat(display, nullptr), kInvalidArgument);
    // The full Size is restored for the same reason: now only the made-up handle 0x1230 is wrong,
    // and the code changes from argument to handle.
    config.Size = sizeof config;
    EXPECT_EQ(vklGetSetWireFormat(AsDisplay(0x1230), &config), kInvalidHandle);
    EXPECT_EQ(config.WireFormat.ColorModel, 0u); // nothing written by a refusal

    _vkl_scaling_settings_t settings{};
    settings.Size = sizeof settings - 4;
    EXPECT_EQ(vklGetCurrentScaling(display, &settings), kInvalidArgument);
    EXPECT_EQ(vklSetCurrentScaling(display, &settings), kInvalidArgument);
    _vkl_scaling_caps_t caps{};
    caps.Size = sizeof caps;
    EXPECT_EQ(vklGetSupportedScalingCapability(AsDisplay(0x1230), &caps), kInvalidHandle);
}

// Each row holds one mistake. The place is the path of the offending key, with list positions
// counted from 0, and the expected text is a piece of the message. Rows sit just past a bound
// where there is one: five formats against at most 4, and 256 against the largest 8-bit number,
// 255.
TEST(DisplayFormats, ScenarioKeysAreChecked) {
    const struct {
        const char* json;
        const char* place;
        const char* expected;
    } cases[] = {
        {R"({"adapters": [{"displays": [{"wire_format": {"SupportedWireFormats": [{}, {}, {}, {}, {}]}}]}]})",
         "/adapters/0/displays/0/wire_format/SupportedWireFormats", "at most 4"},
        {R"({"adapters": [{"displays": [{"wire_format": {"WireFormat": {"ColourModel": 1}}}]}]})",
         "/adapters/0/displays/0/wire_format/WireFormat/ColourModel", "expected no key"},
        {R"({"adapters": [{"displays": [{"wire_format": {"unnamed_fill": 256}}]}]})",
         "/adapters/0/displays/0/wire_format/unnamed_fill", "an unsigned 8-bit number"},
        {R"({"adapters": [{"displays": [{"scaling": {"current": {"ScalingEnable": 2.5}}}]}]})",
         "/adapters/0/displays/0/scaling/current/ScalingEnable", "expected true or false"},
        {R"({"adapters": [{"displays": [{"scaling": {"SupportedScalingType": 1}}]}]})",
         "/adapters/0/displays/0/scaling/SupportedScalingType", "expected no key"},
    };
    SimEnvironment sim;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.json);
        const std::string error = sim.TryLoad(test.json, "machine.json");
        // The colon is part of the search, so the path must end exactly there; a message that
        // names a key further down does not match.
        EXPECT_NE(error.find(std::string(test.place) + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(test.expected), std::string::npos) << error;
    }
}

} // namespace
