// The video operations of one adapter: each feature read and written alone, and all seven
// together. Video requests never touch the displays, so one topology serves them all. The floor
// makes the probe and each feature's calls (the capability query for the info record of the
// four record-carrying features, then the get/set) with records made afresh, and fills in the
// request as ours does.
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "Pairs.h"
#include "sim/VideoShapes.h"
#include "video/RecordChannels.h"
#include "wrapper/Records.h"

namespace Bench {
namespace {

using namespace VorkalApi; // the feature enumeration and request records

// The features as the simulator knows them: number, scenario key, value kind, sizes.
using Feature = VorkalSim::VideoShapes::FeatureShape;
// Registers a read and a write benchmark for each entry of the simulator's feature table, and one
// of each kind that visits them all. Each pair sets the wrapper's video call against VideoFloor,
// which probes the adapter and hands each feature to FeatureFloor. FeatureFloor sends inline
// features through InlineFeature and the others through RecordFeature, with two small lambdas that
// move values between request and record. The floor owns its request for its whole life, so values
// read in one step are still there in the next. Registration keeps pointers into this table, so
// the table has to outlive it.
const auto& kFeatures = VorkalSim::VideoShapes::kFeatures;

// A benchmark's name for a feature: its scenario key as the request's member is named
// ("film_mode_detection" is FilmModeDetection).
std::string Name(const Feature& feature) {
    std::string name;
    // An underscore is dropped and sets wordStart, which raises the next character; for
    // "sharpness" only the first letter changes, giving Sharpness.
    bool wordStart = true;
    for (const char* c = feature.key; *c != '\0'; ++c) {
        if (*c == '_') {
            wordStart = true;
            continue;
        }
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char may hold.
        name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        wordStart = false;
    }
    return name;
}

SupportTests::Scenario VideoAdapter() {
    SupportTests::Adapter adapter;
    adapter.add_display(SupportTests::Display{}.set_target_id(10));
    adapter.add_video_feature(
        SupportTests::VideoFeature{}.set_key("noise_reduction").set_range("LevelRange", 0, 64, 16));
    auto standard = SupportTests::VideoFeature{}.set_key("standard_color_correction");
    for (const char* range : {"BrightnessRange", "ContrastRange", "HueRange", "SaturationRange"}) {
        standard.set_float_range(range, -200.0f, 200.0f, 0.0f);
    }
    adapter.add_video_feature(standard);
    auto total = SupportTests::VideoFeature{}.set_key("total_color_correction");
    for (const char* range : {"RedRange", "GreenRange", "BlueRange", "YellowRange", "CyanRange", "MagentaRange"}) {
        total.set_range(range, 0, 255, 128);
    }
    adapter.add_video_feature(total);
    adapter.add_video_feature(
        SupportTests::VideoFeature{}.set_key("sharpness").set_value("InlineEnable", 1).set_value("InlineValue", 40));
    return SupportTests::Scenario{}.add_adapter(adapter);
}

// Values inside every range above, so a set sends them as they are.
VideoSettingsRequest Request(bool isSet) {
    // Setting is left alone here; RegisterVideo fills it in when a single feature is asked for.
    // The braces below fill members by position, so reordering a value struct changes what is
    // sent: 12 is the noise level, inside 0 to 64.
    VideoSettingsRequest request;
    request.IsSet = isSet;
    request.NoiseReduction = {true, false, 12};
    request.Sharpness = {true, 40};
    request.AdaptiveContrastEnhancement = {true, false, 3};
    request.StandardColorCorrection = {true, 10.0f, 1.0f, 5.0f, 1.0f};
    request.TotalColorCorrection = {true, 100, 110, 120, 130, 140, 150};
    request.SkinToneEnhancement = {true, 7};
    return request;
}

// The floor's exchange of one inline feature: the get/set record made, filled for a change,
// sent, and read back into the request's values for a read.
void InlineFeature(_vkl_device_adapter_handle_t* adapter, vkl_video_processing_feature_t feature,
                   _vkl_property_value_type_t valueKind, bool isSet, bool& enable, std::uint32_t* level) {
    // level is null for a feature that is only on or off; then neither a set nor a get touches
    // InlineValue.
    auto getSet = MakeRecord<_vkl_video_processing_feature_getset_t>();
    getSet.Feature = feature;
    getSet.ValueKind = valueKind;
    getSet.IsSetRequest = VendorByte(isSet);
    if (isSet) {
        getSet.InlineEnable = VendorByte(enable);
        if (level != nullptr) {
            getSet.InlineValue = *level;
        }
    }
    // A failed call and a finished set both end here, so enable and level change only after a
    // successful read.
    if (vklGetSetVideoProcessingFeature(adapter, &getSet) != VKL_RESULT_SUCCESS || isSet) {
        return;
    }
    enable = VendorBool(getSet.InlineEnable);
    if (level != nullptr) {
        *level = getSet.InlineValue;
    }
}

// The floor's exchange of one record-carrying feature: its info and value records zero-filled,
// the capability query for the info record, the get/set record pointing at the value record,
// the value record filled from the request for a change and copied into it for a read.
template <vkl_video_processing_feature_t N, class Info, class Record, class Fill, class Copy>
void RecordFeature(_vkl_device_adapter_handle_t* adapter, bool isSet, Fill fill, Copy copy) {
    // info and value stay on this frame while details and getSet hold raw pointers to them, so the
    // vendor can write into them directly during the two calls.
    Info info{};
    Record value{};
    auto details = MakeRecord<_vkl_video_processing_feature_details_t>();
    details.Feature = N;
    details.FeatureRecordSize = sizeof info;
    details.FeatureRecord = &info;
    auto caps = MakeRecord<_vkl_video_processing_feature_caps_t>();
    caps.FeatureDetailsCount = 1;
    caps.FeatureDetails = &details;
    // This query must come first: it fills info, from which fill takes ranges and support flags.
    // If it fails, no get/set is sent and the request stays as it was.
    if (vklGetSupportedVideoProcessingCapabilities(adapter, &caps) != VKL_RESULT_SUCCESS) {
        return;
    }
    auto getSet = MakeRecord<_vkl_video_processing_feature_getset_t>();
    getSet.Feature = N;
    getSet.IsSetRequest = VendorByte(isSet);
    getSet.ValueKind = 5;
    getSet.FeatureRecordSize = sizeof value;
    getSet.FeatureRecord = &value;
    if (isSet) {
        fill(info, value);
    }
    // copy runs only after a successful read and also gets info, as the contrast feature needs the
    // support flag to know which fields to take.
    if (vklGetSetVideoProcessingFeature(adapter, &getSet) == VKL_RESULT_SUCCESS && !isSet) {
        copy(info, value);
    }
}

template <class T, class Range>
T InRangeOrDefault(T value, const Range& range) {
    // A value out of range becomes the default, not the nearest bound: with 0 to 255 and a default
    // of 128, 300 gives 128 while 255 stays. A floating-point NaN fails the comparison and gives
    // the default as well.
    return range.MinValue <= value && value <= range.MaxValue ? value : range.DefaultValue;
}

// One feature of the request, read or written as ours does.
void FeatureFloor(_vkl_device_adapter_handle_t* adapter, vkl_video_processing_feature_t feature,
                  VideoSettingsRequest& request) {
    using namespace VideoChannels;
    const bool isSet = request.IsSet;
    switch (feature) {
        // The inline features of the table; the record-carrying ones below.
#define VORKAL_BENCH_InlineFlag(Name, ENUMERATOR)                                                                      \
    case VKL_VIDEO_PROCESSING_FEATURE_##ENUMERATOR:                                                                    \
        InlineFeature(adapter, feature, 0, isSet, request.Name.Enable, nullptr);                                       \
        return;
// Differs from the flag case in the value kind, 3 instead of 0, and in passing the address of
// Value, so that the level travels too.
#define VORKAL_BENCH_InlineLevel(Name, ENUMERATOR)                                                                     \
    case VKL_VIDEO_PROCESSING_FEATURE_##ENUMERATOR:                                                                    \
        InlineFeature(adapter, feature, 3, isSet, request.Name.Enable, &request.Name.Value);                           \
        return;
// Expands to nothing, since the record-carrying features have cases written out below; a case from
// the table as well would be a duplicate label.
#define VORKAL_BENCH_Record(Name, ENUMERATOR)
// Pastes the table's kind column onto the macro prefix: an entry of kind InlineLevel becomes
// VORKAL_BENCH_InlineLevel(Name, ENUMERATOR), hence a case that uses that member of the request. A
// kind without such a macro above would not compile.
#define VORKAL_VIDEO_FEATURE(number, Name, ENUMERATOR, c_name, kind) VORKAL_BENCH_##kind(Name, ENUMERATOR)
#include "video/Features.inc"
#undef VORKAL_BENCH_InlineFlag
#undef VORKAL_BENCH_InlineLevel
#undef VORKAL_BENCH_Record
        case VKL_VIDEO_PROCESSING_FEATURE_NOISE_REDUCTION: {
            NoiseReductionValues& values = request.NoiseReduction;
            RecordFeature<VKL_VIDEO_PROCESSING_FEATURE_NOISE_REDUCTION, NoiseReductionInfo, NoiseReductionRecord>(
                adapter, isSet,
                [&values](const NoiseReductionInfo& info, NoiseReductionRecord& record) {
                    record.NoiseReductionEnable = VendorByte(values.Enable);
                    // The level is checked against the range that the capability query has just
                    // written into info: with 0 to 64, the 12 from Request passes unchanged.
                    record.NoiseReductionLevel = InRangeOrDefault(values.Level, info.LevelRange);
                    record.NoiseReductionAutoDetect = VendorByte(values.AutoDetect);
                },
                [&values](const NoiseReductionInfo&, const NoiseReductionRecord& record) {
                    values.Enable = VendorBool(record.NoiseReductionEnable);
                    values.Level = record.NoiseReductionLevel;
                    values.AutoDetect = VendorBool(record.NoiseReductionAutoDetect);
                });
            return;
        }
        case VKL_VIDEO_PROCESSING_FEATURE_ADAPTIVE_CONTRAST_ENHANCEMENT: {
            AdaptiveContrastEnhancementValues& values = request.AdaptiveContrastEnhancement;
            RecordFeature<VKL_VIDEO_PROCESSING_FEATURE_ADAPTIVE_CONTRAST_ENHANCEMENT, ContrastInfo, ContrastRecord>(
                adapter, isSet,
                [&values](const ContrastInfo& info, ContrastRecord& record) {
                    record.AdaptiveContrastEnable = VendorByte(values.Enable);
                    // The level is sent as requested, without the range check the other three
                    // record features make.
                    record.AdaptiveContrastLevel = values.Value;
                    // Without support the record's coexistence field keeps the zero it was made
                    // with; on a read the request likewise keeps its own value.
                    if (VendorBool(info.CoexistenceSupported)) {
                        record.AdaptiveContrastCoexistence = VendorByte(values.Coexistence);
                    }
                },
                [&values](const ContrastInfo& info, const ContrastRecord& record) {
                    values.Enable = VendorBool(record.AdaptiveContrastEnable);
                    values.Value = record.AdaptiveContrastLevel;
                    if (VendorBool(info.CoexistenceSupported)) {
                        values.Coexistence = VendorBool(record.AdaptiveContrastCoexistence);
                    }
                });
            return;
        }
        case VKL_VIDEO_PROCESSING_FEATURE_STANDARD_COLOR_CORRECTION: {
            StandardColorCorrectionValues& values = request.StandardColorCorrection;
            RecordFeature<VKL_VIDEO_PROCESSING_FEATURE_STANDARD_COLOR_CORRECTION, StandardInfo, StandardRecord>(
                adapter, isSet,
                [&values](const StandardInfo& info, StandardRecord& record) {
                    record.StandardColorCorrectionEnable = VendorByte(values.Enable);
                    // Each table entry holds three member pointers, to the request value, the info
                    // range and the record field of one channel, so one loop serves them all.
                    for (const StandardChannel& channel : kStandardChannels) {
                        record.*channel.field = InRangeOrDefault(values.*channel.value, info.*channel.range);
                    }
                },
                [&values](const StandardInfo&, const StandardRecord& record) {
                    values.Enable = VendorBool(record.StandardColorCorrectionEnable);
                    for (const StandardChannel& channel : kStandardChannels) {
                        values.*channel.value = record.*channel.field;
                    }
                });
            return;
        }
        case VKL_VIDEO_PROCESSING_FEATURE_TOTAL_COLOR_CORRECTION: {
            TotalColorCorrectionValues& values = request.TotalColorCorrection;
            RecordFeature<VKL_VIDEO_PROCESSING_FEATURE_TOTAL_COLOR_CORRECTION, TotalInfo, TotalRecord>(
                adapter, isSet,
                [&values](const TotalInfo& info, TotalRecord& record) {
                    record.TotalColorCorrectionEnable = VendorByte(values.Enable);
                    for (const TotalChannel& channel : kTotalChannels) {
                        // Unlike the standard case, the checked value is stored in the request
                        // too. With 0 to 255 and a default of 128, 300 would become 128 in both,
                        // and later steps would start from 128.
                        values.*channel.value = InRangeOrDefault(values.*channel.value, info.*channel.range);
                        record.*channel.field = values.*channel.value;
                    }
                },
                [&values](const TotalInfo&, const TotalRecord& record) {
                    values.Enable = VendorBool(record.TotalColorCorrectionEnable);
                    for (const TotalChannel& channel : kTotalChannels) {
                        values.*channel.value = record.*channel.field;
                    }
                });
            return;
        }
        default:
            return;
    }
}

// The probe, made afresh, then each visited feature.
struct VideoFloor {
    _vkl_device_adapter_handle_t* adapter;
    std::vector<vkl_video_processing_feature_t> visited;
    VideoSettingsRequest request;

    // In request(request) the outer name is the member and the inner one the parameter, so the
    // floor has its own copy.
    VideoFloor(Machine& machine, const std::vector<const Feature*>& features, VideoSettingsRequest request)
        : adapter(machine.Adapter(0)), request(request) {
        for (const Feature* feature : features) {
            visited.push_back(static_cast<vkl_video_processing_feature_t>(feature->number));
        }
    }
    void operator()() {
        auto probe = MakeRecord<_vkl_video_processing_feature_caps_t>();
        if (vklGetSupportedVideoProcessingCapabilities(adapter, &probe) != VKL_RESULT_SUCCESS) {
            return;
        }
        for (const vkl_video_processing_feature_t feature : visited) {
            FeatureFloor(adapter, feature, request);
        }
    }
};

void RegisterVideo(const std::string& operation, bool all, const std::vector<const Feature*>& visited, bool isSet) {
    VideoSettingsRequest request = Request(isSet);
    // With all false, visited must hold a feature, because its first entry names the one setting
    // the wrapper is asked for.
    if (!all) {
        request.Setting = static_cast<vkl_video_processing_feature_t>(visited.front()->number);
    }
    Register({operation + (isSet ? " set" : " get"), "1 adapter", VideoAdapter(),
              [request, all](Machine& machine) -> Check {
                  // mutable lets the wrapper write into the captured request, a copy that belongs
                  // to this check and lasts over its calls.
                  return [&machine, request, all]() mutable {
                      return all ? machine.wrapper.GetSetAllVideoSettings(0, request)
                                 : machine.wrapper.GetSetVideoSetting(0, request);
                  };
              },
              [visited, request](Machine& machine) -> Step { return Shared<VideoFloor>(machine, visited, request); }});
}

const bool registered = [] {
    std::vector<const Feature*> every;
    // Taken by reference, since &feature is stored: the address of a loop copy would dangle as
    // soon as the loop moved on.
    for (const Feature& feature : kFeatures) {
        every.push_back(&feature);
    }
    // Reads are registered before writes; each pass adds one pair per feature and one for all of
    // them.
    for (const bool isSet : {false, true}) {
        for (const Feature& feature : kFeatures) {
            RegisterVideo("GetSetVideoSetting " + Name(feature), false, {&feature}, isSet);
        }
        RegisterVideo("GetSetAllVideoSettings", true, every, isSet);
    }
    return true;
}();

} // namespace
} // namespace Bench
