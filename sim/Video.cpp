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

// Gives every kind as 32 bits: a byte is widened with its number kept, so a boolean byte of 2
// stays 2, and a float comes back as its raw bit pattern, never converted to an integer.
std::uint32_t LoadField(const std::uint8_t* record, std::size_t offset, Kind kind) {
    return kind == Kind::Byte ? record[offset] : Load<std::uint32_t>(record, offset);
}

// The reverse of LoadField. A byte field takes the low 8 bits and touches no neighbouring byte,
// while the other kinds write all four bytes.
void StoreField(std::uint8_t* record, std::size_t offset, Kind kind, std::uint32_t bits) {
    if (kind == Kind::Byte) {
        record[offset] = static_cast<std::uint8_t>(bits);
    } else {
        Store(record, offset, bits);
    }
}

// A name the map lacks answers 0, which is also the bit pattern of the float 0.0, so the callers
// need no case for a field that was left out. The transparent std::less<> lets find take the
// string_view without building a std::string.
std::uint32_t Stored(const std::map<std::string, std::uint32_t, std::less<>>& fields, std::string_view name) {
    const auto found = fields.find(name);
    return found != fields.end() ? found->second : 0;
}

// Stands in for each feature the scenario does not name. FeatureOf returns a reference, so this
// has to be an object that outlives the call.
const Model::VideoFeature kUnnamed{};

// Looks up with find rather than operator[], so a query or a get adds no entry to the adapter's
// map; only a set and the scenario reader do that.
const Model::VideoFeature& FeatureOf(const Model::Adapter& adapter, std::int32_t number) {
    const auto found = adapter.video.features.find(number);
    return found != adapter.video.features.end() ? found->second : kUnnamed;
}

// Writes the fields the shape lists and leaves the record's other bytes as the caller had them.
// For an inline feature info may be null: its list of info fields is empty, so nothing is written.
void WriteInfo(const FeatureShape& shape, const Model::VideoFeature& feature, std::uint8_t* info) {
    for (const Field& field : shape.info) {
        if (!field.range) {
            StoreField(info, field.offset, field.kind, Stored(feature.info, field.name));
            continue;
        }
        // A range is held as three separate entries, one for each member, under the dotted names
        // that ReadInfo makes. Both places must join the names in the same way, or the look-up
        // misses and the member answers 0.
        for (const RangeMember& member : kRangeMembers) {
            // "LevelRange.MinValue", put together on the stack: a call allocates nothing.
            char name[64];
            // The field name, the dot and the member name must fit in the 64 bytes together:
            // "LevelRange.MinValue" takes 10 + 1 + 8 = 19. No terminator is written, since the
            // string_view below carries the length.
            const std::size_t fieldLength = std::strlen(field.name);
            const std::size_t memberLength = std::strlen(member.name);
            std::memcpy(name, field.name, fieldLength);
            name[fieldLength] = '.';
            std::memcpy(name + fieldLength + 1, member.name, memberLength);
            StoreField(info, field.offset + member.offset, field.kind,
                       Stored(feature.info, std::string_view(name, fieldLength + 1 + memberLength)));
        }
    }
}

// Answers the listed details in order and stops at the first that fails, so the info records of
// the details before it have been filled by then even though the call answers an error.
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
    // A count of 0 is the probe: it needs no array, skips the loop and answers success. Only a
    // count that promises details makes a null pointer an error.
    if (count != 0 && details == nullptr) {
        return kInvalidArgument;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* detail = details + i * Details::kSize;
        // The size is checked before the feature number is looked up, and a detail that is too
        // short gets the same answer as an unknown feature. A larger Size passes, but the step to
        // the next detail stays Details::kSize.
        const FeatureShape* shape =
            RecordSize(detail) < Details::kSize ? nullptr : FindShape(Load<std::int32_t>(detail, Details::Feature));
        if (shape == nullptr) {
            return kInvalidArgument;
        }
        const Model::VideoFeature& feature = FeatureOf(*adapter, shape->number);
        // The scenario's own failure comes before the checks of the info record, so a feature set
        // to fail gives its result even when the record is null or too small.
        if (feature.infoResult != kSuccess) {
            return feature.infoResult;
        }
        auto* info = reinterpret_cast<std::uint8_t*>(Load<std::uintptr_t>(detail, Details::FeatureRecord));
        // Inline features have an infoSize of 0 and need no info record. For the others the
        // caller's size is a minimum, so a larger record is accepted.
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
    // Unlike GetCaps, this passes no choice of a scenario result here; the feature's getResult or
    // setResult decides later, once the feature is known. When the adapter is null, result already
    // holds the answer.
    Model::Adapter* adapter = AdapterCall<GetSet>(call, result);
    if (adapter == nullptr) {
        return result;
    }
    std::uint8_t* record = call.Address(1);
    const FeatureShape* shape = FindShape(Load<std::int32_t>(record, GetSet::Feature));
    // The caller must name the value kind the feature has, since the kind decides where the values
    // are read: an inline level asked for with kind 0 instead of 3 is refused before any value is
    // touched.
    if (shape == nullptr || Load<std::uint32_t>(record, GetSet::ValueKind) != shape->valueKind) {
        return kInvalidArgument;
    }
    // The field offsets of an inline feature count from the start of the get/set record itself,
    // those of a record feature from the start of the value record, so the loops below serve both
    // once this pointer is chosen.
    std::uint8_t* values = record;
    if (shape->valueKind == kRecordKind) {
        values = reinterpret_cast<std::uint8_t*>(Load<std::uintptr_t>(record, GetSet::FeatureRecord));
        if (values == nullptr || Load<std::uint32_t>(record, GetSet::FeatureRecordSize) < shape->valueSize) {
            return kInvalidArgument;
        }
    }
    if (Load<std::uint8_t>(record, GetSet::IsSetRequest) != 0) {
        // operator[] makes the entry when the scenario does not name the feature, so that the set
        // has somewhere to keep its values and a later get finds them through FeatureOf.
        Model::VideoFeature& feature = adapter->video.features[shape->number];
        // A set that the scenario makes fail returns before the loop, so the values stored earlier
        // stay as they were.
        if (feature.setResult != kSuccess) {
            return feature.setResult;
        }
        // Values are kept as received, with no comparison against the ranges in the info record.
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
    // A field that neither the scenario nor an earlier set gave is written as 0, so the get
    // overwrites whatever the caller had in each listed field.
    for (const Field& field : shape->values) {
        StoreField(values, field.offset, field.kind, Stored(feature.values, field.name));
    }
    return kSuccess;
}

// Declared before kCaps, which takes its address to describe the elements of the details array.
const Layout kFeatureDetails{Details::kVendorName,
                             Details::kSize,
                             false,
                             {{"FeatureRecord", Details::FeatureRecord.offset, Pointee::Length::SizeField,
                               Details::FeatureRecordSize.offset, 1, 4096, nullptr}}};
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

// The 1 is the position of the record among the call's arguments, the same one GetCaps reads with
// call.Address(1).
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
            std::uint32_t bits = 0;
            // Copies the bits instead of converting the number, as LoadField and StoreField
            // expect: 1.0 becomes 0x3F800000, not 1.
            std::memcpy(&bits, &value, sizeof bits);
            return bits;
        }
    }
    return 0;
}

// The members of `node` by the position of their item's name (MatchKeys), at most kMaxKeys.
template <typename Item>
Matched MatchNamed(const Node& node, std::span<const Item> items) {
    // Starts with all entries null, so an item whose key the node lacks stays null and the callers
    // skip it. Entry i belongs to items[i].
    Matched found{};
    MatchKeys(
        node, items, [](const Item& item) { return std::string_view(item.name); }, found.data());
    return found;
}

void ReadInfo(const Node& node, const FeatureShape& shape, Model::VideoFeature& feature) {
    const std::span<const Field> fields(shape.info);
    const Matched found = MatchNamed(node, fields);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // A key left out makes no entry, and Stored then answers 0 for it.
        if (found[i] == nullptr) {
            continue;
        }
        const Field& field = fields[i];
        const Node value = node.Inner(*found[i]);
        if (!field.range) {
            feature.info[field.name] = ReadField(value, field.kind);
            continue;
        }
        const Matched members = MatchNamed(value, std::span<const RangeMember>(kRangeMembers));
        for (std::size_t m = 0; m < std::size(kRangeMembers); ++m) {
            if (members[m] != nullptr) {
                // With "LevelRange": {"MinValue": 1}, the entry "LevelRange.MinValue" holds 1,
                // while the other two members get no entry and answer 0.
                feature.info[std::string(field.name) + "." + kRangeMembers[m].name] =
                    ReadField(value.Inner(*members[m]), field.kind);
            }
        }
    }
}

void ReadFeature(const Node& node, const FeatureShape& shape, Model::VideoFeature& feature) {
    // "info" and "values" are matched here and read with the shape at hand, not by a reader.
    static constexpr Key<Model::VideoFeature> kFields[] = {
        {"info_result", [](const Node& n, Model::VideoFeature& f) { f.infoResult = n.U32(); }},
        {"get_result", [](const Node& n, Model::VideoFeature& f) { f.getResult = n.U32(); }},
        {"set_result", [](const Node& n, Model::VideoFeature& f) { f.setResult = n.U32(); }},
        {"info", nullptr},
        {"values", nullptr},
    };
    // These indexes must follow the order of kFields, and the entries without a reader must come
    // last, because kInfo is also the number of entries handed to ReadMatched.
    constexpr std::size_t kInfo = 3;
    constexpr std::size_t kValues = 4;
    const Matched found = MatchKeysOf<Model::VideoFeature>(node, kFields);
    ReadMatched<Model::VideoFeature>(node, feature, std::span(kFields).first(kInfo), found);
    if (found[kInfo] != nullptr) {
        ReadInfo(node.Inner(*found[kInfo]), shape, feature);
    }
    if (found[kValues] != nullptr) {
        const Node values = node.Inner(*found[kValues]);
        const std::span<const Field> fields(shape.values);
        const Matched members = MatchNamed(values, fields);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (members[i] != nullptr) {
                // Starting values go into the same map, under the same names, that a set writes
                // to, so a get reads either alike.
                feature.values[fields[i].name] = ReadField(values.Inner(*members[i]), fields[i].kind);
            }
        }
    }
}

using AdapterKey = Keys<Model::Adapter>::Registration;
const AdapterKey kVideoCapsResult("video_caps_result",
                                  [](const Node& n, Model::Adapter& a) { a.video.capsResult = n.U32(); });
const AdapterKey kVideoFeatures("video_features", [](const Node& node, Model::Adapter& adapter) {
    const std::span<const FeatureShape> shapes(kFeatures);
    Matched found{};
    MatchKeys(
        node, shapes, [](const FeatureShape& shape) { return std::string_view(shape.key); }, found.data());
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        if (found[i] != nullptr) {
            // The entry is made under the feature's number, by which the calls look it up, and not
            // under its scenario key. A feature named with an empty object gets an entry too, and
            // its fields answer 0.
            ReadFeature(node.Inner(*found[i]), shapes[i], adapter.video.features[shapes[i].number]);
        }
    }
});

} // namespace
} // namespace VorkalSim
