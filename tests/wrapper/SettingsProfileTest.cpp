// SettingsProfile: a capture applied to a machine whose settings differ makes exactly the set
// calls needed, in each operation's order of steps, and leaves nothing to diff; what the
// machine adjusts, refuses or lacks is reported per setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/WrapperFixture.h"
#include "wrapper/SettingsProfile.h"

namespace {

using Sim::JournalEntry;
using Sim::ReadU32;
using Sim::ReadU8;
using VorkalApi::ApplyOutcome;
using VorkalApi::Profile;
using VorkalApi::Setting;
using VorkalApi::SettingKind;
using VorkalApi::SettingResult;
using VorkalApi::SettingsProfile;

using SettingsProfileTest = TestSupport::WrapperFixture;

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
    // Walks the journal in call order, so comparing the returned list checks the sequence of the
    // sets as well as their contents. Functions that both read and write count only when their
    // record asks for a set: the video feature when IsSetRequest is not 0, the wire format when
    // its operation is not 0. Reads made by a capture through the same functions therefore leave
    // no line.
    std::vector<std::string> calls;
    // The parameter widens the single bytes from ReadU8 to 32 bits, so a flag of 1 prints as "1".
    const auto number = [](std::uint32_t value) { return std::to_string(value); };
    using Power = Sim::Records::PowerOptimizationSettings;
    using Lace = Sim::Records::LaceConfig;
    using Video = Sim::Records::VideoProcessingFeatureGetSet;
    using Scaling = Sim::Records::ScalingSettings;
    using Wire = Sim::Records::GetSetWireFormatConfig;
    using Format = Sim::Records::WireFormat;
    for (const JournalEntry& call : journal) {
        if (call.function == "vklSetPowerOptimizationSetting") {
            const Sim::Bytes& r = call.Record("pPowerOptimizationSettings").received;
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
            // Names the feature without its value. That the right value arrived is checked by the
            // Diff after Apply, or by the Now of a result.
            calls.push_back("video feature " + number(ReadU32(call.Record("pFeature").received, Video::Feature)));
        } else if (call.function == "vklSetCurrentScaling") {
            const Sim::Bytes& r = call.Record("pSetScalingType").received;
            calls.push_back("scaling type " + number(ReadU32(r, Scaling::ScalingTypeValue)) + " " +
                            number(ReadU32(r, Scaling::CustomScalingXValue)) + "x" +
                            number(ReadU32(r, Scaling::CustomScalingYValue)) + " mode set " +
                            number(ReadU8(r, Scaling::HardwareModeSetFlag)));
        } else if (call.function == "vklGetSetWireFormat" &&
                   ReadU32(call.Record("pGetSetWireFormatSetting").received, Wire::WireFormatOperation) != 0) {
            const Sim::Bytes& r = call.Record("pGetSetWireFormatSetting").received;
            // The format is a record nested in the outer one, and the offsets of its fields count
            // from its own start. They have to be added to the offset of WireFormat, or the reads
            // would land on fields at the front of the outer record.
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

// Captures the first machine, loads the second in its place and applies the capture. Seven
// settings differ: power feature 1, the DPST level, the DPST enabled features, LACE, sharpness,
// scaling and wire format. They take nine set calls, since scaling and wire format need two each.
TEST_F(SettingsProfileTest, ApplyMakesExactlyTheSetsNeededAndASecondApplyNone) {
    Open(Sim::Scenario{});
    ASSERT_EQ(sim.TryLoad(Machine(false)), "");
    const Profile wanted = SettingsProfile::Capture(wrapper);
    ASSERT_EQ(wanted.Adapters.size(), 1u);
    ASSERT_EQ(wanted.Adapters[0].Displays.size(), 1u);
    // Two captures of an untouched machine must agree; otherwise the count of seven below could
    // include differences that come from capturing itself.
    EXPECT_TRUE(SettingsProfile::Diff(wanted, SettingsProfile::Capture(wrapper)).empty());

    ASSERT_EQ(sim.TryLoad(Machine(true)), ""); // another boot: another adapter id, other values
    EXPECT_EQ(SettingsProfile::Diff(wanted, SettingsProfile::Capture(wrapper)).size(), 7u);
    // Drops the calls made by loading and capturing, so that the journal read below holds those of
    // Apply alone.
    sim.ClearJournal();
    const std::vector<SettingResult> results = SettingsProfile::Apply(wrapper, wanted);
    EXPECT_EQ(Outcomes(results), std::vector<ApplyOutcome>(7, ApplyOutcome::Applied));
    // The DPST level and features share one record, so each step also carries the other's current
    // value: the first sends level 3 with the features still 0, the second repeats level 3 and
    // sends 16. For the wire format, the second machine lists depths 6 for model 1, which is 2 and
    // 4 together; the switch of model goes out with 2 and the wanted 4 follows.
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
    // Also shows that matching doesn't rest on the adapter id: the profile was captured with id 1
    // and the machine now has id 2.
    EXPECT_TRUE(SettingsProfile::Diff(wanted, SettingsProfile::Capture(wrapper)).empty());

    // Without this the nine calls of the first Apply would still be in the journal. A setting that
    // already has its wanted value yields no result at all, so the second Apply returns an empty
    // list.
    sim.ClearJournal();
    EXPECT_TRUE(SettingsProfile::Apply(wrapper, wanted).empty());
    EXPECT_EQ(SetCalls(sim.Journal()), std::vector<std::string>{});
}

// The machine stays as loaded and the profile is edited instead, so each edit below becomes one
// difference with an outcome of its own.
TEST_F(SettingsProfileTest, EachSettingGetsItsOwnOutcome) {
    // Noise reduction replaces a level out of its range by its default; total colour correction
    // reports an inverted range, which ends its set but no other; scaling refuses every set.
    const std::string video =
        R"("noise_reduction": {"info": {"LevelRange": {"MinValue": 0, "MaxValue": 64, "DefaultValue": 16}}},
           "total_color_correction": {"info": {"RedRange": {"MinValue": 10, "MaxValue": 5, "DefaultValue": 7}}},
           "skin_tone_enhancement": {"values": {"InlineValue": 1}},)";
    Open(Sim::Scenario{});
    // The scaling extra makes each scaling set return 0x40000010, while reading the current
    // scaling still works, so the capture below succeeds.
    ASSERT_EQ(sim.TryLoad(Machine(false, video, R"("set_result": "0x40000010", )")), "");
    Profile wanted = SettingsProfile::Capture(wrapper);
    VorkalApi::AdapterProfile& adapter = wanted.Adapters.at(0);
    // The machine's DPST range is 1 to 6, so 9 is above its top.
    Find(adapter.Settings, SettingKind::DpstLevel).Value.Level = 9;
    Find(adapter.Settings, SettingKind::Video, VorkalApi::VKL_VIDEO_PROCESSING_FEATURE_NOISE_REDUCTION)
        .Value.Video.NoiseReduction.Level = 100;
    // Any value would do as long as it differs from the captured one: with a minimum of 10 and a
    // maximum of 5, the range itself is what fails.
    Find(adapter.Settings, SettingKind::Video, VorkalApi::VKL_VIDEO_PROCESSING_FEATURE_TOTAL_COLOR_CORRECTION)
        .Value.Video.TotalColorCorrection.Red = 8;
    Find(adapter.Settings, SettingKind::Video, VorkalApi::VKL_VIDEO_PROCESSING_FEATURE_SKIN_TONE_ENHANCEMENT)
        .Value.Video.SkinToneEnhancement.Value = 2;
    // Scaling belongs to the display's settings, whereas the power and video settings edited above
    // are in the adapter's list.
    Find(adapter.Displays.at(0).Settings, SettingKind::Scaling).Value.Scaling.ScalingType =
        VorkalApi::ScalingRequestType::Centered;
    // A copy, not a reference: the key can change without touching the captured setting, and the
    // push_back below can't invalidate it. Being appended last, it is reported after the adapter's
    // other settings.
    Setting psr = Find(adapter.Settings, SettingKind::PowerFeature); // the display has no PSR
    psr.Key.Feature = VorkalApi::VKL_POWER_OPTIMIZATION_FLAG_PSR;
    adapter.Settings.push_back(psr);
    // Copied after the scaling edit, then given a target id the machine lacks and cut to one
    // setting, which accounts for the single DisplayNotPresent expected.
    VorkalApi::DisplayProfile gone = adapter.Displays.at(0);
    gone.TargetId = 99;
    gone.Settings.resize(1);
    adapter.Displays.push_back(gone);
    VorkalApi::AdapterProfile other = adapter;
    // The changed name is enough to leave this profile without a matching adapter, although the
    // device id is still the same. One setting and no displays give one AdapterNotPresent.
    other.Identity.Name = u"Another";
    other.Settings.resize(1);
    other.Displays.clear();
    // Growing this vector may move its elements, so the reference `adapter` must not be used from
    // here on.
    wanted.Adapters.push_back(other);

    sim.ClearJournal();
    const std::vector<SettingResult> results = SettingsProfile::Apply(wrapper, wanted);
    // Results follow the profile: the adapter's settings in their order, its displays, then the
    // next adapter. The indices used below depend on that order and on all eight being there,
    // hence ASSERT.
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
    // Now holds what the machine has after the set: 6 where 9 was wanted, and below 16 where 100
    // was wanted.
    EXPECT_EQ(results[0].Now->Level, 6u);
    EXPECT_EQ(results[1].Now->Video.NoiseReduction.Level, 16u);
    // The inverted range ends the operation before its set call. The journal at the end has two
    // video sets, one for noise reduction and one for skin tone.
    ASSERT_TRUE(results[2].Failure.has_value());
    EXPECT_EQ(results[2].Failure->Operation, u"GetSetVideoSetting");
    EXPECT_EQ(results[2].Failure->Description, u"Max value is smaller than Min value");
    ASSERT_TRUE(results[5].Failure.has_value());
    // The failure carries the code the simulated set returned, and its description names the
    // display by target id 7.
    EXPECT_EQ(results[5].Failure->Code, 0x40000010u);
    EXPECT_EQ(results[5].Failure->Description, u"Failed to Set Current Scaling for display: 7");
    // The refused set left the machine on Custom, and Now reports that instead of the wanted
    // Centered.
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
    // Builds two adapters alike in device id and name, with ids `low` and `low + 1`. The first
    // one's display has scaling type 1 in each machine; `second` is the type of the other's. The
    // text pieces leave their braces open, and the joins below close them.
    const auto machine = [](int low, const char* second) {
        const std::string adapter = R"({"properties": {"PciDeviceId": 5, "AdapterName": "Twin", "AdapterIdLowPart": )";
        const std::string display = R"(, "displays": [{"properties": {"DisplayTargetId": 1},
                                         "scaling": {"current": {"ScalingEnable": true, "ScalingTypeValue": )";
        return R"({"adapters": [)" + adapter + std::to_string(low) + "}" + display + "1}}}]}, " + adapter +
               std::to_string(low + 1) + "}" + display + second + "}}}]}]}";
    };
    Open(Sim::Scenario{});
    ASSERT_EQ(sim.TryLoad(machine(10, "4")), "");
    const Profile wanted = SettingsProfile::Capture(wrapper);
    ASSERT_EQ(wanted.Adapters.size(), 2u);
    // The ordinal counts from 0 among adapters that look alike, so the second twin has 1.
    EXPECT_EQ(wanted.Adapters[1].Identity.Ordinal, 1u);

    // The ids move from 10 and 11 to 20 and 21, so they can't tell the twins apart. Only the
    // second twin's scaling differs now, 1 where 4 was captured.
    ASSERT_EQ(sim.TryLoad(machine(20, "1")), "");
    sim.ClearJournal();
    const std::vector<SettingResult> results = SettingsProfile::Apply(wrapper, wanted);
    // A single result means the first twin was compared with its own profile; a swapped match
    // would have given two differences.
    ASSERT_EQ(Outcomes(results), std::vector<ApplyOutcome>{ApplyOutcome::Applied});
    const std::vector<JournalEntry> sets = sim.Calls("vklSetCurrentScaling");
    ASSERT_EQ(sets.size(), 1u);
    // The set has to go to display 0 of the adapter at index 1, which the outcome alone wouldn't
    // show.
    EXPECT_EQ(sets[0].Arg("hDisplayOutput").value, sim.DisplayHandle(1, 0));
}

} // namespace
