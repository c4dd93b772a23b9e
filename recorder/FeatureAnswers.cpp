// What the real library answered to LACE, scaling, wire format and video processing, put into
// the scenario keys the simulator answers them from (sim/Lace.cpp, sim/Scaling.cpp,
// sim/WireFormat.cpp, sim/Video.cpp). The video features are read by the simulator's own
// table of their shapes (sim/VideoShapes.h); every record at the offsets of the simulator's
// table of the record layouts.
#include <cmath>

#include "recorder/Machine.h"
#include "sim/VideoShapes.h"

namespace Recorder {
namespace {

namespace Shapes = VorkalSim::VideoShapes;

using Records::Operations::kLaceGetCurrentValues;
using Records::Operations::kLaceGetMaxMapEntries;
using LaceConfig = Records::LaceConfig;
using LaceEntry = Records::LaceLuxAggrMapEntry;
using ScalingCaps = Records::ScalingCaps;
using ScalingSettings = Records::ScalingSettings;
using WireConfig = Records::GetSetWireFormatConfig;
using Records::Operations::kWireFormatGet;
using Records::Operations::kWireFormatRestore;
using Records::Operations::kWireFormatSet;

// The handlers below take their display or adapter from the call's first argument, whose raw bits
// are the key for the lookup in the machine. A call journalled without arguments yields 0 instead
// of a read from an empty list.
std::uintptr_t HandleArg(const VorkalSim::JournalEntry& entry) {
    return entry.args.empty() ? 0 : static_cast<std::uintptr_t>(entry.args[0].bits);
}

// The display's object of this key, or null (an unknown display, or no such record).
Json* DisplayKey(const VorkalSim::JournalEntry& entry, Machine& machine, const char* path, const char* key,
                 const VorkalSim::JournalRecord*& record) {
    Json* display = machine.Display(HandleArg(entry));
    // `record` is assigned before either pointer is tested, so it can be set while the function
    // returns null. Callers have to test the returned pointer; once that is non-null, `record` is
    // non-null too.
    record = FindRecord(entry, path);
    if (display == nullptr || record == nullptr) {
        return nullptr;
    }
    // The object is made as soon as a call with this record is seen, whatever its result, so a
    // failed query or a successful set can leave an empty object under the key. An existing one is
    // kept, since several functions add to the same key.
    if (!display->contains(key)) {
        (*display)[key] = Json::object();
    }
    return &(*display)[key];
}

// One vendor function serves two queries, told apart by the operation the caller put in: the size
// of the map, then its current values. Each has its own failure key, so a display that answers the
// first query and refuses the second keeps both facts.
void GetLace(const VorkalSim::JournalEntry& entry, Machine& machine) {
    const VorkalSim::JournalRecord* record = nullptr;
    Json* lace = DisplayKey(entry, machine, "pLaceConfig", "lace", record);
    if (lace == nullptr) {
        return;
    }
    const Bytes& answered = record->answered;
    // Taken from the record as received, because that is what the caller asked; the answered copy
    // holds whatever the library left there.
    const auto operation = Read<std::uint32_t>(record->received, LaceConfig::LaceGetOperation);
    if (operation == kLaceGetMaxMapEntries) {
        if (entry.result != kSuccess) {
            (*lace)["first_query_result"] = Hex(entry.result);
        } else {
            (*lace)["MaxMapEntries"] = Read<std::uint32_t>(answered, LaceConfig::MaxMapEntries);
        }
        return;
    }
    // Any other operation adds no values, though the lace object itself already exists by now.
    if (operation != kLaceGetCurrentValues) {
        return;
    }
    // Returning here leaves values from an earlier successful query in place, next to the failure
    // result.
    if (entry.result != kSuccess) {
        (*lace)["current_values_result"] = Hex(entry.result);
        return;
    }
    (*lace)["LaceEnabled"] = Read<std::uint8_t>(answered, LaceConfig::LaceEnabled) != 0;
    (*lace)["LaceTrigger"] = Read<std::uint32_t>(answered, LaceConfig::LaceTrigger);
    // `given` is the room the caller offered and `reported` the count the library wrote back. The
    // smaller one limits the loop: given 4 and reported 6 reads four entries and stores 6 as
    // MapEntryCount below, while given 4 and reported 2 reads two and stores no count.
    const auto given = Read<std::uint32_t>(record->received, LaceConfig::MapEntryCount);
    const auto reported = Read<std::uint32_t>(answered, LaceConfig::MapEntryCount);
    Json map = Json::array();
    // Without a copied map the array stays empty. The size test admits an entry only if it was
    // copied whole: with entries of 8 bytes, a copy of 20 bytes gives two entries, and the 4 bytes
    // left over are not read.
    if (const VorkalSim::JournalRecord* entries = FindRecord(entry, "pLaceConfig.MapEntries")) {
        for (std::size_t i = 0; i < std::min(given, reported) && (i + 1) * LaceEntry::kSize <= entries->answered.size();
             ++i) {
            const std::size_t at = i * LaceEntry::kSize;
            map.push_back({{"Lux", Read<std::uint32_t>(entries->answered, at, LaceEntry::Lux)},
                           {"Aggressiveness", Read<std::uint8_t>(entries->answered, at, LaceEntry::Aggressiveness)}});
            // The padding after Aggressiveness, one byte written throughout.
            if (const std::uint8_t padding = Read<std::uint8_t>(entries->answered, at + LaceEntry::Aggressiveness.end);
                i == 0 && padding != 0) {
                (*lace)["entry_padding"] = padding;
            }
        }
    }
    (*lace)["MapEntries"] = std::move(map);
    // Stored only when the count exceeds the entries that could be copied; otherwise the length of
    // MapEntries can tell it.
    if (reported > given) {
        (*lace)["MapEntryCount"] = reported;
    }
    // The address is noted only if the library changed it. A null answer becomes JSON null, which
    // keeps it apart from a missing key, meaning that no change was seen.
    if (const auto address = Read<std::uintptr_t>(answered, LaceConfig::MapEntries);
        address != Read<std::uintptr_t>(record->received, LaceConfig::MapEntries)) {
        (*lace)["answer_map_entries"] = address == 0 ? Json(nullptr) : Json(Hex(address));
    }
}

// Only a failure leaves a value here. The settings sent are the caller's and say nothing about
// what the display had.
void SetLace(const VorkalSim::JournalEntry& entry, Machine& machine) {
    const VorkalSim::JournalRecord* record = nullptr;
    if (Json* lace = DisplayKey(entry, machine, "pLaceConfig", "lace", record);
        lace != nullptr && entry.result != kSuccess) {
        (*lace)["set_result"] = Hex(entry.result);
    }
}

// Shares the "scaling" object with the two handlers below, so capability, current values and
// failure results of one display end up side by side.
void GetScalingCaps(const VorkalSim::JournalEntry& entry, Machine& machine) {
    const VorkalSim::JournalRecord* record = nullptr;
    if (Json* scaling = DisplayKey(entry, machine, "pScalingCaps", "scaling", record)) {
        if (entry.result != kSuccess) {
            (*scaling)["caps_result"] = Hex(entry.result);
        } else {
            (*scaling)["SupportedScalingTypes"] =
                Read<std::uint32_t>(record->answered, ScalingCaps::SupportedScalingTypes);
        }
    }
}

void GetCurrentScaling(const VorkalSim::JournalEntry& entry, Machine& machine) {
    const VorkalSim::JournalRecord* record = nullptr;
    Json* scaling = DisplayKey(entry, machine, "pGetCurrentScalingType", "scaling", record);
    if (scaling == nullptr) {
        return;
    }
    // A failed read records its result and leaves any earlier "current" object alone. A successful
    // one replaces that object whole, so the latest answer stands.
    if (entry.result != kSuccess) {
        (*scaling)["get_result"] = Hex(entry.result);
        return;
    }
    const Bytes& answered = record->answered;
    (*scaling)["current"] = {
        {"ScalingTypeValue", Read<std::uint32_t>(answered, ScalingSettings::ScalingTypeValue)},
        {"ScalingEnable", Read<std::uint8_t>(answered, ScalingSettings::ScalingEnable) != 0},
        {"CustomScalingXValue", Read<std::uint32_t>(answered, ScalingSettings::CustomScalingXValue)},
        {"CustomScalingYValue", Read<std::uint32_t>(answered, ScalingSettings::CustomScalingYValue)}};
}

void SetCurrentScaling(const VorkalSim::JournalEntry& entry, Machine& machine) {
    const VorkalSim::JournalRecord* record = nullptr;
    if (Json* scaling = DisplayKey(entry, machine, "pSetScalingType", "scaling", record);
        scaling != nullptr && entry.result != kSuccess) {
        (*scaling)["set_result"] = Hex(entry.result);
    }
}

// A SupportedWireFormat or WireFormat record at `offset`, whose two fields sit alike.
template <typename Record>
Json Format(const Bytes& record, std::size_t offset) {
    // `offset` is where the nested record starts inside the outer one, and the field positions
    // count from there. That lets the same code read the single current format and each element of
    // the supported array.
    return {{"ColorModel", Read<std::uint32_t>(record, offset, Record::ColorModel)},
            {"ColorDepth", Read<std::uint32_t>(record, offset, Record::ColorDepth)}};
}

// Get, set and restore come through the same vendor function, so the operation in the received
// record decides which result key a failure goes to.
void GetSetWireFormat(const VorkalSim::JournalEntry& entry, Machine& machine) {
    const VorkalSim::JournalRecord* record = nullptr;
    Json* wire = DisplayKey(entry, machine, "pGetSetWireFormatSetting", "wire_format", record);
    if (wire == nullptr) {
        return;
    }
    const auto operation = Read<std::uint32_t>(record->received, WireConfig::WireFormatOperation);
    // A successful set or restore stores nothing, and neither does an operation that is not one of
    // the three, even if it failed.
    if (operation != kWireFormatGet) {
        if (entry.result != kSuccess && (operation == kWireFormatSet || operation == kWireFormatRestore)) {
            (*wire)[operation == kWireFormatSet ? "set_result" : "restore_result"] = Hex(entry.result);
        }
        return;
    }
    if (entry.result != kSuccess) {
        (*wire)["get_result"] = Hex(entry.result);
        return;
    }
    const Bytes& answered = record->answered;
    (*wire)["WireFormat"] = Format<Records::WireFormat>(answered, WireConfig::WireFormat.offset);
    Json supported = Json::array();
    using Supported = Records::SupportedWireFormat;
    // The number of elements comes from the width of the array field divided by the size of one
    // record, so a field of 64 bytes with 16-byte records would give four. Every slot is stored,
    // including those the library left as they were.
    for (std::size_t i = 0; i < WireConfig::SupportedWireFormats.width / Supported::kSize; ++i) {
        supported.push_back(
            Format<Supported>(answered, Records::ElementAt<Supported>(WireConfig::SupportedWireFormats, i)));
    }
    (*wire)["SupportedWireFormats"] = std::move(supported);
    // The size is kept only where the library answered with a different one than it was sent.
    if (Read<std::uint32_t>(answered, WireConfig::Size) != Read<std::uint32_t>(record->received, WireConfig::Size)) {
        (*wire)["answer_size"] = Read<std::uint32_t>(answered, WireConfig::Size);
    }
    // The simulator writes one byte into every byte no field names; the first of them (the one
    // after Version) tells it.
    if (const std::uint8_t fill = Read<std::uint8_t>(answered, WireConfig::Version.end); fill != 0) {
        (*wire)["unnamed_fill"] = fill;
    }
}

// ---- Video processing ----

Json FieldValue(const Bytes& record, std::size_t offset, Shapes::Kind kind) {
    if (kind == Shapes::Kind::Byte) {
        return Read<std::uint8_t>(record, offset);
    }
    if (kind == Shapes::Kind::U32) {
        return Read<std::uint32_t>(record, offset);
    }
    // Every kind other than Byte and U32 is read as a float.
    const float value = Read<float>(record, offset);
    // JSON has no number for NaN or the infinities, so they are stored as strings.
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    // Widening to double is exact, so 0.1f is stored as about 0.10000000149, not as 0.1.
    return static_cast<double>(value);
}

Json Fields(const Bytes& record, const std::vector<Shapes::Field>& fields) {
    Json object = Json::object();
    for (const Shapes::Field& field : fields) {
        if (!field.range) {
            object[field.name] = FieldValue(record, field.offset, field.kind);
            continue;
        }
        // A range field becomes a nested object. Its members share the field's kind and lie at
        // their own offset from the field's start: a field at 16 with a member at 8 is read at 24.
        Json range = Json::object();
        for (const Shapes::RangeMember& member : Shapes::kRangeMembers) {
            range[member.name] = FieldValue(record, field.offset + member.offset, field.kind);
        }
        object[field.name] = std::move(range);
    }
    return object;
}

// The adapter's video feature object, made on first use.
Json* Feature(Json& adapter, const Shapes::FeatureShape& shape) {
    // A missing key starts as null, for which `contains` is false; the assignment below then turns
    // it into an object.
    Json& features = adapter["video_features"];
    if (!features.contains(shape.key)) {
        features[shape.key] = Json::object();
    }
    return &features[shape.key];
}

void GetVideoCaps(const VorkalSim::JournalEntry& entry, Machine& machine) {
    Json* adapter = machine.Adapter(HandleArg(entry));
    const VorkalSim::JournalRecord* caps = FindRecord(entry, "pFeatureCaps");
    if (adapter == nullptr || caps == nullptr) {
        return;
    }
    // The received count is the size of the caller's own array, and it separates the probe (0)
    // from the query for details.
    const auto count = Read<std::uint32_t>(caps->received, Shapes::Caps::FeatureDetailsCount);
    if (count == 0) {
        // The probe: its result is the one every capability query of the adapter answers.
        if (entry.result != kSuccess && !adapter->contains("video_caps_result")) {
            (*adapter)["video_caps_result"] = Hex(entry.result);
        }
        return;
    }
    const VorkalSim::JournalRecord* details = FindRecord(entry, "pFeatureCaps.FeatureDetails");
    for (std::uint32_t i = 0; details != nullptr && i < count; ++i) {
        const Shapes::FeatureShape* shape = Shapes::FindShape(
            Read<std::int32_t>(details->received, i * Shapes::Details::kSize + Shapes::Details::Feature.offset));
        // A feature without a known shape is skipped on its own; the entries after it are still
        // read.
        if (shape == nullptr) {
            continue;
        }
        Json* feature = Feature(*adapter, *shape);
        // The call has one result for the whole array, so a failure is written to every known
        // feature it asked about.
        if (entry.result != kSuccess) {
            (*feature)["info_result"] = Hex(entry.result);
            continue;
        }
        // The index has to be the position in the caller's array, since the journal names each
        // nested record by that path.
        const std::string path = "pFeatureCaps.FeatureDetails[" + std::to_string(i) + "].FeatureRecord";
        if (const VorkalSim::JournalRecord* info = FindRecord(entry, path); info != nullptr && !shape->info.empty()) {
            (*feature)["info"] = Fields(info->answered, shape->info);
        }
    }
}

void GetSetVideoFeature(const VorkalSim::JournalEntry& entry, Machine& machine) {
    Json* adapter = machine.Adapter(HandleArg(entry));
    const VorkalSim::JournalRecord* getSet = FindRecord(entry, "pFeature");
    if (adapter == nullptr || getSet == nullptr) {
        return;
    }
    const Shapes::FeatureShape* shape =
        Shapes::FindShape(Read<std::int32_t>(getSet->received, Shapes::GetSet::Feature));
    if (shape == nullptr) {
        return;
    }
    Json* feature = Feature(*adapter, *shape);
    const bool isSet = Read<std::uint8_t>(getSet->received, Shapes::GetSet::IsSetRequest) != 0;
    // Failures are stored before the test for existing values, so a later failing call is still
    // recorded, and the newest result replaces the older one.
    if (entry.result != kSuccess) {
        (*feature)[isSet ? "set_result" : "get_result"] = Hex(entry.result);
        return;
    }
    if (isSet || feature->contains("values")) {
        return; // a set's values are the caller's; the first get tells what the machine had
    }
    // Features of the record kind keep their values in a separate record behind FeatureRecord; for
    // the others they lie inside the get/set record itself. The shape's offsets count from the
    // start of whichever record is chosen here.
    const VorkalSim::JournalRecord* values =
        shape->valueKind == Shapes::kRecordKind ? FindRecord(entry, "pFeature.FeatureRecord") : getSet;
    if (values != nullptr) {
        (*feature)["values"] = Fields(values->answered, shape->values);
    }
}

// These objects tie a vendor function's name to its handler when they are constructed. Nothing
// else here refers to the handlers, so a new one needs its own line, and the compiler cannot catch
// a misspelt name.
const AnswerRegistration kGetLace("vklGetLACEConfig", GetLace);
const AnswerRegistration kSetLace("vklSetLACEConfig", SetLace);
const AnswerRegistration kGetScalingCaps("vklGetSupportedScalingCapability", GetScalingCaps);
const AnswerRegistration kGetCurrentScaling("vklGetCurrentScaling", GetCurrentScaling);
const AnswerRegistration kSetCurrentScaling("vklSetCurrentScaling", SetCurrentScaling);
const AnswerRegistration kGetSetWireFormat("vklGetSetWireFormat", GetSetWireFormat);
const AnswerRegistration kGetVideoCaps("vklGetSupportedVideoProcessingCapabilities", GetVideoCaps);
const AnswerRegistration kGetSetVideoFeature("vklGetSetVideoProcessingFeature", GetSetVideoFeature);

} // namespace
} // namespace Recorder
