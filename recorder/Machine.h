// The machine as the recording VorkalLib saw it, built from the journal of the calls it
// forwarded and written out as a scenario of the simulated VorkalLib (docs/Simulator.md).
//
// Each vendor function whose answers the simulator can give has an Answer: it reads one
// journal entry (the arguments, the result, the records as received and as answered) and
// puts what the real library answered into the scenario's keys, at the offsets the simulator
// writes them. Answers register themselves per function, like the simulator's handlers.
#pragma once

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Core.h"
#include "sim/RecordLayouts.h"

namespace Recorder {

namespace Records = VorkalSim::Records;
using VorkalSim::kSuccess;
using Json = nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

// The value at `offset` of a record copy; 0 where the copy ends before it.
template <typename T>
T Read(const Bytes& bytes, std::size_t offset) {
    T value{};
    if (offset + sizeof value <= bytes.size()) {
        std::memcpy(&value, bytes.data() + offset, sizeof value);
    }
    return value;
}

// A named field (sim/RecordLayouts.h) of a record copy, or of a record at `base` inside it,
// as a value of its own width.
template <typename T, std::size_t Offset, std::size_t Width>
T Read(const Bytes& bytes, std::size_t base, VorkalSim::Records::FieldAt<Offset, Width>) {
    static_assert(sizeof(T) == Width, "the field is read as a value of another width");
    return Read<T>(bytes, base + Offset);
}
template <typename T, std::size_t Offset, std::size_t Width>
T Read(const Bytes& bytes, VorkalSim::Records::FieldAt<Offset, Width> field) {
    return Read<T>(bytes, 0, field);
}

// "0x7E57": results, addresses and handles are written so, as people read them.
std::string Hex(std::uint64_t value);

// The journaled record of that path ("pProperties.AdapterIdBuffer"), or null.
const VorkalSim::JournalRecord* FindRecord(const VorkalSim::JournalEntry& entry, std::string_view path);

class Machine {
public:
    // The scenario's top-level object (api_handle, results, the enumeration results).
    Json& Top() { return top_; }

    // The adapters in enumeration order (a later enumeration of other handles is ignored).
    void SetAdapters(const std::vector<std::uintptr_t>& handles);
    // The adapter's or display's scenario object; null for a handle no enumeration gave.
    Json* Adapter(std::uintptr_t handle);
    void SetDisplays(std::uintptr_t adapter, const std::vector<std::uintptr_t>& handles);
    Json* Display(std::uintptr_t handle);
    // The display's power setting of that key, made on first use; null for an unknown display.
    Json* PowerSetting(std::uintptr_t display, std::uint32_t feature, std::int32_t plan, std::int32_t source);

    // The adapter's place in enumeration order; -1 for a handle no enumeration gave.
    int AdapterIndex(std::uintptr_t handle) const;

    // The scenario document; `redact` replaces every adapter name by "Adapter <index>" and
    // every adapter id by VKLREC_REDACTED_ADAPTER_ID.
    Json Build(bool redact) const;

private:
    struct DisplayEntry {
        std::uintptr_t handle = 0;
        Json json = Json::object();
        std::vector<Json> settings;
    };
    struct AdapterEntry {
        std::uintptr_t handle = 0;
        Json json = Json::object();
        bool displaysKnown = false;
        std::vector<DisplayEntry> displays;
    };
    DisplayEntry* FindDisplay(std::uintptr_t handle);

    Json top_ = Json::object();
    bool adaptersKnown_ = false;
    std::vector<AdapterEntry> adapters_;
};

using Answer = void (*)(const VorkalSim::JournalEntry& entry, Machine& machine);

// Registers the Answer of one function at static initialisation.
struct AnswerRegistration {
    AnswerRegistration(const char* function, Answer answer);
};
// The Answer of the function, or null when it has none.
Answer FindAnswer(std::string_view function);

} // namespace Recorder
