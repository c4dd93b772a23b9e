// The simulated machine as a scenario describes it: plain data, filled by the scenario reader
// and read (and, for settings a caller changes, written) by the handlers. Handle values are
// resolved when the scenario is loaded; 0 is a null handle in an enumeration.
//
// A subsystem that needs per-adapter or per-display state adds a member to Adapter or Display
// with its section comment, and registers its scenario keys in its own file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace VorkalSim::Model {

// ---- Power (sim/Power.cpp) ----------------------------------------------------------------

struct PowerSetting {
    std::uint32_t feature = 0;
    std::int32_t plan = 0;
    std::int32_t source = 0;
    bool enable = false;
    std::uint8_t dpstMinLevel = 0;
    std::uint8_t dpstMaxLevel = 0;
    std::uint8_t dpstLevel = 0;
    std::uint32_t dpstSupportedFeatures = 0;
    std::uint32_t dpstEnabledFeatures = 0;
    std::uint32_t getResult = 0;
    std::uint32_t setResult = 0;
    std::optional<std::uint32_t> answerSize; // Size written into a get's answer
    std::uint8_t unnamedFill = 0;            // written by a get into every byte the record does not name
    bool answerOnFailure = false;            // a failing get still writes its answer
};

struct DisplayPower {
    std::uint32_t supportedFeatures = 0;
    std::uint32_t capsResult = 0;
    std::vector<PowerSetting> settings;
};

// ---- LACE (sim/Lace.cpp) ------------------------------------------------------------------

struct LaceMapEntry {
    std::uint32_t lux = 0;
    std::uint8_t aggressiveness = 0;
};

struct DisplayLace {
    bool enabled = false;
    std::uint32_t trigger = 0;
    std::uint32_t maxMapEntries = 0;
    std::vector<LaceMapEntry> map;
    std::optional<std::uint32_t> reportedMapEntryCount; // MapEntryCount of the current values, whatever was written
    std::optional<std::uintptr_t> answeredMapEntries;   // MapEntries address written back into the current values
    std::uint8_t entryPadding = 0;                      // the bytes after each map entry's Aggressiveness
    std::uint32_t firstQueryResult = 0;
    std::uint32_t currentValuesResult = 0;
    std::uint32_t setResult = 0;
};

// ---- Scaling (sim/Scaling.cpp) ------------------------------------------------------------

struct ScalingSettings {
    std::uint32_t type = 0;
    bool enable = false;
    std::uint32_t customX = 0;
    std::uint32_t customY = 0;
};

struct DisplayScaling {
    std::uint32_t supportedTypes = 0;
    ScalingSettings current;
    std::uint32_t capsResult = 0;
    std::uint32_t getResult = 0;
    std::uint32_t setResult = 0;
};

// ---- Wire format (sim/WireFormat.cpp) -----------------------------------------------------

struct WireFormat {
    std::uint32_t colorModel = 0;
    std::uint32_t colorDepth = 0;
};

struct DisplayWireFormat {
    WireFormat current;
    std::vector<WireFormat> supported; // at most four, the rest answered zero
    WireFormat restored;               // what a restore of the default sets
    std::uint32_t getResult = 0;
    std::uint32_t setResult = 0;
    std::uint32_t restoreResult = 0;
    std::optional<std::uint32_t> answerSize; // Size written into a get's answer
    std::uint8_t unnamedFill = 0;            // written by a get into every byte the record does not name
};

// ---- Video processing (sim/Video.cpp) -----------------------------------------------------

// One video feature of an adapter. Fields are kept by their vendor names as 32-bit patterns (a
// float's bits, a boolean's byte); a range's members as "LevelRange.MinValue" and so on.
struct VideoFeature {
    std::uint32_t infoResult = 0; // the capability query for this feature's info record
    std::uint32_t getResult = 0;
    std::uint32_t setResult = 0;
    std::map<std::string, std::uint32_t, std::less<>> info;   // written into the info record
    std::map<std::string, std::uint32_t, std::less<>> values; // current values; a set replaces them
};

struct AdapterVideo {
    std::uint32_t capsResult = 0;                  // every capability query, the probe included
    std::map<std::int32_t, VideoFeature> features; // by feature number
};

// ---- Topology (sim/Topology.cpp) ----------------------------------------------------------

struct Display {
    std::uintptr_t handle = 0;
    std::uint32_t targetId = 0;
    std::uint32_t outputType = 0;
    std::uint32_t muxType = 0;
    std::uint32_t converterOutputType = 0;
    std::uint32_t converterType = 0;
    std::uint32_t stateFlags = 3; // active and attached
    std::uint32_t featureFlags = 0;
    std::uint32_t propertiesResult = 0;
    DisplayPower power;
    DisplayLace lace;
    DisplayScaling scaling;
    DisplayWireFormat wireFormat;
};

// Header fields of the device-adapter properties record written into an answer.
struct PropertiesOverride {
    std::optional<std::uint32_t> size;
    std::optional<std::uintptr_t> adapterIdBuffer;
    std::optional<std::uint32_t> adapterIdSize;
};

struct Adapter {
    std::uintptr_t handle = 0;
    std::uint32_t deviceType = 1;
    std::uint32_t supportedSubfunctionMask = 0;
    std::uint64_t packedDriverVersion = 0;
    std::uint32_t pciVendorId = 0x7E57;
    std::uint32_t pciDeviceId = 0;
    std::uint32_t pciRevisionId = 0;
    std::uint32_t luidLow = 0;
    std::uint32_t luidHigh = 0;     // a signed value's bit pattern
    std::vector<std::uint8_t> name; // the bytes written at the start of the name area
    std::uint32_t propertiesResult = 0;
    bool version0Only = false; // answers kUnsupportedVersion to any other Version
    PropertiesOverride refusalAnswer;
    PropertiesOverride answerOverride;
    std::uint32_t displayCountResult = 0;
    std::uint32_t displayHandlesResult = 0;
    std::vector<Display> displays;
    AdapterVideo video;
};

// ---- Timeline (sim/Timeline.cpp) ----------------------------------------------------------

// One change of the machine, made just before the adapter enumeration numbered `at` is
// answered. Adapters are named by their position at the time of the step, displays by their
// adapter and target id.
struct TimelineStep {
    enum class Kind { AttachDisplay, RemoveDisplay, UpdateDisplay, AddAdapter, RemoveAdapter, UpdateAdapter };
    std::uint32_t at = 0;
    Kind kind = Kind::AttachDisplay;
    std::uint32_t adapter = 0;
    std::uint32_t target = 0;
    std::optional<Display> display;       // AttachDisplay, UpdateDisplay
    std::optional<Adapter> adapterObject; // AddAdapter, UpdateAdapter
    bool keepDisplays = false;            // UpdateAdapter: the object names no displays
};

// ---- Core ---------------------------------------------------------------------------------

inline constexpr std::uintptr_t kDefaultApiHandle = 0x0A910000;
inline constexpr std::uintptr_t kApiHandleStep = 0x10;

// ---- Replay of a recording (sim/Replay.cpp) ----------------------------------------------

struct ReplayChanges {
    std::string path;                                                     // the record's path in the journal
    std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> bytes; // offset, bytes written there
};
struct ReplayAnswer {
    std::uint32_t result = 0;
    std::vector<ReplayChanges> changes;
    std::uint32_t times = 1; // the same answer, to that many calls in a row
};
struct ReplaySequence {
    std::vector<ReplayAnswer> answers;
    std::size_t calls = 0; // calls of the key answered since the scenario was loaded
};

struct Scenario {
    std::uintptr_t apiHandle = kDefaultApiHandle;              // the first context's; each next one steps on
    std::map<std::string, std::uint32_t, std::less<>> results; // default answer by function
    std::uint32_t deviceCountResult = 0;
    std::uint32_t deviceHandlesResult = 0;
    std::vector<Adapter> adapters;
    std::vector<TimelineStep> timeline; // in the order given; steps of one count apply in that order
    std::uint32_t enumerations = 0;     // adapter enumerations answered since the scenario was loaded
    std::uint32_t handlesIssued = 0;    // handles the timeline has picked so far
    std::map<std::string, ReplaySequence, std::less<>> calls; // a recording's answers by call key
};

} // namespace VorkalSim::Model
