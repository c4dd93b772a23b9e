// The public video operations: the adapter checks, the capability probe, the table of
// settings of the one-feature mode, the all-features mode, and the range exception reaching
// the caller.
#include <stdexcept>

#include "VideoFixture.h"

namespace {

using namespace VideoTests;
using namespace VorkalApi;

using Dispatch = VideoFixture;

// Handed to the simulator as the result of a refused call and expected again, unchanged, in the
// log line about it.
constexpr std::uint32_t kRefused = 0x40000013;

// The features of the get/set calls made, in order.
std::vector<std::int32_t> Features(const std::vector<JournalEntry>& calls) {
    std::vector<std::int32_t> features;
    for (const JournalEntry& call : calls) {
        features.push_back(
            static_cast<std::int32_t>(SupportTests::ReadU32(call.Record("pFeature").received, kFeatureAt)));
    }
    return features;
}

TEST_F(Dispatch, NoAdapterToWorkWithGivesFalseWithoutACallOrALogLine) {
    // Index 0 is a usable adapter and index 1 has a null handle. The number of adapters is
    // therefore 2, and index 2 is the first one out of range.
    Open(Scenario{}.add_adapter(Adapter{}).add_adapter(Adapter{}.set_null_handle()));
    sim.ClearJournal();
    MarkLog();
    VideoSettingsRequest request;
    EXPECT_FALSE(wrapper.GetSetVideoSetting(0, request)); // before the adapter inventory
    EXPECT_FALSE(wrapper.GetSetAllVideoSettings(0, request));

    wrapper.GetAdaptersInfo();
    sim.ClearJournal();
    const struct {
        const char* name;
        std::uint32_t adapterIndex;
    } rows[] = {{"index equal to the number of adapters", 2}, {"far beyond", 0xFFFFFFFF}, {"null handle", 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(wrapper.GetSetVideoSetting(row.adapterIndex, request));
        EXPECT_FALSE(wrapper.GetSetAllVideoSettings(row.adapterIndex, request));
    }

    wrapper.CloseVorkalLibraryHandle();
    // Cleared again so that the journal check below covers the request made after the close and
    // not the close itself.
    sim.ClearJournal();
    EXPECT_FALSE(wrapper.GetSetVideoSetting(0, request)); // after close the table is empty
    EXPECT_TRUE(sim.Journal().empty());
    EXPECT_TRUE(NewLines().empty());
}

TEST_F(Dispatch, ProbeSendsAnEmptyCapabilityRecord) {
    Inventory(Adapter{});
    VideoSettingsRequest request;
    ASSERT_TRUE(One(VKL_VIDEO_PROCESSING_FEATURE_SHARPNESS, false, request));
    const std::vector<JournalEntry> caps = sim.Calls(kCaps);
    ASSERT_EQ(caps.size(), 1u);
    EXPECT_EQ(caps[0].Arg("hDAhandle").value, sim.AdapterHandle(0));
    using CapsRecord = Records::VideoProcessingFeatureCaps;
    Bytes expected(CapsRecord::kSize, 0);
    SupportTests::Put(expected, CapsRecord::Size, CapsRecord::kSize);
    EXPECT_EQ(caps[0].Record("pFeatureCaps").received, expected);
}

// Whatever the setting, a failed probe ends the request, so nothing else is called.
TEST_F(Dispatch, FailingProbeIsLoggedAndGivesFalse) {
    for (const auto setting : {VKL_VIDEO_PROCESSING_FEATURE_SHARPNESS, VKL_VIDEO_PROCESSING_FEATURE_SUPER_RESOLUTION}) {
        SCOPED_TRACE(setting);
        Inventory(Adapter{}.set_video_caps_result(kRefused));
        VideoSettingsRequest request = Filled();
        EXPECT_FALSE(One(setting, false, request));
        EXPECT_FALSE(wrapper.GetSetAllVideoSettings(0, request));
        EXPECT_TRUE(GetSets().empty());
        const LogLine line = FailureLines::LineOf(FailureLines::VideoProbeFails, kRefused);
        EXPECT_EQ(NewLines(), (std::vector<LogLine>{line, line}));
    }
}

TEST_F(Dispatch, SettingChoosesOneFeatureOrNone) {
    // Settings 1, 3, 5 and 6 carry a record and need two capability calls, while 0, 2 and 7 need
    // only the probe. Settings 4, 8, 9 and -1 match no feature: the probe still runs, nothing is
    // visited, and the request counts as successful.
    const struct {
        std::int32_t setting;
        std::vector<std::int32_t> visited;
        std::size_t capsCalls; // the probe, and the info query of a record-carrying feature
    } rows[] = {
        {0, {0}, 1}, {1, {1}, 2}, {2, {2}, 1}, {3, {3}, 2}, {4, {}, 1},  {5, {5}, 2},
        {6, {6}, 2}, {7, {7}, 1}, {8, {}, 1},  {9, {}, 1},  {-1, {}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.setting);
        Inventory(Adapter{});
        VideoSettingsRequest request = Filled();
        const VideoSettingsRequest before = request;

        EXPECT_TRUE(One(static_cast<vkl_video_processing_feature_t>(row.setting), false, request));

        EXPECT_EQ(Features(GetSets()), row.visited);
        EXPECT_EQ(sim.Calls(kCaps).size(), row.capsCalls);
        ExpectOthersUnchanged(before, request, static_cast<vkl_video_processing_feature_t>(row.setting));
    }
}

TEST_F(Dispatch, OneFeatureResultIsThatFeaturesResult) {
    // Only sharpness is refused. The skin tone request that follows on the same adapter succeeds,
    // so an earlier failure does not carry over.
    Inventory(Adapter{}.add_video_feature(VideoFeature{}.set_key("sharpness").set_get_result(kRefused)));
    VideoSettingsRequest request;
    EXPECT_FALSE(One(VKL_VIDEO_PROCESSING_FEATURE_SHARPNESS, false, request));
    EXPECT_TRUE(One(VKL_VIDEO_PROCESSING_FEATURE_SKIN_TONE_ENHANCEMENT, false, request));
}

TEST_F(Dispatch, AllFeaturesAreVisitedInTheVendorsOrderWhateverTheSetting) {
    for (const std::int32_t setting : {0, 4, 7, -1}) {
        SCOPED_TRACE(setting);
        Inventory(Adapter{}.add_video_feature(VideoFeature{}.set_key("sharpness").set_value("InlineValue", 9)));
        // Starting from a filled record gives the zero check on Red its meaning: the field can
        // only be 0 because the get overwrote it.
        VideoSettingsRequest request = Filled();
        request.Setting = static_cast<vkl_video_processing_feature_t>(setting);

        EXPECT_TRUE(wrapper.GetSetAllVideoSettings(0, request));

        // Seven features are visited and 4 is left out, even when the request's setting is 4.
        // Setting plays no part in this mode.
        EXPECT_EQ(Features(GetSets()), (std::vector<std::int32_t>{0, 1, 2, 3, 5, 6, 7}));
        EXPECT_EQ(request.Sharpness.Value, 9u);
        EXPECT_EQ(request.TotalColorCorrection.Red, 0u); // every record was read
    }
}

// Only the last feature's result counts; the earlier failures are in the log.
TEST_F(Dispatch, AllFeaturesResultIsSkinToneEnhancements) {
    const struct {
        const char* name;
        const char* failing;
        const char* operation;
        bool result;
    } rows[] = {
        {"noise reduction fails", "noise_reduction", "GetSetNoiseReduction", true},
        {"film mode detection fails", "film_mode_detection", "GetSetFilmModeDetection", true},
        {"skin tone enhancement fails", "skin_tone_enhancement", "GetSetSkinToneEnhancement", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Inventory(Adapter{}.add_video_feature(VideoFeature{}.set_key(row.failing).set_set_result(kRefused)));
        VideoSettingsRequest request;
        request.IsSet = true;

        EXPECT_EQ(wrapper.GetSetAllVideoSettings(0, request), row.result);

        EXPECT_EQ(GetSets().size(), 7u);
        EXPECT_EQ(NewLines(), (std::vector<LogLine>{FailureLines::LineOf(FailureLines::VideoWriteFails, kRefused,
                                                                         {.feature = row.operation})}));
    }
}

// The exception passes the dispatcher and the public operation: the caller can catch it as the
// exported type or as std::invalid_argument, and the features after noise reduction are
// neither read nor written.
TEST_F(Dispatch, RangeExceptionReachesTheCallerOfEitherOperation) {
    // The minimum of 9 lies above the maximum of 1, which the set path reports by throwing instead
    // of sending a level.
    const VideoFeature inverted = VideoFeature{}.set_key("noise_reduction").set_range("LevelRange", 9, 1, 5);
    Inventory(Adapter{}.add_video_feature(inverted));
    VideoSettingsRequest request = Filled();
    request.IsSet = true;
    EXPECT_THROW(wrapper.GetSetAllVideoSettings(0, request), VideoRangeException);
    // Feature 0 comes before noise reduction and has already been sent when the exception is
    // raised. A caller that catches it must expect a partly applied request.
    EXPECT_EQ(Features(GetSets()), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(sim.Calls(kCaps).size(), 2u); // the probe and noise reduction's info query
    EXPECT_TRUE(NewLines().empty());

    // A fresh inventory, so that the empty list of get/set calls at the end speaks of the
    // one-feature request alone.
    Inventory(Adapter{}.add_video_feature(inverted));
    request.Setting = VKL_VIDEO_PROCESSING_FEATURE_NOISE_REDUCTION;
    // Caught by hand instead of with EXPECT_THROW, because the test needs the message and the
    // catch through the standard base class. If the call returns normally, ADD_FAILURE keeps the
    // test from passing.
    try {
        wrapper.GetSetVideoSetting(0, request);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::string(error.what()), "Max value is smaller than Min value");
    }
    EXPECT_TRUE(GetSets().empty());
}

} // namespace
