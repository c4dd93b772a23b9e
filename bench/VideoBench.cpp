// The video operations of one adapter: each feature read and written alone, and all seven
// together. Video requests never touch the displays, so one topology serves them all. The floor
// makes the probe and each feature's calls (the capability query for the info record of the
// four record-carrying features, then the get/set) with records made ready and linked once.
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "Pairs.h"
#include "sim/VideoShapes.h"
#include "wrapper/Records.h"

namespace Bench {
namespace {

using namespace VorkalApi; // the feature enumeration and request records

// The seven features as the simulator knows them: number, scenario key, value kind, sizes.
using Feature = VorkalSim::VideoShapes::FeatureShape;
const auto& kFeatures = VorkalSim::VideoShapes::kFeatures;

// A benchmark's name for a feature: its scenario key as the request's member is named
// ("film_mode_detection" is FilmModeDetection).
std::string Name(const Feature& feature) {
    std::string name;
    bool wordStart = true;
    for (const char* c = feature.key; *c != '\0'; ++c) {
        if (*c == '_') {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        wordStart = false;
    }
    return name;
}

Sim::Scenario VideoAdapter() {
    Sim::Adapter adapter;
    adapter.add_display(Sim::Display{}.set_target_id(10));
    adapter.add_video_feature(Sim::VideoFeature{}.set_key("noise_reduction").set_range("LevelRange", 0, 64, 16));
    auto standard = Sim::VideoFeature{}.set_key("standard_color_correction");
    for (const char* range : {"BrightnessRange", "ContrastRange", "HueRange", "SaturationRange"}) {
        standard.set_float_range(range, -200.0f, 200.0f, 0.0f);
    }
    adapter.add_video_feature(standard);
    auto total = Sim::VideoFeature{}.set_key("total_color_correction");
    for (const char* range : {"RedRange", "GreenRange", "BlueRange", "YellowRange", "CyanRange", "MagentaRange"}) {
        total.set_range(range, 0, 255, 128);
    }
    adapter.add_video_feature(total);
    adapter.add_video_feature(
        Sim::VideoFeature{}.set_key("sharpness").set_value("InlineEnable", 1).set_value("InlineValue", 40));
    return Sim::Scenario{}.add_adapter(adapter);
}

// Values inside every range above, so a set sends them as they are.
VideoSettingsRequest Request(bool isSet) {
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

// One feature's records, linked to each other, so made in place and never moved.
struct FeatureCalls {
    // The largest info and value records: total colour correction's.
    alignas(8) std::uint8_t info[sizeof(_vkl_video_processing_total_color_correction_info_t)] = {};
    alignas(8) std::uint8_t value[sizeof(_vkl_video_processing_total_color_correction_t)] = {};
    _vkl_video_processing_feature_details_t details = MakeRecord<_vkl_video_processing_feature_details_t>();
    _vkl_video_processing_feature_caps_t caps = MakeRecord<_vkl_video_processing_feature_caps_t>();
    _vkl_video_processing_feature_getset_t getSet = MakeRecord<_vkl_video_processing_feature_getset_t>();
    bool carriesRecord;

    FeatureCalls(const Feature& feature, bool isSet)
        : carriesRecord(feature.valueKind == VorkalSim::VideoShapes::kRecordKind) {
        details.Feature = static_cast<decltype(details.Feature)>(feature.number);
        details.FeatureRecordSize = static_cast<std::uint32_t>(feature.infoSize);
        details.FeatureRecord = info;
        caps.FeatureDetailsCount = 1;
        caps.FeatureDetails = &details;
        getSet.Feature = static_cast<decltype(getSet.Feature)>(feature.number);
        getSet.IsSetRequest = VendorByte(isSet);
        getSet.ValueKind = static_cast<decltype(getSet.ValueKind)>(feature.valueKind);
        if (carriesRecord) {
            getSet.FeatureRecordSize = static_cast<std::uint32_t>(feature.valueSize);
            getSet.FeatureRecord = value;
        }
    }
    FeatureCalls(const FeatureCalls&) = delete;
    FeatureCalls& operator=(const FeatureCalls&) = delete;

    void operator()(_vkl_device_adapter_handle_t* adapter) {
        if (carriesRecord) {
            vklGetSupportedVideoProcessingCapabilities(adapter, &caps);
        }
        vklGetSetVideoProcessingFeature(adapter, &getSet);
    }
};

struct VideoFloor {
    _vkl_device_adapter_handle_t* adapter;
    _vkl_video_processing_feature_caps_t probe = MakeRecord<_vkl_video_processing_feature_caps_t>();
    std::vector<std::unique_ptr<FeatureCalls>> features;

    VideoFloor(Machine& machine, const std::vector<const Feature*>& visited, bool isSet) : adapter(machine.Adapter(0)) {
        for (const Feature* feature : visited) {
            features.push_back(std::make_unique<FeatureCalls>(*feature, isSet));
        }
    }
    void operator()() {
        vklGetSupportedVideoProcessingCapabilities(adapter, &probe);
        for (const auto& feature : features) {
            (*feature)(adapter);
        }
    }
};

void RegisterVideo(const std::string& operation, bool all, const std::vector<const Feature*>& visited, bool isSet) {
    VideoSettingsRequest request = Request(isSet);
    if (!all) {
        request.Setting = static_cast<vkl_video_processing_feature_t>(visited.front()->number);
    }
    Register({operation + (isSet ? " set" : " get"), "1 adapter", VideoAdapter(),
              [request, all](Machine& machine) -> Check {
                  return [&machine, request, all]() mutable {
                      return all ? machine.wrapper.GetSetAllVideoSettings(0, request)
                                 : machine.wrapper.GetSetVideoSetting(0, request);
                  };
              },
              [visited, isSet](Machine& machine) -> Step { return Shared<VideoFloor>(machine, visited, isSet); }});
}

const bool registered = [] {
    std::vector<const Feature*> every;
    for (const Feature& feature : kFeatures) {
        every.push_back(&feature);
    }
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
