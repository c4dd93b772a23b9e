// SameFields (support/RecordFields.h), which the host session and the fault suites compare the
// caller's records with: every field of the records table counts, a nested record's too, and a
// float by its bits.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "support/RecordFields.h"

namespace {

using namespace VorkalApi;

template <class Record>
struct Change {
    const char* field;
    std::function<void(Record&)> change;
};

template <class Record>
void ExpectEachChangeSeen(const std::vector<Change<Record>>& changes) {
    const Record before{};
    EXPECT_TRUE(SupportTests::SameFields(before, Record{}));
    for (const Change<Record>& change : changes) {
        Record after{};
        change.change(after);
        EXPECT_FALSE(SupportTests::SameFields(before, after)) << change.field;
    }
}

TEST(RecordFields, EveryFieldOfARequestCounts) {
    ExpectEachChangeSeen<DpstSettingRequest>({
        {"RequestType", [](DpstSettingRequest& r) { r.RequestType = SetLevel; }},
        {"PowerPlan", [](DpstSettingRequest& r) { r.PowerPlan = VKL_POWER_OPTIMIZATION_PLAN_POWER_SAVER; }},
        {"DpstInfo.MinLevel", [](DpstSettingRequest& r) { r.DpstInfo.MinLevel = 1; }},
        {"DpstInfo.OpstSupported", [](DpstSettingRequest& r) { r.DpstInfo.OpstSupported = true; }},
    });
    ExpectEachChangeSeen<DisplayScalingValues>({
        {"ScalingType", [](DisplayScalingValues& r) { r.ScalingType = ScalingRequestType::Custom; }},
        {"HardwareModeSet", [](DisplayScalingValues& r) { r.HardwareModeSet = true; }},
    });
    ExpectEachChangeSeen<PowerOptimizationSettings>({
        {"Fbc", [](PowerOptimizationSettings& r) { r.Fbc = true; }},
        {"Lace", [](PowerOptimizationSettings& r) { r.Lace = true; }},
    });
}

TEST(RecordFields, EveryValueRecordOfAVideoRequestCounts) {
    ExpectEachChangeSeen<VideoSettingsRequest>({
        {"Setting", [](VideoSettingsRequest& r) { r.Setting = VKL_VIDEO_PROCESSING_FEATURE_SHARPNESS; }},
        {"FilmModeDetection.Enable", [](VideoSettingsRequest& r) { r.FilmModeDetection.Enable = true; }},
        {"NoiseReduction.AutoDetect", [](VideoSettingsRequest& r) { r.NoiseReduction.AutoDetect = true; }},
        {"StandardColorCorrection.Hue", [](VideoSettingsRequest& r) { r.StandardColorCorrection.Hue = 0.5f; }},
        {"TotalColorCorrection.Yellow", [](VideoSettingsRequest& r) { r.TotalColorCorrection.Yellow = 3; }},
        {"SkinToneEnhancement.Value", [](VideoSettingsRequest& r) { r.SkinToneEnhancement.Value = 9; }},
    });
}

// A value that is not a number equals itself, so a record holding one is the same as its copy;
// 0 and -0 differ by a bit.
TEST(RecordFields, AFloatComparesByItsBits) {
    VideoSettingsRequest request;
    request.StandardColorCorrection.Brightness = std::nanf("");
    const VideoSettingsRequest copy = request;
    EXPECT_TRUE(SupportTests::SameFields(request, copy));
    VideoSettingsRequest negativeZero;
    negativeZero.StandardColorCorrection.Contrast = -0.0f;
    EXPECT_FALSE(SupportTests::SameFields(negativeZero, VideoSettingsRequest{}));
}

} // namespace
