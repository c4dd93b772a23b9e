// Noise reduction (its level tested against the vendor's range, the default sent in place of
// one outside it) and adaptive contrast enhancement (its level untested, its coexistence flag
// exchanged only when the vendor supports it). Their value records lay out enable, level and
// auto-detect or coexistence alike.
#include "VideoFixture.h"

namespace {

using namespace VideoTests;
using namespace VorkalApi;

using NoiseRecord = Records::NoiseReduction;
using ContrastRecord = Records::AdaptiveContrastEnhancement;
// These noise reduction fields also read the adaptive contrast record. The flag is auto-detect in
// the first and coexistence in the second.
constexpr auto kEnableAt = NoiseRecord::NoiseReductionEnable;
constexpr auto kLevelAt = NoiseRecord::NoiseReductionLevel;
constexpr auto kFlagAt = NoiseRecord::NoiseReductionAutoDetect;
// Checked at compile time: if the two layouts ever drift apart, the build stops here instead of
// the contrast tests reading the wrong bytes.
static_assert(ContrastRecord::AdaptiveContrastEnable.offset == kEnableAt.offset &&
                  ContrastRecord::AdaptiveContrastLevel.offset == kLevelAt.offset &&
                  ContrastRecord::AdaptiveContrastCoexistence.offset == kFlagAt.offset,
              "both value records are read by the same fields");

using NoiseReduction = VideoFixture;
using AdaptiveContrast = VideoFixture;

// The order of min and max is not checked, which lets tests describe an inverted range.
VideoFeature NoiseRange(std::uint32_t min, std::uint32_t max, std::uint32_t def) {
    return VideoFeature{}.set_key("noise_reduction").set_range("LevelRange", min, max, def);
}

TEST_F(NoiseReduction, SetSendsTheLevelInsideTheRangeAndTheDefaultOutsideIt) {
    // With the range 10..50 and default 30, both bounds count as inside, so 10 and 50 go out as
    // they are. A level outside is replaced and not clamped: 51 is sent as 30, not as 50, and 9 as
    // 30, not as 10.
    const struct {
        const char* name;
        std::uint32_t level;
        std::uint32_t sent;
    } rows[] = {
        {"equal to min", 10, 10},  {"equal to max", 50, 50}, {"inside", 25, 25},
        {"one above max", 51, 30}, {"one below min", 9, 30}, {"top value", 0xFFFFFFFF, 30},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Inventory(Adapter{}.add_video_feature(NoiseRange(10, 50, 30)));
        VideoSettingsRequest request;
        // The level is the last member of this initializer, after the two flags.
        request.NoiseReduction = {true, true, row.level};

        EXPECT_TRUE(One(VKL_VIDEO_PROCESSING_FEATURE_NOISE_REDUCTION, true, request));

        const Bytes sent = SentValues();
        EXPECT_EQ(SupportTests::ReadU8(sent, kEnableAt), 1u);
        EXPECT_EQ(SupportTests::ReadU32(sent, kLevelAt), row.sent);
        EXPECT_EQ(SupportTests::ReadU8(sent, kFlagAt), 1u);
        EXPECT_EQ(request.NoiseReduction.Level, row.level); // the caller keeps its own level
        // The default is put in silently: the call returns true and logs nothing, so the caller is
        // not told of the replacement.
        EXPECT_TRUE(NewLines().empty());
    }
}

TEST_F(NoiseReduction, SetSendsFlagsOffAsZero) {
    Inventory(Adapter{}.add_video_feature(NoiseRange(0, 100, 50)));
    VideoSettingsRequest request;
    // The level 5 lies inside 0..100 and must still be sent while the feature is off; disabling
    // does not zero it.
    request.NoiseReduction = {false, false, 5};
    EXPECT_TRUE(One(VKL_VIDEO_PROCESSING_FEATURE_NOISE_REDUCTION, true, request));
    const Bytes sent = SentValues();
    EXPECT_EQ(SupportTests::ReadU8(sent, kEnableAt), 0u);
    EXPECT_EQ(SupportTests::ReadU32(sent, kLevelAt), 5u);
    EXPECT_EQ(SupportTests::ReadU8(sent, kFlagAt), 0u);
}

// A vendor that answers the info query without filling it reports the range 0..0, default 0.
TEST_F(NoiseReduction, EmptyInfoRecordSendsLevelZero) {
    // With the range 0..0 the level 7 lies outside, so the default of 0 goes out while the request
    // keeps its 7.
    Inventory(Adapter{});
    VideoSettingsRequest request;
    request.NoiseReduction = {true, false, 7};
    EXPECT_TRUE(One(VKL_VIDEO_PROCESSING_FEATURE_NOISE_REDUCTION, true, request));
    EXPECT_EQ(SupportTests::ReadU32(SentValues(), kLevelAt), 0u);
    EXPECT_EQ(request.NoiseReduction.Level, 7u);
}

TEST_F(NoiseReduction, InvertedRangeRaisesBeforeAnythingIsSent) {
    // The minimum 50 is above the maximum 10, so no level could pass the test. This is treated as
    // an error of the range itself, and the default of 30 is not used as a way out.
    Inventory(Adapter{}.add_video_feature(NoiseRange(50, 10, 30)));
    VideoSettingsRequest request = Filled();
    const VideoSettingsRequest before = request;

    EXPECT_THROW(One(VKL_VIDEO_PROCESSING_FEATURE_NOISE_REDUCTION, true, request), VideoRangeException);

    // The probe and the info query have both run, so the exception comes after the range was read
    // but before any get/set call.
    EXPECT_EQ(sim.Calls(kCaps).size(), 2u);
    EXPECT_TRUE(GetSets().empty());
    EXPECT_TRUE(NewLines().empty());
    // The caller's record must survive the exception unchanged.
    EXPECT_EQ(Describe(request, VKL_VIDEO_PROCESSING_FEATURE_NOISE_REDUCTION),
              Describe(before, VKL_VIDEO_PROCESSING_FEATURE_NOISE_REDUCTION));
}

TEST_F(NoiseReduction, GetCopiesTheVendorValuesAndNeverTestsTheRange) {
    // The same inverted range that makes a set throw is harmless to a get, which has no level of
    // the caller to test. The vendor's 99 lies above both 50 and 10 and is returned as it is, and
    // the enable byte of 2 reads as true.
    Inventory(Adapter{}.add_video_feature(NoiseRange(50, 10, 30)
                                              .set_value("NoiseReductionEnable", 2)
                                              .set_value("NoiseReductionLevel", 99)
                                              .set_value("NoiseReductionAutoDetect", 1)));
    VideoSettingsRequest request;
    EXPECT_TRUE(One(VKL_VIDEO_PROCESSING_FEATURE_NOISE_REDUCTION, false, request));
    EXPECT_TRUE(request.NoiseReduction.Enable);
    EXPECT_EQ(request.NoiseReduction.Level, 99u);
    EXPECT_TRUE(request.NoiseReduction.AutoDetect);
}

// The flag is passed as a number and not as a bool, so a test can give the vendor's byte a value
// other than 0 or 1.
VideoFeature Contrast(std::uint32_t coexistenceSupported) {
    return VideoFeature{}
        .set_key("adaptive_contrast_enhancement")
        .set_info("CoexistenceSupported", coexistenceSupported);
}

TEST_F(AdaptiveContrast, SetSendsTheLevelUntestedAndCoexistenceOnlyWhenSupported) {
    // The byte sent is 1 only when the vendor supports coexistence and the caller asks for it. Any
    // nonzero support byte counts, and it is not passed on: support 5 with the caller's true sends
    // 1, not 5.
    const struct {
        const char* name;
        std::uint32_t supported;
        bool coexistence;
        std::uint8_t sent;
    } rows[] = {
        {"unsupported, asked on", 0, true, 0},
        {"supported, asked on", 1, true, 1},
        {"supported as byte 5, asked on", 5, true, 1},
        {"supported, asked off", 1, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Inventory(Adapter{}.add_video_feature(Contrast(row.supported)));
        VideoSettingsRequest request;
        // The level is close to the largest 32-bit value, so any test or clamp applied to it would
        // show in the record.
        request.AdaptiveContrastEnhancement = {true, row.coexistence, 0xFFFFFFFE};
        const VideoSettingsRequest before = request;

        EXPECT_TRUE(One(VKL_VIDEO_PROCESSING_FEATURE_ADAPTIVE_CONTRAST_ENHANCEMENT, true, request));

        const Bytes sent = SentValues();
        EXPECT_EQ(SupportTests::ReadU8(sent, kEnableAt), 1u);
        EXPECT_EQ(SupportTests::ReadU32(sent, kLevelAt), 0xFFFFFFFEu);
        EXPECT_EQ(SupportTests::ReadU8(sent, kFlagAt), row.sent);
        // In the first row the record carries 0 while the caller asked for true. The request must
        // keep that true.
        EXPECT_EQ(Describe(request, VKL_VIDEO_PROCESSING_FEATURE_ADAPTIVE_CONTRAST_ENHANCEMENT),
                  Describe(before, VKL_VIDEO_PROCESSING_FEATURE_ADAPTIVE_CONTRAST_ENHANCEMENT));
    }
}

TEST_F(AdaptiveContrast, GetTakesCoexistenceOnlyWhenSupported) {
    // The vendor's coexistence answer is 0 in both rows and the caller's value is true, so the
    // result tells which of the two was kept.
    const struct {
        const char* name;
        std::uint32_t supported;
        bool expected; // the caller passes true, the vendor answers 0
    } rows[] = {{"unsupported: the caller's value stays", 0, true}, {"supported: the vendor's value", 1, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Inventory(Adapter{}.add_video_feature(Contrast(row.supported)
                                                  .set_value("AdaptiveContrastEnable", 1)
                                                  .set_value("AdaptiveContrastLevel", 12)
                                                  .set_value("AdaptiveContrastCoexistence", 0)));
        VideoSettingsRequest request;
        // Enable false and level 0 differ from the vendor's 1 and 12, which shows that these two
        // are copied whether or not coexistence is supported.
        request.AdaptiveContrastEnhancement = {false, true, 0};

        EXPECT_TRUE(One(VKL_VIDEO_PROCESSING_FEATURE_ADAPTIVE_CONTRAST_ENHANCEMENT, false, request));

        EXPECT_TRUE(request.AdaptiveContrastEnhancement.Enable);
        EXPECT_EQ(request.AdaptiveContrastEnhancement.Value, 12u);
        // Support 0 leaves the caller's true in place, although the vendor's record holds 0;
        // support 1 replaces it with false.
        EXPECT_EQ(request.AdaptiveContrastEnhancement.Coexistence, row.expected);
    }
}

TEST_F(AdaptiveContrast, GetReturnsTheVendorsCoexistenceWhenOn) {
    // The coexistence byte of 3 must read as true, like any other nonzero flag byte.
    Inventory(Adapter{}.add_video_feature(Contrast(1).set_value("AdaptiveContrastCoexistence", 3)));
    VideoSettingsRequest request;
    EXPECT_TRUE(One(VKL_VIDEO_PROCESSING_FEATURE_ADAPTIVE_CONTRAST_ENHANCEMENT, false, request));
    EXPECT_TRUE(request.AdaptiveContrastEnhancement.Coexistence);
}

} // namespace
