// Display power saving: the read of the first DPST display that answers, and the change that
// writes back that display's record as read with one aspect changed.
#include <gtest/gtest.h>

#include "PowerFixture.h"

namespace PowerTests {
namespace {

using SupportTests::PowerSetting;
using VorkalApi::DpstRequestType;
using VorkalApi::DpstSettingRequest;

// Runs wrapper.GetSetDpst against a simulated driver. Each test describes adapters and displays in
// a Scenario, enumerates them, sends a request and then checks three things: the request as the
// caller sees it, the driver calls in the simulator's journal, and the new log lines. A GetAll
// request reads displays in order until one answers; the other types read a display's record and
// write it back, moving on to the next display if either step fails. The helpers below must agree
// on one power source and plan, or the simulator would not answer with the intended record.
constexpr std::uint32_t kDpstCap = 4;
// A capability other than DPST, for displays that the search has to pass over.
constexpr std::uint32_t kFbcCap = 1;

using Dpst = PowerFixture;

// Requests use DC and the power saver plan, so their records differ from the balanced ones
// the display details read.
DpstSettingRequest Request(DpstRequestType type) {
    // The DPST fields are left at their defaults, which ExpectUntouched later expects to be false
    // and zero.
    DpstSettingRequest request;
    request.RequestType = type;
    request.PowerSource = VorkalApi::VKL_POWER_SOURCE_DC;
    request.PowerPlan = VorkalApi::VKL_POWER_OPTIMIZATION_PLAN_POWER_SAVER;
    return request;
}

// The display's DPST setting for the requests' key: level 40 in 20..80, DPST on, backlight,
// OPST and EPSM supported, OPST, backlight and EPSM enabled (21).
PowerSetting Current() {
    // Plan 2 and source 1 form the key that Request() asks for. The feature mask 21 is 16 (EPSM) +
    // 4 (OPST) + 1 (backlight). Tests chain further setters on the returned value to change single
    // fields.
    return PowerSetting{}
        .set_feature(4)
        .set_plan(2)
        .set_source(1)
        .set_enable(true)
        .set_dpst_min_level(20)
        .set_dpst_max_level(80)
        .set_dpst_level(40)
        .set_dpst_supported_features(21)
        .set_dpst_enabled_features(21);
}

// A display that the details list with Dpst true (backlight on the balanced plan, AC).
Display DpstDisplay(std::uint32_t targetId, PowerSetting current = Current()) {
    // Two records for the same feature: the first, on the default key, makes the display count as
    // a DPST display; the second is the one the requests read and write. Without the first,
    // GetSetDpst would skip the display.
    return Display{}
        .set_target_id(targetId)
        .set_supported_features(kDpstCap)
        .add_power_setting(PowerSetting{}.set_feature(4).set_dpst_supported_features(1))
        .add_power_setting(current);
}

// Fits only requests that come straight from Request(), because it compares the DPST fields with
// their defaults rather than with a saved copy.
void ExpectUntouched(const DpstSettingRequest& request, DpstRequestType type) {
    EXPECT_EQ(request.RequestType, type);
    EXPECT_EQ(request.PowerSource, VorkalApi::VKL_POWER_SOURCE_DC);
    EXPECT_EQ(request.PowerPlan, VorkalApi::VKL_POWER_OPTIMIZATION_PLAN_POWER_SAVER);
    EXPECT_FALSE(request.DpstEnable);
    EXPECT_EQ(request.DpstInfo.MinLevel, 0u);
    EXPECT_EQ(request.DpstInfo.MaxLevel, 0u);
    EXPECT_EQ(request.DpstInfo.Level, 0u);
    EXPECT_FALSE(request.DpstInfo.EpsmSupported || request.DpstInfo.EpsmEnable || request.DpstInfo.OpstSupported);
}

TEST_F(Dpst, GetAllAnswersFromTheFirstDpstDisplay) {
    // Display 3 lacks the capability, 5 should answer, and 6 could answer too but must not be
    // reached. Display 5 has different supported and enabled masks, so mixing up the two would
    // show.
    Enumerate(Scenario{}.add_adapter(
        Adapter{}
            .add_display(Display{}.set_target_id(3).set_supported_features(kFbcCap))
            .add_display(DpstDisplay(5, Current().set_dpst_supported_features(16 | 1).set_dpst_enabled_features(4)))
            .add_display(DpstDisplay(6))));
    DpstSettingRequest request = Request(VorkalApi::GetAll);
    EXPECT_TRUE(wrapper.GetSetDpst(0, request));
    EXPECT_TRUE(request.DpstEnable);
    EXPECT_EQ(request.DpstInfo.MinLevel, 20u);
    EXPECT_EQ(request.DpstInfo.MaxLevel, 80u);
    EXPECT_EQ(request.DpstInfo.Level, 40u);
    // The supported mask is 16 | 1 = 17: the EPSM bit is set, and bit 4 for OPST is clear.
    EXPECT_TRUE(request.DpstInfo.EpsmSupported);
    EXPECT_FALSE(request.DpstInfo.EpsmEnable); // enabled 4 is OPST, not EPSM
    EXPECT_FALSE(request.DpstInfo.OpstSupported);
    EXPECT_EQ(request.RequestType, VorkalApi::GetAll);
    EXPECT_EQ(request.PowerSource, VorkalApi::VKL_POWER_SOURCE_DC);
    EXPECT_EQ(request.PowerPlan, VorkalApi::VKL_POWER_OPTIMIZATION_PLAN_POWER_SAVER);

    const auto reads = PowerSaverCalls("vklGetPowerOptimizationSetting");
    ASSERT_EQ(reads.size(), 1u); // display 6 is not asked
    // Handles go by position, not target id: adapter 0, display index 1 is the display with target
    // id 5.
    EXPECT_EQ(reads[0].Arg("hDisplayOutput").value, sim.DisplayHandle(0, 1));
    EXPECT_EQ(reads[0].Record("pPowerOptimizationSettings").received, PowerSaverOnDc(4)); // DPST
    EXPECT_TRUE(sim.Calls("vklSetPowerOptimizationSetting").empty());
    EXPECT_TRUE(NewLines().empty());
}

TEST_F(Dpst, AFailedReadMovesOnToTheNextDpstDisplay) {
    Enumerate(Scenario{}.add_adapter(
        Adapter{}
            .add_display(DpstDisplay(5, Current().set_get_result(0x40000061)))
            .add_display(DpstDisplay(6, Current().set_dpst_level(77).set_dpst_supported_features(4)))));
    DpstSettingRequest request = Request(VorkalApi::GetAll);
    EXPECT_TRUE(wrapper.GetSetDpst(0, request));
    EXPECT_EQ(request.DpstInfo.Level, 77u);
    EXPECT_TRUE(request.DpstInfo.OpstSupported);
    EXPECT_FALSE(request.DpstInfo.EpsmSupported);
    EXPECT_EQ(NewLines(), (std::vector<LogLine>{FailureLines::LineOf(FailureLines::DpstReadFails, 0x40000061, 5)}));
}

TEST_F(Dpst, EveryDisplayFailingGivesFalseAndLeavesTheRequest) {
    Enumerate(Scenario{}
                  .add_adapter(Adapter{}
                                   .add_display(DpstDisplay(5, Current().set_get_result(0x40000061)))
                                   .add_display(DpstDisplay(6, Current().set_get_result(0x40000063))))
                  .add_adapter(Adapter{}
                                   .add_display(DpstDisplay(7, Current().set_get_result(0x40000061)))
                                   .add_display(DpstDisplay(8, Current().set_set_result(0x40000062)))));
    DpstSettingRequest read = Request(VorkalApi::GetAll);
    EXPECT_FALSE(wrapper.GetSetDpst(0, read));
    ExpectUntouched(read, VorkalApi::GetAll);
    DpstSettingRequest set = Request(VorkalApi::SetDpst);
    EXPECT_FALSE(wrapper.GetSetDpst(1, set));
    ExpectUntouched(set, VorkalApi::SetDpst);
    EXPECT_EQ(NewLines(), (std::vector<LogLine>{FailureLines::LineOf(FailureLines::DpstReadFails, 0x40000061, 5),
                                                FailureLines::LineOf(FailureLines::DpstReadFails, 0x40000063, 6),
                                                FailureLines::LineOf(FailureLines::DpstReadFails, 0x40000061, 7),
                                                FailureLines::LineOf(FailureLines::DpstWriteFails, 0x40000062, 8)}));
}

TEST_F(Dpst, AFailedWriteReadsAndWritesTheNextDisplayAfresh) {
    Enumerate(Scenario{}.add_adapter(Adapter{}
                                         .add_display(DpstDisplay(5, Current().set_set_result(0x40000062)))
                                         .add_display(DpstDisplay(6, Current().set_dpst_level(60)))));
    DpstSettingRequest request = Request(VorkalApi::SetDpst);
    EXPECT_TRUE(wrapper.GetSetDpst(0, request));
    EXPECT_EQ(NewLines(), (std::vector<LogLine>{FailureLines::LineOf(FailureLines::DpstWriteFails, 0x40000062, 5)}));
    const auto reads = PowerSaverCalls("vklGetPowerOptimizationSetting");
    const auto writes = sim.Calls("vklSetPowerOptimizationSetting");
    ASSERT_EQ(reads.size(), 2u);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].Arg("hDisplayOutput").value, sim.DisplayHandle(0, 1));
    const Bytes& sent = writes[1].Record("pPowerOptimizationSettings").received;
    EXPECT_EQ(ReadU8(sent, Settings::DpstLevel), 60); // display 6's own level
    EXPECT_EQ(ReadU8(sent, Settings::OptimizationEnable), 0);
}

TEST_F(Dpst, NoDpstDisplayMeansNoCallAndNoLine) {
    Enumerate(Scenario{}
                  .add_adapter(Adapter{}
                                   .add_display(Display{}.set_supported_features(kFbcCap))
                                   .add_display(
                                       // DPST bit, but neither backlight nor OPST: not a DPST display.
                                       Display{}.set_supported_features(kDpstCap).add_power_setting(
                                           PowerSetting{}.set_feature(4).set_dpst_supported_features(16))))
                  .add_adapter(Adapter{}));
    // Three ways of having no DPST display: adapter 0 has two unsuitable ones, adapter 1 has none
    // at all, and index 2 is past the last adapter.
    for (const std::uint32_t adapter : {0u, 1u, 2u}) {
        SCOPED_TRACE(adapter);
        for (const DpstRequestType type : {VorkalApi::GetAll, VorkalApi::SetLevel}) {
            DpstSettingRequest request = Request(type);
            EXPECT_FALSE(wrapper.GetSetDpst(adapter, request));
            ExpectUntouched(request, type);
        }
    }
    EXPECT_TRUE(PowerSaverCalls("vklGetPowerOptimizationSetting").empty());
    EXPECT_TRUE(sim.Calls("vklSetPowerOptimizationSetting").empty());
    EXPECT_TRUE(NewLines().empty());
}

TEST_F(Dpst, LevelIsClampedOnItsFullValueThenNarrowed) {
    Enumerate(Scenario{}.add_adapter(Adapter{}.add_display(DpstDisplay(5))));
    struct Row {
        std::uint32_t level;
        std::uint8_t sent;
    };
    // The range is 20..80. The values past 255 show the order of the steps: cut to eight bits
    // first, 256 would become 0 and be raised to 20, and 300 would become 44 and pass unchanged.
    // Clamped first, both give 80.
    const Row rows[] = {{10, 20}, {20, 20}, {50, 50}, {80, 80}, {90, 80}, {256, 80}, {300, 80}, {0xFFFFFFFF, 80}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        // Drops the calls of the row before, so that exactly one write is expected and writes[0]
        // belongs to this row.
        sim.ClearJournal();
        DpstSettingRequest request = Request(VorkalApi::SetLevel);
        request.DpstInfo.Level = row.level;
        EXPECT_TRUE(wrapper.GetSetDpst(0, request));
        EXPECT_EQ(request.DpstInfo.Level, row.level); // the caller's value, not the one sent
        const auto writes = sim.Calls("vklSetPowerOptimizationSetting");
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(ReadU8(writes[0].Record("pPowerOptimizationSettings").received, Settings::DpstLevel), row.sent);
    }
    EXPECT_TRUE(NewLines().empty());
}

// The set record is the read record as answered, byte for byte, but for Size (44, whatever
// the answer said), OptimizationEnable, DpstLevel and DpstEnabledFeatures (EPSM alone).
TEST_F(Dpst, TheWriteIsTheRecordReadWithOneAspectChanged) {
    // The answered Size of 48 differs from the 44 that must be sent, and the fill gives the
    // unnamed bytes a value that a freshly zeroed record would not have.
    Enumerate(Scenario{}.add_adapter(
        Adapter{}.add_display(DpstDisplay(5, Current().set_answer_size(48).set_unnamed_fill(0xA5)))));
    // The type is a plain integer so that a row can hold 7, which is none of the named request
    // types. The sent... fields are the values expected in the written record.
    struct Row {
        const char* name;
        std::int32_t type;
        bool dpstEnable;
        bool epsmEnable;
        std::uint32_t level;
        std::uint8_t sentEnable;
        std::uint8_t sentLevel;
        std::uint32_t sentEnabledFeatures;
    };
    // Each row reads what the row before it wrote.
    const Row rows[] = {
        {"SetEpsm off drops OPST and backlight too", VorkalApi::SetEpsm, true, false, 0, 1, 40, 0},
        {"SetEpsm on", VorkalApi::SetEpsm, false, true, 0, 1, 40, 16},
        {"SetDpst off keeps level and EPSM", VorkalApi::SetDpst, false, false, 0, 0, 40, 16},
        {"SetLevel", VorkalApi::SetLevel, true, false, 70, 0, 70, 16},
        {"SetDpst on", VorkalApi::SetDpst, true, false, 0, 1, 70, 16},
        {"type 7 writes back what it read", 7, false, false, 25, 1, 70, 16},
    };
    // The enumeration is not repeated, so the simulator's state carries over and the order of the
    // rows matters. The record starts with enable 1, level 40 and features 21; the first row
    // leaves features 0, the second 16, the third enable 0, the fourth level 70 and the fifth
    // enable 1. Several rows also fill in fields their type must ignore: SetLevel asks for enable
    // true but 0 is sent, and type 7 asks for level 25 but 70 is sent.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sim.ClearJournal();
        DpstSettingRequest request = Request(static_cast<DpstRequestType>(row.type));
        request.DpstEnable = row.dpstEnable;
        request.DpstInfo.EpsmEnable = row.epsmEnable;
        request.DpstInfo.Level = row.level;
        EXPECT_TRUE(wrapper.GetSetDpst(0, request));
        const auto reads = PowerSaverCalls("vklGetPowerOptimizationSetting");
        const auto writes = sim.Calls("vklSetPowerOptimizationSetting");
        ASSERT_EQ(reads.size(), 1u);
        ASSERT_EQ(writes.size(), 1u);
        // The read is taken as the driver answered it and the write as the driver received it, so
        // the comparison covers everything the wrapper does in between.
        const Bytes& read = reads[0].Record("pPowerOptimizationSettings").answered;
        const Bytes& sent = writes[0].Record("pPowerOptimizationSettings").received;
        // Confirms that the answer really carried the odd size; otherwise the check of the sent
        // Size below would prove nothing.
        ASSERT_EQ(ReadU32(read, Settings::Size), 48u);
        ASSERT_EQ(read.size(), Settings::kSize);
        ASSERT_EQ(sent.size(), Settings::kSize);
        EXPECT_EQ(ReadU32(sent, Settings::Size), Settings::kSize);
        EXPECT_EQ(ReadU8(sent, Settings::OptimizationEnable), row.sentEnable);
        EXPECT_EQ(ReadU8(sent, Settings::DpstLevel), row.sentLevel);
        EXPECT_EQ(ReadU32(sent, Settings::DpstEnabledFeatures), row.sentEnabledFeatures);
        // Every other byte went back as it was read.
        const auto written = [](std::size_t offset, auto field) {
            // The end is exclusive: the byte at field.end already belongs to whatever follows the
            // field.
            return offset >= field.offset && offset < field.end;
        };
        // Starts after Size, which differs on purpose (48 read, 44 sent) and has been checked
        // above.
        for (std::size_t offset = Settings::Size.end; offset < Settings::kSize; ++offset) {
            if (written(offset, Settings::OptimizationEnable) || written(offset, Settings::DpstLevel) ||
                written(offset, Settings::DpstEnabledFeatures)) {
                continue;
            }
            EXPECT_EQ(sent[offset], read[offset]) << "byte " << offset;
        }
        // The loop would also pass if both records held zeros here; this shows that the fill was
        // present and survived.
        EXPECT_EQ(sent[Settings::Version.end], 0xA5); // the unnamed bytes went back as answered
    }
}

} // namespace
} // namespace PowerTests
