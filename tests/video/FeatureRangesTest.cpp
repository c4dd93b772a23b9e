// Diagnostics::VideoFeatureRanges: the ranges and options of an adapter's four record-carrying
// video features, read with the same capability query a set makes, and nothing else sent or
// logged.
#include <limits>

#include "VideoFixture.h"
#include "wrapper/Diagnostics.h"

namespace {

using namespace VideoTests;
using namespace VorkalApi;

using FeatureRanges = VideoFixture;

// The value only has to be nonzero and easy to recognise: features that answer normally report 0,
// so a Result equal to this one can only have come from the scripted refusal.
constexpr std::uint32_t kRefused = 0x40000011;

// `standardResult`: the vendor's answer to the standard colour correction info query.
Adapter Described(std::uint32_t standardResult = 0) {
    // The numbers are chosen so that a mixed-up field shows. The six total colour ranges have
    // maxima falling from 255 to 250 and defaults rising from 1 to 6, so no two are alike.
    // Adaptive contrast gets a coexistence flag and no range. A nonzero `standardResult` affects
    // that one feature's info query, while its four ranges stay described.
    return Adapter{}
        .add_video_feature(VideoFeature{}.set_key("noise_reduction").set_range("LevelRange", 1, 64, 16))
        .add_video_feature(VideoFeature{}.set_key("adaptive_contrast_enhancement").set_info("CoexistenceSupported", 1))
        .add_video_feature(VideoFeature{}
                               .set_key("standard_color_correction")
                               .set_info_result(standardResult)
                               .set_float_range("BrightnessRange", -100.0f, 100.0f, 0.0f)
                               .set_float_range("ContrastRange", 0.0f, 2.5f, 1.0f)
                               .set_float_range("HueRange", -180.0f, 180.0f, 0.5f)
                               .set_float_range("SaturationRange", 0.0f, 2.0f, 1.0f))
        .add_video_feature(VideoFeature{}
                               .set_key("total_color_correction")
                               .set_range("RedRange", 0, 255, 1)
                               .set_range("GreenRange", 0, 254, 2)
                               .set_range("BlueRange", 0, 253, 3)
                               .set_range("YellowRange", 0, 252, 4)
                               .set_range("CyanRange", 0, 251, 5)
                               .set_range("MagentaRange", 0, 250, 6));
}

// The field name is UTF-16 and is narrowed one unit at a time, which works for plain ASCII names
// such as Hue. std::to_string prints six decimals, so the noise range 1, 64, 16 becomes "Level
// 1.000000..64.000000 default 16.000000", and differences below the sixth decimal would not show.
std::string Text(const VideoFieldRange& range) {
    return std::string(range.Field.begin(), range.Field.end()) + " " + std::to_string(range.MinValue) + ".." +
           std::to_string(range.MaxValue) + " default " + std::to_string(range.DefaultValue);
}

// The order of the ranges is kept, so comparing the whole vector checks order and count as well as
// values.
std::vector<std::string> Texts(const VideoFeatureInfo& feature) {
    std::vector<std::string> texts;
    for (const VideoFieldRange& range : feature.Ranges) {
        texts.push_back(Text(range));
    }
    return texts;
}

TEST_F(FeatureRanges, EachFeatureGivesItsRangesInTheOrderASetTestsThem) {
    Inventory(Described());

    // Index 0 is the only adapter that Inventory lists.
    const std::optional<std::vector<VideoFeatureInfo>> features = Diagnostics::VideoFeatureRanges(wrapper, 0);

    ASSERT_TRUE(features.has_value());
    // This must stop the test on a wrong count, because f[0] to f[3] are indexed without a further
    // check.
    ASSERT_EQ(features->size(), 4u);
    const std::vector<VideoFeatureInfo>& f = *features;
    EXPECT_EQ(f[0].Feature, VKL_VIDEO_PROCESSING_FEATURE_NOISE_REDUCTION);
    EXPECT_EQ(Texts(f[0]), (std::vector<std::string>{"Level 1.000000..64.000000 default 16.000000"}));
    // An empty optional means that the feature has no coexistence flag to report. That differs
    // from a flag reported as false, so the adaptive contrast check below compares with an
    // optional holding true.
    EXPECT_EQ(f[0].CoexistenceSupported, std::nullopt);
    EXPECT_EQ(f[1].Feature, VKL_VIDEO_PROCESSING_FEATURE_ADAPTIVE_CONTRAST_ENHANCEMENT);
    EXPECT_TRUE(f[1].Ranges.empty());
    EXPECT_EQ(f[1].CoexistenceSupported, std::optional<bool>(true));
    EXPECT_EQ(f[2].Feature, VKL_VIDEO_PROCESSING_FEATURE_STANDARD_COLOR_CORRECTION);
    // The scenario names its fields "BrightnessRange" and so on, while the result carries the bare
    // names. The hue default of 0.5 shows that fractions survive.
    EXPECT_EQ(Texts(f[2]), (std::vector<std::string>{"Brightness -100.000000..100.000000 default 0.000000",
                                                     "Contrast 0.000000..2.500000 default 1.000000",
                                                     "Hue -180.000000..180.000000 default 0.500000",
                                                     "Saturation 0.000000..2.000000 default 1.000000"}));
    // The public order (cyan, magenta, yellow last), read from the vendor's (yellow, cyan, magenta).
    EXPECT_EQ(f[3].Feature, VKL_VIDEO_PROCESSING_FEATURE_TOTAL_COLOR_CORRECTION);
    // Fields must be matched by name and not by position: copying in the vendor's order would give
    // Cyan 252 with default 4, which are the values of Yellow.
    EXPECT_EQ(Texts(f[3]), (std::vector<std::string>{
                               "Red 0.000000..255.000000 default 1.000000",
                               "Green 0.000000..254.000000 default 2.000000",
                               "Blue 0.000000..253.000000 default 3.000000",
                               "Cyan 0.000000..251.000000 default 5.000000",
                               "Magenta 0.000000..250.000000 default 6.000000",
                               "Yellow 0.000000..252.000000 default 4.000000",
                           }));
    for (const VideoFeatureInfo& feature : f) {
        EXPECT_EQ(feature.Result, 0u);
    }
    EXPECT_TRUE(NewLines().empty());
}

// The same capability query, byte for byte, as the set of each feature makes before it tests
// its values; and no get/set call at all.
TEST_F(FeatureRanges, AsksTheVendorAsASetDoesAndSetsNothing) {
    Inventory(Described());
    ASSERT_TRUE(Diagnostics::VideoFeatureRanges(wrapper, 0).has_value());
    // These entries are kept in a local vector because the loop below clears the journal before
    // each set.
    const std::vector<JournalEntry> read = sim.Calls(kCaps);
    EXPECT_TRUE(GetSets().empty());
    ASSERT_EQ(read.size(), 4u);

    // Position i here must name the feature of the i-th recorded query, since read[i] is compared
    // with the set of order[i].
    const vkl_video_processing_feature_t order[] = {
        VKL_VIDEO_PROCESSING_FEATURE_NOISE_REDUCTION, VKL_VIDEO_PROCESSING_FEATURE_ADAPTIVE_CONTRAST_ENHANCEMENT,
        VKL_VIDEO_PROCESSING_FEATURE_STANDARD_COLOR_CORRECTION, VKL_VIDEO_PROCESSING_FEATURE_TOTAL_COLOR_CORRECTION};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(order[i]);
        // Without this, the count of two and the index set[1] below would include calls from
        // earlier rounds.
        sim.ClearJournal();
        VideoSettingsRequest request;
        ASSERT_TRUE(One(order[i], true, request));
        const std::vector<JournalEntry> set = sim.Calls(kCaps);
        ASSERT_EQ(set.size(), 2u); // the dispatcher's probe, then the info query
        EXPECT_EQ(read[i].Arg("hDAhandle").value, set[1].Arg("hDAhandle").value);
        // Local copies are taken because bytes are blanked in them before the comparison.
        Bytes caps = read[i].Record("pFeatureCaps").received;
        Bytes setCaps = set[1].Record("pFeatureCaps").received;
        // The details address differs from call to call; everything else must not.
        std::fill(caps.begin() + 16, caps.begin() + 24, 0);
        std::fill(setCaps.begin() + 16, setCaps.begin() + 24, 0);
        EXPECT_EQ(caps, setCaps);
        Bytes details = read[i].Record("pFeatureCaps.FeatureDetails").received;
        Bytes setDetails = set[1].Record("pFeatureCaps.FeatureDetails").received;
        // Bytes 48 to 55 of the details are left out in the same way. The nested feature record is
        // then compared by its own content.
        std::fill(details.begin() + 48, details.begin() + 56, 0);
        std::fill(setDetails.begin() + 48, setDetails.begin() + 56, 0);
        EXPECT_EQ(details, setDetails);
        EXPECT_EQ(read[i].Record("pFeatureCaps.FeatureDetails[0].FeatureRecord").received,
                  set[1].Record("pFeatureCaps.FeatureDetails[0].FeatureRecord").received);
    }
}

TEST_F(FeatureRanges, ARefusedQueryGivesItsResultAndTheOthersStillAnswer) {
    // Only the standard colour correction query is refused, which is index 2 in the result.
    Inventory(Described(kRefused));

    const auto features = Diagnostics::VideoFeatureRanges(wrapper, 0);

    ASSERT_TRUE(features.has_value());
    ASSERT_EQ(features->size(), 4u);
    EXPECT_EQ((*features)[2].Result, kRefused);
    // The scenario still describes four ranges for this feature, so an empty list shows that
    // nothing is taken from a refused answer.
    EXPECT_TRUE((*features)[2].Ranges.empty());
    EXPECT_EQ((*features)[3].Result, 0u);
    // The feature after the refused one has all six ranges, so a failure does not end the walk
    // over the features.
    EXPECT_EQ((*features)[3].Ranges.size(), 6u);
    EXPECT_TRUE(NewLines().empty()); // read-only: the failure is the caller's to report
}

TEST_F(FeatureRanges, AnAdapterIndexOutOfRangeGivesNothingAndAsksNothing) {
    Inventory(Described());
    // One adapter is listed, so 1 is the first index past the end. The answer is an empty
    // optional, not an empty list.
    EXPECT_EQ(Diagnostics::VideoFeatureRanges(wrapper, 1), std::nullopt);
    // Inventory cleared the journal after listing the adapters, so any entry here would come from
    // this one call.
    EXPECT_TRUE(sim.Journal().empty());
    EXPECT_TRUE(NewLines().empty());
}

TEST(VideoFieldRange, ContainsAsASetTestsBothBoundsInclusiveAndNeverANan) {
    const VideoFieldRange range{u"Hue", -180.0, 180.0, 0.0};
    EXPECT_TRUE(range.Contains(-180.0));
    EXPECT_TRUE(range.Contains(180.0));
    EXPECT_FALSE(range.Contains(180.5));
    EXPECT_FALSE(range.Contains(1e9));
    // Every ordered comparison with a NaN is false. A test written as "not below the minimum and
    // not above the maximum" would therefore accept it; the value has to be shown to lie inside.
    EXPECT_FALSE(range.Contains(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(range.Inverted());
    // Inverted means that the minimum is above the maximum, here 9 over 1. The default of 5 plays
    // no part in the name of the range.
    EXPECT_TRUE((VideoFieldRange{u"Red", 9, 1, 5}).Inverted());
}

} // namespace
