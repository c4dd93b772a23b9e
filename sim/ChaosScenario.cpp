// The scenario of one chaos session: up to three adapters of up to four displays each, every
// field drawn within its record's bounds, and the answers a careless caller trips over drawn
// on purpose: null handles, devices of another type or vendor, names without a terminating
// zero, a Size or adapter id buffer address changed in an answer, refusals of version 2,
// random flag words and enumeration values, DPST minimum above maximum, LACE map counts far
// above what a caller can hold, inverted video ranges, and floats that are not numbers or
// infinite. Target ids come from a small set, so callers find (and find twice) the ids they
// ask for.
#include <cmath>
#include <cstring>
#include <string>

#include "sim/Chaos.h"
#include "sim/VideoShapes.h"

namespace VorkalSim::Chaos {
namespace {

constexpr std::uintptr_t kAdapterBase = 0x0C4A0000;
constexpr std::uintptr_t kDisplayBase = 0x0C4D0000;
using AdapterProperties = Records::DeviceAdapterProperties;
using Settings = Records::PowerOptimizationSettings;
using WireConfig = Records::GetSetWireFormatConfig;
constexpr std::size_t kAdapterNameSize = AdapterProperties::AdapterName.width;

// Mostly one of the values a field is meant to hold, sometimes any 32-bit word.
std::uint32_t OneOf(ChaosSource& draw, std::initializer_list<std::uint32_t> usual) {
    if (draw.OneIn(5)) {
        return draw.U32();
    }
    return *(usual.begin() + draw.Below(static_cast<std::uint32_t>(usual.size())));
}

std::uint32_t FloatBits(ChaosSource& draw) {
    float value = 0;
    switch (draw.Below(8)) {
        case 5:
            value = std::nanf("");
            break;
        case 6:
            value = HUGE_VALF;
            break;
        case 7:
            value = -HUGE_VALF;
            break;
        default:
            value = static_cast<float>(static_cast<std::int32_t>(draw.Below(401)) - 200) / 2.0f;
            break;
    }
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A value range of unsigned or float members; inverted once in a while.
void DrawRange(ChaosSource& draw, Model::VideoFeature& feature, const std::string& range, bool isFloat) {
    const auto value = [&draw, isFloat] { return isFloat ? FloatBits(draw) : draw.Below(256); };
    std::uint32_t min = value();
    std::uint32_t max = value();
    const auto below = [isFloat](std::uint32_t a, std::uint32_t b) {
        float x = 0;
        float y = 0;
        std::memcpy(&x, &a, sizeof x);
        std::memcpy(&y, &b, sizeof y);
        return isFloat ? x < y : a < b;
    };
    // In order, unless this range is drawn inverted.
    if (below(max, min) != draw.OneIn(6)) {
        std::swap(min, max);
    }
    feature.info[range + ".MinValue"] = min;
    feature.info[range + ".MaxValue"] = max;
    feature.info[range + ".DefaultValue"] = value();
}

// Every feature of the simulator's video shapes, its fields drawn by their kind.
void DrawVideo(ChaosSource& draw, Model::AdapterVideo& video) {
    using VideoShapes::Kind;
    const auto value = [&draw](Kind kind) {
        return kind == Kind::Byte ? draw.Below(3) : kind == Kind::F32 ? FloatBits(draw) : draw.U32() % 300;
    };
    for (const VideoShapes::FeatureShape& shape : VideoShapes::kFeatures) {
        if (draw.OneIn(8)) {
            continue; // a feature the scenario does not name: all zero
        }
        Model::VideoFeature& feature = video.features[shape.number];
        for (const VideoShapes::Field& field : shape.info) {
            if (field.range) {
                DrawRange(draw, feature, field.name, field.kind == Kind::F32);
            } else {
                feature.info[field.name] = value(field.kind);
            }
        }
        for (const VideoShapes::Field& field : shape.values) {
            feature.values[field.name] = value(field.kind);
        }
    }
}

void DrawPower(ChaosSource& draw, Model::DisplayPower& power) {
    power.supportedFeatures = draw.OneIn(6) ? draw.U32() : draw.Below(32);
    for (std::uint32_t feature : {1u, 2u, 4u, 8u}) {
        for (std::int32_t source : {0, 1}) {
            if (draw.OneIn(3)) {
                continue;
            }
            Model::PowerSetting setting;
            setting.feature = feature;
            setting.plan = draw.OneIn(4) ? static_cast<std::int32_t>(draw.Below(4)) : 0;
            setting.source = source;
            setting.enable = draw.OneIn(2);
            setting.dpstMinLevel = draw.U8();
            setting.dpstMaxLevel = draw.OneIn(4) ? draw.U8() : static_cast<std::uint8_t>(setting.dpstMinLevel | 0x80);
            setting.dpstLevel = draw.U8();
            setting.dpstSupportedFeatures = OneOf(draw, {0, 1, 4, 5, 16, 21});
            setting.dpstEnabledFeatures = OneOf(draw, {0, 1, 4, 16, 21});
            if (draw.OneIn(6))
                setting.answerSize =
                    OneOf(draw, {0, Records::PowerOptimizationCaps::kSize, Settings::kSize, Settings::kSize + 1, 4096});
            setting.unnamedFill = draw.U8();
            setting.answerOnFailure = draw.OneIn(2);
            power.settings.push_back(setting);
        }
    }
}

void DrawLace(ChaosSource& draw, std::uint32_t flags, Model::DisplayLace& lace) {
    lace.enabled = draw.OneIn(2);
    lace.trigger = draw.U32();
    lace.maxMapEntries = DrawCount(draw, flags, draw.Below(6));
    const std::uint32_t entries = draw.Below(8);
    for (std::uint32_t i = 0; i < entries; ++i) {
        lace.map.push_back({draw.U32(), draw.U8()});
    }
    if (draw.OneIn(6))
        lace.reportedMapEntryCount = DrawCount(draw, flags, entries + 1);
    if (draw.OneIn(6))
        lace.answeredMapEntries = draw.OneIn(2) ? 0 : kDisplayBase + 0x8;
    lace.entryPadding = draw.U8();
}

void DrawDisplay(ChaosSource& draw, std::uint32_t flags, Model::Display& display) {
    display.targetId = draw.OneIn(8) ? draw.U32() : draw.Below(6);
    display.outputType = draw.U32();
    display.muxType = draw.U32();
    display.converterOutputType = draw.U32();
    display.converterType = draw.U32();
    display.stateFlags = draw.OneIn(4) ? draw.U32() : OneOf(draw, {3, 2, 1, 0});
    display.featureFlags = draw.OneIn(2) ? draw.U32() : 0;
    DrawPower(draw, display.power);
    DrawLace(draw, flags, display.lace);
    Model::DisplayScaling& scaling = display.scaling;
    scaling.supportedTypes = draw.OneIn(3) ? draw.U32() : draw.Below(32);
    scaling.current = {OneOf(draw, {1, 2, 4, 8, 16}), draw.OneIn(2), draw.U32() % 200, draw.U32() % 200};
    Model::DisplayWireFormat& wire = display.wireFormat;
    const auto format = [&draw] {
        return Model::WireFormat{OneOf(draw, {0, 1, 2, 3}), OneOf(draw, {0, 1, 2, 4, 8, 6, 15})};
    };
    wire.current = format();
    for (std::uint32_t i = draw.Below(5); i > 0; --i) {
        wire.supported.push_back(format());
    }
    wire.restored = format();
    if (draw.OneIn(6))
        wire.answerSize = OneOf(draw, {0, WireConfig::kSize, WireConfig::kSize + 1, 4096});
    wire.unnamedFill = draw.U8();
}

void DrawAdapter(ChaosSource& draw, std::uint32_t flags, std::uintptr_t index, Model::Adapter& adapter) {
    adapter.handle = draw.OneIn(8) ? 0 : kAdapterBase + 0x1000 * (index + 1);
    adapter.deviceType = draw.OneIn(5) ? OneOf(draw, {0, 2}) : 1;
    adapter.supportedSubfunctionMask = draw.U32();
    adapter.packedDriverVersion = draw.Bits(8);
    adapter.pciVendorId = draw.OneIn(5) ? draw.U32() & 0xFFFF : 0x7E57;
    adapter.pciDeviceId = draw.U32();
    adapter.pciRevisionId = draw.U32();
    adapter.luidLow = draw.U32();
    adapter.luidHigh = draw.U32();
    // A name that fills the whole name area leaves no room for a terminating zero.
    const std::size_t length = draw.OneIn(3) ? kAdapterNameSize : draw.Below(40);
    for (std::size_t i = 0; i < length; ++i) {
        adapter.name.push_back(static_cast<std::uint8_t>(draw.Below(255) + 1));
    }
    if (length < kAdapterNameSize) {
        adapter.name.push_back(0);
    }
    adapter.version0Only = draw.OneIn(4);
    const auto drawOverride = [&draw](Model::PropertiesOverride& answer) {
        if (draw.OneIn(2))
            answer.size = OneOf(draw, {0, AdapterProperties::kSize, AdapterProperties::kSize + 1, 65536});
        if (draw.OneIn(3))
            answer.adapterIdBuffer = draw.OneIn(2) ? 0 : kAdapterBase + 0x8;
        if (draw.OneIn(3))
            answer.adapterIdSize = OneOf(draw, {0, 4, 8, 4096});
    };
    if (draw.OneIn(3))
        drawOverride(adapter.refusalAnswer);
    if (draw.OneIn(4))
        drawOverride(adapter.answerOverride);
    const std::uint32_t displays = draw.Below(5);
    for (std::uint32_t j = 0; j < displays; ++j) {
        Model::Display& display = adapter.displays.emplace_back();
        display.handle = draw.OneIn(10) ? 0 : kDisplayBase + 0x1000 * (index + 1) + 0x10 * (j + 1);
        DrawDisplay(draw, flags, display);
    }
    DrawVideo(draw, adapter.video);
}

} // namespace

Model::Scenario DrawScenario(ChaosSource& draw, std::uint32_t flags) {
    Model::Scenario scenario;
    const std::uint32_t adapters = draw.Below(4);
    for (std::uint32_t i = 0; i < adapters; ++i) {
        DrawAdapter(draw, flags, i, scenario.adapters.emplace_back());
    }
    return scenario;
}

} // namespace VorkalSim::Chaos
