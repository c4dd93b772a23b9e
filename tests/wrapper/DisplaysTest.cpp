// GetDisplaysInfo and the display handle table it fills.
#include <gtest/gtest.h>

#include "support/FailureLines.h"
#include "support/WrapperFixture.h"
#include "support/WrapperTestAccess.h"

namespace {

using SupportTests::Adapter;
using SupportTests::Display;
namespace FailureLines = SupportTests::FailureLines;
using SupportTests::LogLine;
using SupportTests::Scenario;
using VorkalApi::GfxDisplay;
using VorkalApi::WrapperTestAccess;

// Runs GetDisplaysInfo against a simulated vendor library and checks the returned list, the
// journaled calls, the new log lines and the rows of the display handle table. The adapter
// inventory comes first: GetAdaptersInfo has to run before GetDisplaysInfo, or there is nothing to
// walk. Tests that need only the result use List, which makes both calls in that order. Tests that
// inject a failure between the two calls, or look at the table after each one, make the calls
// themselves.
class Displays : public SupportTests::WrapperFixture {
protected:
    std::vector<GfxDisplay> List(const Scenario& scenario) {
        Open(scenario);
        wrapper.GetAdaptersInfo();
        // GetAdaptersInfo queries device properties and can log as well, so the journal and the
        // log mark are reset after it. Call counts and NewLines() in the tests then belong to
        // GetDisplaysInfo alone.
        sim.ClearJournal();
        MarkLog();
        return wrapper.GetDisplaysInfo();
    }
    // Keeps the order of the list, so one comparison checks which displays were kept and how they
    // were ordered.
    static std::vector<std::uint32_t> TargetIds(const std::vector<GfxDisplay>& displays) {
        std::vector<std::uint32_t> ids;
        for (const GfxDisplay& display : displays) {
            ids.push_back(display.TargetId);
        }
        return ids;
    }
};

TEST_F(Displays, ListsEveryFieldOfAnAttachedDisplay) {
    // The output, mux and converter fields get different numbers (3, 2, 5, 6), so two fields
    // filled from each other's source would show. State flags of 2 come out as attached but not
    // active.
    const auto displays = List(Scenario{}.add_adapter(
        Adapter{}.set_luid_low(11).set_luid_high(12).add_display(Display{}
                                                                     .set_target_id(0x1040)
                                                                     .set_output_type(3)
                                                                     .set_mux_type(2)
                                                                     .set_converter_output_type(5)
                                                                     .set_converter_type(6)
                                                                     .set_state_flags(2))));
    ASSERT_EQ(displays.size(), 1u);
    const GfxDisplay& display = displays[0];
    EXPECT_EQ(display.AdapterIndex, 0u);
    EXPECT_EQ(display.AdapterId, (VorkalApi::LUID{11, 12}));
    EXPECT_EQ(display.TargetId, 0x1040u);
    EXPECT_EQ(display.DisplayOutputType, 3u);
    EXPECT_EQ(display.AttachedDisplayMuxType, 2u);
    EXPECT_EQ(display.ProtocolConverterOutput, 5u);
    EXPECT_EQ(display.ProtocolConverterType, 6u);
    EXPECT_FALSE(display.IsDisplayActive);
    EXPECT_TRUE(display.IsDisplayAttached);
    EXPECT_TRUE(NewLines().empty());
}

TEST_F(Displays, FillsTheRowAndSendsAZeroFilledPropertiesRecord) {
    List(Scenario{}.add_adapter(Adapter{}.add_display(Display{}).add_display(Display{})));
    // A null row means the adapter has none, which differs from a row of size zero, so the pointer
    // is checked before it is read.
    const auto* row = WrapperTestAccess::DisplayRow(wrapper, 0);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->size(), 2u);
    // Index 1 is compared rather than 0, which shows that the second handle landed in the second
    // slot.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>((*row)[1]), sim.DisplayHandle(0, 1));
    const auto calls = sim.Calls("vklGetDisplayProperties");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].Arg("hDisplayOutput").value, sim.DisplayHandle(0, 1));
    using Properties = SupportTests::Records::DisplayProperties;
    const SupportTests::Bytes& sent = calls[0].Record("pProperties").received;
    ASSERT_EQ(sent.size(), Properties::kSize);
    EXPECT_EQ(SupportTests::ReadU32(sent, Properties::Size), Properties::kSize);
    // Starts right behind the size field, the one part of the record that must not be zero. The
    // ASSERT stops at the first non-zero byte and prints its offset.
    for (std::size_t offset = Properties::Size.end; offset < sent.size(); ++offset) {
        ASSERT_EQ(sent[offset], 0) << "byte " << offset;
    }
}

TEST_F(Displays, AdaptersInOrderAndDisplaysInEnumerationOrder) {
    // The ids fall (9, 4, 1), so a list sorted by id would fail here.
    const auto displays =
        List(Scenario{}
                 .add_adapter(Adapter{}.add_display(Display{}.set_target_id(9)).add_display(Display{}.set_target_id(4)))
                 .add_adapter(Adapter{}.add_display(Display{}.set_target_id(1))));
    EXPECT_EQ(TargetIds(displays), (std::vector<std::uint32_t>{9, 4, 1}));
    ASSERT_EQ(displays.size(), 3u);
    EXPECT_EQ(displays[2].AdapterIndex, 1u);
}

TEST_F(Displays, DetachedAndUnreadableDisplaysAreLeftOut) {
    // One display per outcome: flags of 1 lack the attached state, the second fails its properties
    // query, the third is plain. Only the failed query is logged; a detached display is dropped
    // silently.
    const auto displays =
        List(Scenario{}.add_adapter(Adapter{}
                                        .add_display(Display{}.set_target_id(1).set_state_flags(1))
                                        .add_display(Display{}.set_target_id(2).set_properties_result(0x40000071))
                                        .add_display(Display{}.set_target_id(3))));
    EXPECT_EQ(TargetIds(displays), (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(NewLines(),
              (std::vector<LogLine>{FailureLines::LineOf(FailureLines::DisplayPropertiesFail, 0x40000071)}));
}

TEST_F(Displays, NullDisplayHandlesAreSkippedWithoutAQuery) {
    const auto displays = List(Scenario{}.add_adapter(
        Adapter{}.add_display(Display{}.set_null_handle()).add_display(Display{}.set_target_id(5))));
    EXPECT_EQ(TargetIds(displays), (std::vector<std::uint32_t>{5}));
    // Two displays but one query: the null handle is passed over before the library is asked, and
    // without a log line.
    EXPECT_EQ(sim.Calls("vklGetDisplayProperties").size(), 1u);
    EXPECT_TRUE(NewLines().empty());
}

TEST_F(Displays, NonGraphicsAdapterListsItsDisplaysWithoutAnId) {
    const auto displays =
        List(Scenario{}
                 .add_adapter(Adapter{}.add_display(Display{}.set_target_id(8)))
                 .add_adapter(Adapter{}.set_device_type(0).set_luid_low(77).add_display(Display{}.set_target_id(7))));
    // The second adapter is not listed by GetAdaptersInfo, yet its displays are.
    ASSERT_EQ(TargetIds(displays), (std::vector<std::uint32_t>{8, 7}));
    // The adapter was given a low id part of 77, yet the display carries a default LUID.
    EXPECT_EQ(displays[1].AdapterId, VorkalApi::LUID{});
}

TEST_F(Displays, VersionRefusalOfTheAdapterPropertiesIsRetried) {
    const auto displays =
        List(Scenario{}.add_adapter(Adapter{}.set_refuse_version_2(true).set_luid_low(4).add_display(Display{})));
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].AdapterId.LowPart, 4u);
    // One adapter, two calls: the refused one and the retry. The low part of 4 above can only come
    // from the answer to the retry.
    EXPECT_EQ(sim.Calls("vklGetDeviceProperties").size(), 2u);
}

TEST_F(Displays, EachFailureSkipsOnlyItsAdapter) {
    // Each of the first four adapters stops at a different step: null handle, display count, a
    // count of zero, handle query. The fifth is sound and must still be listed, and the log lines
    // follow adapter order.
    const auto displays = List(Scenario{}
                                   .add_adapter(Adapter{}.set_null_handle())
                                   .add_adapter(Adapter{}.set_display_count_result(0x40000081).add_display(Display{}))
                                   .add_adapter(Adapter{})
                                   .add_adapter(Adapter{}.set_display_handles_result(0x40000082).add_display(Display{}))
                                   .add_adapter(Adapter{}.add_display(Display{}.set_target_id(50))));
    EXPECT_EQ(TargetIds(displays), (std::vector<std::uint32_t>{50}));
    EXPECT_EQ(NewLines(), (std::vector<LogLine>{
                              FailureLines::LineOf(FailureLines::NullAdapter, 0, {.index = "0"}),
                              FailureLines::LineOf(FailureLines::DisplayCountFails, 0x40000081),
                              FailureLines::LineOf(FailureLines::NoDisplays, 0),
                              FailureLines::LineOf(FailureLines::DisplayHandlesFail, 0x40000082),
                          }));
    EXPECT_EQ(WrapperTestAccess::DisplayRow(wrapper, 1), nullptr); // count failed: row unchanged
    EXPECT_NE(WrapperTestAccess::DisplayRow(wrapper, 3), nullptr); // handle query failed: new row stays
}

TEST_F(Displays, AdapterPropertiesFailureSkipsTheAdapterButKeepsItsRow) {
    // Listing the adapters would fail with the same answer, so the row comes from an
    // inventory made before the failure was injected.
    Open(Scenario{}.add_adapter(Adapter{}.add_display(Display{})));
    wrapper.GetAdaptersInfo();
    sim.FailCall("vklGetDeviceProperties", 0x40000091);
    EXPECT_TRUE(wrapper.GetDisplaysInfo().empty());
    // No mark was set, so this is the whole log, and it shows that the first inventory logged
    // nothing.
    EXPECT_EQ(log.Lines(),
              (std::vector<LogLine>{FailureLines::LineOf(FailureLines::DisplaysAdapterPropertiesFail, 0x40000091)}));
    // GetAdaptersInfo leaves rows empty, so this row was made by GetDisplaysInfo although the
    // adapter was then skipped. A row being present does not mean its displays were listed.
    EXPECT_NE(WrapperTestAccess::DisplayRow(wrapper, 0), nullptr);
}

TEST_F(Displays, ZeroDisplaysKeepsThePreviousRow) {
    Open(Scenario{}.add_adapter(Adapter{}.add_display(Display{})));
    wrapper.GetAdaptersInfo();
    wrapper.GetDisplaysInfo();
    // Copies the row itself, not the pointer; comparing through the pointer later would compare
    // the row with itself.
    const auto before = *WrapperTestAccess::DisplayRow(wrapper, 0);
    sim.FailCall("vklEnumerateDisplayOutputs", 0, 0); // answers success without writing a count
    MarkLog();
    EXPECT_TRUE(wrapper.GetDisplaysInfo().empty());
    // A count that was never written is taken as zero displays, which is logged with code 0 and
    // leaves the row alone.
    EXPECT_EQ(NewLines(), (std::vector<LogLine>{FailureLines::LineOf(FailureLines::NoDisplays, 0)}));
    EXPECT_EQ(*WrapperTestAccess::DisplayRow(wrapper, 0), before);
}

TEST_F(Displays, NothingToListWithoutAdapterInventory) {
    Open(Scenario{}.add_adapter(Adapter{}.add_display(Display{})));
    // Two ways to have nothing to walk: first an open context without an inventory, then an
    // inventory whose context was closed. Both give an empty list without a log line.
    EXPECT_TRUE(wrapper.GetDisplaysInfo().empty());
    EXPECT_TRUE(log.Lines().empty());
    wrapper.GetAdaptersInfo();
    wrapper.CloseVorkalLibraryHandle();
    EXPECT_TRUE(wrapper.GetDisplaysInfo().empty());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(Displays, ANewAdapterInventoryEmptiesEveryRow) {
    Open(Scenario{}.add_adapter(Adapter{}.add_display(Display{})));
    wrapper.GetAdaptersInfo();
    wrapper.GetDisplaysInfo();
    ASSERT_NE(WrapperTestAccess::DisplayRow(wrapper, 0), nullptr);
    wrapper.GetAdaptersInfo();
    // Listing adapters again drops the display handles read before, so GetDisplaysInfo has to run
    // again before a row can be used.
    EXPECT_EQ(WrapperTestAccess::DisplayRow(wrapper, 0), nullptr);
}

} // namespace
