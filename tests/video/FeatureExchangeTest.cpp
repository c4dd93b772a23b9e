// The course the four record-carrying features share: the capability query that has the
// vendor fill the feature's info record, the get/set record pointing to the value record, and
// the failures of either call.
#include "VideoFixture.h"

namespace {

using namespace VideoTests;
using namespace VorkalApi;

// One feature as the tests need it: the operation name that appears in its log lines, the number
// sent to the vendor, the key that selects it in the simulator, and the sizes of two different
// records. The info record is filled by the capability query, the value record travels with the
// get/set call.
struct RecordRow {
    const char* operation;
    vkl_video_processing_feature_t feature;
    const char* key;
    std::size_t infoSize;
    std::size_t valueSize;
};

// All three tests loop over this table, so a further record-carrying feature is covered by adding
// a row.
constexpr RecordRow kRows[] = {
    {"GetSetNoiseReduction", VKL_VIDEO_PROCESSING_FEATURE_NOISE_REDUCTION, "noise_reduction",
     Records::NoiseReductionInfo::kSize, Records::NoiseReduction::kSize},
    {"GetSetAdaptiveContrastEnhancement", VKL_VIDEO_PROCESSING_FEATURE_ADAPTIVE_CONTRAST_ENHANCEMENT,
     "adaptive_contrast_enhancement", Records::AdaptiveContrastEnhancementInfo::kSize,
     Records::AdaptiveContrastEnhancement::kSize},
    {"GetSetStandardColorCorrection", VKL_VIDEO_PROCESSING_FEATURE_STANDARD_COLOR_CORRECTION,
     "standard_color_correction", Records::StandardColorCorrectionInfo::kSize, Records::StandardColorCorrection::kSize},
    {"GetSetTotalColorCorrection", VKL_VIDEO_PROCESSING_FEATURE_TOTAL_COLOR_CORRECTION, "total_color_correction",
     Records::TotalColorCorrectionInfo::kSize, Records::TotalColorCorrection::kSize},
};

constexpr std::uint32_t kRefused = 0x40000011;

using FeatureExchange = VideoFixture;

// The info and value records carry no Size or Version of their own; only FeatureRecordSize of
// the record pointing to each tells the vendor how large it is.
TEST_F(FeatureExchange, RecordsGoOutZeroFilledAndSizedByThePointingRecord) {
    for (const RecordRow& row : kRows) {
        for (const bool isSet : {false, true}) {
            SCOPED_TRACE(std::string(row.operation) + (isSet ? " set" : " get"));
            Inventory(Adapter{});
            VideoSettingsRequest request = Filled();
            ASSERT_TRUE(One(row.feature, isSet, request));

            const std::vector<JournalEntry> caps = sim.Calls(kCaps);
            ASSERT_EQ(caps.size(), 2u); // the dispatcher's probe, then the info query
            using CapsRecord = Records::VideoProcessingFeatureCaps;
            using DetailsRecord = Records::VideoProcessingFeatureDetails;
            const Bytes capsRecord = caps[1].Record("pFeatureCaps").received;
            EXPECT_EQ(SupportTests::ReadU32(capsRecord, CapsRecord::Size), CapsRecord::kSize);
            EXPECT_EQ(SupportTests::ReadU8(capsRecord, CapsRecord::Version), 0u);
            EXPECT_EQ(SupportTests::ReadU32(capsRecord, CapsRecord::FeatureDetailsCount), 1u);
            EXPECT_NE(SupportTests::ReadU64(capsRecord, CapsRecord::FeatureDetails), 0u);
            const Bytes details = caps[1].Record("pFeatureCaps.FeatureDetails").received;
            ASSERT_EQ(details.size(), DetailsRecord::kSize);
            EXPECT_EQ(SupportTests::ReadU32(details, DetailsRecord::Size), DetailsRecord::kSize);
            EXPECT_EQ(SupportTests::ReadU8(details, DetailsRecord::Version), 0u);
            EXPECT_EQ(SupportTests::ReadU32(details, DetailsRecord::Feature), static_cast<std::uint32_t>(row.feature));
            EXPECT_EQ(SupportTests::ReadU32(details, DetailsRecord::FeatureRecordSize), row.infoSize);
            const Bytes info = caps[1].Record("pFeatureCaps.FeatureDetails[0].FeatureRecord").received;
            EXPECT_EQ(info, Bytes(row.infoSize, 0));

            const std::vector<JournalEntry> getSets = GetSets();
            ASSERT_EQ(getSets.size(), 1u);
            const Bytes getSet = getSets[0].Record("pFeature").received;
            EXPECT_EQ(SupportTests::ReadU32(getSet, GetSetRecord::Size), GetSetRecord::kSize);
            EXPECT_EQ(SupportTests::ReadU8(getSet, GetSetRecord::Version), 0u);
            EXPECT_EQ(SupportTests::ReadU32(getSet, kFeatureAt), static_cast<std::uint32_t>(row.feature));
            EXPECT_EQ(SupportTests::ReadU8(getSet, kIsSetRequestAt), isSet ? 1u : 0u);
            EXPECT_EQ(SupportTests::ReadU32(getSet, kValueKindAt), 5u);
            EXPECT_EQ(SupportTests::ReadU8(getSet, kInlineEnableAt), 0u);
            EXPECT_EQ(SupportTests::ReadU32(getSet, kInlineValueAt), 0u);
            EXPECT_EQ(SupportTests::ReadU32(getSet, kFeatureRecordSizeAt), row.valueSize);
            const Bytes value = SentValues();
            ASSERT_EQ(value.size(), row.valueSize);
            // The value records' Size and Version stay 0: the vendor learns their size from
            // FeatureRecordSize.
            EXPECT_EQ(SupportTests::ReadU32(value, Records::Header::Size), 0u);
            EXPECT_EQ(SupportTests::ReadU8(value, Records::Header::Version), 0u);
            if (!isSet) {
                EXPECT_EQ(value, Bytes(row.valueSize, 0));
            }
        }
    }
}

TEST_F(FeatureExchange, FailingInfoQueryLogsTwoLinesAndMakesNoGetSetCall) {
    for (const RecordRow& row : kRows) {
        for (const bool isSet : {false, true}) {
            SCOPED_TRACE(std::string(row.operation) + (isSet ? " set" : " get"));
            Inventory(Adapter{}.add_video_feature(VideoFeature{}.set_key(row.key).set_info_result(kRefused)));
            VideoSettingsRequest request = Filled();
            const VideoSettingsRequest before = request;

            EXPECT_FALSE(One(row.feature, isSet, request));

            EXPECT_TRUE(GetSets().empty());
            EXPECT_EQ(NewLines(),
                      FailureLines::LinesOf(FailureLines::VideoStructuresFail, kRefused, {.feature = row.operation}));
            EXPECT_EQ(Describe(request, row.feature), Describe(before, row.feature));
        }
    }
}

TEST_F(FeatureExchange, FailingGetSetIsLoggedAndAGetLeavesTheRecord) {
    for (const RecordRow& row : kRows) {
        for (const bool isSet : {false, true}) {
            SCOPED_TRACE(std::string(row.operation) + (isSet ? " set" : " get"));
            Inventory(Adapter{}.add_video_feature(
                VideoFeature{}.set_key(row.key).set_get_result(kRefused).set_set_result(kRefused)));
            VideoSettingsRequest request = Filled();
            const VideoSettingsRequest before = request;

            EXPECT_FALSE(One(row.feature, isSet, request));

            EXPECT_EQ(GetSets().size(), 1u);
            EXPECT_EQ(NewLines(), (std::vector<LogLine>{FailureLines::LineOf(isSet ? FailureLines::VideoWriteFails
                                                                                   : FailureLines::VideoReadFails,
                                                                             kRefused, {.feature = row.operation})}));
            if (!isSet) {
                EXPECT_EQ(Describe(request, row.feature), Describe(before, row.feature));
            }
        }
    }
}

} // namespace
