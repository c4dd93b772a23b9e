// How the six scaling and output-format operations find their display: by target id in the
// adapter's attached display details, trying every display with that id until one answers.
#include <gtest/gtest.h>

#include <functional>

#include "DisplayFixture.h"

namespace DisplayTests {
namespace {

using VorkalApi::DisplayScalingValues;
using VorkalApi::OverrideOutputFormatValues;
using VorkalApi::Wrapper;

// One operation: how to call it, the vendor function it ends in, and the row of the failure
// lines its first vendor call gives.
struct Operation {
    const char* name;
    std::function<bool(Wrapper&, std::uint32_t adapterIndex, std::uint32_t displayID)> call;
    const char* function;
    FailureLines::Id failure;
};

const std::vector<Operation>& Operations() {
    static const std::vector<Operation> operations = {
        {"GetSupportedScalingCapability",
         [](Wrapper& w, std::uint32_t a, std::uint32_t d) {
             DisplayScalingValues v;
             return w.GetSupportedScalingCapability(a, d, v);
         },
         "vklGetSupportedScalingCapability", FailureLines::ScalingCapsFail},
        {"GetCurrentScaling",
         [](Wrapper& w, std::uint32_t a, std::uint32_t d) {
             DisplayScalingValues v;
             return w.GetCurrentScaling(a, d, v);
         },
         "vklGetCurrentScaling", FailureLines::ScalingReadFails},
        {"SetCurrentScaling",
         [](Wrapper& w, std::uint32_t a, std::uint32_t d) {
             DisplayScalingValues v;
             v.ScalingType = VorkalApi::ScalingRequestType::Centered;
             return w.SetCurrentScaling(a, d, v);
         },
         "vklSetCurrentScaling", FailureLines::ScalingWriteFails},
        {"GetOverrideOutputFormat",
         [](Wrapper& w, std::uint32_t a, std::uint32_t d) {
             OverrideOutputFormatValues v;
             return w.GetOverrideOutputFormat(a, d, v);
         },
         "vklGetSetWireFormat", FailureLines::FormatReadFails},
        {"SetOverrideOutputFormat",
         [](Wrapper& w, std::uint32_t a, std::uint32_t d) {
             OverrideOutputFormatValues v;
             v.OutputBPC = VorkalApi::OverrideOutputBPCValues::ColorDepthFlag2;
             return w.SetOverrideOutputFormat(a, d, v);
         },
         "vklGetSetWireFormat", FailureLines::FormatReadBeforeSetFails},
        {"ResetOverrideOutputFormat",
         [](Wrapper& w, std::uint32_t a, std::uint32_t d) { return w.ResetOverrideOutputFormat(a, d); },
         "vklGetSetWireFormat", FailureLines::FormatResetFails},
    };
    return operations;
}

// The vendor functions of this subsystem: none of them may be called when no display is found.
const char* const kFunctions[] = {"vklGetSupportedScalingCapability", "vklGetCurrentScaling", "vklSetCurrentScaling",
                                  "vklGetSetWireFormat"};

using TargetLookup = DisplayFixture;

TEST_F(TargetLookup, NoDisplayToActOnGivesFalseWithoutAVendorCallOrALogLine) {
    // Adapter 0: display index 0 has target id 7, index 1 is not attached (target id 5).
    // Adapter 1 has a null handle; adapter 2's display loses its capabilities read.
    Enumerate(Scenario{}
                  .add_adapter(Adapter{}
                                   .add_display(Display{}.set_target_id(7))
                                   .add_display(Display{}.set_target_id(5).set_state_flags(1)))
                  .add_adapter(Adapter{}.set_null_handle())
                  .add_adapter(Adapter{}.add_display(Display{}.set_target_id(6).set_power_caps_result(0x400000C1))));
    const struct {
        const char* name;
        std::uint32_t adapterIndex;
        std::uint32_t displayID;
        bool detailsRead;           // false: refused before the vendor library is asked anything
        std::vector<LogLine> lines; // what the display details log, nothing of the operation's own
    } cases[] = {
        {"adapter index equal to the adapter count", 3, 7, false, {}},
        {"null adapter handle", 1, 7, false, {}},
        {"target id nobody has", 0, 8, true, {}},
        {"display index instead of a target id", 0, 0, true, {}},
        {"display not attached", 0, 5, true, {}},
        {"display whose capabilities read failed",
         2,
         6,
         true,
         {FailureLines::LineOf(FailureLines::WalkCapsFail, 0x400000C1, 6)}},
    };
    for (const Operation& operation : Operations()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(operation.name) + ", " + c.name);
            sim.ClearJournal();
            MarkLog();
            EXPECT_FALSE(operation.call(wrapper, c.adapterIndex, c.displayID));
            for (const char* function : kFunctions) {
                EXPECT_TRUE(sim.Calls(function).empty()) << function;
            }
            EXPECT_EQ(sim.Journal().empty(), !c.detailsRead);
            EXPECT_EQ(NewLines(), c.lines);
        }
    }
}

TEST_F(TargetLookup, AFailingDisplayIsLoggedAndTheNextWithTheSameTargetIdAnswers) {
    Enumerate(Scenario{}.add_adapter(Adapter{}
                                         .add_display(Display{}.set_target_id(5))
                                         .add_display(Display{}.set_target_id(9))
                                         .add_display(Display{}.set_target_id(5))));
    for (const Operation& operation : Operations()) {
        SCOPED_TRACE(operation.name);
        sim.ClearJournal();
        sim.FailCall(operation.function, 0x40000E01, 1);
        MarkLog();
        EXPECT_TRUE(operation.call(wrapper, 0, 5));
        EXPECT_EQ(NewLines(), (std::vector<LogLine>{FailureLines::LineOf(operation.failure, 0x40000E01, 5)}));
        const auto calls = sim.Calls(operation.function);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front().Arg("hDisplayOutput").value, sim.DisplayHandle(0, 0));
        EXPECT_EQ(calls.back().Arg("hDisplayOutput").value, sim.DisplayHandle(0, 2));
        sim.ClearInjections();
    }
}

TEST_F(TargetLookup, TheFirstDisplayThatAnswersEndsTheWalk) {
    Enumerate(Scenario{}.add_adapter(
        Adapter{}.add_display(Display{}.set_target_id(5)).add_display(Display{}.set_target_id(5))));
    for (const Operation& operation : Operations()) {
        SCOPED_TRACE(operation.name);
        sim.ClearJournal();
        EXPECT_TRUE(operation.call(wrapper, 0, 5));
        // Each call is checked, not only the first, because an operation that goes on after
        // success would show up as a later call with the handle of index 1.
        for (const JournalEntry& call : sim.Calls(operation.function)) {
            EXPECT_EQ(call.Arg("hDisplayOutput").value, sim.DisplayHandle(0, 0));
        }
    }
}

} // namespace
} // namespace DisplayTests
