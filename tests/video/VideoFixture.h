// The fixture of the video suite: one adapter whose video features the test describes, the
// adapter inventory only (video operations need no display inventory), and readers of what the
// simulated VorkalLib received at the records' offsets.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "support/FailureLines.h"
#include "support/WrapperFixture.h"
#include "video/Features.h"

namespace VideoTests {

using SupportTests::Adapter;
using SupportTests::Bytes;
namespace FailureLines = SupportTests::FailureLines;
using SupportTests::JournalEntry;
using SupportTests::LogLine;
using SupportTests::Scenario;
using SupportTests::VideoFeature;
using VorkalApi::VideoSettingsRequest;

inline constexpr const char* kCaps = "vklGetSupportedVideoProcessingCapabilities";
inline constexpr const char* kGetSet = "vklGetSetVideoProcessingFeature";

namespace Records = SupportTests::Records;
using GetSetRecord = Records::VideoProcessingFeatureGetSet;

// Fields of the get/set record.
inline constexpr auto kFeatureAt = GetSetRecord::Feature;
inline constexpr auto kIsSetRequestAt = GetSetRecord::IsSetRequest;
inline constexpr auto kValueKindAt = GetSetRecord::ValueKind;
inline constexpr auto kInlineEnableAt = GetSetRecord::InlineEnable;
inline constexpr auto kInlineValueAt = GetSetRecord::InlineValue;
inline constexpr auto kFeatureRecordSizeAt = GetSetRecord::FeatureRecordSize;
inline constexpr auto kFeatureRecordAt = GetSetRecord::FeatureRecord;

template <std::size_t Offset>
float ReadF32(const Bytes& bytes, Records::FieldAt<Offset, 4> field) {
    return std::bit_cast<float>(SupportTests::ReadU32(bytes, field));
}

// A request whose every value record holds distinct nonzero values, so a record that an
// operation must not touch shows any change.
inline VideoSettingsRequest Filled() {
    VideoSettingsRequest request;
    request.FilmModeDetection = {true};
    request.NoiseReduction = {true, true, 11};
    request.Sharpness = {true, 22};
    request.AdaptiveContrastEnhancement = {true, true, 33};
    request.StandardColorCorrection = {true, 0.5f, 1.5f, 2.5f, 3.5f};
    request.TotalColorCorrection = {true, 41, 42, 43, 44, 45, 46};
    request.SkinToneEnhancement = {true, 55};
    return request;
}

// One value record of the request as text (floats by their bits), for comparing records.
inline std::string Describe(const VideoSettingsRequest& request, VorkalApi::vkl_video_processing_feature_t feature) {
    std::string text;
    auto add = [&text](auto value) {
        if constexpr (std::is_same_v<decltype(value), float>) {
            text += std::to_string(std::bit_cast<std::uint32_t>(value)) + " ";
        } else {
            text += std::to_string(value) + " ";
        }
    };
#define VORKAL_VIDEO_FIELD(Feature, Field, c_field, type)                                                              \
    if (feature == VorkalApi::VideoFeatures::NumberOf::Feature) {                                                      \
        add(request.Feature.Field);                                                                                    \
    }
#include "video/Features.inc"
    return text;
}

// The features in the vendor's order, each with its operation's log name.
struct FeatureName {
    VorkalApi::vkl_video_processing_feature_t feature;
    const char* operation;
};
inline constexpr FeatureName kVideoFeatures[] = {
#define VORKAL_VIDEO_FEATURE(number, Name, ENUMERATOR, c_name, kind)                                                   \
    {VorkalApi::VKL_VIDEO_PROCESSING_FEATURE_##ENUMERATOR, "GetSet" #Name},
#include "video/Features.inc"
};

// Expects every value record but `visited` to read as in `before`.
inline void ExpectOthersUnchanged(const VideoSettingsRequest& before, const VideoSettingsRequest& after,
                                  VorkalApi::vkl_video_processing_feature_t visited) {
    for (const FeatureName& other : kVideoFeatures) {
        if (other.feature != visited) {
            EXPECT_EQ(Describe(after, other.feature), Describe(before, other.feature)) << other.operation;
        }
    }
}

class VideoFixture : public SupportTests::WrapperFixture {
protected:
    // Loads the scenario, opens the vendor context (once per test, so rows of a table can
    // each load their own scenario) and lists the adapters; the journal and the log start
    // empty after.
    void Inventory(const Scenario& scenario) {
        sim.Load(scenario);
        if (!opened_) {
            ASSERT_TRUE(wrapper.InitializeVorkalLibraryHandle());
            opened_ = true;
        }
        wrapper.GetAdaptersInfo();
        sim.ClearJournal();
        MarkLog();
    }
    void Inventory(const Adapter& adapter) { Inventory(Scenario{}.add_adapter(adapter)); }

    // One feature through the public operation, as the caller of the library does it.
    bool One(VorkalApi::vkl_video_processing_feature_t setting, bool isSet, VideoSettingsRequest& request) {
        request.Setting = setting;
        request.IsSet = isSet;
        return wrapper.GetSetVideoSetting(0, request);
    }

    // Once a row of a table has failed, gtest's report sits in the captured standard output,
    // and every later read of the log would fail on it again and add to it; so the log is
    // read no more after a failure, and the failure already reported stands for the rest.
    void MarkLog() {
        if (!HasFailure()) {
            WrapperFixture::MarkLog();
        }
    }
    std::vector<LogLine> NewLines() const { return HasFailure() ? std::vector<LogLine>{} : WrapperFixture::NewLines(); }

    std::vector<JournalEntry> GetSets() const { return sim.Calls(kGetSet); }

    // The value record (or, for an inline feature, the get/set record) of the only get/set
    // call, as received; an empty copy and a test failure when there was not exactly one.
    Bytes SentValues() const {
        const std::vector<JournalEntry> calls = GetSets();
        if (calls.size() != 1) {
            ADD_FAILURE() << calls.size() << " get/set calls, expected one";
            return {};
        }
        const JournalEntry& call = calls[0];
        return call.HasRecord("pFeature.FeatureRecord") ? call.Record("pFeature.FeatureRecord").received
                                                        : call.Record("pFeature").received;
    }

private:
    bool opened_ = false;
};

} // namespace VideoTests
