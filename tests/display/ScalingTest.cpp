// Display scaling: the supported set, the current scaling, and the record a set sends, with
// the hardware mode set decided from the current type when the request is custom scaling.
#include <gtest/gtest.h>

#include "DisplayFixture.h"

namespace DisplayTests {
namespace {

using SupportTests::Scaling;
using SupportTests::ScalingSettings;
using VorkalApi::DisplayScalingValues;
using VorkalApi::ScalingRequestType;

using Caps = Records::ScalingCaps;
using Settings = Records::ScalingSettings;

// The raw numbers that travel in the vendor record, one bit each, so a supported set is their
// union: 31 holds the bits 1, 2, 4, 8 and 16. Writing them as plain numbers makes the rows below
// fail if a ScalingRequestType enumerator stops matching its number.
constexpr std::uint32_t kCentered = 2;
constexpr std::uint32_t kStretched = 4;
constexpr std::uint32_t kCustom = 16;

// A caller's record with every field set, so that a field an operation must not touch shows.
DisplayScalingValues Passed() {
    // 31 and 32 differ from each other and from the sizes the simulated displays hold (70 x 71, 80
    // x 90), so swapped, overwritten or kept values can be told apart.
    DisplayScalingValues values;
    values.ScalingType = ScalingRequestType::AspectRatioCenteredMax;
    values.Enable = true;
    values.CustomScalingX = 31;
    values.CustomScalingY = 32;
    values.HardwareModeSet = true;
    return values;
}

// EXPECT rather than ASSERT, so one run reports every field that differs. A field added to
// DisplayScalingValues needs its own line here, or changes to it go unnoticed.
void ExpectEqual(const DisplayScalingValues& actual, const DisplayScalingValues& expected) {
    EXPECT_EQ(actual.ScalingType, expected.ScalingType);
    EXPECT_EQ(actual.Enable, expected.Enable);
    EXPECT_EQ(actual.CustomScalingX, expected.CustomScalingX);
    EXPECT_EQ(actual.CustomScalingY, expected.CustomScalingY);
    EXPECT_EQ(actual.HardwareModeSet, expected.HardwareModeSet);
}

// The scaling settings record a set sends.
Bytes SetRecord(std::uint32_t type, std::uint32_t x, std::uint32_t y, bool modeSet) {
    // The enable byte has no parameter because a set sends 1 whatever the request's Enable says.
    // The type is the raw number, not the enum.
    return RecordBytes(Settings::kSize)
        .U32(Settings::Size, Settings::kSize)
        .U8(Settings::Version, 1)
        .U8(Settings::ScalingEnable, 1)
        .U32(Settings::ScalingTypeValue, type)
        .U32(Settings::CustomScalingXValue, x)
        .U32(Settings::CustomScalingYValue, y)
        .U8(Settings::HardwareModeSetFlag, modeSet ? 1 : 0)
        .bytes();
}

// With 31 as the supported set, kCentered, kStretched and kCustom are all in it, so support is
// never what separates one row from another.
Display ScalingDisplay(std::uint32_t targetId, ScalingSettings current) {
    return Display{}.set_target_id(targetId).set_scaling(Scaling{}.set_supported_types(31).set_current(current));
}

using ScalingTest = DisplayFixture;

TEST_F(ScalingTest, CapabilityGivesTheSupportedSetAndTouchesNothingElse) {
    Enumerate(Scenario{}.add_adapter(
        Adapter{}.add_display(Display{}.set_target_id(5).set_scaling(Scaling{}.set_supported_types(1 | 2 | 4)))));
    // All five fields start out filled, so the four that the capability read must leave alone are
    // checked as well.
    DisplayScalingValues values = Passed();
    ASSERT_TRUE(wrapper.GetSupportedScalingCapability(0, 5, values));
    DisplayScalingValues expected = Passed();
    // ScalingType carries the whole mask here, not a single type: 1 | 2 | 4 comes back as 7, hence
    // the cast.
    expected.ScalingType = static_cast<ScalingRequestType>(7);
    ExpectEqual(values, expected);
    const auto sent = Sent("vklGetSupportedScalingCapability", "pScalingCaps");
    ASSERT_EQ(sent.size(), 1u);
    // The request carries its size and, unlike the settings record of the current read, no
    // version.
    EXPECT_EQ(sent[0], RecordBytes(Caps::kSize).U32(Caps::Size, Caps::kSize).bytes());
    EXPECT_TRUE(NewLines().empty());
}

TEST_F(ScalingTest, CurrentScalingCopiesTheCustomValuesOnlyForCustom) {
    // Each expected record is Passed() with the read laid over it. Type and enable are taken from
    // the display in every row, 31 x 32 survives unless the type is custom, and HardwareModeSet
    // stays true because the read does not write it. Zeros count as values: custom at 0 x 0
    // replaces 31 x 32.
    const struct {
        const char* name;
        ScalingSettings current;
        DisplayScalingValues expected;
    } rows[] = {
        {"stretched",
         ScalingSettings{}.set_type(kStretched).set_enable(true).set_custom_x(70).set_custom_y(71),
         {ScalingRequestType::Stretched, true, 31, 32, true}},
        {"custom",
         ScalingSettings{}.set_type(kCustom).set_enable(true).set_custom_x(80).set_custom_y(90),
         {ScalingRequestType::Custom, true, 80, 90, true}},
        {"custom and disabled",
         ScalingSettings{}.set_type(kCustom).set_custom_x(0).set_custom_y(0),
         {ScalingRequestType::Custom, false, 0, 0, true}},
        {"a type the library does not know",
         ScalingSettings{}.set_type(0x40).set_enable(true),
         {static_cast<ScalingRequestType>(0x40), true, 31, 32, true}},
    };
    Adapter adapter;
    // Row i becomes the display with target id i + 1, and the second loop uses the same shift to
    // reach it.
    for (std::uint32_t i = 0; i < std::size(rows); ++i) {
        adapter.add_display(ScalingDisplay(i + 1, rows[i].current));
    }
    Enumerate(Scenario{}.add_adapter(adapter));
    for (std::uint32_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        // Without this the calls of earlier rows would still be in the journal and the size check
        // of 1 would fail from the second row on.
        sim.ClearJournal();
        DisplayScalingValues values = Passed();
        ASSERT_TRUE(wrapper.GetCurrentScaling(0, i + 1, values));
        ExpectEqual(values, rows[i].expected);
        const auto sent = Sent("vklGetCurrentScaling", "pGetCurrentScalingType");
        ASSERT_EQ(sent.size(), 1u);
        // Nothing of the caller's record goes out: only size and version are set, not 31 x 32 or
        // the type.
        EXPECT_EQ(sent[0],
                  RecordBytes(Settings::kSize).U32(Settings::Size, Settings::kSize).U8(Settings::Version, 1).bytes());
    }
}

TEST_F(ScalingTest, ANonCustomSetSendsTheTypeEnabledWithoutCustomValuesOrModeSet) {
    Enumerate(Scenario{}.add_adapter(
        Adapter{}.add_display(ScalingDisplay(5, ScalingSettings{}.set_type(kCustom).set_custom_x(7).set_custom_y(8)))));
    // Apart from the type, each field differs from what must be sent: Enable false goes out as 1,
    // 80 x 90 as 0 x 0 and HardwareModeSet true as 0. The display's own 7 x 8 would show too if it
    // leaked into the record.
    DisplayScalingValues request;
    request.ScalingType = ScalingRequestType::Stretched;
    request.Enable = false;
    request.CustomScalingX = 80;
    request.CustomScalingY = 90;
    request.HardwareModeSet = true;
    ASSERT_TRUE(wrapper.SetCurrentScaling(0, 5, request));
    EXPECT_EQ(Sent("vklSetCurrentScaling", "pSetScalingType"), std::vector<Bytes>{SetRecord(kStretched, 0, 0, false)});
    EXPECT_TRUE(sim.Calls("vklGetCurrentScaling").empty()); // only custom scaling reads first
    // The operation takes the request by non-const reference, so this checks that the values it
    // sends are not written back.
    ExpectEqual(request, {ScalingRequestType::Stretched, false, 80, 90, true});
}

TEST_F(ScalingTest, CustomSetDecidesModeSetAndValuesFromTheCurrentScaling) {
    const struct {
        const char* name;
        ScalingSettings current;
        std::uint32_t currentReadResult;
        Bytes sent;
    } rows[] = {
        {"switch from centred", ScalingSettings{}.set_type(kCentered).set_enable(true), 0,
         SetRecord(kCustom, 100, 100, true)},
        // The read fills custom values only for custom scaling, so these never count.
        {"switch from stretched with custom values on the display",
         ScalingSettings{}.set_type(kStretched).set_custom_x(30).set_custom_y(40), 0,
         SetRecord(kCustom, 100, 100, true)},
        {"custom already current", ScalingSettings{}.set_type(kCustom).set_custom_x(30).set_custom_y(40), 0,
         SetRecord(kCustom, 80, 90, false)},
        {"custom current at 0 x 0", ScalingSettings{}.set_type(kCustom), 0, SetRecord(kCustom, 80, 90, false)},
        {"current read fails", ScalingSettings{}.set_type(kCentered), 0x40000E11, SetRecord(kCustom, 80, 90, false)},
    };
    Adapter adapter;
    for (std::uint32_t i = 0; i < std::size(rows); ++i) {
        Display display = ScalingDisplay(i + 1, rows[i].current);
        display.scaling->set_get_result(rows[i].currentReadResult);
        adapter.add_display(display);
    }
    Enumerate(Scenario{}.add_adapter(adapter));
    for (std::uint32_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        sim.ClearJournal();
        MarkLog();
        DisplayScalingValues request;
        request.ScalingType = ScalingRequestType::Custom;
        request.CustomScalingX = 80;
        request.CustomScalingY = 90;
        ASSERT_TRUE(wrapper.SetCurrentScaling(0, i + 1, request));
        EXPECT_EQ(Sent("vklSetCurrentScaling", "pSetScalingType"), std::vector<Bytes>{rows[i].sent});
        ExpectEqual(request, {ScalingRequestType::Custom, false, 80, 90, false});
        std::vector<LogLine> lines;
        if (rows[i].currentReadResult != 0) {
            lines.push_back(
                FailureLines::LineOf(FailureLines::ScalingReadBeforeSetFails, rows[i].currentReadResult, i + 1));
        }
        EXPECT_EQ(NewLines(), lines);
    }
}

TEST_F(ScalingTest, CustomSetReadsTheCurrentScalingThroughTheWholePublicRead) {
    Enumerate(Scenario{}.add_adapter(Adapter{}.add_display(ScalingDisplay(5, ScalingSettings{}.set_type(kCentered)))));
    DisplayScalingValues request;
    request.ScalingType = ScalingRequestType::Custom;
    ASSERT_TRUE(wrapper.SetCurrentScaling(0, 5, request));
    std::vector<std::string> functions;
    // The whole journal is compared in order, so the expected list holds only if Enumerate leaves
    // the journal empty.
    for (const JournalEntry& call : sim.Journal()) {
        functions.push_back(call.function);
    }
    // The set's own details, then the read's own details, then the read and the set.
    EXPECT_EQ(functions, (std::vector<std::string>{"vklGetDisplayProperties", "vklGetPowerOptimizationCaps",
                                                   "vklGetDisplayProperties", "vklGetPowerOptimizationCaps",
                                                   "vklGetCurrentScaling", "vklSetCurrentScaling"}));
}

TEST_F(ScalingTest, ASetIsWhatTheNextReadReports) {
    Enumerate(Scenario{}.add_adapter(Adapter{}.add_display(ScalingDisplay(5, ScalingSettings{}.set_type(kCentered)))));
    DisplayScalingValues request;
    request.ScalingType = ScalingRequestType::Custom;
    ASSERT_TRUE(wrapper.SetCurrentScaling(0, 5, request));
    // A fresh record, because the read does not write HardwareModeSet: it shows the default false
    // here although the set sent 1. Enable is true because a set always sends it, and 100 x 100
    // comes from the switch from centred to custom.
    DisplayScalingValues read;
    ASSERT_TRUE(wrapper.GetCurrentScaling(0, 5, read));
    ExpectEqual(read, {ScalingRequestType::Custom, true, 100, 100, false});
}

TEST_F(ScalingTest, AFailedVendorCallGivesFalseAndItsLineAndLeavesTheRecord) {
    const struct {
        const char* name;
        Scaling scaling;
        ScalingRequestType requestType;
        bool (VorkalApi::Wrapper::*operation)(std::uint32_t, std::uint32_t, DisplayScalingValues&);
        std::vector<LogLine> lines;
    } rows[] = {
        {"capabilities",
         Scaling{}.set_caps_result(0x40000E21),
         ScalingRequestType::Identity,
         &VorkalApi::Wrapper::GetSupportedScalingCapability,
         {FailureLines::LineOf(FailureLines::ScalingCapsFail, 0x40000E21, 1)}},
        {"current scaling",
         Scaling{}.set_get_result(0x40000E22),
         ScalingRequestType::Identity,
         &VorkalApi::Wrapper::GetCurrentScaling,
         {FailureLines::LineOf(FailureLines::ScalingReadFails, 0x40000E22, 2)}},
        {"set",
         Scaling{}.set_set_result(0x40000E23),
         ScalingRequestType::Centered,
         &VorkalApi::Wrapper::SetCurrentScaling,
         {FailureLines::LineOf(FailureLines::ScalingWriteFails, 0x40000E23, 3)}},
        {"custom set after a successful read",
         Scaling{}.set_set_result(0x40000E24),
         ScalingRequestType::Custom,
         &VorkalApi::Wrapper::SetCurrentScaling,
         {FailureLines::LineOf(FailureLines::ScalingWriteFails, 0x40000E24, 4)}},
    };
    Adapter adapter;
    for (std::uint32_t i = 0; i < std::size(rows); ++i) {
        adapter.add_display(Display{}.set_target_id(i + 1).set_scaling(rows[i].scaling));
    }
    Enumerate(Scenario{}.add_adapter(adapter));
    for (std::uint32_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        MarkLog();
        DisplayScalingValues values = Passed();
        values.ScalingType = rows[i].requestType;
        const DisplayScalingValues before = values;
        EXPECT_FALSE((wrapper.*rows[i].operation)(0, i + 1, values));
        ExpectEqual(values, before);
        EXPECT_EQ(NewLines(), rows[i].lines);
    }
}

} // namespace
} // namespace DisplayTests
