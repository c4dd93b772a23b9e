// SettingsProfile: a capture applied to a machine whose settings differ makes exactly the set
// calls needed, in each operation's order of steps, and leaves nothing to diff; what the
// machine adjusts, refuses or lacks is reported per setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/FailureLines.h"
#include "support/WrapperFixture.h"
#include "wrapper/SettingsProfile.h"

namespace {

namespace FailureLines = SupportTests::FailureLines;
using SupportTests::JournalEntry;
using SupportTests::ReadU32;
using SupportTests::ReadU8;
using VorkalApi::ApplyOutcome;
using VorkalApi::Profile;
using VorkalApi::Setting;
using VorkalApi::SettingKind;
using VorkalApi::SettingResult;
using VorkalApi::SettingsProfile;

using SettingsProfileTest = SupportTests::WrapperFixture;

// One adapter with one display that has a setting of every kind; `changed` gives the same
// machine with other values.
std::string Machine(bool changed, const std::string& extraVideo = "", const std::string& scalingExtra = "") {
    // Machine(false) takes the first text of each pair and Machine(true) the second, so every pick
    // call is one place where the two machines differ. The adapter id is among them (1 against 2),
    // but the device id, revision and name stay the same, which lets a profile of one machine be
    // matched to the other.
    const auto pick = [changed](const char* saved, const char* other) { return std::string(changed ? other : saved); };
    return R"({"adapters": [{"properties": {"PciDeviceId": "0x46A6", "PciRevisionId": 12, "AdapterName": "Integrated",
                                            "AdapterIdLowPart": )" +
           pick("1", "2") + R"(},
      "displays": [{"properties": {"DisplayTargetId": 7},
        "power_caps": {"SupportedFeatures": 21},
        "power_settings": [
          {"OptimizationFeature": 1, "OptimizationEnable": )" +
           pick("true", "false") + R"(},
          {"OptimizationFeature": 4, "OptimizationEnable": true, "DpstMinLevel": 1, "DpstMaxLevel": 6,
           "DpstLevel": )" +
           pick("3", "5") + R"(, "DpstSupportedFeatures": 21, "DpstEnabledFeatures": )" + pick("16", "0") + R"(}],
        "lace": {"LaceEnabled": )" +
           pick("true", "false") + R"(, "MaxMapEntries": 1, "MapEntries": [{"Lux": 100, "Aggressiveness": 2}]},
        "scaling": {"SupportedScalingTypes": 31, )" +
           scalingExtra + R"("current": )" +
           pick(
               R"({"ScalingTypeValue": 16, "ScalingEnable": true, "CustomScalingXValue": 90, "CustomScalingYValue": 95})",
               R"({"ScalingTypeValue": 4, "ScalingEnable": true})") +
           R"(},
        "wire_format": {"WireFormat": )" +
           pick(R"({"ColorModel": 1, "ColorDepth": 4})", R"({"ColorModel": 0, "ColorDepth": 2})") + R"(,
                        "SupportedWireFormats": [{"ColorModel": 0, "ColorDepth": 6}, {"ColorModel": 1, "ColorDepth": 6}]}}],
      "video_features": {)" +
           extraVideo + R"("sharpness": {"values": {"InlineEnable": true, "InlineValue": )" + pick("40", "10") +
           R"(}}}}]})";
}

// The set calls of the journal, each as the bytes of its record that say what it sets.
std::vector<std::string> SetCalls(const std::vector<JournalEntry>& journal) {
    std::vector<std::string> calls;
    const auto number = [](std::uint32_t value) { return std::to_string(value); };
    using Power = SupportTests::Records::PowerOptimizationSettings;
    using Lace = SupportTests::Records::LaceConfig;
    using Video = SupportTests::Records::VideoProcessingFeatureGetSet;
    using Scaling = SupportTests::Records::ScalingSettings;
    using Wire = SupportTests::Records::GetSetWireFormatConfig;
    using Format = SupportTests::Records::WireFormat;
    for (const JournalEntry& call : journal) {
        if (call.function == "vklSetPowerOptimizationSetting") {
            const SupportTests::Bytes& r = call.Record("pPowerOptimizationSettings").received;
            calls.push_back("power feature " + number(ReadU32(r, Power::OptimizationFeature)) + " plan " +
                            number(ReadU32(r, Power::OptimizationPlan)) + " source " +
                            number(ReadU32(r, Power::OptimizationPowerSource)) + " enable " +
                            number(ReadU8(r, Power::OptimizationEnable)) + " level " +
                            number(ReadU8(r, Power::DpstLevel)) + " enabled " +
                            number(ReadU32(r, Power::DpstEnabledFeatures)));
        } else if (call.function == "vklSetLACEConfig") {
            calls.push_back("lace enable " + number(ReadU8(call.Record("pLaceConfig").received, Lace::LaceEnabled)));
        } else if (call.function == "vklGetSetVideoProcessingFeature" &&
                   ReadU8(call.Record("pFeature").received, Video::IsSetRequest) != 0) {
            calls.push_back("video feature " + number(ReadU32(call.Record("pFeature").received, Video::Feature)));
        } else if (call.function == "vklSetCurrentScaling") {
            const SupportTests::Bytes& r = call.Record("pSetScalingType").received;
            calls.push_back("scaling type " + number(ReadU32(r, Scaling::ScalingTypeValue)) + " " +
                            number(ReadU32(r, Scaling::CustomScalingXValue)) + "x" +
                            number(ReadU32(r, Scaling::CustomScalingYValue)) + " mode set " +
                            number(ReadU8(r, Scaling::HardwareModeSetFlag)));
        } else if (call.function == "vklGetSetWireFormat" &&
                   ReadU32(call.Record("pGetSetWireFormatSetting").received, Wire::WireFormatOperation) != 0) {
            const SupportTests::Bytes& r = call.Record("pGetSetWireFormatSetting").received;
            const std::size_t format = Wire::WireFormat.offset;
            calls.push_back("wire format operation " + number(ReadU32(r, Wire::WireFormatOperation)) + " model " +
                            number(ReadU32(r, format + Format::ColorModel.offset)) + " depth " +
                            number(ReadU32(r, format + Format::ColorDepth.offset)));
        }
    }
    return calls;
}

// Keeps the order of the results and drops everything but the outcome, so one comparison covers
// how many results there are, their order and their kind.
std::vector<ApplyOutcome> Outcomes(const std::vector<SettingResult>& results) {
    std::vector<ApplyOutcome> outcomes;
    for (const SettingResult& result : results) {
        outcomes.push_back(result.Outcome);
    }
    return outcomes;
}

// Returns a reference into the list, so a test can edit the captured value in place; adding to
// that list afterwards may invalidate it. With the default feature the first setting of the kind
// matches, whichever video feature it has. The list must not be empty, because a miss falls back
// on its first element.
Setting& Find(std::vector<Setting>& settings, SettingKind kind,
              VorkalApi::vkl_video_processing_feature_t feature = VorkalApi::VKL_VIDEO_PROCESSING_FEATURE_MAX) {
    for (Setting& setting : settings) {
        if (setting.Key.Kind == kind &&
            (feature == VorkalApi::VKL_VIDEO_PROCESSING_FEATURE_MAX || setting.Key.VideoFeature == feature)) {
            return setting;
        }
    }
    // A non-fatal failure: the test is marked as failed but goes on, so a reference still has to
    // be returned.
    ADD_FAILURE() << "no such setting";
    return settings.front();
}

TEST_F(SettingsProfileTest, ApplyMakesExactlyTheSetsNeededAndASecondApplyNone) {
    Open(SupportTests::Scenario{});
    ASSERT_EQ(sim.TryLoad(Machine(false)), "");
    const Profile wanted = SettingsProfile::Capture(wrapper).value();
    ASSERT_EQ(wanted.Adapters.size(), 1u);
    ASSERT_EQ(wanted.Adapters[0].Displays.size(), 1u);
    EXPECT_TRUE(SettingsProfile::Diff(wanted, SettingsProfile::Capture(wrapper).value()).empty());

    ASSERT_EQ(sim.TryLoad(Machine(true)), ""); // another boot: another adapter id, other values
    EXPECT_EQ(SettingsProfile::Diff(wanted, SettingsProfile::Capture(wrapper).value()).size(), 7u);
    sim.ClearJournal();
    const std::vector<SettingResult> results = SettingsProfile::Apply(wrapper, wanted).Results;
    EXPECT_EQ(Outcomes(results), std::vector<ApplyOutcome>(7, ApplyOutcome::Applied));
    EXPECT_EQ(SetCalls(sim.Journal()), (std::vector<std::string>{
                                           "power feature 1 plan 0 source 0 enable 1 level 0 enabled 0",
                                           "power feature 4 plan 0 source 0 enable 1 level 3 enabled 0",
                                           "power feature 4 plan 0 source 0 enable 1 level 3 enabled 16",
                                           "lace enable 1",
                                           "video feature 2",
                                           // The switch to Custom, then its values.
                                           "scaling type 16 100x100 mode set 1",
                                           "scaling type 16 90x95 mode set 0",
                                           // The encoding (with its model's lowest depth), then the depth.
                                           "wire format operation 1 model 1 depth 2",
                                           "wire format operation 1 model 1 depth 4",
                                       }));
    EXPECT_TRUE(SettingsProfile::Diff(wanted, SettingsProfile::Capture(wrapper).value()).empty());

    sim.ClearJournal();
    EXPECT_TRUE(SettingsProfile::Apply(wrapper, wanted).Results.empty());
    EXPECT_EQ(SetCalls(sim.Journal()), std::vector<std::string>{});
}

TEST_F(SettingsProfileTest, EachSettingGetsItsOwnOutcome) {
    // Noise reduction replaces a level out of its range by its default; total colour correction
    // reports an inverted range, which ends its set but no other; scaling refuses every set.
    const std::string video =
        R"("noise_reduction": {"info": {"LevelRange": {"MinValue": 0, "MaxValue": 64, "DefaultValue": 16}}},
           "total_color_correction": {"info": {"RedRange": {"MinValue": 10, "MaxValue": 5, "DefaultValue": 7}}},
           "skin_tone_enhancement": {"values": {"InlineValue": 1}},)";
    Open(SupportTests::Scenario{});
    ASSERT_EQ(sim.TryLoad(Machine(false, video, R"("set_result": "0x40000010", )")), "");
    Profile wanted = SettingsProfile::Capture(wrapper).value();
    VorkalApi::AdapterProfile& adapter = wanted.Adapters.at(0);
    Find(adapter.Settings, SettingKind::DpstLevel).Value.Level = 9;
    Find(adapter.Settings, SettingKind::Video, VorkalApi::VKL_VIDEO_PROCESSING_FEATURE_NOISE_REDUCTION)
        .Value.Video.NoiseReduction.Level = 100;
    Find(adapter.Settings, SettingKind::Video, VorkalApi::VKL_VIDEO_PROCESSING_FEATURE_TOTAL_COLOR_CORRECTION)
        .Value.Video.TotalColorCorrection.Red = 8;
    Find(adapter.Settings, SettingKind::Video, VorkalApi::VKL_VIDEO_PROCESSING_FEATURE_SKIN_TONE_ENHANCEMENT)
        .Value.Video.SkinToneEnhancement.Value = 2;
    Find(adapter.Displays.at(0).Settings, SettingKind::Scaling).Value.Scaling.ScalingType =
        VorkalApi::ScalingRequestType::Centered;
    Setting psr = Find(adapter.Settings, SettingKind::PowerFeature); // the display has no PSR
    psr.Key.Feature = VorkalApi::VKL_POWER_OPTIMIZATION_FLAG_PSR;
    adapter.Settings.push_back(psr);
    VorkalApi::DisplayProfile gone = adapter.Displays.at(0);
    gone.TargetId = 99;
    gone.Settings.resize(1);
    adapter.Displays.push_back(gone);
    VorkalApi::AdapterProfile other = adapter;
    other.Identity.Name = u"Another";
    other.Settings.resize(1);
    other.Displays.clear();
    wanted.Adapters.push_back(other);

    sim.ClearJournal();
    const std::vector<SettingResult> results = SettingsProfile::Apply(wrapper, wanted).Results;
    ASSERT_EQ(Outcomes(results), (std::vector<ApplyOutcome>{
                                     ApplyOutcome::Adjusted,     // level 9: clamped to 6
                                     ApplyOutcome::Adjusted,     // level 100: the default 16
                                     ApplyOutcome::Failed,       // the inverted range
                                     ApplyOutcome::Applied,      // skin tone, after it
                                     ApplyOutcome::NotSupported, // PSR
                                     ApplyOutcome::Failed,       // the scaling set
                                     ApplyOutcome::DisplayNotPresent,
                                     ApplyOutcome::AdapterNotPresent,
                                 }));
    EXPECT_EQ(results[0].Now->Level, 6u);
    EXPECT_EQ(results[1].Now->Video.NoiseReduction.Level, 16u);
    ASSERT_TRUE(results[2].Failure.has_value());
    EXPECT_EQ(results[2].Failure->Operation, u"GetSetVideoSetting");
    EXPECT_EQ(results[2].Failure->Description, u"Max value is smaller than Min value");
    ASSERT_TRUE(results[5].Failure.has_value());
    EXPECT_EQ(results[5].Failure->Code, 0x40000010u);
    EXPECT_EQ(results[5].Failure->Description, FailureLines::TextOf16(FailureLines::ScalingWriteFails, 7));
    EXPECT_EQ(results[5].Now->Scaling.ScalingType, VorkalApi::ScalingRequestType::Custom);
    EXPECT_EQ(results[6].Difference.TargetId, 99u);
    // Nothing unmatched reached the vendor library: the sets are those of the matched settings.
    EXPECT_EQ(SetCalls(sim.Journal()), (std::vector<std::string>{
                                           "power feature 4 plan 0 source 0 enable 1 level 6 enabled 16",
                                           "video feature 1",
                                           "video feature 7",
                                           "scaling type 2 0x0 mode set 0",
                                       }));
}

TEST_F(SettingsProfileTest, IdenticalAdaptersAreMatchedByTheirOrder) {
    const auto machine = [](int low, const char* second) {
        const std::string adapter = R"({"properties": {"PciDeviceId": 5, "AdapterName": "Twin", "AdapterIdLowPart": )";
        const std::string display = R"(, "displays": [{"properties": {"DisplayTargetId": 1},
                                         "scaling": {"current": {"ScalingEnable": true, "ScalingTypeValue": )";
        return R"({"adapters": [)" + adapter + std::to_string(low) + "}" + display + "1}}}]}, " + adapter +
               std::to_string(low + 1) + "}" + display + second + "}}}]}]}";
    };
    Open(SupportTests::Scenario{});
    ASSERT_EQ(sim.TryLoad(machine(10, "4")), "");
    const Profile wanted = SettingsProfile::Capture(wrapper).value();
    ASSERT_EQ(wanted.Adapters.size(), 2u);
    EXPECT_EQ(wanted.Adapters[1].Identity.Ordinal, 1u);

    ASSERT_EQ(sim.TryLoad(machine(20, "1")), "");
    sim.ClearJournal();
    const std::vector<SettingResult> results = SettingsProfile::Apply(wrapper, wanted).Results;
    ASSERT_EQ(Outcomes(results), std::vector<ApplyOutcome>{ApplyOutcome::Applied});
    const std::vector<JournalEntry> sets = sim.Calls("vklSetCurrentScaling");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].Arg("hDisplayOutput").value, sim.DisplayHandle(1, 0));
}

// Two FBC displays, the second refusing the set: the operation answers true (the first took it)
// and the OR of the two reads back as wanted, yet the setting failed on a display, and says so;
// the walk's own line is a warning. Once this was Applied without a failure.
TEST_F(SettingsProfileTest, ASetRefusedByOneDisplayIsFailedWithThatDisplaysLine) {
    const std::string machine = R"({"adapters": [{"properties": {"PciDeviceId": "0x46A6", "AdapterName": "Two"},
      "displays": [
        {"properties": {"DisplayTargetId": 4352}, "power_caps": {"SupportedFeatures": 1},
         "power_settings": [{"OptimizationFeature": 1, "OptimizationEnable": false}]},
        {"properties": {"DisplayTargetId": 4353}, "power_caps": {"SupportedFeatures": 1},
         "power_settings": [{"OptimizationFeature": 1, "OptimizationEnable": false, "set_result": "0x40000010"}]}]}]})";
    Open(SupportTests::Scenario{});
    ASSERT_EQ(sim.TryLoad(machine), "");
    Profile wanted = SettingsProfile::Capture(wrapper).value();
    Setting& fbc = Find(wanted.Adapters.at(0).Settings, SettingKind::PowerFeature);
    fbc.Value.Enable = true;
    wanted.Adapters.at(0).Settings = {fbc};
    wanted.Adapters.at(0).Displays.clear();

    const VorkalApi::ApplyReport report = SettingsProfile::Apply(wrapper, wanted);
    ASSERT_EQ(Outcomes(report.Results), std::vector<ApplyOutcome>{ApplyOutcome::Failed});
    const SettingResult& result = report.Results[0];
    EXPECT_TRUE(result.Now->Enable); // the first display took it
    ASSERT_TRUE(result.Failure.has_value());
    EXPECT_EQ(result.Failure->Operation, u"GetSetPowerOptimizationSetting");
    EXPECT_EQ(result.Failure->Code, 0x40000010u);
    EXPECT_EQ(result.Failure->Description, FailureLines::TextOf16(FailureLines::PowerSettingWriteFails, 4353));
    EXPECT_TRUE(result.Warnings.empty());
    EXPECT_EQ(sim.Calls("vklSetPowerOptimizationSetting").size(), 2u);
}

// The judge on its own: each outcome from the values and the lines a set leaves.
TEST(SettingsProfileJudge, DecidesEachOutcomeFromTheValuesAndTheLines) {
    using VorkalApi::LoggedFailure;
    VorkalApi::SettingKey key;
    key.Kind = SettingKind::DpstLevel;
    const auto level = [](std::uint32_t value) {
        VorkalApi::SettingValue v;
        v.Level = value;
        return v;
    };
    const LoggedFailure walk{u"GetSetDpst", 0x40000004, u"Failed to Get DPST for display: 7", 7};
    const LoggedFailure set{u"GetSetDpst", 0x40000010, u"Failed to Set DPST for display: 8", 8};
    const std::u16string silentSet = u"the set answered false without a reason logged";
    const std::u16string silentRead = u"the value could not be read back, without a reason logged";
    const struct {
        const char* name;
        bool answered;
        std::vector<LoggedFailure> logged;
        std::uint32_t wanted, expected;
        std::optional<std::uint32_t> now;
        ApplyOutcome outcome;
        std::optional<std::u16string> failure;
        std::size_t warnings;
    } cases[] = {
        {"as wanted", true, {}, 5, 5, 5u, ApplyOutcome::Applied, std::nullopt, 0},
        {"a preparatory read failed", true, {walk}, 5, 5, 5u, ApplyOutcome::Applied, std::nullopt, 1},
        {"clamped", true, {}, 9, 6, 6u, ApplyOutcome::Adjusted, std::nullopt, 0},
        {"another value", true, {}, 5, 5, 4u, ApplyOutcome::Adjusted, std::nullopt, 0},
        {"as before", true, {}, 5, 5, 3u, ApplyOutcome::NotTaken, std::nullopt, 0},
        {"a display's set failed", true, {walk, set}, 5, 5, 5u, ApplyOutcome::Failed, set.Description, 1},
        {"answered false", false, {walk}, 5, 5, 3u, ApplyOutcome::Failed, walk.Description, 0},
        {"not read back", true, {walk}, 5, 5, std::nullopt, ApplyOutcome::Failed, walk.Description, 0},
        // Nothing logged: what is known, the operation and what it did.
        {"answered false silently", false, {}, 5, 5, 3u, ApplyOutcome::Failed, silentSet, 0},
        {"not read back silently", true, {}, 5, 5, std::nullopt, ApplyOutcome::Failed, silentRead, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::optional<VorkalApi::SettingValue> now =
            test.now ? std::optional<VorkalApi::SettingValue>(level(*test.now)) : std::nullopt;
        const VorkalApi::Judgement judgement = SettingsProfile::Judge(key, test.answered, test.logged, level(3),
                                                                      level(test.wanted), level(test.expected), now);
        EXPECT_EQ(judgement.Outcome, test.outcome);
        EXPECT_EQ(judgement.Failure ? std::optional<std::u16string>(judgement.Failure->Description) : std::nullopt,
                  test.failure);
        if (judgement.Failure && test.logged.empty()) {
            EXPECT_EQ(judgement.Failure->Operation, u"GetSetDpst");
            EXPECT_EQ(judgement.Failure->Code, 0u);
        }
        EXPECT_EQ(judgement.Warnings.size(), test.warnings);
    }
}

// What a setting leaves out is the machine's: merged from the current value, not compared by
// Diff, and judged only by whether it changed.
TEST(SettingsProfileJudge, LooksAtTheNamedFieldsAndTellsAChangeOfTheOthers) {
    VorkalApi::SettingKey key;
    key.Kind = SettingKind::Video;
    key.VideoFeature = VorkalApi::VKL_VIDEO_PROCESSING_FEATURE_SHARPNESS;
    const auto sharpness = [](bool enable, std::uint32_t value, VorkalApi::FieldSet named = VorkalApi::kEveryField) {
        VorkalApi::SettingValue v;
        v.Video.Setting = VorkalApi::VKL_VIDEO_PROCESSING_FEATURE_SHARPNESS;
        v.Video.Sharpness = {enable, value};
        v.Named = named;
        return v;
    };
    const VorkalApi::SettingValue before = sharpness(true, 40);
    const VorkalApi::SettingValue off = sharpness(false, 7, 1); // Enable alone
    const VorkalApi::SettingValue sent = SettingsProfile::Merged(key, before, off);
    EXPECT_TRUE(SettingsProfile::SameValue(key, sent, sharpness(false, 40)));
    EXPECT_EQ(sent.Named, VorkalApi::kEveryField);
    EXPECT_TRUE(SettingsProfile::SameValue(key, off, sharpness(false, 40), SettingsProfile::NamedFields(key, off)));
    const struct {
        const char* name;
        VorkalApi::SettingValue now;
        ApplyOutcome outcome;
    } cases[] = {
        {"as named, the rest kept", sharpness(false, 40), ApplyOutcome::Applied},
        {"as named, the rest changed", sharpness(false, 50), ApplyOutcome::Adjusted},
        {"as before", sharpness(true, 40), ApplyOutcome::NotTaken},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(SettingsProfile::Judge(key, true, {}, before, off, sent, test.now).Outcome, test.outcome);
    }
    // Diff looks at what the profile names only.
    Profile wanted;
    wanted.Adapters.push_back({});
    wanted.Adapters[0].Settings.push_back({key, off});
    Profile current = wanted;
    current.Adapters[0].Settings[0].Value = sharpness(false, 40);
    EXPECT_TRUE(SettingsProfile::Diff(wanted, current).empty());
    current.Adapters[0].Settings[0].Value = sharpness(true, 7);
    EXPECT_EQ(SettingsProfile::Diff(wanted, current).size(), 1u);
}

// A scaling or any setting that cannot be set as it names it is refused, with the field it is
// about.
TEST(SettingsProfileJudge, RefusesWhatCannotBeSetAsNamed) {
    VorkalApi::SettingKey key;
    key.Kind = SettingKind::Scaling;
    const auto scaling = [](VorkalApi::ScalingRequestType type, bool enable, VorkalApi::FieldSet named) {
        VorkalApi::SettingValue v;
        v.Scaling.ScalingType = type;
        v.Scaling.Enable = enable;
        v.Named = named;
        return v;
    };
    using Type = VorkalApi::ScalingRequestType;
    const struct {
        const char* name;
        VorkalApi::SettingValue value;
        std::optional<std::size_t> field;
    } cases[] = {
        {"a capture of Stretched", scaling(Type::Stretched, true, VorkalApi::kEveryField), std::nullopt},
        {"a capture with scaling off", scaling(Type::Stretched, false, VorkalApi::kEveryField), std::nullopt},
        {"the switch to Custom alone", scaling(Type::Custom, false, 1), std::nullopt},
        {"Custom with its values", scaling(Type::Custom, true, 0b1111), std::nullopt},
        {"nothing named", scaling(Type::Custom, true, 0), 4},
        {"Enable false", scaling(Type::Stretched, false, 0b11), 1},
        {"a custom value of another type", scaling(Type::Centered, true, 0b101), 2},
        {"a custom value without a type", scaling(Type::Custom, true, 0b1000), 3},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::optional<VorkalApi::SettingRefusal> refusal = SettingsProfile::Refuse(key, test.value);
        EXPECT_EQ(refusal ? std::optional<std::size_t>(refusal->Field) : std::nullopt, test.field);
    }
}

// A set the vendor answers with success but does not store reads back as before: not taken.
TEST_F(SettingsProfileTest, ASetThatDoesNotTakeIsNotTaken) {
    Open(SupportTests::Scenario{});
    ASSERT_EQ(sim.TryLoad(Machine(false)), "");
    Profile wanted = SettingsProfile::Capture(wrapper).value();
    Find(wanted.Adapters.at(0).Displays.at(0).Settings, SettingKind::Scaling).Value.Scaling.ScalingType =
        VorkalApi::ScalingRequestType::Centered;
    sim.FailCall("vklSetCurrentScaling", 0); // answers success, stores nothing
    const VorkalApi::ApplyReport report = SettingsProfile::Apply(wrapper, wanted);
    ASSERT_EQ(Outcomes(report.Results), std::vector<ApplyOutcome>{ApplyOutcome::NotTaken});
    EXPECT_EQ(report.Results[0].Now->Scaling.ScalingType, VorkalApi::ScalingRequestType::Custom);
    EXPECT_EQ(report.Results[0].Expected->Scaling.ScalingType, VorkalApi::ScalingRequestType::Centered);
    EXPECT_FALSE(report.Results[0].Failure.has_value());
}

// The values a set sends by its operation's rules, each read back as expected.
TEST_F(SettingsProfileTest, TheExpectedValueIsWhatTheOperationSends) {
    const std::string video =
        R"("noise_reduction": {"info": {"LevelRange": {"MinValue": 0, "MaxValue": 64, "DefaultValue": 16}}},
           "standard_color_correction": {"info": {"HueRange": {"MinValue": -180.0, "MaxValue": 180.0, "DefaultValue": 0},
                                                  "BrightnessRange": {"MinValue": -10.0, "MaxValue": 10.0, "DefaultValue": 1},
                                                  "ContrastRange": {"MinValue": 0, "MaxValue": 10.0, "DefaultValue": 1},
                                                  "SaturationRange": {"MinValue": 0, "MaxValue": 10.0, "DefaultValue": 1}}},)";
    Open(SupportTests::Scenario{});
    ASSERT_EQ(sim.TryLoad(Machine(false, video)), "");
    Profile wanted = SettingsProfile::Capture(wrapper).value();
    VorkalApi::AdapterProfile& adapter = wanted.Adapters.at(0);
    Find(adapter.Settings, SettingKind::DpstLevel).Value.Level = 0x102; // above 6: 6, before it is narrowed
    Find(adapter.Settings, SettingKind::Video, VorkalApi::VKL_VIDEO_PROCESSING_FEATURE_NOISE_REDUCTION)
        .Value.Video.NoiseReduction.Level = 65;
    VorkalApi::StandardColorCorrectionValues& standard =
        Find(adapter.Settings, SettingKind::Video, VorkalApi::VKL_VIDEO_PROCESSING_FEATURE_STANDARD_COLOR_CORRECTION)
            .Value.Video.StandardColorCorrection;
    standard.Hue = 200;
    standard.Brightness = 2;
    const std::vector<SettingResult> results = SettingsProfile::Apply(wrapper, wanted).Results;
    ASSERT_EQ(Outcomes(results),
              (std::vector<ApplyOutcome>{ApplyOutcome::Adjusted, ApplyOutcome::Adjusted, ApplyOutcome::Adjusted}));
    EXPECT_EQ(results[0].Expected->Level, 6u);
    EXPECT_EQ(results[1].Expected->Video.NoiseReduction.Level, 16u);
    EXPECT_EQ(results[2].Expected->Video.StandardColorCorrection.Hue, 0.0F);
    EXPECT_EQ(results[2].Expected->Video.StandardColorCorrection.Brightness, 2.0F);
    for (const SettingResult& result : results) {
        EXPECT_TRUE(SettingsProfile::SameValue(result.Difference.Key, *result.Now, *result.Expected));
    }
}

// A failed adapter listing is no machine without adapters: Capture gives nothing, Apply sets
// nothing and names the failure. The vendor's "no adapter" is an empty machine.
TEST_F(SettingsProfileTest, AFailedAdapterListingFailsCaptureAndApply) {
    Open(SupportTests::Scenario{});
    ASSERT_EQ(sim.TryLoad(Machine(true)), "");
    ASSERT_EQ(sim.TryLoad(Machine(false)), "");
    const Profile wanted = SettingsProfile::Capture(wrapper).value();
    ASSERT_EQ(sim.TryLoad(Machine(true)), "");

    sim.FailCall("vklEnumerateDevices", 0x40000001);
    EXPECT_FALSE(SettingsProfile::Capture(wrapper).has_value());
    sim.ClearJournal();
    const VorkalApi::ApplyReport report = SettingsProfile::Apply(wrapper, wanted);
    ASSERT_TRUE(report.InventoryFailure.has_value());
    EXPECT_EQ(report.InventoryFailure->Operation, u"GetAdaptersInfo");
    EXPECT_EQ(report.InventoryFailure->Code, 0x40000001u);
    EXPECT_TRUE(report.Results.empty());
    EXPECT_EQ(SetCalls(sim.Journal()), std::vector<std::string>{});

    sim.ClearInjections();
    ASSERT_EQ(sim.TryLoad(R"({"adapters": []})"), "");
    const std::optional<Profile> empty = SettingsProfile::Capture(wrapper);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->Adapters.empty());
}

// An adapter whose display listing failed: its display's settings are unknown, with the
// failure, and nothing is set on them; the adapter's own settings still apply.
TEST_F(SettingsProfileTest, ADisplayListingThatFailedLeavesItsDisplaysUnknown) {
    Open(SupportTests::Scenario{});
    ASSERT_EQ(sim.TryLoad(Machine(false)), "");
    const Profile wanted = SettingsProfile::Capture(wrapper).value();
    ASSERT_EQ(sim.TryLoad(Machine(true)), "");
    sim.FailCall("vklEnumerateDisplayOutputs", 0x40000010);
    sim.ClearJournal();
    const VorkalApi::ApplyReport report = SettingsProfile::Apply(wrapper, wanted);
    std::vector<ApplyOutcome> display;
    for (const SettingResult& result : report.Results) {
        if (result.Difference.TargetId) {
            display.push_back(result.Outcome);
            ASSERT_TRUE(result.Failure.has_value());
            EXPECT_EQ(result.Failure->Description, FailureLines::TextOf16(FailureLines::DisplayCountFails));
        }
    }
    EXPECT_EQ(display, std::vector<ApplyOutcome>(2, ApplyOutcome::DisplaysUnknown));
    EXPECT_TRUE(sim.Calls("vklSetCurrentScaling").empty());
    EXPECT_TRUE(sim.Calls("vklGetSetWireFormat").empty());
}

// What Apply replaced comes back as a profile, and Revert sets it back in the reverse order: the
// machine then reads as captured before the apply.
TEST_F(SettingsProfileTest, RevertSetsBackWhatApplyReplacedInReverseOrder) {
    Open(SupportTests::Scenario{});
    ASSERT_EQ(sim.TryLoad(Machine(false)), "");
    const Profile wanted = SettingsProfile::Capture(wrapper).value();
    ASSERT_EQ(sim.TryLoad(Machine(true)), "");
    const Profile before = SettingsProfile::Capture(wrapper).value();

    sim.ClearJournal();
    const VorkalApi::ApplyReport report = SettingsProfile::Apply(wrapper, wanted);
    ASSERT_EQ(Outcomes(report.Results), std::vector<ApplyOutcome>(7, ApplyOutcome::Applied));
    const std::vector<std::string> applied = SetCalls(sim.Journal());
    // The undo holds the values from before, by the machine's adapter (another id this boot).
    ASSERT_EQ(report.Undo.Adapters.size(), 1u);
    EXPECT_EQ(report.Undo.Adapters[0].AdapterId.LowPart, 2u);
    EXPECT_EQ(report.Undo.Adapters[0].Settings.size(), 5u);
    EXPECT_EQ(report.Undo.Adapters[0].Displays.at(0).Settings.size(), 2u);
    EXPECT_TRUE(SettingsProfile::Diff(report.Undo, before).empty());

    sim.ClearJournal();
    const VorkalApi::ApplyReport reverted = SettingsProfile::Revert(wrapper, report.Undo);
    EXPECT_FALSE(reverted.InventoryFailure.has_value());
    ASSERT_EQ(Outcomes(reverted.Results), std::vector<ApplyOutcome>(7, ApplyOutcome::Applied));
    std::vector<std::string> keys;
    for (const SettingResult& result : reverted.Results) {
        keys.push_back(std::to_string(static_cast<int>(result.Difference.Key.Kind)));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"7", "6", "5", "4", "3", "2", "0"})); // the reverse of the apply
    EXPECT_EQ(SetCalls(sim.Journal()), (std::vector<std::string>{
                                           // The encoding brings the depth it had: no depth set.
                                           "wire format operation 1 model 0 depth 2",
                                           "scaling type 4 0x0 mode set 0",
                                           "video feature 2",
                                           "lace enable 0",
                                           "power feature 4 plan 0 source 0 enable 1 level 3 enabled 0", // EPSM off
                                           "power feature 4 plan 0 source 0 enable 1 level 5 enabled 0", // the level
                                           "power feature 1 plan 0 source 0 enable 0 level 0 enabled 0",
                                       }));
    EXPECT_NE(applied, SetCalls(sim.Journal()));
    EXPECT_TRUE(SettingsProfile::Diff(before, SettingsProfile::Capture(wrapper).value()).empty());
    // What the revert replaced is the applied profile again.
    EXPECT_TRUE(SettingsProfile::Diff(reverted.Undo, wanted).empty());
}

} // namespace
