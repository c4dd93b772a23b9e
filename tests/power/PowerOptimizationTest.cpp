// Power optimization capabilities of an adapter's displays together, and the on/off settings
// of FBC, PSR and LRR on every display that supports them.
#include <gtest/gtest.h>

#include "PowerFixture.h"

namespace PowerTests {
namespace {

using SupportTests::PowerSetting;
using VorkalApi::PowerOptimizationSettings;
using VorkalApi::PowerSettingsRequest;

// Checks two wrapper calls against simulated displays: GetPowerOptimizationCaps, which merges the
// features of an adapter's displays, and GetSetPowerOptimizationSetting, which reads or changes
// one feature on the displays that support it. The constants are the feature bits given to
// simulated displays and expected in sent records. Request, Fbc and the fixture's PowerSaverOnDc
// describe the same key, DC with the power saver plan, and have to change together. Besides the
// result, the tests look at which displays were called and which failures were logged.
constexpr std::uint32_t kFbc = 1;
constexpr std::uint32_t kPsr = 2;
constexpr std::uint32_t kDpst = 4;
constexpr std::uint32_t kLrr = 8;
constexpr std::uint32_t kLace = 16;

using PowerSettings = PowerFixture;

// Source and plan are the ones PowerSaverOnDc writes as 1 and 2. PowerSaverCalls also picks out an
// operation's own reads by plan 2, so another plan here would make those calls invisible to it.
PowerSettingsRequest Request(VorkalApi::vkl_power_optimization_flag_t setting, bool isSet, bool enable) {
    PowerSettingsRequest request;
    request.IsSet = isSet;
    request.Setting = setting;
    request.PowerSource = VorkalApi::VKL_POWER_SOURCE_DC;
    request.PowerPlan = VorkalApi::VKL_POWER_OPTIMIZATION_PLAN_POWER_SAVER;
    request.Enable = enable;
    return request;
}

// An FBC setting for DC / power saver, the key of Request's records.
PowerSetting Fbc(bool enable) {
    // Callers can override single fields afterwards: the read test turns this into a PSR setting
    // with set_feature(kPsr) and keeps the plan and source.
    return PowerSetting{}.set_feature(kFbc).set_plan(2).set_source(1).set_enable(enable);
}

TEST_F(PowerSettings, CapsAreTheDisplaysTakenTogether) {
    Enumerate(Scenario{}.add_adapter(Adapter{}
                                         .add_display(Display{}.set_target_id(1).set_supported_features(kPsr))
                                         .add_display(Display{}.set_target_id(2).set_supported_features(kFbc))));
    const PowerOptimizationSettings caps = wrapper.GetPowerOptimizationCaps(0);
    // Neither display has both features: PSR comes from the first and FBC from the second, so
    // looking at one display alone would miss one of them.
    EXPECT_TRUE(caps.Psr);
    EXPECT_TRUE(caps.Fbc);
    EXPECT_FALSE(caps.Dpst || caps.Lrr || caps.Drrs || caps.Lace);
    EXPECT_TRUE(NewLines().empty());
}

TEST_F(PowerSettings, CapsReportEveryFeatureSomeDisplayHas) {
    Enumerate(
        Scenario{}.add_adapter(Adapter{}
                                   .add_display(Display{}.set_supported_features(kLrr | kLace).set_feature_flags(4))
                                   .add_display(Display{}.set_supported_features(kDpst).add_power_setting(
                                       PowerSetting{}.set_dpst_supported_features(1)))));
    const PowerOptimizationSettings caps = wrapper.GetPowerOptimizationCaps(0);
    // The first display has bits 8 and 16, together 24, and the second has bit 4. Drrs has no bit
    // among the constants above; the scenario also gives the first display feature flags 4.
    EXPECT_TRUE(caps.Lrr && caps.Lace && caps.Drrs && caps.Dpst);
    EXPECT_FALSE(caps.Fbc || caps.Psr);
}

TEST_F(PowerSettings, NothingToActOnGivesFalseAndLogsNothing) {
    Enumerate(Scenario{}
                  .add_adapter(Adapter{}.add_display(Display{}.set_supported_features(kFbc | kPsr | kLrr)))
                  .add_adapter(Adapter{}.set_null_handle())
                  .add_adapter(Adapter{}));
    struct Row {
        const char* name;
        std::uint32_t adapterIndex;
    };
    // Adapter 0 does have a display with FBC, PSR and LRR, so a call that fell back to it for a
    // bad index or handle would return true or show up in the journal.
    const Row rows[] = {{"index equal to the number of adapters", 3}, {"null adapter handle", 1}, {"no displays", 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PowerOptimizationSettings caps = wrapper.GetPowerOptimizationCaps(row.adapterIndex);
        EXPECT_FALSE(caps.Fbc || caps.Psr || caps.Dpst || caps.Lrr || caps.Drrs || caps.Lace);
        // Even an invalid setting is not reported when there is no display to test it on.
        PowerSettingsRequest invalid = Request(VorkalApi::VKL_POWER_OPTIMIZATION_FLAG_DPST, false, false);
        EXPECT_FALSE(wrapper.GetSetPowerOptimizationSetting(row.adapterIndex, invalid));
        // A well-formed change has the same outcome as the invalid request above: false, no call
        // and no line.
        PowerSettingsRequest valid = Request(VorkalApi::VKL_POWER_OPTIMIZATION_FLAG_FBC, true, true);
        EXPECT_FALSE(wrapper.GetSetPowerOptimizationSetting(row.adapterIndex, valid));
    }
    EXPECT_TRUE(NewLines().empty());
    EXPECT_TRUE(sim.Calls("vklGetPowerOptimizationSetting").empty());
    EXPECT_TRUE(sim.Calls("vklSetPowerOptimizationSetting").empty());
}

TEST_F(PowerSettings, OnlyFbcPsrAndLrrAreAccepted) {
    Enumerate(Scenario{}.add_adapter(
        Adapter{}
            .add_display(Display{}.set_target_id(3).set_supported_features(kFbc | kPsr | kLrr | kLace))
            .add_display(Display{}.set_target_id(4).set_supported_features(kFbc))));
    struct Row {
        std::uint32_t setting;
        const char* logged;
    };
    const Row rows[] = {{kDpst, "4"}, {kLace, "16"}, {0x80000000u, "-2147483648"}, {0, "0"}, {kFbc | kPsr, "3"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.logged);
        MarkLog();
        for (const bool isSet : {false, true}) {
            PowerSettingsRequest request =
                Request(static_cast<VorkalApi::vkl_power_optimization_flag_t>(row.setting), isSet, false);
            EXPECT_FALSE(wrapper.GetSetPowerOptimizationSetting(0, request));
            EXPECT_FALSE(request.Enable);
        }
        const LogLine line = FailureLines::LineOf(FailureLines::PowerSettingRefused, 0, {.setting = row.logged});
        EXPECT_EQ(NewLines(), (std::vector<LogLine>{line, line}));
    }
    EXPECT_TRUE(PowerSaverCalls("vklGetPowerOptimizationSetting").empty());
    EXPECT_TRUE(sim.Calls("vklSetPowerOptimizationSetting").empty());
}

TEST_F(PowerSettings, FeatureNoDisplaySupportsMakesNoCall) {
    Enumerate(Scenario{}.add_adapter(Adapter{}.add_display(Display{}.set_supported_features(kFbc | kLrr))));
    // The display has bits 1 and 8, and PSR is 2. The setting itself is valid, so unlike an
    // invalid one it gives false without a log line.
    PowerSettingsRequest request = Request(VorkalApi::VKL_POWER_OPTIMIZATION_FLAG_PSR, true, true);
    EXPECT_FALSE(wrapper.GetSetPowerOptimizationSetting(0, request));
    request.IsSet = false;
    EXPECT_FALSE(wrapper.GetSetPowerOptimizationSetting(0, request));
    EXPECT_TRUE(sim.Calls("vklGetPowerOptimizationSetting").empty());
    EXPECT_TRUE(sim.Calls("vklSetPowerOptimizationSetting").empty());
    EXPECT_TRUE(NewLines().empty());
}

TEST_F(PowerSettings, SetGoesToEverySupportingDisplay) {
    Enumerate(Scenario{}.add_adapter(Adapter{}
                                         .add_display(Display{}.set_target_id(5).set_supported_features(kLrr))
                                         .add_display(Display{}.set_target_id(6).set_supported_features(kPsr))
                                         .add_display(Display{}.set_target_id(7).set_supported_features(kLrr))));
    // Both states are sent, so a record with a fixed enable byte would fail one of the rounds.
    for (const bool enable : {true, false}) {
        SCOPED_TRACE(enable);
        sim.ClearJournal();
        PowerSettingsRequest request = Request(VorkalApi::VKL_POWER_OPTIMIZATION_FLAG_LRR, true, enable);
        EXPECT_TRUE(wrapper.GetSetPowerOptimizationSetting(0, request));
        const auto calls = sim.Calls("vklSetPowerOptimizationSetting");
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].Arg("hDisplayOutput").value, sim.DisplayHandle(0, 0));
        // Handle index 2, not 1: the display in between has only PSR and is passed over.
        EXPECT_EQ(calls[1].Arg("hDisplayOutput").value, sim.DisplayHandle(0, 2));
        for (const JournalEntry& call : calls) {
            const Bytes& sent = call.Record("pPowerOptimizationSettings").received;
            EXPECT_EQ(sent, PowerSaverOnDc(8, enable)); // LRR
        }
    }
    // A change goes out without reading the setting first.
    EXPECT_TRUE(sim.Calls("vklGetPowerOptimizationSetting").empty());
    EXPECT_TRUE(NewLines().empty());
}

TEST_F(PowerSettings, AFailingDisplayIsLoggedAndTheNextOneStillCounts) {
    Enumerate(Scenario{}.add_adapter(
        Adapter{}
            .add_display(Display{}.set_target_id(8).set_supported_features(kFbc).add_power_setting(
                Fbc(false).set_set_result(0x40000051).set_get_result(0x40000052)))
            .add_display(Display{}.set_target_id(9).set_supported_features(kFbc))));
    PowerSettingsRequest set = Request(VorkalApi::VKL_POWER_OPTIMIZATION_FLAG_FBC, true, true);
    EXPECT_TRUE(wrapper.GetSetPowerOptimizationSetting(0, set));
    PowerSettingsRequest get = Request(VorkalApi::VKL_POWER_OPTIMIZATION_FLAG_FBC, false, false);
    EXPECT_TRUE(wrapper.GetSetPowerOptimizationSetting(0, get));
    EXPECT_TRUE(get.Enable); // display 9 now holds the set's state
    EXPECT_EQ(NewLines(),
              (std::vector<LogLine>{FailureLines::LineOf(FailureLines::PowerSettingWriteFails, 0x40000051, 8),
                                    FailureLines::LineOf(FailureLines::PowerSettingReadFails, 0x40000052, 8)}));
    EXPECT_EQ(sim.Calls("vklSetPowerOptimizationSetting").size(), 2u);
}

TEST_F(PowerSettings, ReadOrsEachAnsweringDisplayIntoEnable) {
    struct Row {
        const char* name;
        bool onEntry;
        bool first;
        bool second;
        bool expected;
    };
    // Expected is the OR of all three inputs. In the last row both displays are off and the result
    // is still true, so a caller that wants the displays' state has to pass false.
    const Row rows[] = {
        {"both off", false, false, false, false},
        {"second on", false, false, true, true},
        {"true on entry stays true", true, false, false, true},
    };
    // One adapter per row, with two PSR displays each.
    Scenario scenario;
    for (const Row& row : rows) {
        scenario.add_adapter(
            Adapter{}
                .add_display(Display{}.set_supported_features(kPsr).add_power_setting(Fbc(row.first).set_feature(kPsr)))
                .add_display(
                    Display{}.set_supported_features(kPsr).add_power_setting(Fbc(row.second).set_feature(kPsr))));
    }
    Enumerate(scenario);
    for (std::uint32_t adapter = 0; adapter < std::size(rows); ++adapter) {
        const Row& row = rows[adapter];
        SCOPED_TRACE(row.name);
        sim.ClearJournal();
        PowerSettingsRequest request = Request(VorkalApi::VKL_POWER_OPTIMIZATION_FLAG_PSR, false, row.onEntry);
        EXPECT_TRUE(wrapper.GetSetPowerOptimizationSetting(adapter, request));
        EXPECT_EQ(request.Enable, row.expected);
        const auto calls = sim.Calls("vklGetPowerOptimizationSetting");
        ASSERT_EQ(calls.size(), 2u); // both displays are read, also once one reported on
        for (const JournalEntry& call : calls) {
            EXPECT_EQ(call.Record("pPowerOptimizationSettings").received, PowerSaverOnDc(2)); // PSR
        }
    }
    // This looks at the last row's calls only, since the journal is cleared for each row.
    EXPECT_TRUE(sim.Calls("vklSetPowerOptimizationSetting").empty());
}

TEST_F(PowerSettings, AFailedReadLeavesEnableAsItWas) {
    // The failing display writes "enabled" into its answer all the same.
    Enumerate(Scenario{}.add_adapter(
        Adapter{}.add_display(Display{}.set_target_id(12).set_supported_features(kFbc).add_power_setting(
            Fbc(true).set_get_result(0x40000053).set_answer_on_failure(true)))));
    PowerSettingsRequest request = Request(VorkalApi::VKL_POWER_OPTIMIZATION_FLAG_FBC, false, false);
    EXPECT_FALSE(wrapper.GetSetPowerOptimizationSetting(0, request));
    EXPECT_FALSE(request.Enable);
    ASSERT_EQ(sim.Calls("vklGetPowerOptimizationSetting").size(), 1u);
    EXPECT_EQ(ReadU8(sim.Calls("vklGetPowerOptimizationSetting")[0].Record("pPowerOptimizationSettings").answered,
                     Settings::OptimizationEnable),
              1);
    EXPECT_EQ(NewLines(),
              (std::vector<LogLine>{FailureLines::LineOf(FailureLines::PowerSettingReadFails, 0x40000053, 12)}));
}

} // namespace
} // namespace PowerTests
