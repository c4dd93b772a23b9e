// The fixture of the video suite: one adapter whose video features the test describes, the
// adapter inventory only (video operations need no display inventory), and readers of what the
// simulated VorkalLib received at the records' offsets.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "support/WrapperFixture.h"

namespace VideoTest {

using Sim::Adapter;
using Sim::Bytes;
using Sim::JournalEntry;
using Sim::Scenario;
using Sim::VideoFeature;
using TestSupport::FailureLine;
using TestSupport::LogLine;
using VorkalApi::VideoSettingsRequest;

inline constexpr const char* kCaps = "vklGetSupportedVideoProcessingCapabilities";
inline constexpr const char* kGetSet = "vklGetSetVideoProcessingFeature";

// Offsets of the get/set record (120 bytes).
inline constexpr std::size_t kFeatureAt = 8;
inline constexpr std::size_t kIsSetRequestAt = 25;
inline constexpr std::size_t kValueKindAt = 28;
inline constexpr std::size_t kInlineEnableAt = 32;
inline constexpr std::size_t kInlineValueAt = 36;
inline constexpr std::size_t kFeatureRecordSizeAt = 40;
inline constexpr std::size_t kFeatureRecordAt = 48;

inline float ReadF32(const Bytes& bytes, std::size_t offset) {
    return std::bit_cast<float>(Sim::ReadU32(bytes, offset));
}

class VideoFixture : public TestSupport::WrapperFixture {
protected:
    // Opens the scenario and lists its adapters; the journal and the log start empty after.
    void Inventory(const Scenario& scenario) {
        Open(scenario);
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
};

} // namespace VideoTest
