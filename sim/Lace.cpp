// Local adaptive contrast of a display: its configuration (on/off, trigger word, how many map
// entries it offers, the lux/aggressiveness map) answered through vklGetLACEConfig and
// changed through vklSetLACEConfig, so a get after a set reflects it.
//
// A get with LaceGetOperation kLaceGetMaxMapEntries writes MaxMapEntries; with
// kLaceGetCurrentValues it writes LaceEnabled, LaceTrigger, as many map entries as the caller's
// MapEntryCount and the map allow, and the count written into MapEntryCount (or the count the
// scenario makes it report, which may exceed what the caller gave). A set needs
// LaceSetOperation kLaceApply and stores LaceEnabled, LaceTrigger and the map it is given. Any other operation, or a nonzero count with a null
// map, answers kInvalidArgument.
#include <algorithm>

#include "sim/Bytes.h"
#include "sim/Chaos.h"
#include "sim/Core.h"
#include "sim/RecordCall.h"
#include "sim/ScenarioReader.h"
#include "sim/Topology.h"

namespace VorkalSim {
namespace {

using Config = Records::LaceConfig;
using Entry = Records::LaceLuxAggrMapEntry;

using Records::Operations::kLaceApply;
using Records::Operations::kLaceGetCurrentValues;
using Records::Operations::kLaceGetMaxMapEntries;

// The caller's Size decides how much of the record is copied, capped at Config::kSize. The map is
// followed as MapEntryCount elements of Entry::kSize bytes, and the 4096 bounds the bytes copied
// for the journal, not the entries the handlers below read or write.
const Layout kConfig{Config::kVendorName,
                     Config::kSize,
                     true,
                     {{"MapEntries", Config::MapEntries.offset, Pointee::Length::CountField,
                       Config::MapEntryCount.offset, Entry::kSize, 4096, nullptr}}};

// Reads the pointer the caller stored in its own record. It may be null, so both handlers test it
// together with the entry count before using it.
std::uint8_t* MapAddress(const std::uint8_t* record) {
    return reinterpret_cast<std::uint8_t*>(Load<std::uintptr_t>(record, Config::MapEntries));
}

Result GetConfig(const Call& call) {
    Result result = kSuccess;
    const Model::Display* display = DisplayCall<Config>(call, result);
    if (display == nullptr) {
        return result;
    }
    const Model::DisplayLace& lace = display->lace;
    std::uint8_t* record = call.Address(1);
    const auto operation = Load<std::uint32_t>(record, Config::LaceGetOperation);
    // This query is answered before the map pointer or MapEntryCount is looked at, so a caller can
    // ask for the size with a null map and allocate afterwards.
    if (operation == kLaceGetMaxMapEntries) {
        // A result other than kSuccess is answered before anything is stored, leaving the record
        // as the caller sent it. It applies to this query only; reading the current values has its
        // own result.
        if (lace.firstQueryResult != kSuccess) {
            return lace.firstQueryResult;
        }
        Store(record, Config::MaxMapEntries, lace.maxMapEntries);
        return kSuccess;
    }
    if (operation != kLaceGetCurrentValues) {
        return kInvalidArgument;
    }
    if (lace.currentValuesResult != kSuccess) {
        return lace.currentValuesResult;
    }
    // MapEntryCount is both input and output: the caller's capacity must be read here, before the
    // store further down replaces it.
    const auto given = Load<std::uint32_t>(record, Config::MapEntryCount);
    std::uint8_t* map = MapAddress(record);
    if (given != 0 && map == nullptr) {
        return kInvalidArgument;
    }
    // With room for 4 and a map of 6, 4 entries are written; with room for 8, 6 are written and
    // the caller's last two stay untouched.
    const std::size_t written = std::min<std::size_t>(given, lace.map.size());
    for (std::size_t i = 0; i < written; ++i) {
        std::uint8_t* entry = map + i * Entry::kSize;
        Store(entry, Entry::Lux, lace.map[i].lux);
        Store(entry, Entry::Aggressiveness, lace.map[i].aggressiveness);
        // Sets the bytes behind Aggressiveness up to the element's full size, so what the caller
        // had there is replaced by the scenario's padding value.
        std::fill(entry + Entry::Aggressiveness.end, entry + Entry::kSize, lace.entryPadding);
    }
    Store(record, Config::LaceEnabled, static_cast<std::uint8_t>(lace.enabled ? 1 : 0));
    Store(record, Config::LaceTrigger, lace.trigger);
    // Without a scenario override the base value is the number of entries really written. The
    // caller's capacity goes along as the second argument of the chaos draw.
    Store(record, Config::MapEntryCount,
          Chaos::Above(lace.reportedMapEntryCount.value_or(static_cast<std::uint32_t>(written)), given));
    // Comes after the entries are written, so they land in the caller's buffer and only the
    // pointer in the record changes.
    if (lace.answeredMapEntries) {
        Store(record, Config::MapEntries, *lace.answeredMapEntries);
    }
    return kSuccess;
}

Result SetConfig(const Call& call) {
    Result result = kSuccess;
    Model::Display* display =
        DisplayCall<Config>(call, result, [](const Model::Display& d) { return d.lace.setResult; });
    if (display == nullptr) {
        return result;
    }
    Model::DisplayLace& lace = display->lace;
    const std::uint8_t* record = call.Address(1);
    const auto count = Load<std::uint32_t>(record, Config::MapEntryCount);
    const std::uint8_t* map = MapAddress(record);
    // Both checks precede the first change, so a refused set leaves the stored configuration
    // whole. A zero count with a null map passes and empties the map.
    if (Load<std::uint32_t>(record, Config::LaceSetOperation) != kLaceApply || (count != 0 && map == nullptr)) {
        return kInvalidArgument;
    }
    // Any nonzero byte enables; a later get answers exactly 1.
    lace.enabled = Load<std::uint8_t>(record, Config::LaceEnabled) != 0;
    lace.trigger = Load<std::uint32_t>(record, Config::LaceTrigger);
    // The new map replaces the old one rather than extending it. The scenario's reported count and
    // answered pointer are left alone, so they still shape later gets.
    lace.map.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = map + i * Entry::kSize;
        lace.map.push_back({Load<std::uint32_t>(entry, Entry::Lux), Load<std::uint8_t>(entry, Entry::Aggressiveness)});
    }
    return kSuccess;
}

// Argument 0 is the display handle, so the record's layout is tied to argument 1.
const Registration kGetConfig({"vklGetLACEConfig", GetConfig, {{1, &kConfig}}});
const Registration kSetConfig({"vklSetLACEConfig", SetConfig, {{1, &kConfig}}});

// ---- Scenario keys ----

Model::LaceMapEntry ReadEntry(const Node& node) {
    using F = Key<Model::LaceMapEntry>;
    static constexpr F kFields[] = {
        {"Lux", [](const Node& n, Model::LaceMapEntry& e) { e.lux = n.U32(); }},
        {"Aggressiveness", [](const Node& n, Model::LaceMapEntry& e) { e.aggressiveness = n.U8(); }},
    };
    Model::LaceMapEntry entry;
    ReadKeys(node, entry, kFields);
    return entry;
}

const Keys<Model::Display>::Registration kLace("lace", [](const Node& node, Model::Display& display) {
    using F = Key<Model::DisplayLace>;
    // MapEntryCount and answer_map_entries fill optional fields: while they are unset, a get
    // reports the written count and leaves the caller's pointer in place.
    static constexpr F kFields[] = {
        {"LaceEnabled", [](const Node& n, Model::DisplayLace& l) { l.enabled = n.Bool(); }},
        {"LaceTrigger", [](const Node& n, Model::DisplayLace& l) { l.trigger = n.U32(); }},
        {"MaxMapEntries", [](const Node& n, Model::DisplayLace& l) { l.maxMapEntries = n.U32(); }},
        {"MapEntries",
         [](const Node& n, Model::DisplayLace& l) {
             // Entries are appended in the order listed, which is also the order a get writes
             // them.
             for (const Node& element : n.Elements()) {
                 l.map.push_back(ReadEntry(element));
             }
         }},
        {"MapEntryCount", [](const Node& n, Model::DisplayLace& l) { l.reportedMapEntryCount = n.U32(); }},
        {"answer_map_entries", [](const Node& n, Model::DisplayLace& l) { l.answeredMapEntries = n.Address(); }},
        {"entry_padding", [](const Node& n, Model::DisplayLace& l) { l.entryPadding = n.U8(); }},
        {"first_query_result", [](const Node& n, Model::DisplayLace& l) { l.firstQueryResult = n.U32(); }},
        {"current_values_result", [](const Node& n, Model::DisplayLace& l) { l.currentValuesResult = n.U32(); }},
        {"set_result", [](const Node& n, Model::DisplayLace& l) { l.setResult = n.U32(); }},
    };
    ReadKeys(node, display.lace, kFields);
});

} // namespace
} // namespace VorkalSim
