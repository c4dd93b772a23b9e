// Diagnostics::VideoFeatureRanges: the ranges and options the vendor reports for an adapter's
// video features, read by the very capability query a set makes (see Diagnostics.h).
#include "vendor/Loader.h"
#include "video/FeatureExchange.h"
#include "wrapper/HandleTables.h"
#include "video/RecordChannels.h"
#include "wrapper/Diagnostics.h"

namespace VorkalApi {
namespace {

using namespace VideoChannels;

// Asks the vendor about four video features in turn and turns each answer into a VideoFeatureInfo,
// changing no setting. With the load held and the adapter found, the query lambda runs
// Wrapper::QueryVideoInfo and passes a successful answer to a small reader, which stores an option
// flag or converts ranges through FieldRange, walking a channel table with AddRanges where there
// are several.
template <class Range>
VideoFieldRange FieldRange(std::u16string_view name, const Range& range) {
    // A double holds 32-bit unsigned and float bounds exactly, so neither kind is rounded.
    return {std::u16string(name), static_cast<double>(range.MinValue), static_cast<double>(range.MaxValue),
            static_cast<double>(range.DefaultValue)};
}

template <class Channels, class Info>
void AddRanges(const Channels& channels, const Info& info, VideoFeatureInfo& feature) {
    for (const auto& channel : channels) {
        // An inverted range is listed as reported; only a set, through InRange, raises
        // VideoRangeException for it.
        feature.Ranges.push_back(FieldRange(channel.name, info.*channel.range));
    }
}

} // namespace

std::optional<std::vector<VideoFeatureInfo>> Diagnostics::VideoFeatureRanges(Wrapper& wrapper,
                                                                             std::uint32_t adapterIndex) {
    const Vendor::LoadScope scope(wrapper.load_); // the wrapper's handles belong to its load
    _vkl_device_adapter_handle_t* adapter = AdapterHandleAt(wrapper.adapterHandles_, adapterIndex);
    if (adapter == nullptr) {
        return std::nullopt;
    }
    std::vector<VideoFeatureInfo> features;
    // Queries feature N into a zero-filled info record and hands the answer to `read`.
    auto query = [&]<vkl_video_processing_feature_t N, class Info>(auto read) {
        Info info{};
        VideoFeatureInfo& feature = features.emplace_back();
        feature.Feature = N;
        feature.Result = QueryVideoInfo<N>(adapter, info);
        if (feature.Result == VKL_RESULT_SUCCESS) {
            read(static_cast<const Info&>(info), feature);
        }
    };
    query.operator()<VKL_VIDEO_PROCESSING_FEATURE_NOISE_REDUCTION, NoiseReductionInfo>(
        [](const NoiseReductionInfo& info, VideoFeatureInfo& feature) {
            feature.Ranges.push_back(FieldRange(u"Level", info.LevelRange));
        });
    query.operator()<VKL_VIDEO_PROCESSING_FEATURE_ADAPTIVE_CONTRAST_ENHANCEMENT, ContrastInfo>(
        [](const ContrastInfo& info, VideoFeatureInfo& feature) {
            feature.CoexistenceSupported = VendorBool(info.CoexistenceSupported);
        });
    query.operator()<VKL_VIDEO_PROCESSING_FEATURE_STANDARD_COLOR_CORRECTION, StandardInfo>(
        [](const StandardInfo& info, VideoFeatureInfo& feature) { AddRanges(kStandardChannels, info, feature); });
    query.operator()<VKL_VIDEO_PROCESSING_FEATURE_TOTAL_COLOR_CORRECTION, TotalInfo>(
        [](const TotalInfo& info, VideoFeatureInfo& feature) { AddRanges(kTotalChannels, info, feature); });
    return features;
}

} // namespace VorkalApi
