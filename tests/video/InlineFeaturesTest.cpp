// Film mode detection, sharpness and skin tone enhancement: their values travel inside the
// get/set record, with no info record and no capability query of their own.
#include "VideoFixture.h"

namespace {

using namespace VideoTests;
using namespace VorkalApi;

// One row per inline feature, so that each test runs the same checks on all of them. The two
// accessors reach the feature's own members of a request, for reading as well as writing.
struct InlineRow {
    const char* operation;
    vkl_video_processing_feature_t feature;
    const char* key; // in the scenario
    // The number expected in the get/set record's ValueKind field: 0 for the feature without a
    // level, 3 for the two that have one.
    std::uint32_t valueKind;
    bool& (*enable)(VideoSettingsRequest&);
    std::uint32_t* (*level)(VideoSettingsRequest&); // null for film mode detection
};

// The lambdas capture nothing and so convert to plain function pointers. The explicit bool& return
// type is needed: a deduced type would drop the reference and no longer match `enable`.
const InlineRow kRows[] = {
    {"GetSetFilmModeDetection", VKL_VIDEO_PROCESSING_FEATURE_FILM_MODE_DETECTION, "film_mode_detection", 0,
     [](VideoSettingsRequest& r) -> bool& { return r.FilmModeDetection.Enable; }, nullptr},
    {"GetSetSharpness", VKL_VIDEO_PROCESSING_FEATURE_SHARPNESS, "sharpness", 3,
     [](VideoSettingsRequest& r) -> bool& { return r.Sharpness.Enable; },
     [](VideoSettingsRequest& r) { return &r.Sharpness.Value; }},
    {"GetSetSkinToneEnhancement", VKL_VIDEO_PROCESSING_FEATURE_SKIN_TONE_ENHANCEMENT, "skin_tone_enhancement", 3,
     [](VideoSettingsRequest& r) -> bool& { return r.SkinToneEnhancement.Enable; },
     [](VideoSettingsRequest& r) { return &r.SkinToneEnhancement.Value; }},
};

using InlineFeatures = VideoFixture;

// The caller's level goes out unchanged, however implausible: only the vendor decides.
TEST_F(InlineFeatures, SetSendsEnableAndLevelInsideTheGetSetRecord) {
    for (const InlineRow& row : kRows) {
        SCOPED_TRACE(row.operation);
        // No video feature is described here, and the set must still succeed on the simulator's
        // own answers.
        Inventory(Adapter{});
        VideoSettingsRequest request = Filled();
        row.enable(request) = true;
        if (row.level != nullptr) {
            *row.level(request) = 0xFFFFFFF0;
        }
        // Taken after the row's values are written, so the comparison at the end shows only what
        // the operation itself changed.
        const VideoSettingsRequest before = request;

        EXPECT_TRUE(One(row.feature, true, request));

        // An inline feature has no separate value record, so SentValues falls back to the get/set
        // record itself.
        const Bytes sent = SentValues();
        EXPECT_EQ(SupportTests::ReadU32(sent, GetSetRecord::Size), GetSetRecord::kSize);
        EXPECT_EQ(SupportTests::ReadU8(sent, GetSetRecord::Version), 0u);
        EXPECT_EQ(SupportTests::ReadU32(sent, kFeatureAt), static_cast<std::uint32_t>(row.feature));
        EXPECT_EQ(SupportTests::ReadU8(sent, kIsSetRequestAt), 1u);
        EXPECT_EQ(SupportTests::ReadU32(sent, kValueKindAt), row.valueKind);
        EXPECT_EQ(SupportTests::ReadU8(sent, kInlineEnableAt), 1u);
        // Film mode detection has no level, so its value field must go out as 0 and not as
        // leftover data.
        EXPECT_EQ(SupportTests::ReadU32(sent, kInlineValueAt), row.level != nullptr ? 0xFFFFFFF0u : 0u);
        // Size and address are both zero, which tells that no value record accompanies the call.
        EXPECT_EQ(SupportTests::ReadU32(sent, kFeatureRecordSizeAt), 0u);
        EXPECT_EQ(SupportTests::ReadU64(sent, kFeatureRecordAt), 0u);
        // Features with an info record make two capability calls per set, the probe and the info
        // query.
        EXPECT_EQ(sim.Calls(kCaps).size(), 1u); // the dispatcher's probe only
        EXPECT_EQ(Describe(request, row.feature), Describe(before, row.feature));
        EXPECT_TRUE(NewLines().empty());
    }
}

TEST_F(InlineFeatures, SetOfDisabledSendsZero) {
    for (const InlineRow& row : kRows) {
        SCOPED_TRACE(row.operation);
        Inventory(Adapter{});
        VideoSettingsRequest request = Filled();
        // Filled turns every feature on, so the zero byte below can only come from this line.
        row.enable(request) = false;
        EXPECT_TRUE(One(row.feature, true, request));
        EXPECT_EQ(SupportTests::ReadU8(SentValues(), kInlineEnableAt), 0u);
    }
}

// A vendor byte of 2 still reads as enabled; film mode detection changes nothing but Enable.
TEST_F(InlineFeatures, GetFillsOnlyItsOwnRecordFromTheAnswer) {
    for (const InlineRow& row : kRows) {
        SCOPED_TRACE(row.operation);
        // The answer is 2 and not 1 so that a comparison with exactly 1 would fail the test.
        VideoFeature answer = VideoFeature{}.set_key(row.key).set_value("InlineEnable", 2);
        if (row.level != nullptr) {
            answer.set_value("InlineValue", 77);
        }
        Inventory(Adapter{}.add_video_feature(answer));
        VideoSettingsRequest request = Filled();
        // Enable starts false, so the true expected after the get must come from the vendor's
        // answer.
        row.enable(request) = false;
        const VideoSettingsRequest before = request;

        EXPECT_TRUE(One(row.feature, false, request));

        const Bytes sent = SentValues();
        EXPECT_EQ(SupportTests::ReadU8(sent, kIsSetRequestAt), 0u);
        // A get sends none of the caller's values: sharpness holds 22 in the filled request, yet
        // its value field goes out as 0.
        EXPECT_EQ(SupportTests::ReadU8(sent, kInlineEnableAt), 0u);
        EXPECT_EQ(SupportTests::ReadU32(sent, kInlineValueAt), 0u);
        EXPECT_TRUE(row.enable(request));
        if (row.level != nullptr) {
            EXPECT_EQ(*row.level(request), 77u);
        }
        // The visited feature is left out because its record is meant to change; the other six
        // must match the copy.
        ExpectOthersUnchanged(before, request, row.feature);
    }
}

TEST_F(InlineFeatures, FailureIsLoggedAndLeavesTheRecord) {
    constexpr std::uint32_t kRefused = 0x40000010;
    for (const InlineRow& row : kRows) {
        for (const bool isSet : {false, true}) {
            SCOPED_TRACE(std::string(row.operation) + (isSet ? " set" : " get"));
            // Both directions are refused with the same code. The scripted Enable of 0 differs
            // from the true in the filled request, so a get that copied values despite the failure
            // would be caught below.
            Inventory(Adapter{}.add_video_feature(
                VideoFeature{}.set_key(row.key).set_get_result(kRefused).set_set_result(kRefused).set_value(
                    "InlineEnable", 0)));
            VideoSettingsRequest request = Filled();
            const VideoSettingsRequest before = request;

            EXPECT_FALSE(One(row.feature, isSet, request));

            // Exactly one call, so a refused operation is not tried again.
            EXPECT_EQ(GetSets().size(), 1u);
            // Comparing the whole vector demands a single new line. The direction picks the read
            // or write message, and the line carries the result code and the row's operation name.
            EXPECT_EQ(NewLines(), (std::vector<LogLine>{FailureLines::LineOf(isSet ? FailureLines::VideoWriteFails
                                                                                   : FailureLines::VideoReadFails,
                                                                             kRefused, {.feature = row.operation})}));
            EXPECT_EQ(Describe(request, row.feature), Describe(before, row.feature));
        }
    }
}

TEST_F(InlineFeatures, AGetAfterASetReadsWhatWasSet) {
    // Inventory must not be called again between the set and the get, since loading a scenario
    // would put the simulator's state in question.
    Inventory(Adapter{});
    VideoSettingsRequest request;
    request.Sharpness = {true, 64};
    ASSERT_TRUE(One(VKL_VIDEO_PROCESSING_FEATURE_SHARPNESS, true, request));
    // A separate request is used so that true and 64 can only have come back through the
    // simulator.
    VideoSettingsRequest read;
    ASSERT_TRUE(One(VKL_VIDEO_PROCESSING_FEATURE_SHARPNESS, false, read));
    EXPECT_TRUE(read.Sharpness.Enable);
    EXPECT_EQ(read.Sharpness.Value, 64u);
}

} // namespace
