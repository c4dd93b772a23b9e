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

// Tells the journal how to copy the record: as far as its Size field says, then the map, whose
// length comes from MapEntryCount. The null element layout means that map entries are copied
// without looking for pointers in them.
const Layout kConfig{Config::kVendorName,
                     Config::kSize,
                     true,
                     {{"MapEntries", Config::MapEntries.offset, Pointee::Length::CountField,
                       Config::MapEntryCount.offset, Entry::kSize, 4096, nullptr}}};

// The record holds the map's address as an integer. The result is writable even for a const
// record, because GetConfig stores entries through it.
std::uint8_t* MapAddress(const std::uint8_t* record) {
    return reinterpret_cast<std::uint8_t*>(Load<std::uintptr_t>(record, Config::MapEntries));
}

// Answers one of two questions, chosen by LaceGetOperation. Each has its own scenario result, and
// a failing one is returned before anything is written to the record.
Result GetConfig(const Call& call) {
    Result result = kSuccess;
    const Model::Display* display = DisplayCall<Config>(call, result);
    if (display == nullptr) {
        return result;
    }
    const Model::DisplayLace& lace = display->lace;
    std::uint8_t* record = call.Address(1);
    const auto operation = Load<std::uint32_t>(record, Config::LaceGetOperation);
    if (operation == kLaceGetMaxMapEntries) {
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
    // The caller's capacity has to be read now, since the same field is overwritten with the
    // answer's count below.
    const auto given = Load<std::uint32_t>(record, Config::MapEntryCount);
    std::uint8_t* map = MapAddress(record);
    // A null map is accepted with a count of 0, which lets a caller ask for the switch and trigger
    // alone.
    if (given != 0 && map == nullptr) {
        return kInvalidArgument;
    }
    // The smaller of room and map: with 5 entries in the map, a caller offering 8 gets 5 and one
    // offering 3 gets 3. Entries past that stay as the caller left them.
    const std::size_t written = std::min<std::size_t>(given, lace.map.size());
    for (std::size_t i = 0; i < written; ++i) {
        std::uint8_t* entry = map + i * Entry::kSize;
        Store(entry, Entry::Lux, lace.map[i].lux);
        Store(entry, Entry::Aggressiveness, lace.map[i].aggressiveness);
        // Sets the bytes behind the last field as well, so the caller sees the scenario's padding
        // there instead of what its buffer held.
        std::fill(entry + Entry::Aggressiveness.end, entry + Entry::kSize, lace.entryPadding);
    }
    Store(record, Config::LaceEnabled, static_cast<std::uint8_t>(lace.enabled ? 1 : 0));
    Store(record, Config::LaceTrigger, lace.trigger);
    // A count set by the scenario takes the place of the number written. It changes only what is
    // reported, since the entries were already copied under the caller's limit.
    Store(record, Config::MapEntryCount,
          Chaos::Above(lace.reportedMapEntryCount.value_or(static_cast<std::uint32_t>(written)), given));
    // Swaps the pointer in the record only after the entries have gone to the caller's own buffer,
    // whose address was loaded earlier.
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
    // Both checks come before the first change, so a rejected set leaves the display's
    // configuration as it was.
    if (Load<std::uint32_t>(record, Config::LaceSetOperation) != kLaceApply || (count != 0 && map == nullptr)) {
        return kInvalidArgument;
    }
    // Any nonzero byte switches it on, and only on or off is kept: a set with 2 is read back as 1.
    lace.enabled = Load<std::uint8_t>(record, Config::LaceEnabled) != 0;
    lace.trigger = Load<std::uint32_t>(record, Config::LaceTrigger);
    // The new map replaces the old one instead of adding to it, so a set with a count of 0 empties
    // it. A reported count from the scenario is not touched and still shows in later gets.
    lace.map.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = map + i * Entry::kSize;
        lace.map.push_back({Load<std::uint32_t>(entry, Entry::Lux), Load<std::uint8_t>(entry, Entry::Aggressiveness)});
    }
    return kSuccess;
}

// The 1 is the position of the record among the arguments, the same one the handlers read with
// call.Address(1). Both functions share one layout, so the journal copies them alike.
const Registration kGetConfig({"vklGetLACEConfig", GetConfig, {{1, &kConfig}}});
const Registration kSetConfig({"vklSetLACEConfig", SetConfig, {{1, &kConfig}}});

// ---- Scenario keys ----

Model::LaceMapEntry ReadEntry(const Node& node) {
    // Both keys are optional, and a missing one leaves the default of a new entry.
    node.ExpectObject({"Lux", "Aggressiveness"});
    Model::LaceMapEntry entry;
    if (node.Has("Lux"))
        entry.lux = node["Lux"].U32();
    if (node.Has("Aggressiveness"))
        entry.aggressiveness = node["Aggressiveness"].U8();
    return entry;
}

// Fills the same DisplayLace that the handlers read and that SetConfig changes, so these values
// are the state before the first set. A key that is absent leaves its field alone.
const Keys<Model::Display>::Registration kLace("lace", [](const Node& node, Model::Display& display) {
    node.ExpectObject({"LaceEnabled", "LaceTrigger", "MaxMapEntries", "MapEntries", "MapEntryCount",
                       "answer_map_entries", "entry_padding", "first_query_result", "current_values_result",
                       "set_result"});
    Model::DisplayLace& lace = display.lace;
    if (node.Has("LaceEnabled"))
        lace.enabled = node["LaceEnabled"].Bool();
    if (node.Has("LaceTrigger"))
        lace.trigger = node["LaceTrigger"].U32();
    if (node.Has("MaxMapEntries"))
        lace.maxMapEntries = node["MaxMapEntries"].U32();
    if (node.Has("MapEntries")) {
        // Entries are appended in the scenario's order, which is also the order in which a get
        // writes them.
        for (const Node& element : node["MapEntries"].Elements()) {
            lace.map.push_back(ReadEntry(element));
        }
    }
    // Independent of the map's real length: with 2 entries and a MapEntryCount of 9, a get with
    // room for 2 writes both but bases the reported count on 9.
    if (node.Has("MapEntryCount"))
        lace.reportedMapEntryCount = node["MapEntryCount"].U32();
    if (node.Has("answer_map_entries"))
        lace.answeredMapEntries = node["answer_map_entries"].Address();
    if (node.Has("entry_padding"))
        lace.entryPadding = node["entry_padding"].U8();
    // This result belongs to the query for MaxMapEntries, the next one to the query for current
    // values, so a scenario can let one succeed and the other fail.
    if (node.Has("first_query_result"))
        lace.firstQueryResult = node["first_query_result"].U32();
    if (node.Has("current_values_result"))
        lace.currentValuesResult = node["current_values_result"].U32();
    if (node.Has("set_result"))
        lace.setResult = node["set_result"].U32();
});

} // namespace
} // namespace VorkalSim
