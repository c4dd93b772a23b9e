// The attached display details: which displays are listed, in which order, with which power
// capabilities, and the DPST sub-feature test behind the Dpst flag.
#include <gtest/gtest.h>

#include "support/FailureLines.h"
#include "support/WrapperFixture.h"
#include "support/WrapperTestAccess.h"

namespace {

using SupportTests::Adapter;
using SupportTests::Display;
namespace FailureLines = SupportTests::FailureLines;
using SupportTests::LogLine;
using SupportTests::PowerSetting;
using SupportTests::Scenario;
using VorkalApi::DisplayDetails;
using VorkalApi::WrapperTestAccess;

// Reaches the walk over one adapter's row directly, without a public operation around it. The
// tests below count calls and log lines right after Enumerate, so they depend on it leaving both
// the journal and the new lines empty.
class Details : public SupportTests::WrapperFixture {
protected:
    std::vector<DisplayDetails> Of(std::uint32_t adapterIndex) {
        return WrapperTestAccess::AttachedDisplaysDetails(wrapper, adapterIndex);
    }
};

// One DPST setting for the simulated driver to answer with. Source 0 is AC and 1 is DC; in the
// supported mask 1 is backlight, 4 is OPST and 16 is EPSM. Feature 4 and plan 0 are the values the
// wrapper asks for, as the test of the sent record checks.
PowerSetting Dpst(std::int32_t source, std::uint32_t supported) {
    return PowerSetting{}.set_feature(4).set_plan(0).set_source(source).set_dpst_supported_features(supported);
}

TEST_F(Details, CapabilityBitsBecomeFlags) {
    // The value 4 means different things in the two masks: among the supported features it is the
    // DPST bit, left out here on purpose, and among the feature flags it is DRRS.
    Enumerate(Scenario{}.add_adapter(Adapter{}
                                         .add_display(Display{}.set_target_id(1).set_supported_features(1 | 2 | 8 | 16))
                                         .add_display(Display{}.set_target_id(2).set_feature_flags(4))));
    const auto details = Of(0);
    ASSERT_EQ(details.size(), 2u);
    const auto& first = details[0].powerCaps;
    EXPECT_TRUE(first.Fbc && first.Psr && first.Lrr && first.Lace);
    EXPECT_FALSE(first.Dpst || first.Drrs);
    const auto& second = details[1].powerCaps;
    EXPECT_TRUE(second.Drrs); // from the display's feature flags, with no capability bit at all
    EXPECT_FALSE(second.Fbc || second.Psr || second.Lrr || second.Lace || second.Dpst);
    // Without the DPST bit no DPST settings are read.
    EXPECT_TRUE(sim.Calls("vklGetPowerOptimizationSetting").empty());
}

TEST_F(Details, OrderIsTheRowOrderWithTheRowPosition) {
    // The ids are in no sorted order, so a list sorted by id would fail. The middle display is
    // active but not attached and is left out.
    Enumerate(Scenario{}.add_adapter(Adapter{}
                                         .add_display(Display{}.set_target_id(9))
                                         .add_display(Display{}.set_target_id(3).set_state_flags(1))
                                         .add_display(Display{}.set_target_id(4))));
    const auto details = Of(0);
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[0].displayId, 9u);
    EXPECT_EQ(details[0].displayIndex, 0u);
    EXPECT_EQ(details[1].displayId, 4u);
    // The index is the position in the adapter's row, so it skips the place of the display left
    // out: the second entry has index 2, not 1.
    EXPECT_EQ(details[1].displayIndex, 2u);
}

TEST_F(Details, AnAdapterWithMoreDisplaysThanTheStackRoomIsListedWhole) {
    // The lists of one walk live on the stack for up to 16 displays; more spill to the heap.
    Adapter adapter;
    // Of the 40 displays the 13 with i % 3 == 1 (1, 4 and so on up to 37) are not attached, so 27
    // are listed, still more than the 16 that fit on the stack. The last one, 39, is attached and
    // alone has LACE, so a walk cut short would lose the flag.
    for (std::uint32_t i = 0; i < 40; ++i) {
        Display display = Display{}.set_target_id(100 + i);
        if (i % 3 == 1) {
            display.set_state_flags(1); // active, not attached
        }
        if (i == 39) {
            display.set_supported_features(16); // LACE, on the last display only
        }
        adapter.add_display(display);
    }
    Enumerate(Scenario{}.add_adapter(adapter));
    const auto details = Of(0);
    ASSERT_EQ(details.size(), 27u);
    // Counts the results while i counts row positions. For i = 2, listed is 1: the second result
    // has id 102 and index 2.
    std::uint32_t listed = 0;
    for (std::uint32_t i = 0; i < 40; ++i) {
        if (i % 3 != 1) {
            EXPECT_EQ(details[listed].displayId, 100 + i);
            EXPECT_EQ(details[listed].displayIndex, i);
            ++listed;
        }
    }
    EXPECT_TRUE(details.back().powerCaps.Lace);
    // A public operation walks the same list to its end.
    EXPECT_TRUE(wrapper.GetPowerOptimizationCaps(0).Lace);
}

TEST_F(Details, OutOfRangeOrNullAdapterGivesNothingAndLogsNothing) {
    Enumerate(Scenario{}.add_adapter(Adapter{}.add_display(Display{})).add_adapter(Adapter{}.set_null_handle()));
    // With two adapters, index 2 is the first one out of range, and index 1 is in range but has a
    // null handle. Both end before any driver call, which the empty journal confirms.
    EXPECT_TRUE(Of(2).empty());
    EXPECT_TRUE(Of(1).empty());
    EXPECT_TRUE(sim.Journal().empty());
    EXPECT_TRUE(NewLines().empty());
}

TEST_F(Details, AdapterWithoutAnInventoriedRowGivesNothing) {
    Open(Scenario{}.add_adapter(Adapter{}.add_display(Display{})));
    // Fills the adapter table only. The display row stays absent until GetDisplaysInfo is called,
    // so the adapter has a valid handle here but no displays to walk.
    wrapper.GetAdaptersInfo();
    EXPECT_TRUE(Of(0).empty());
}

TEST_F(Details, CapabilityFailureLeavesTheDisplayOut) {
    // The failing display comes first, to show that the walk goes on to the next one. The log line
    // carries its target id, 21, so the display missing from the list can still be identified.
    Enumerate(Scenario{}.add_adapter(Adapter{}
                                         .add_display(Display{}.set_target_id(21).set_power_caps_result(0x400000A1))
                                         .add_display(Display{}.set_target_id(22))));
    const auto details = Of(0);
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0].displayId, 22u);
    EXPECT_EQ(NewLines(), (std::vector<LogLine>{FailureLines::LineOf(FailureLines::WalkCapsFail, 0x400000A1, 21)}));
}

// DPST counts as supported when bit 1 or bit 4 is set for at least one source. Masks 0 on AC and 4
// on DC give true; 16 on both gives false, because EPSM alone is not enough.
TEST_F(Details, DpstNeedsBacklightOrOpstOnAcOrDc) {
    struct Row {
        const char* name;
        std::uint32_t onAc;
        std::uint32_t onDc;
        bool dpst;
    };
    const Row rows[] = {
        {"neither", 16, 0, false},
        {"backlight on AC", 1, 0, true},
        {"OPST only on DC", 0, 4, true},
        {"EPSM alone", 16, 16, false},
    };
    Scenario scenario;
    Adapter adapter;
    for (const Row& row : rows) {
        // Each row becomes a display of its own with the DPST capability bit, without which its
        // settings would not be read at all. Display i therefore answers for rows[i].
        adapter.add_display(Display{}
                                .set_supported_features(4)
                                .add_power_setting(Dpst(0, row.onAc))
                                .add_power_setting(Dpst(1, row.onDc)));
    }
    Enumerate(scenario.add_adapter(adapter));
    const auto details = Of(0);
    ASSERT_EQ(details.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(details[i].powerCaps.Dpst, rows[i].dpst);
    }
    // Both sources are always asked, even when AC already answered yes.
    EXPECT_EQ(sim.Calls("vklGetPowerOptimizationSetting").size(), 2 * std::size(rows));
}

TEST_F(Details, DpstSettingsReadSendsTheBalancedPlanForEachSource) {
    // No power setting is given to the display, since only the requests matter here and the
    // returned details are ignored.
    Enumerate(Scenario{}.add_adapter(Adapter{}.add_display(Display{}.set_supported_features(4))));
    Of(0);
    const auto calls = sim.Calls("vklGetPowerOptimizationSetting");
    ASSERT_EQ(calls.size(), 2u);
    // The loop number serves as both call position and expected source, which also fixes the
    // order: AC first, then DC.
    for (std::uint32_t source = 0; source < 2; ++source) {
        SCOPED_TRACE(source);
        EXPECT_EQ(calls[source].Arg("hDisplayOutput").value, sim.DisplayHandle(0, 0));
        using Settings = SupportTests::Records::PowerOptimizationSettings;
        const SupportTests::Bytes& sent = calls[source].Record("pPowerOptimizationSettings").received;
        ASSERT_EQ(sent.size(), Settings::kSize);
        EXPECT_EQ(SupportTests::ReadU32(sent, Settings::Size), Settings::kSize);
        EXPECT_EQ(SupportTests::ReadU32(sent, Settings::Version.offset), 0u);   // Version and the three bytes after it
        EXPECT_EQ(SupportTests::ReadU32(sent, Settings::OptimizationPlan), 0u); // balanced
        EXPECT_EQ(SupportTests::ReadU32(sent, Settings::OptimizationFeature), 4u);
        EXPECT_EQ(SupportTests::ReadU32(sent, Settings::OptimizationPowerSource), source);
        // The bytes between the feature and the power source must be zero, so nothing left over in
        // memory reaches the driver.
        for (std::size_t offset = Settings::OptimizationFeature.end; offset < Settings::OptimizationPowerSource.offset;
             ++offset) {
            ASSERT_EQ(sent[offset], 0) << "byte " << offset;
        }
    }
}

TEST_F(Details, FailedDpstReadsCountAsFalseAndAreLogged) {
    // Both sources would report backlight, so only the failed reads can make the flag false.
    // Unlike a failed capability query, this keeps the display in the list, and a failure on AC
    // does not stop the read for DC: each logs its own line, in that order.
    Enumerate(
        Scenario{}.add_adapter(Adapter{}.add_display(Display{}
                                                         .set_target_id(6)
                                                         .set_supported_features(4)
                                                         .add_power_setting(Dpst(0, 1).set_get_result(0x400000B1))
                                                         .add_power_setting(Dpst(1, 1).set_get_result(0x400000B2)))));
    const auto details = Of(0);
    ASSERT_EQ(details.size(), 1u);
    EXPECT_FALSE(details[0].powerCaps.Dpst);
    EXPECT_EQ(NewLines(), (std::vector<LogLine>{FailureLines::LineOf(FailureLines::WalkDpstInfoFails, 0x400000B1),
                                                FailureLines::LineOf(FailureLines::WalkDpstInfoFails, 0x400000B2)}));
}

} // namespace
