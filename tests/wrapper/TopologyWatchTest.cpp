// TopologyWatch: each change of a timeline reported once, in order, by the poll after it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/WrapperFixture.h"
#include "wrapper/Diagnostics.h"
#include "wrapper/TopologyWatch.h"

namespace {

using VorkalApi::TopologyChange;
using VorkalApi::TopologyWatch;

using TopologyWatchTest = SupportTests::WrapperFixture;

std::string Describe(const TopologyChange& change) {
    // Indexed by the numeric value of the kind, so the texts must stay in the order of the
    // enumerators, with one for each.
    static const char* const kKinds[] = {"adapter added", "adapter removed", "display attached", "display removed",
                                         "display changed"};
    std::string text = std::string(kKinds[static_cast<int>(change.ChangeKind)]) + " " +
                       std::to_string(change.Adapter.AdapterId.LowPart);
    // Relies on the display kinds coming after the adapter kinds in the enumeration. For an
    // adapter change the text ends with the adapter id.
    if (change.ChangeKind >= TopologyChange::Kind::DisplayAttached) {
        // Appended piece by piece: g++ 12 at -O3 takes "/" + std::string for an overlapping copy.
        text += '/';
        text += std::to_string(change.Display.TargetId);
        text += change.Display.IsDisplayActive ? " active" : "";
    }
    if (change.ChangeKind == TopologyChange::Kind::DisplayChanged) {
        // Previous is read for a change only. "display changed 1/7 (was active)" without " active"
        // before the bracket means that the display is inactive now.
        text += change.Previous.IsDisplayActive ? " (was active)" : " (was inactive)";
    }
    return text;
}

// Makes exactly one Poll, so each call in a test moves the watch on by one inventory.
std::vector<std::string> Polled(TopologyWatch& watch) {
    std::vector<std::string> described;
    const auto changes = watch.Poll();
    EXPECT_TRUE(changes.has_value());
    // A failed poll has already been recorded by the EXPECT above; value_or then supplies an empty
    // list, so the loop doesn't read an optional without a value.
    for (const TopologyChange& change : changes.value_or(std::vector<TopologyChange>{})) {
        described.push_back(Describe(change));
    }
    return described;
}

using Lines = std::vector<std::string>;

TEST_F(TopologyWatchTest, EachChangeOfTheTimelineIsReportedOnceInOrder) {
    Open(SupportTests::Scenario{});
    ASSERT_EQ(sim.TryLoad(R"({"adapters": [
        {"properties": {"AdapterIdLowPart": 1}, "displays": [{"properties": {"DisplayTargetId": 7}}]}],
      "timeline": [
        {"at": 2, "attach": {"adapter": 0, "display": {"properties": {"DisplayTargetId": 8}}}},
        {"at": 3, "update": {"adapter": 0, "target": 7, "with": {"properties": {"DisplayTargetId": 7,
                                                                                 "DisplayStateFlags": 2}}}},
        {"at": 4, "add_adapter": {"properties": {"AdapterIdLowPart": 2},
                                  "displays": [{"properties": {"DisplayTargetId": 7}}]}},
        {"at": 5, "remove": {"adapter": 0, "target": 8}},
        {"at": 6, "remove_adapter": {"adapter": 0}},
        {"at": 7, "remove_adapter": {"adapter": 0}}]})"),
              "");
    TopologyWatch watch(wrapper);
    EXPECT_EQ(Polled(watch), (Lines{"adapter added 1", "display attached 1/7 active"}));
    EXPECT_EQ(Polled(watch), (Lines{"display attached 1/8 active"}));
    EXPECT_EQ(Polled(watch), (Lines{"display changed 1/7 (was active)"}));
    // The same target id on the new adapter is another display.
    EXPECT_EQ(Polled(watch), (Lines{"adapter added 2", "display attached 2/7 active"}));
    EXPECT_EQ(Polled(watch), (Lines{"display removed 1/8 active"}));
    // The remaining adapter moves to index 0: its display is neither removed nor changed.
    EXPECT_EQ(Polled(watch), (Lines{"display removed 1/7", "adapter removed 1"}));
    EXPECT_EQ(Polled(watch), (Lines{"display removed 2/7 active", "adapter removed 2"}));
    EXPECT_EQ(Polled(watch), Lines{});
}

TEST_F(TopologyWatchTest, AFailedInventoryReportsNothingAndTheNextPollComparesWithTheLastGoodOne) {
    Open(SupportTests::Scenario{}.add_adapter(
        SupportTests::Adapter{}.set_luid_low(1).add_display(SupportTests::Display{}.set_target_id(7))));
    TopologyWatch watch(wrapper);
    ASSERT_EQ(Polled(watch).size(), 2u);
    sim.FailCall("vklEnumerateDevices", 0x40000010, 1);
    EXPECT_FALSE(watch.Poll().has_value());
    EXPECT_EQ(Polled(watch), Lines{});
}

// Two adapters of two displays each. In each poll the simulator lists adapter 0's displays
// with its 1st and 2nd vklEnumerateDisplayOutputs, adapter 1's with the 3rd and 4th, and reads
// the displays' properties in the order of the adapters.
constexpr char kTwoAdapters[] = R"({"adapters": [
    {"properties": {"AdapterIdLowPart": 1},
     "displays": [{"properties": {"DisplayTargetId": 7}}, {"properties": {"DisplayTargetId": 8}}]},
    {"properties": {"AdapterIdLowPart": 2},
     "displays": [{"properties": {"DisplayTargetId": 7}}, {"properties": {"DisplayTargetId": 9}}]}]})";

// The step of adapter 1's display listing that fails in the poll: the nth call of a function.
struct ListingStep {
    const char* function;
    std::uint32_t nth;
};

void PrintTo(const ListingStep& step, std::ostream* out) {
    *out << step.function << " #" << step.nth;
}

class DisplayListingFailure : public TopologyWatchTest, public testing::WithParamInterface<ListingStep> {};

// An adapter whose display listing fails keeps its displays, whichever step of the listing
// failed, while a display of the other adapter that went is told; at the next good listing the
// failed adapter is compared with what it had before, and the display that meanwhile went is
// told then.
TEST_P(DisplayListingFailure, KeepsTheAdaptersLastGoodDisplays) {
    Open(SupportTests::Scenario{});
    ASSERT_EQ(sim.TryLoad(kTwoAdapters), "");
    TopologyWatch watch(wrapper);
    ASSERT_EQ(Polled(watch).size(), 6u);
    ASSERT_EQ(sim.TryLoadTimeline(R"([{"at": 1, "remove": {"adapter": 0, "target": 8}},
                                      {"at": 1, "remove": {"adapter": 1, "target": 9}}])"),
              "");
    sim.FailCall(GetParam().function, 0x40000010, GetParam().nth);
    EXPECT_EQ(Polled(watch), (Lines{"display removed 1/8 active"}));
    const std::vector<VorkalApi::DisplayListingFailure> failed =
        VorkalApi::Diagnostics::DisplayListingFailures(wrapper);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].AdapterIndex, 1u);
    EXPECT_EQ(failed[0].Failure.Code, 0x40000010u);
    EXPECT_EQ(Polled(watch), (Lines{"display removed 2/9 active"}));
    EXPECT_TRUE(VorkalApi::Diagnostics::DisplayListingFailures(wrapper).empty());
    EXPECT_EQ(Polled(watch), Lines{});
}

INSTANTIATE_TEST_SUITE_P(EachStep, DisplayListingFailure,
                         testing::Values(ListingStep{"vklEnumerateDisplayOutputs", 3}, // its count
                                         ListingStep{"vklEnumerateDisplayOutputs", 4}, // its handles
                                         ListingStep{"vklGetDisplayProperties", 2}));  // its display left

// A machine that has no adapter yet is polled on: each poll answers, and the adapter the
// machine gains later is told when it comes.
TEST_F(TopologyWatchTest, AMachineWithoutAdaptersIsAStatePolledOn) {
    Open(SupportTests::Scenario{});
    ASSERT_EQ(sim.TryLoad(R"({"timeline": [{"at": 3, "add_adapter": {"properties": {"AdapterIdLowPart": 5},
                                                                  "displays": [{"properties": {"DisplayTargetId": 7}}]}}]})"),
              "");
    TopologyWatch watch(wrapper);
    EXPECT_EQ(Polled(watch), Lines{});
    EXPECT_EQ(Polled(watch), Lines{});
    EXPECT_EQ(Polled(watch), (Lines{"adapter added 5", "display attached 5/7 active"}));
}

} // namespace
