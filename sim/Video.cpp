// Video processing of an adapter: the capability query (a probe with no feature details, or a
// query that fills each listed feature's info record) and the get/set of one feature, whose
// values travel inline in the get/set record (film mode detection, sharpness, skin tone
// enhancement) or in a value record it points to (the other four). A set stores the values it
// receives, so a following get answers them; the info records stay as the scenario gave them.
// A feature the scenario does not name answers success with every field zero.
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "sim/Bytes.h"
#include "sim/Core.h"
#include "sim/RecordCall.h"
#include "sim/ScenarioReader.h"
#include "sim/Topology.h"
#include "sim/VideoShapes.h"

namespace VorkalSim {
namespace {

using namespace VideoShapes;

// A byte is widened with zeros; U32 and F32 travel as their raw 32 bits, so a float comes back bit
// for bit, a NaN included.
std::uint32_t LoadField(const std::uint8_t* record, std::size_t offset, Kind kind) {
    return kind == Kind::Byte ? record[offset] : Load<std::uint32_t>(record, offset);
}

void StoreField(std::uint8_t* record, std::size_t offset, Kind kind, std::uint32_t bits) {
    if (kind == Kind::Byte) {
        record[offset] = static_cast<std::uint8_t>(bits);
    } else {
        Store(record, offset, bits);
    }
}

// A name not stored reads as 0, which for an F32 field is 0.0. The std::less<> comparator lets a
// string_view be looked up without building a std::string.
std::uint32_t Stored(const std::map<std::string, std::uint32_t, std::less<>>& fields, std::string_view name) {
    const auto found = fields.find(name);
    return found != fields.end() ? found->second : 0;
}

const Model::VideoFeature kUnnamed{};

// Looks up without inserting, so asking about a feature the scenario does not name leaves the
// model unchanged and gets the shared default.
const Model::VideoFeature& FeatureOf(const Model::Adapter& adapter, std::int32_t number) {
    const auto found = adapter.video.features.find(number);
    return found != adapter.video.features.end() ? found->second : kUnnamed;
}

// GetCaps can pass a null info for a shape whose infoSize is 0, so such a shape must list no info
// fields.
void WriteInfo(const FeatureShape& shape, const Model::VideoFeature& feature, std::uint8_t* info) {
    for (const Field& field : shape.info) {
        if (!field.range) {
            StoreField(info, field.offset, field.kind, Stored(feature.info, field.name));
            continue;
        }
        for (const RangeMember& member : kRangeMembers) {
            // "LevelRange.MinValue", put together on the stack: a call allocates nothing.
            char name[64];
            // The buffer holds the field name, a dot and the member name, which together must fit
            // its 64 bytes: "LevelRange" and "MinValue" take 10 + 1 + 8 = 19. There is no
            // terminator; the string_view below carries the length.
            const std::size_t fieldLength = std::strlen(field.name);
            const std::size_t memberLength = std::strlen(member.name);
            std::memcpy(name, field.name, fieldLength);
            name[fieldLength] = '.';
            std::memcpy(name + fieldLength + 1, member.name, memberLength);
            // The key must be spelled as ReadInfo stores it, or the member reads as 0.
            StoreField(info, field.offset + member.offset, field.kind,
                       Stored(feature.info, std::string_view(name, fieldLength + 1 + memberLength)));
        }
    }
}

Result GetCaps(const Call& call) {
    Result result = kSuccess;
    const Model::Adapter* adapter =
        AdapterCall<Caps>(call, result, [](const Model::Adapter& a) { return a.video.capsResult; });
    if (adapter == nullptr) {
        return result;
    }
    const std::uint8_t* caps = call.Address(1);
    const auto count = Load<std::uint32_t>(caps, Caps::FeatureDetailsCount);
    const auto* details = reinterpret_cast<const std::uint8_t*>(Load<std::uintptr_t>(caps, Caps::FeatureDetails));
    // A count of 0 is the probe: the loop is skipped and the call succeeds, whatever the pointer
    // is.
    if (count != 0 && details == nullptr) {
        return kInvalidArgument;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        // Elements are one Details::kSize apart, whatever size each states for itself.
        const std::uint8_t* detail = details + i * Details::kSize;
        // The size is tested first, so the feature number is read only from an element large
        // enough. A short element and an unknown feature get the same answer.
        const FeatureShape* shape =
            RecordSize(detail) < Details::kSize ? nullptr : FindShape(Load<std::int32_t>(detail, Details::Feature));
        if (shape == nullptr) {
            return kInvalidArgument;
        }
        const Model::VideoFeature& feature = FeatureOf(*adapter, shape->number);
        // Comes before the check of the info record, so a feature set to refuse gives its own
        // result even with a null record. Records filled for earlier elements stay filled when a
        // later one ends the call.
        if (feature.infoResult != kSuccess) {
            return feature.infoResult;
        }
        auto* info = reinterpret_cast<std::uint8_t*>(Load<std::uintptr_t>(detail, Details::FeatureRecord));
        // A feature without info needs no record; for the others a larger record is accepted and
        // only a smaller one refused.
        if (shape->infoSize != 0 &&
            (info == nullptr || Load<std::uint32_t>(detail, Details::FeatureRecordSize) < shape->infoSize)) {
            return kInvalidArgument;
        }
        WriteInfo(*shape, feature, info);
    }
    return kSuccess;
}

Result GetSetFeature(const Call& call) {
    Result result = kSuccess;
    Model::Adapter* adapter = AdapterCall<GetSet>(call, result);
    if (adapter == nullptr) {
        return result;
    }
    std::uint8_t* record = call.Address(1);
    const FeatureShape* shape = FindShape(Load<std::int32_t>(record, GetSet::Feature));
    // The value kind must be the one the feature's shape has, since it decides below where the
    // values are.
    if (shape == nullptr || Load<std::uint32_t>(record, GetSet::ValueKind) != shape->valueKind) {
        return kInvalidArgument;
    }
    // Field offsets count from here: from the start of the get/set record for an inline feature,
    // from the start of the value record otherwise. The loops below then serve both.
    std::uint8_t* values = record;
    if (shape->valueKind == kRecordKind) {
        values = reinterpret_cast<std::uint8_t*>(Load<std::uintptr_t>(record, GetSet::FeatureRecord));
        if (values == nullptr || Load<std::uint32_t>(record, GetSet::FeatureRecordSize) < shape->valueSize) {
            return kInvalidArgument;
        }
    }
    if (Load<std::uint8_t>(record, GetSet::IsSetRequest) != 0) {
        // Creates the entry for a feature the scenario did not name, so that a later get finds the
        // stored values and not kUnnamed.
        Model::VideoFeature& feature = adapter->video.features[shape->number];
        if (feature.setResult != kSuccess) {
            return feature.setResult;
        }
        for (const Field& field : shape->values) {
            // Found by name first, so a field stored before costs no new key.
            const std::uint32_t value = LoadField(values, field.offset, field.kind);
            if (const auto found = feature.values.find(std::string_view(field.name)); found != feature.values.end()) {
                found->second = value;
            } else {
                feature.values.emplace(field.name, value);
            }
        }
        return kSuccess;
    }
    const Model::VideoFeature& feature = FeatureOf(*adapter, shape->number);
    if (feature.getResult != kSuccess) {
        return feature.getResult;
    }
    // A field neither given in the scenario nor set before answers 0.
    for (const Field& field : shape->values) {
        StoreField(values, field.offset, field.kind, Stored(feature.values, field.name));
    }
    return kSuccess;
}

const Layout kFeatureDetails{Details::kVendorName,
                             Details::kSize,
                             false,
                             {{"FeatureRecord", Details::FeatureRecord.offset, Pointee::Length::SizeField,
                               Details::FeatureRecordSize.offset, 1, 4096, nullptr}}};
// FeatureDetails is an array: its length is a count of elements, each described by
// kFeatureDetails, whereas the length of a FeatureRecord comes from a size field.
const Layout kCaps{Caps::kVendorName,
                   Caps::kSize,
                   true,
                   {{"FeatureDetails", Caps::FeatureDetails.offset, Pointee::Length::CountField,
                     Caps::FeatureDetailsCount.offset, Details::kSize, 16 * Details::kSize, &kFeatureDetails}}};
const Layout kGetSetRecord{GetSet::kVendorName,
                           GetSet::kSize,
                           true,
                           {{"FeatureRecord", GetSet::FeatureRecord.offset, Pointee::Length::SizeField,
                             GetSet::FeatureRecordSize.offset, 1, 4096, nullptr}}};

const Registration kGetCaps({"vklGetSupportedVideoProcessingCapabilities", GetCaps, {{1, &kCaps}}});
const Registration kGetSetFeature({"vklGetSetVideoProcessingFeature", GetSetFeature, {{1, &kGetSetRecord}}});

// ---- Scenario keys ----

// A byte: true, false or a number up to 255 (so a scenario can answer a boolean byte of 2).
// A float: a JSON number, or "nan", "inf", "-inf".
std::uint32_t ReadField(const Node& node, Kind kind) {
    const nlohmann::json& json = node.Json();
    switch (kind) {
        case Kind::Byte:
            return json.is_boolean() ? (json.get<bool>() ? 1 : 0) : node.U8();
        case Kind::U32:
            return node.Bits32();
        case Kind::F32: {
            float value = 0;
            if (json.is_number()) {
                value = json.get<float>();
            } else if (json == "nan") {
                value = std::nanf("");
            } else if (json == "inf" || json == "-inf") {
                value = json == "inf" ? HUGE_VALF : -HUGE_VALF;
            } else {
                node.Fail("a number, \"nan\", \"inf\" or \"-inf\"");
            }
            // Keeps the float's bit pattern, the form in which LoadField and StoreField carry it:
            // 1.0 becomes 0x3F800000.
            std::uint32_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            return bits;
        }
    }
    return 0;
}

// The pointers are borrowed from the fields, so the list must not outlive the names they point to.
std::vector<const char*> Names(const std::vector<Field>& fields) {
    std::vector<const char*> names;
    for (const Field& field : fields) {
        names.push_back(field.name);
    }
    return names;
}

// A plain field is stored under its own name, a range as up to three entries such as
// "LevelRange.MinValue". WriteInfo puts the same keys together.
void ReadInfo(const Node& node, const FeatureShape& shape, Model::VideoFeature& feature) {
    ExpectKeys(node, Names(shape.info));
    for (const Field& field : shape.info) {
        if (!node.Has(field.name)) {
            continue;
        }
        const Node value = node[field.name];
        if (!field.range) {
            feature.info[field.name] = ReadField(value, field.kind);
            continue;
        }
        value.ExpectObject({"MinValue", "MaxValue", "DefaultValue"});
        for (const RangeMember& member : kRangeMembers) {
            // A member left out stores nothing and then answers 0.
            if (value.Has(member.name)) {
                feature.info[std::string(field.name) + "." + member.name] = ReadField(value[member.name], field.kind);
            }
        }
    }
}

void ReadFeature(const Node& node, const FeatureShape& shape, Model::VideoFeature& feature) {
    node.ExpectObject({"info_result", "get_result", "set_result", "info", "values"});
    if (node.Has("info_result"))
        feature.infoResult = node["info_result"].U32();
    if (node.Has("get_result"))
        feature.getResult = node["get_result"].U32();
    if (node.Has("set_result"))
        feature.setResult = node["set_result"].U32();
    if (node.Has("info"))
        ReadInfo(node["info"], shape, feature);
    if (node.Has("values")) {
        // These are the starting values: a get answers them until a set replaces them.
        const Node values = node["values"];
        ExpectKeys(values, Names(shape.values));
        for (const Field& field : shape.values) {
            if (values.Has(field.name)) {
                feature.values[field.name] = ReadField(values[field.name], field.kind);
            }
        }
    }
}

using AdapterKey = Keys<Model::Adapter>::Registration;
const AdapterKey kVideoCapsResult("video_caps_result",
                                  [](const Node& n, Model::Adapter& a) { a.video.capsResult = n.U32(); });
const AdapterKey kVideoFeatures("video_features", [](const Node& node, Model::Adapter& adapter) {
    // The accepted keys come from kFeatures, so a shape added there gets its key without a change
    // here.
    std::vector<const char*> keys;
    for (const FeatureShape& shape : kFeatures) {
        keys.push_back(shape.key);
    }
    ExpectKeys(node, keys);
    for (const FeatureShape& shape : kFeatures) {
        if (node.Has(shape.key)) {
            // Stored under shape.number, the number FeatureOf looks for. Naming a feature with an
            // empty object still makes an entry, with the default results.
            ReadFeature(node[shape.key], shape, adapter.video.features[shape.number]);
        }
    }
});

} // namespace
} // namespace VorkalSim
