// Standard colour correction (four float values, each outside its range replaced by the
// range's default in what is sent only) and total colour correction (six unsigned channels,
// each outside its range replaced by the default in the caller's record first; sent in the
// vendor's order of the channels, not the public one).
#include <limits>

#include "VideoFixture.h"

namespace {

using namespace VideoTests;
using namespace VorkalApi;

using StandardRecord = Records::StandardColorCorrection;
using TotalRecord = Records::TotalColorCorrection;
// The static_assert below lets this one constant serve the tests of both records; if the layouts
// ever drift apart, the build stops instead of a test reading the wrong byte.
constexpr auto kEnableAt = StandardRecord::StandardColorCorrectionEnable;
static_assert(TotalRecord::TotalColorCorrectionEnable.offset == kEnableAt.offset, "both enables are read alike");

// ---- Standard colour correction ----

using StandardColorCorrection = VideoFixture;

// Each range is given as minimum, maximum, default. The four defaults differ from one another and
// from the in-range values the rows use, so a default taken from the wrong range shows up.
// Returning by value lets a test chain an override onto the result.
VideoFeature StandardRanges() {
    return VideoFeature{}
        .set_key("standard_color_correction")
        .set_float_range("BrightnessRange", -1.0f, 1.0f, 0.25f)
        .set_float_range("ContrastRange", 0.0f, 2.0f, 1.25f)
        .set_float_range("HueRange", -180.0f, 180.0f, 7.5f)
        .set_float_range("SaturationRange", 0.0f, 2.0f, 0.75f);
}

struct Floats {
    float brightness, contrast, hue, saturation;
};

TEST_F(StandardColorCorrection, SetSendsEachValueInsideItsRangeAndTheDefaultOutsideIt) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        Floats values;
        Floats sent;
    } rows[] = {
        {"all inside", {0.5f, 1.5f, -90.0f, 0.5f}, {0.5f, 1.5f, -90.0f, 0.5f}},
        {"all at a bound", {-1.0f, 2.0f, 180.0f, 0.0f}, {-1.0f, 2.0f, 180.0f, 0.0f}},
        {"hue above its maximum", {0.5f, 1.5f, 181.0f, 0.5f}, {0.5f, 1.5f, 7.5f, 0.5f}},
        {"brightness not a number", {nan, 1.5f, 0.0f, 0.5f}, {0.25f, 1.5f, 0.0f, 0.5f}},
        {"all outside", {-2.0f, 3.0f, -181.0f, 2.5f}, {0.25f, 1.25f, 7.5f, 0.75f}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Inventory(Adapter{}.add_video_feature(StandardRanges()));
        VideoSettingsRequest request;
        request.StandardColorCorrection = {true, row.values.brightness, row.values.contrast, row.values.hue,
                                           row.values.saturation};
        const VideoSettingsRequest before = request;

        EXPECT_TRUE(One(VKL_VIDEO_PROCESSING_FEATURE_STANDARD_COLOR_CORRECTION, true, request));

        const Bytes sent = SentValues();
        EXPECT_EQ(SupportTests::ReadU8(sent, kEnableAt), 1u);
        EXPECT_EQ(ReadF32(sent, StandardRecord::BrightnessValue), row.sent.brightness);
        EXPECT_EQ(ReadF32(sent, StandardRecord::ContrastValue), row.sent.contrast);
        EXPECT_EQ(ReadF32(sent, StandardRecord::HueValue), row.sent.hue);
        EXPECT_EQ(ReadF32(sent, StandardRecord::SaturationValue), row.sent.saturation);
        // The caller's record is never changed, defaults or not.
        EXPECT_EQ(Describe(request, VKL_VIDEO_PROCESSING_FEATURE_STANDARD_COLOR_CORRECTION),
                  Describe(before, VKL_VIDEO_PROCESSING_FEATURE_STANDARD_COLOR_CORRECTION));
    }
}

TEST_F(StandardColorCorrection, InvertedContrastRangeRaisesAndNothingReachesTheVendor) {
    // The later set_float_range takes the place of the 0 to 2 range set by StandardRanges, leaving
    // a minimum of 2 above a maximum of 0.
    Inventory(Adapter{}.add_video_feature(StandardRanges().set_float_range("ContrastRange", 2.0f, 0.0f, 1.0f)));
    VideoSettingsRequest request = Filled();
    const VideoSettingsRequest before = request;

    EXPECT_THROW(One(VKL_VIDEO_PROCESSING_FEATURE_STANDARD_COLOR_CORRECTION, true, request), VideoRangeException);

    // The ranges are checked before the get/set call is made, and the exception is the only
    // report: neither a call nor a log line accompanies it.
    EXPECT_TRUE(GetSets().empty());
    EXPECT_TRUE(NewLines().empty());
    EXPECT_EQ(Describe(request, VKL_VIDEO_PROCESSING_FEATURE_STANDARD_COLOR_CORRECTION),
              Describe(before, VKL_VIDEO_PROCESSING_FEATURE_STANDARD_COLOR_CORRECTION));
}

TEST_F(StandardColorCorrection, GetFillsEveryFieldAndIgnoresTheRanges) {
    // The hue range of 1 down to -1 would raise on a set, and the saturation of 5 lies above its
    // maximum of 2. A get applies no ranges, so it must neither throw nor replace the 5.
    Inventory(Adapter{}.add_video_feature(StandardRanges()
                                              .set_float_range("HueRange", 1.0f, -1.0f, 0.0f)
                                              .set_value("StandardColorCorrectionEnable", 1)
                                              .set_float_value("BrightnessValue", 0.125f)
                                              .set_float_value("ContrastValue", 1.75f)
                                              .set_float_value("HueValue", -45.5f)
                                              .set_float_value("SaturationValue", 5.0f)));
    VideoSettingsRequest request;
    EXPECT_TRUE(One(VKL_VIDEO_PROCESSING_FEATURE_STANDARD_COLOR_CORRECTION, false, request));
    const StandardColorCorrectionValues& values = request.StandardColorCorrection;
    EXPECT_TRUE(values.Enable);
    EXPECT_EQ(values.Brightness, 0.125f);
    EXPECT_EQ(values.Contrast, 1.75f);
    EXPECT_EQ(values.Hue, -45.5f);
    EXPECT_EQ(values.Saturation, 5.0f);
}

// ---- Total colour correction ----

using TotalColorCorrection = VideoFixture;

// Every channel 10..200, with a default of its own.
VideoFeature TotalRanges() {
    // Distinct defaults tell which range a replaced value came from: 54 can only be yellow, 55
    // only cyan, 56 only magenta.
    return VideoFeature{}
        .set_key("total_color_correction")
        .set_range("RedRange", 10, 200, 51)
        .set_range("GreenRange", 10, 200, 52)
        .set_range("BlueRange", 10, 200, 53)
        .set_range("YellowRange", 10, 200, 54)
        .set_range("CyanRange", 10, 200, 55)
        .set_range("MagentaRange", 10, 200, 56);
}

// The channels as sent, in the vendor's order: red, green, blue, yellow, cyan, magenta.
std::vector<std::uint32_t> SentChannels(const Bytes& sent) {
    return {
        SupportTests::ReadU32(sent, TotalRecord::RedValue),  SupportTests::ReadU32(sent, TotalRecord::GreenValue),
        SupportTests::ReadU32(sent, TotalRecord::BlueValue), SupportTests::ReadU32(sent, TotalRecord::YellowValue),
        SupportTests::ReadU32(sent, TotalRecord::CyanValue), SupportTests::ReadU32(sent, TotalRecord::MagentaValue)};
}

// The parameters follow the public order, which ends in cyan, magenta, yellow, whereas
// SentChannels ends in yellow, cyan, magenta. Keep this in mind when comparing arguments with
// expected vectors. Enable is set in every record built here.
TotalColorCorrectionValues Channels(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t cyan,
                                    std::uint32_t magenta, std::uint32_t yellow) {
    return {true, red, green, blue, cyan, magenta, yellow};
}

TEST_F(TotalColorCorrection, SetSendsThePublicChannelsInTheVendorsOrder) {
    Inventory(Adapter{}.add_video_feature(TotalRanges()));
    VideoSettingsRequest request;
    request.TotalColorCorrection = Channels(11, 12, 13, 14, 15, 16);
    const VideoSettingsRequest before = request;

    EXPECT_TRUE(One(VKL_VIDEO_PROCESSING_FEATURE_TOTAL_COLOR_CORRECTION, true, request));

    const Bytes sent = SentValues();
    EXPECT_EQ(SupportTests::ReadU8(sent, kEnableAt), 1u);
    // Yellow (16) at 20 and cyan (14) at 24.
    EXPECT_EQ(SentChannels(sent), (std::vector<std::uint32_t>{11, 12, 13, 16, 14, 15}));
    EXPECT_EQ(Describe(request, VKL_VIDEO_PROCESSING_FEATURE_TOTAL_COLOR_CORRECTION),
              Describe(before, VKL_VIDEO_PROCESSING_FEATURE_TOTAL_COLOR_CORRECTION));
}

TEST_F(TotalColorCorrection, ChannelOutsideItsRangeIsReplacedInTheCallersRecordAndSent) {
    Inventory(Adapter{}.add_video_feature(TotalRanges()));
    VideoSettingsRequest request;
    request.TotalColorCorrection = Channels(11, 12, 13, 5, 15, 201); // cyan below, yellow above

    EXPECT_TRUE(One(VKL_VIDEO_PROCESSING_FEATURE_TOTAL_COLOR_CORRECTION, true, request));

    // Cyan 5 is below 10 and becomes 55; yellow 201 is above 200 and becomes 54. In the sent order
    // yellow comes first, hence 54 before 55, with magenta's 15 untouched at the end.
    EXPECT_EQ(SentChannels(SentValues()), (std::vector<std::uint32_t>{11, 12, 13, 54, 55, 15}));
    // The replacement is written back to the caller, unlike with the standard correction, so a
    // caller that reuses the record sends the defaults next time. Channels inside their range keep
    // what the caller gave.
    EXPECT_EQ(request.TotalColorCorrection.Cyan, 55u);
    EXPECT_EQ(request.TotalColorCorrection.Yellow, 54u);
    EXPECT_EQ(request.TotalColorCorrection.Red, 11u);
    EXPECT_EQ(request.TotalColorCorrection.Magenta, 15u);
}

// Red is tested (and replaced) before green's range is found inverted; cyan, tested later,
// keeps its out-of-range value.
TEST_F(TotalColorCorrection, InvertedGreenRangeRaisesAndKeepsTheRedDefault) {
    Inventory(Adapter{}.add_video_feature(TotalRanges().set_range("GreenRange", 200, 10, 52)));
    VideoSettingsRequest request;
    // Red 300 is above 200 and turns into 51 before the exception leaves. The record is not rolled
    // back, so a caller that catches the exception holds a partly changed one.
    request.TotalColorCorrection = Channels(300, 12, 13, 5, 15, 16);

    EXPECT_THROW(One(VKL_VIDEO_PROCESSING_FEATURE_TOTAL_COLOR_CORRECTION, true, request), VideoRangeException);

    EXPECT_EQ(request.TotalColorCorrection.Red, 51u);
    EXPECT_EQ(request.TotalColorCorrection.Cyan, 5u);
    EXPECT_TRUE(GetSets().empty());
    EXPECT_TRUE(NewLines().empty());
}

TEST_F(TotalColorCorrection, EmptyInfoRecordSendsAndLeavesZeroInEveryChannel) {
    // With no feature configured the info record stays zero, making every range 0 to 0 with a
    // default of 0. A channel of 3 is then above its maximum and becomes 0, and a channel of 0 is
    // already inside. Enable has no range and stays 1.
    Inventory(Adapter{});
    VideoSettingsRequest request;
    request.TotalColorCorrection = Channels(1, 0, 3, 4, 0, 6);

    EXPECT_TRUE(One(VKL_VIDEO_PROCESSING_FEATURE_TOTAL_COLOR_CORRECTION, true, request));

    EXPECT_EQ(SentChannels(SentValues()), std::vector<std::uint32_t>(6, 0));
    EXPECT_EQ(Describe(request, VKL_VIDEO_PROCESSING_FEATURE_TOTAL_COLOR_CORRECTION), "1 0 0 0 0 0 0 ");
}

TEST_F(TotalColorCorrection, FailingSetKeepsTheReplacedDefaults) {
    Inventory(Adapter{}.add_video_feature(TotalRanges().set_set_result(0x40000012)));
    VideoSettingsRequest request;
    request.TotalColorCorrection = Channels(11, 12, 13, 5, 15, 16);

    EXPECT_FALSE(One(VKL_VIDEO_PROCESSING_FEATURE_TOTAL_COLOR_CORRECTION, true, request));

    EXPECT_EQ(request.TotalColorCorrection.Cyan, 55u);
    EXPECT_EQ(NewLines(), (std::vector<LogLine>{FailureLines::LineOf(FailureLines::VideoWriteFails, 0x40000012,
                                                                     {.feature = "GetSetTotalColorCorrection"})}));
}

TEST_F(TotalColorCorrection, GetReturnsTheVendorChannelsToThePublicFields) {
    // The blue range of 9 down to 1 would raise on a set but is not looked at by a get. The values
    // run from 101 to 106 in the vendor's order, so copying them by position would put yellow's
    // 104 into Cyan.
    Inventory(Adapter{}.add_video_feature(TotalRanges()
                                              .set_range("BlueRange", 9, 1, 0)
                                              .set_value("TotalColorCorrectionEnable", 1)
                                              .set_value("RedValue", 101)
                                              .set_value("GreenValue", 102)
                                              .set_value("BlueValue", 103)
                                              .set_value("YellowValue", 104)
                                              .set_value("CyanValue", 105)
                                              .set_value("MagentaValue", 106)));
    VideoSettingsRequest request;
    EXPECT_TRUE(One(VKL_VIDEO_PROCESSING_FEATURE_TOTAL_COLOR_CORRECTION, false, request));
    const TotalColorCorrectionValues& values = request.TotalColorCorrection;
    EXPECT_TRUE(values.Enable);
    EXPECT_EQ(values.Red, 101u);
    EXPECT_EQ(values.Green, 102u);
    EXPECT_EQ(values.Blue, 103u);
    EXPECT_EQ(values.Yellow, 104u);
    EXPECT_EQ(values.Cyan, 105u);
    EXPECT_EQ(values.Magenta, 106u);
}

} // namespace
