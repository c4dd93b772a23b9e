// Adapters and displays: the two enumerations (a null array asks for the count; an array gets
// at most *pCount handles, and *pCount becomes the number written), the device-adapter
// properties record (with the adapter id written into the caller's buffer) and the
// display-properties record; and the scenario keys that describe them.
#include "sim/Topology.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "sim/Bytes.h"
#include "sim/Chaos.h"
#include "sim/Core.h"
#include "sim/RecordCall.h"
#include "sim/ScenarioReader.h"
#include "sim/Timeline.h"

namespace VorkalSim {
namespace {

using AdapterProperties = Records::DeviceAdapterProperties;
using DisplayProperties = Records::DisplayProperties;
// The width of the name field in the record. The key readers below hold a name to it, and
// GetDeviceProperties relies on that when it copies the name.
constexpr std::size_t kAdapterNameSize = AdapterProperties::AdapterName.width;

// Handle values the simulator picks: non-null, distinct, and telling in a journal.
constexpr std::uintptr_t kAutoAdapterBase = 0x0ADA0000;
// Display j of adapter i gets this + 0x1000 * (i + 1) + 0x10 * (j + 1): 0x0D151010 for the first
// display of the first adapter, 0x0D152010 for the first of the second. 256 displays fit before
// one adapter's values reach those of the next.
constexpr std::uintptr_t kAutoDisplayBase = 0x0D150000;
// Marks a display whose handle is still to be picked while its adapter is being read.
constexpr std::uintptr_t kAutoPending = ~std::uintptr_t{0};

const Layout kCount{"uint32_t", 4, false, {}};
const Layout kHandleElement{"handle", sizeof(std::uintptr_t), false, {}};
const Layout kAdapterProperties{
    AdapterProperties::kVendorName,
    AdapterProperties::kSize,
    true,
    {{"AdapterIdBuffer", AdapterProperties::AdapterIdBuffer.offset, Pointee::Length::SizeField,
      AdapterProperties::AdapterIdSize.offset, 1, 64, nullptr}}};
const Layout kDisplayProperties{DisplayProperties::kVendorName, DisplayProperties::kSize, true, {}};

// `handleAt(i)` gives the i-th of `size` handles; no list is built, so a call allocates nothing.
template <typename HandleAt>
Result Enumerate(const Call& call, std::size_t size, HandleAt handleAt, Result countResult, Result handlesResult) {
    std::uint8_t* count = call.Address(1);
    std::uint8_t* array = call.Address(2);
    // Checked before the scenario's results, so a null count is refused whatever they are.
    if (count == nullptr) {
        return kInvalidArgument;
    }
    if (array == nullptr) {
        // A refused count query leaves the caller's count as it was.
        if (countResult == kSuccess) {
            Store(count, 0, Chaos::Count(static_cast<std::uint32_t>(size)));
        }
        return countResult;
    }
    if (handlesResult != kSuccess) {
        return handlesResult;
    }
    // Read before the count is overwritten below. With three adapters, a capacity of 2 writes two
    // handles and answers 2, and a capacity of 5 writes three and answers 3, unless Chaos changes
    // the number. Too small a capacity is no error.
    const std::size_t written = std::min<std::size_t>(Load<std::uint32_t>(count, 0), size);
    for (std::size_t i = 0; i < written; ++i) {
        Store(array, i * sizeof(std::uintptr_t), handleAt(i));
    }
    // Chaos may report another count than the handles written, as a second call can.
    Store(count, 0, Chaos::Count(static_cast<std::uint32_t>(written)));
    return kSuccess;
}

Result EnumerateDevices(const Call& call) {
    const State& state = TheState();
    // An unknown context is refused first, so such a call does not advance the timeline.
    if (std::find(state.contexts.begin(), state.contexts.end(), call.Value(0)) == state.contexts.end()) {
        return kInvalidHandle;
    }
    // Picks out the call that Enumerate answers with a count; a call whose count is null too is an
    // invalid argument and is not counted. A query that deviceCountResult refuses is counted,
    // since that result is looked at only afterwards.
    if (call.Address(2) == nullptr && call.Address(1) != nullptr) {
        CountAdapterEnumeration(); // the machine may change before it is counted
    }
    // Taken after the timeline steps, so the size below is that of the changed machine.
    const auto& adapters = state.scenario.adapters;
    return Enumerate(
        call, adapters.size(), [&adapters](std::size_t i) { return adapters[i].handle; },
        state.scenario.deviceCountResult, state.scenario.deviceHandlesResult);
}

Result EnumerateDisplayOutputs(const Call& call) {
    // Goes through the index, so an adapter removed by the timeline is an invalid handle here.
    // Counting displays does not advance the timeline.
    const Model::Adapter* adapter = FindAdapter(call.Value(0));
    if (adapter == nullptr) {
        return kInvalidHandle;
    }
    const auto& displays = adapter->displays;
    return Enumerate(
        call, displays.size(), [&displays](std::size_t i) { return displays[i].handle; }, adapter->displayCountResult,
        adapter->displayHandlesResult);
}

// Writes only the fields the scenario gave and leaves the rest of the record alone. For
// AdapterIdBuffer it is the pointer in the record that changes, not the bytes it points to.
void Apply(std::uint8_t* record, const Model::PropertiesOverride& override) {
    if (override.size)
        Store(record, AdapterProperties::Size, *override.size);
    if (override.adapterIdBuffer)
        Store(record, AdapterProperties::AdapterIdBuffer, *override.adapterIdBuffer);
    if (override.adapterIdSize)
        Store(record, AdapterProperties::AdapterIdSize, *override.adapterIdSize);
}

Result GetDeviceProperties(const Call& call) {
    Result result = kSuccess;
    // AdapterCall gives the adapter, or null with the answer to return in result. The function
    // passed in says which of the adapter's results applies to this call.
    const Model::Adapter* adapter =
        AdapterCall<AdapterProperties>(call, result, [](const Model::Adapter& a) { return a.propertiesResult; });
    if (adapter == nullptr) {
        return result;
    }
    std::uint8_t* record = call.Address(1);
    // The refusal answer may change Size, AdapterIdBuffer and AdapterIdSize in the record; this
    // path writes no other field.
    if (adapter->version0Only && RecordVersion(record) != 0) {
        Apply(record, adapter->refusalAnswer);
        return kUnsupportedVersion;
    }
    Store(record, AdapterProperties::DeviceType, adapter->deviceType);
    Store(record, AdapterProperties::SupportedSubfunctionMask, adapter->supportedSubfunctionMask);
    Store(record, AdapterProperties::PackedDriverVersion, adapter->packedDriverVersion);
    Store(record, AdapterProperties::PciVendorId, adapter->pciVendorId);
    Store(record, AdapterProperties::PciDeviceId, adapter->pciDeviceId);
    Store(record, AdapterProperties::PciRevisionId, adapter->pciRevisionId);
    // Copies only the bytes the name has, so what follows them in the field stays as the caller
    // left it. An empty name writes nothing.
    if (!adapter->name.empty()) {
        std::memcpy(record + AdapterProperties::AdapterName.offset, adapter->name.data(), adapter->name.size());
    }
    // The adapter id in the platform's layout (low part, then high part), cut to the buffer.
    auto* idBuffer = reinterpret_cast<std::uint8_t*>(Load<std::uintptr_t>(record, AdapterProperties::AdapterIdBuffer));
    // A null buffer skips the id, and the call still succeeds.
    if (idBuffer != nullptr) {
        std::uint8_t id[sizeof adapter->luidLow + sizeof adapter->luidHigh];
        Store(id, 0, adapter->luidLow);
        Store(id, sizeof adapter->luidLow, adapter->luidHigh);
        // An AdapterIdSize of luidLow's width copies the low part alone, 0 copies nothing, and a
        // size larger than id stops at its end. The cut is not reported.
        std::memcpy(idBuffer, id,
                    std::min<std::size_t>(Load<std::uint32_t>(record, AdapterProperties::AdapterIdSize), sizeof id));
    }
    // Must come last: the overrides win over the values above, and the id has gone to the caller's
    // own buffer before the record's pointer is replaced.
    Apply(record, adapter->answerOverride);
    return kSuccess;
}

Result GetDisplayProperties(const Call& call) {
    Result result = kSuccess;
    const Model::Display* display =
        DisplayCall<DisplayProperties>(call, result, [](const Model::Display& d) { return d.propertiesResult; });
    if (display == nullptr) {
        return result;
    }
    std::uint8_t* record = call.Address(1);
    Store(record, DisplayProperties::DisplayTargetId, display->targetId);
    Store(record, DisplayProperties::OutputType, display->outputType);
    Store(record, DisplayProperties::MuxType, display->muxType);
    Store(record, DisplayProperties::ConverterOutputType, display->converterOutputType);
    Store(record, DisplayProperties::ConverterType, display->converterType);
    Store(record, DisplayProperties::DisplayStateFlags, display->stateFlags);
    Store(record, DisplayProperties::DisplayFeatureFlags, display->featureFlags);
    return kSuccess;
}

const Registration
    kEnumerateDevices({"vklEnumerateDevices", EnumerateDevices, {{1, &kCount}, {2, &kHandleElement, 1}}});
const Registration kEnumerateDisplayOutputs({"vklEnumerateDisplayOutputs",
                                             EnumerateDisplayOutputs,
                                             {{1, &kCount}, {2, &kHandleElement, 1}}});
const Registration kGetDeviceProperties({"vklGetDeviceProperties", GetDeviceProperties, {{1, &kAdapterProperties}}});
const Registration kGetDisplayProperties({"vklGetDisplayProperties", GetDisplayProperties, {{1, &kDisplayProperties}}});

// Enumerations the scenario has nothing for: journaled in the same shape, answered by default.
const Layout kClockElement{"double", sizeof(double), false, {}};
const Registration kEnumerateI2CPinPairs({"vklEnumerateI2CPinPairs", nullptr, {{1, &kCount}, {2, &kHandleElement, 1}}});
const Registration kEnumerateMuxDevices({"vklEnumerateMuxDevices", nullptr, {{1, &kCount}, {2, &kHandleElement, 1}}});
const Registration kEnumEngineGroups({"vklEnumEngineGroups", nullptr, {{1, &kCount}, {2, &kHandleElement, 1}}});
const Registration kEnumFans({"vklEnumFans", nullptr, {{1, &kCount}, {2, &kHandleElement, 1}}});
const Registration kEnumFrequencyDomains({"vklEnumFrequencyDomains", nullptr, {{1, &kCount}, {2, &kHandleElement, 1}}});
const Registration kEnumMemoryModules({"vklEnumMemoryModules", nullptr, {{1, &kCount}, {2, &kHandleElement, 1}}});
const Registration kEnumPowerDomains({"vklEnumPowerDomains", nullptr, {{1, &kCount}, {2, &kHandleElement, 1}}});
const Registration
    kEnumTemperatureSensors({"vklEnumTemperatureSensors", nullptr, {{1, &kCount}, {2, &kHandleElement, 1}}});
const Registration
    kFrequencyGetAvailableClocks({"vklFrequencyGetAvailableClocks", nullptr, {{1, &kCount}, {2, &kClockElement, 1}}});

// ---- Scenario keys ----

void ReadOverride(const Node& node, Model::PropertiesOverride& override) {
    using F = Key<Model::PropertiesOverride>;
    static constexpr F kFields[] = {
        {"Size", [](const Node& n, Model::PropertiesOverride& o) { o.size = n.U32(); }},
        {"AdapterIdBuffer", [](const Node& n, Model::PropertiesOverride& o) { o.adapterIdBuffer = n.Address(); }},
        {"AdapterIdSize", [](const Node& n, Model::PropertiesOverride& o) { o.adapterIdSize = n.U32(); }},
    };
    ReadKeys(node, override, kFields);
}

void ReadAdapterName(const Node& name, Model::Adapter& adapter) {
    const std::string text = name.Text();
    if (text.size() >= kAdapterNameSize) {
        name.Fail("a name of at most " + std::to_string(kAdapterNameSize - 1) +
                  " bytes, so its terminating zero fits (AdapterNameBytes gives an unterminated name)");
    }
    adapter.name.assign(text.begin(), text.end());
    adapter.name.push_back(0);
}

void ReadAdapterNameBytes(const Node& node, Model::Adapter& adapter) {
    const std::vector<Node> bytes = node.Elements();
    if (bytes.size() > kAdapterNameSize) {
        node.Fail("at most " + std::to_string(kAdapterNameSize) + " bytes");
    }
    adapter.name.clear();
    for (const Node& byte : bytes) {
        adapter.name.push_back(byte.U8());
    }
}

void ReadAdapterProperties(const Node& node, Model::Adapter& adapter) {
    using F = Key<Model::Adapter>;
    static constexpr F kFields[] = {
        {"DeviceType", [](const Node& n, Model::Adapter& a) { a.deviceType = n.U32(); }},
        {"SupportedSubfunctionMask", [](const Node& n, Model::Adapter& a) { a.supportedSubfunctionMask = n.U32(); }},
        {"PackedDriverVersion", [](const Node& n, Model::Adapter& a) { a.packedDriverVersion = n.U64(); }},
        {"PciVendorId", [](const Node& n, Model::Adapter& a) { a.pciVendorId = n.U32(); }},
        {"PciDeviceId", [](const Node& n, Model::Adapter& a) { a.pciDeviceId = n.U32(); }},
        {"PciRevisionId", [](const Node& n, Model::Adapter& a) { a.pciRevisionId = n.U32(); }},
        {"AdapterIdLowPart", [](const Node& n, Model::Adapter& a) { a.luidLow = n.U32(); }},
        {"AdapterIdHighPart", [](const Node& n, Model::Adapter& a) { a.luidHigh = n.Bits32(); }},
        {"AdapterName", ReadAdapterName},
        {"AdapterNameBytes", ReadAdapterNameBytes},
    };
    constexpr std::size_t kName = 8; // the two ways of giving the name, checked together
    const Matched found = MatchKeysOf<Model::Adapter>(node, kFields);
    const std::span<const F> fields(kFields);
    ReadMatched(node, adapter, fields.first(kName), found);
    if (found[kName] != nullptr && found[kName + 1] != nullptr) {
        node.Inner(*found[kName + 1]).Fail("either AdapterName or AdapterNameBytes, not both");
    }
    ReadMatched(node, adapter, fields.subspan(kName), found, kName);
}

void ReadDisplayProperties(const Node& node, Model::Display& display) {
    using F = Key<Model::Display>;
    static constexpr F kFields[] = {
        {"DisplayTargetId", [](const Node& n, Model::Display& d) { d.targetId = n.U32(); }},
        {"OutputType", [](const Node& n, Model::Display& d) { d.outputType = n.Bits32(); }},
        {"MuxType", [](const Node& n, Model::Display& d) { d.muxType = n.Bits32(); }},
        {"ConverterOutputType", [](const Node& n, Model::Display& d) { d.converterOutputType = n.Bits32(); }},
        {"ConverterType", [](const Node& n, Model::Display& d) { d.converterType = n.U32(); }},
        {"DisplayStateFlags", [](const Node& n, Model::Display& d) { d.stateFlags = n.U32(); }},
        {"DisplayFeatureFlags", [](const Node& n, Model::Display& d) { d.featureFlags = n.U32(); }},
    };
    ReadKeys(node, display, kFields);
}

using DisplayKey = Keys<Model::Display>::Registration;
// A display's automatic handle depends on its adapter's position, which is not known here, so the
// mark is passed. The adapter key below passes the handle already picked instead.
const DisplayKey kDisplayHandle("handle", [](const Node& n, Model::Display& d) { d.handle = n.Handle(kAutoPending); });
const DisplayKey kDisplayProps("properties", ReadDisplayProperties);
const DisplayKey kDisplayPropsResult("properties_result",
                                     [](const Node& n, Model::Display& d) { d.propertiesResult = n.U32(); });

using AdapterKey = Keys<Model::Adapter>::Registration;
const AdapterKey kAdapterHandle("handle", [](const Node& n, Model::Adapter& a) { a.handle = n.Handle(a.handle); });
const AdapterKey kAdapterProps("properties", ReadAdapterProperties);
const AdapterKey kAdapterPropsResult("properties_result",
                                     [](const Node& n, Model::Adapter& a) { a.propertiesResult = n.U32(); });
const AdapterKey kRefuseVersion2("refuse_version_2",
                                 [](const Node& n, Model::Adapter& a) { a.version0Only = n.Bool(); });
const AdapterKey kRefusalAnswer("refusal_answer",
                                [](const Node& n, Model::Adapter& a) { ReadOverride(n, a.refusalAnswer); });
const AdapterKey kAnswerOverride("answer_override",
                                 [](const Node& n, Model::Adapter& a) { ReadOverride(n, a.answerOverride); });
const AdapterKey kDisplayCountResult("display_count_result",
                                     [](const Node& n, Model::Adapter& a) { a.displayCountResult = n.U32(); });
const AdapterKey kDisplayHandlesResult("display_handles_result",
                                       [](const Node& n, Model::Adapter& a) { a.displayHandlesResult = n.U32(); });
const AdapterKey kDisplays("displays", [](const Node& node, Model::Adapter& adapter) {
    const std::vector<Node> elements = node.Elements();
    adapter.displays.reserve(elements.size());
    for (const Node& element : elements) {
        Model::Display display;
        display.handle = kAutoPending;
        Keys<Model::Display>::Read(element, display);
        adapter.displays.push_back(std::move(display));
    }
});

using ScenarioKey = Keys<Model::Scenario>::Registration;
const ScenarioKey kDeviceCountResult("device_count_result",
                                     [](const Node& n, Model::Scenario& s) { s.deviceCountResult = n.U32(); });
const ScenarioKey kDeviceHandlesResult("device_handles_result",
                                       [](const Node& n, Model::Scenario& s) { s.deviceHandlesResult = n.U32(); });
const ScenarioKey kAdapters("adapters", [](const Node& node, Model::Scenario& scenario) {
    std::set<std::uintptr_t> taken;
    // `element` is the adapter's or display's object, whose handle is named on a refusal.
    const auto take = [&taken](const Node& element, std::uintptr_t handle) {
        if (handle != 0 && !taken.insert(handle).second) {
            (element.Has("handle") ? element["handle"] : element).Fail("a handle no other adapter or display has");
        }
    };
    const std::vector<Node> elements = node.Elements();
    scenario.adapters.reserve(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        Model::Adapter adapter;
        adapter.handle = kAutoAdapterBase + 0x1000 * (i + 1);
        Keys<Model::Adapter>::Read(elements[i], adapter);
        take(elements[i], adapter.handle);
        if (!adapter.displays.empty()) {
            // The displays were read, so the adapter has their array.
            const nlohmann::json& places = elements[i].Json().at("displays");
            for (std::size_t j = 0; j < adapter.displays.size(); ++j) {
                Model::Display& display = adapter.displays[j];
                if (display.handle == kAutoPending) {
                    display.handle = kAutoDisplayBase + 0x1000 * (i + 1) + 0x10 * (j + 1);
                }
                take(elements[i].Inner(places[j]), display.handle);
            }
        }
        scenario.adapters.push_back(std::move(adapter));
    }
});

} // namespace

// By the index, in every mode: a walk of every display at every per-display call grows with the
// square of the displays.
Model::Adapter* FindAdapter(std::uintptr_t handle) {
    // The pointer leads into the scenario's own list: a change made through it changes the
    // machine, and it holds only until the adapter list changes.
    const auto found = TheState().adapterIndex.find(handle);
    return found != TheState().adapterIndex.end() ? found->second : nullptr;
}

Model::Display* FindDisplay(std::uintptr_t handle) {
    const auto found = TheState().displayIndex.find(handle);
    return found != TheState().displayIndex.end() ? found->second : nullptr;
}

void IndexScenario() {
    State& state = TheState();
    // Old entries may point at adapters and displays that have moved or gone, so none is kept.
    state.adapterIndex.clear();
    state.displayIndex.clear();
    // A null handle is never found; of two displays (adapters) with one handle, the first is,
    // as the order of the scenario has it.
    for (Model::Adapter& adapter : state.scenario.adapters) {
        if (adapter.handle != 0) {
            // An existing entry is left alone by emplace, which is what makes the first holder of
            // a handle win. The address is that of the element in the scenario, so the loop must
            // go by reference.
            state.adapterIndex.emplace(adapter.handle, &adapter);
        }
        for (Model::Display& display : adapter.displays) {
            if (display.handle != 0) {
                state.displayIndex.emplace(display.handle, &display);
            }
        }
    }
}

} // namespace VorkalSim
