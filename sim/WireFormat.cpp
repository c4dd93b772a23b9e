// The wire format of a display (colour model and colour-depth flags) through
// vklGetSetWireFormat, whose WireFormatOperation (Records::Operations) chooses: get (the current
// format and four supported entries, those the scenario does not list answered zero), set (the
// record's WireFormat becomes current, as given: the simulator judges no format), restore (the
// scenario's default becomes current). So a get after a set or a restore reads the change. Any
// other operation answers kInvalidArgument. A display may also make a get answer with another
// Size, or with a byte of its choice in every byte the record does not name, so a caller that
// sends an answer back shows what it kept.
#include "sim/RecordCall.h"
#include "sim/ScenarioReader.h"

namespace VorkalSim {
namespace {

using Config = Records::GetSetWireFormatConfig;
using Supported = Records::SupportedWireFormat;
using Format = Records::WireFormat;
constexpr std::size_t kSupportedCount = Config::SupportedWireFormats.width / Supported::kSize;

using Records::Operations::kWireFormatGet;
using Records::Operations::kWireFormatRestore;
using Records::Operations::kWireFormatSet;

const Layout kConfig{Config::kVendorName, Config::kSize, true, {}};

// Into a SupportedWireFormat or a WireFormat record, whose two fields sit alike.
template <typename Record>
void StoreFormat(std::uint8_t* format, const Model::WireFormat& value) {
    Store(format, Record::ColorModel, value.colorModel);
    Store(format, Record::ColorDepth, value.colorDepth);
}

Result Get(std::uint8_t* record, const Model::DisplayWireFormat& wire) {
    if (wire.getResult != kSuccess) {
        return wire.getResult;
    }
    FillUnnamed<Config>(record, wire.unnamedFill);
    for (std::size_t i = 0; i < kSupportedCount; ++i) {
        std::uint8_t* supported = record + Records::ElementAt<Supported>(Config::SupportedWireFormats, i);
        FillUnnamed<Supported>(supported, wire.unnamedFill);
        StoreFormat<Supported>(supported, i < wire.supported.size() ? wire.supported[i] : Model::WireFormat{});
    }
    StoreFormat<Format>(record + Config::WireFormat.offset, wire.current);
    if (wire.answerSize) {
        Store(record, Config::Size, *wire.answerSize);
    }
    return kSuccess;
}

Result GetSetWireFormat(const Call& call) {
    Result result = kSuccess;
    Model::Display* display = DisplayCall<Config>(call, result);
    if (display == nullptr) {
        return result;
    }
    Model::DisplayWireFormat& wire = display->wireFormat;
    std::uint8_t* record = call.Address(1);
    switch (Load<std::uint32_t>(record, Config::WireFormatOperation)) {
        case kWireFormatGet:
            return Get(record, wire);
        case kWireFormatSet:
            if (wire.setResult == kSuccess) {
                const std::uint8_t* format = record + Config::WireFormat.offset;
                wire.current = {Load<std::uint32_t>(format, Format::ColorModel),
                                Load<std::uint32_t>(format, Format::ColorDepth)};
            }
            return wire.setResult;
        case kWireFormatRestore:
            if (wire.restoreResult == kSuccess) {
                wire.current = wire.restored;
            }
            return wire.restoreResult;
        default:
            return kInvalidArgument;
    }
}

const Registration kGetSet({"vklGetSetWireFormat", GetSetWireFormat, {{1, &kConfig}}});

// ---- Scenario keys ----

Model::WireFormat ReadFormat(const Node& node) {
    using F = Key<Model::WireFormat>;
    static constexpr F kFields[] = {
        {"ColorModel", [](const Node& n, Model::WireFormat& f) { f.colorModel = n.U32(); }},
        {"ColorDepth", [](const Node& n, Model::WireFormat& f) { f.colorDepth = n.U32(); }},
    };
    Model::WireFormat format;
    ReadKeys(node, format, kFields);
    return format;
}

const Keys<Model::Display>::Registration kWireFormat("wire_format", [](const Node& node, Model::Display& display) {
    using F = Key<Model::DisplayWireFormat>;
    static constexpr F kFields[] = {
        {"WireFormat", [](const Node& n, Model::DisplayWireFormat& w) { w.current = ReadFormat(n); }},
        {"SupportedWireFormats",
         [](const Node& n, Model::DisplayWireFormat& w) {
             const std::vector<Node> entries = n.Elements();
             if (entries.size() > kSupportedCount) {
                 n.Fail("an array of at most " + std::to_string(kSupportedCount) + " formats");
             }
             for (const Node& entry : entries) {
                 w.supported.push_back(ReadFormat(entry));
             }
         }},
        {"default", [](const Node& n, Model::DisplayWireFormat& w) { w.restored = ReadFormat(n); }},
        {"get_result", [](const Node& n, Model::DisplayWireFormat& w) { w.getResult = n.U32(); }},
        {"set_result", [](const Node& n, Model::DisplayWireFormat& w) { w.setResult = n.U32(); }},
        {"restore_result", [](const Node& n, Model::DisplayWireFormat& w) { w.restoreResult = n.U32(); }},
        {"answer_size", [](const Node& n, Model::DisplayWireFormat& w) { w.answerSize = n.U32(); }},
        {"unnamed_fill", [](const Node& n, Model::DisplayWireFormat& w) { w.unnamedFill = n.U8(); }},
    };
    constexpr std::size_t kDefault = 2;
    const Matched found = MatchKeysOf<Model::DisplayWireFormat>(node, kFields);
    ReadMatched<Model::DisplayWireFormat>(node, display.wireFormat, kFields, found);
    if (found[kDefault] == nullptr) {
        // Without a default, a restore sets the format the scenario starts with.
        display.wireFormat.restored = display.wireFormat.current;
    }
});

} // namespace
} // namespace VorkalSim
