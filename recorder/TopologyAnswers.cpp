// What the real library answered to the context, the two enumerations, the adapter and
// display properties and the power optimization records, put into the scenario keys the
// simulator answers them from (sim/Context.cpp, sim/Topology.cpp, sim/Power.cpp), read at
// the offsets of the simulator's table of the record layouts.
#include "recorder/Machine.h"

namespace Recorder {
namespace {

using AdapterProperties = Records::DeviceAdapterProperties;
using DisplayProperties = Records::DisplayProperties;
using PowerCaps = Records::PowerOptimizationCaps;
using PowerSettings = Records::PowerOptimizationSettings;

// An argument the entry lacks reads as 0, which the machine's lookups treat as an unknown handle
// and the enumerations as a null array.
std::uintptr_t HandleArg(const VorkalSim::JournalEntry& entry, std::size_t index) {
    return index < entry.args.size() ? static_cast<std::uintptr_t>(entry.args[index].bits) : 0;
}

// The handles an enumeration wrote, as many as its answered count says.
std::vector<std::uintptr_t> EnumeratedHandles(const VorkalSim::JournalEntry& entry, const char* arrayPath) {
    // Empty when either record was not journaled, so the caller then passes on an empty list.
    std::vector<std::uintptr_t> handles;
    const VorkalSim::JournalRecord* count = FindRecord(entry, "pCount");
    const VorkalSim::JournalRecord* array = FindRecord(entry, arrayPath);
    if (count == nullptr || array == nullptr) {
        return handles;
    }
    const std::uint32_t written = Read<std::uint32_t>(count->answered, 0);
    // The count alone is not trusted to fit the copied array. With a count of 3, 8-byte handles
    // and 16 copied bytes, the third handle would end at byte 24, so two are returned.
    for (std::size_t i = 0; i < written && (i + 1) * sizeof(std::uintptr_t) <= array->answered.size(); ++i) {
        handles.push_back(Read<std::uintptr_t>(array->answered, i * sizeof(std::uintptr_t)));
    }
    return handles;
}

// Keeps the handle of the first successful call. Failures count only until then, the latest
// replacing the one before; one that preceded the success stays in the results beside the handle.
void Init(const VorkalSim::JournalEntry& entry, Machine& machine) {
    Json& top = machine.Top();
    const VorkalSim::JournalRecord* handle = FindRecord(entry, "phAPIHandle");
    if (entry.result == kSuccess && handle != nullptr && !top.contains("api_handle")) {
        top["api_handle"] = Hex(Read<std::uintptr_t>(handle->answered, 0));
    } else if (entry.result != kSuccess && !top.contains("api_handle")) {
        top["results"]["vklInit"] = Hex(entry.result);
    }
}

// A success leaves no trace and does not remove a failure stored earlier; a later failure replaces
// it.
void Close(const VorkalSim::JournalEntry& entry, Machine& machine) {
    if (entry.result != kSuccess) {
        machine.Top()["results"]["vklClose"] = Hex(entry.result);
    }
}

void EnumerateDevices(const VorkalSim::JournalEntry& entry, Machine& machine) {
    // A null array argument marks the call that asks only for the count. The two kinds of call
    // fail under separate keys, so a failure of one is not taken for a failure of the other. A
    // successful count query stores nothing, as the handles come from the second call.
    const bool countQuery = HandleArg(entry, 2) == 0;
    if (entry.result != kSuccess) {
        machine.Top()[countQuery ? "device_count_result" : "device_handles_result"] = Hex(entry.result);
    } else if (!countQuery) {
        machine.SetAdapters(EnumeratedHandles(entry, "phDevices"));
    }
}

void EnumerateDisplayOutputs(const VorkalSim::JournalEntry& entry, Machine& machine) {
    const std::uintptr_t adapter = HandleArg(entry, 0);
    // Without an adapter entry there is no object to hold either a failure or the displays, so
    // EnumerateDevices must have listed this handle before.
    Json* json = machine.Adapter(adapter);
    if (json == nullptr) {
        return;
    }
    const bool countQuery = HandleArg(entry, 2) == 0;
    if (entry.result != kSuccess) {
        (*json)[countQuery ? "display_count_result" : "display_handles_result"] = Hex(entry.result);
    } else if (!countQuery) {
        machine.SetDisplays(adapter, EnumeratedHandles(entry, "phDisplayOutputs"));
    }
}

// The header fields an answer changed: Size, AdapterIdBuffer, AdapterIdSize.
Json ChangedHeader(const VorkalSim::JournalRecord& record) {
    Json changed = Json::object();
    // Compares one 32-bit field before and after the call. Read checks the field's width at
    // compile time, so the pointer-sized AdapterIdBuffer cannot go through here and is compared on
    // its own below.
    const auto changes = [&record](auto field) {
        return Read<std::uint32_t>(record.received, field) != Read<std::uint32_t>(record.answered, field);
    };
    if (changes(AdapterProperties::Size)) {
        changed["Size"] = Read<std::uint32_t>(record.answered, AdapterProperties::Size);
    }
    // A buffer pointer the answer cleared is stored as null, which differs from leaving the key
    // out: a missing key means the pointer came back unchanged.
    const auto buffer = Read<std::uintptr_t>(record.answered, AdapterProperties::AdapterIdBuffer);
    if (Read<std::uintptr_t>(record.received, AdapterProperties::AdapterIdBuffer) != buffer) {
        changed["AdapterIdBuffer"] = buffer == 0 ? Json(nullptr) : Json(Hex(buffer));
    }
    if (changes(AdapterProperties::AdapterIdSize)) {
        changed["AdapterIdSize"] = Read<std::uint32_t>(record.answered, AdapterProperties::AdapterIdSize);
    }
    return changed;
}

// A printable ASCII name followed by nothing but zeros is kept as text; anything else as the
// bytes up to the last one that is not zero, which the simulator writes back as they were.
void PutName(const Bytes& answered, Json& properties) {
    constexpr std::size_t kNameOffset = AdapterProperties::AdapterName.offset;
    // A copy that ends before the name gives no name key at all, rather than an empty name.
    if (answered.size() <= kNameOffset) {
        return;
    }
    // The area runs to the end of the copied record, not just to the end of the name field, so
    // that nonzero bytes behind the name are noticed too.
    const Bytes area(answered.begin() + kNameOffset, answered.end());
    // Ends up one past the last nonzero byte: the bytes "GPU" followed by zeros give 3, and an
    // area of zeros gives 0, which is then stored as an empty text name.
    std::size_t end = area.size();
    while (end > 0 && area[end - 1] == 0) {
        --end;
    }
    bool printable = true;
    for (std::size_t i = 0; i < end; ++i) {
        // A zero before the end also fails this test, so "A", zero, "B" is kept as three bytes
        // instead of being cut to "A".
        printable = printable && area[i] >= 0x20 && area[i] < 0x7F;
    }
    // The end must be strictly below the field's width, leaving room for a terminating zero. A
    // name that fills the field completely, or data reaching past it, is kept as bytes.
    if (printable && end < AdapterProperties::AdapterName.width) {
        properties["AdapterName"] = std::string(area.begin(), area.begin() + static_cast<std::ptrdiff_t>(end));
    } else {
        properties["AdapterNameBytes"] = Bytes(area.begin(), area.begin() + static_cast<std::ptrdiff_t>(end));
    }
}

// Sorts a call into one of three outcomes: a refused record version, another failure, or a full
// set of properties. Each has its own keys, so outcomes from different calls on one adapter can
// stand side by side, while a repeated outcome overwrites its own values.
void GetDeviceProperties(const VorkalSim::JournalEntry& entry, Machine& machine) {
    Json* adapter = machine.Adapter(HandleArg(entry, 0));
    const VorkalSim::JournalRecord* record = FindRecord(entry, "pProperties");
    if (adapter == nullptr || record == nullptr) {
        return;
    }
    // Taken before the outcome is known, because both a refusal and a success may have altered the
    // header.
    const Json changed = ChangedHeader(*record);
    // Only a request with a nonzero Version counts as a version refusal. The same result for
    // Version 0 falls through and is stored as an ordinary failure. Version is read from the
    // received copy, as that is what the caller asked for.
    if (entry.result == VorkalSim::kUnsupportedVersion &&
        Read<std::uint8_t>(record->received, AdapterProperties::Version) != 0) {
        (*adapter)["refuse_version_2"] = true;
        if (!changed.empty()) {
            (*adapter)["refusal_answer"] = changed;
        }
        return;
    }
    // Unlike the refusal above, this keeps the result code alone; header changes are dropped.
    if (entry.result != kSuccess) {
        (*adapter)["properties_result"] = Hex(entry.result);
        return;
    }
    const Bytes& answered = record->answered;
    Json properties = {
        {"DeviceType", Read<std::uint32_t>(answered, AdapterProperties::DeviceType)},
        {"SupportedSubfunctionMask", Read<std::uint32_t>(answered, AdapterProperties::SupportedSubfunctionMask)},
        {"PackedDriverVersion", Hex(Read<std::uint64_t>(answered, AdapterProperties::PackedDriverVersion))},
        {"PciVendorId", Hex(Read<std::uint32_t>(answered, AdapterProperties::PciVendorId))},
        {"PciDeviceId", Hex(Read<std::uint32_t>(answered, AdapterProperties::PciDeviceId))},
        {"PciRevisionId", Read<std::uint32_t>(answered, AdapterProperties::PciRevisionId)},
    };
    // The adapter id in the platform's layout: the low part, then the high part.
    if (const VorkalSim::JournalRecord* id = FindRecord(entry, "pProperties.AdapterIdBuffer")) {
        // The low part is bytes 0 to 3 and the high part bytes 4 to 7. If the copy is shorter,
        // Read gives 0 for the part that does not fit.
        properties["AdapterIdLowPart"] = Hex(Read<std::uint32_t>(id->answered, 0));
        properties["AdapterIdHighPart"] = Hex(Read<std::uint32_t>(id->answered, sizeof(std::uint32_t)));
    }
    PutName(answered, properties);
    (*adapter)["properties"] = std::move(properties);
    // Stored only when a header field differs, so an adapter without this key returned its header
    // as received.
    if (!changed.empty()) {
        (*adapter)["answer_override"] = changed;
    }
}

// Each success replaces the whole properties object. A failure sets only its result key, leaving
// properties from an earlier success in place.
void GetDisplayProperties(const VorkalSim::JournalEntry& entry, Machine& machine) {
    Json* display = machine.Display(HandleArg(entry, 0));
    const VorkalSim::JournalRecord* record = FindRecord(entry, "pProperties");
    if (display == nullptr || record == nullptr) {
        return;
    }
    if (entry.result != kSuccess) {
        (*display)["properties_result"] = Hex(entry.result);
        return;
    }
    const Bytes& answered = record->answered;
    (*display)["properties"] = {
        {"DisplayTargetId", Read<std::uint32_t>(answered, DisplayProperties::DisplayTargetId)},
        {"OutputType", Read<std::uint32_t>(answered, DisplayProperties::OutputType)},
        {"MuxType", Read<std::uint32_t>(answered, DisplayProperties::MuxType)},
        {"ConverterOutputType", Read<std::uint32_t>(answered, DisplayProperties::ConverterOutputType)},
        {"ConverterType", Read<std::uint32_t>(answered, DisplayProperties::ConverterType)},
        {"DisplayStateFlags", Read<std::uint32_t>(answered, DisplayProperties::DisplayStateFlags)},
        {"DisplayFeatureFlags", Read<std::uint32_t>(answered, DisplayProperties::DisplayFeatureFlags)},
    };
}

// Follows the same pattern as the display properties: the failure key and the capability key are
// independent, and the latest call of each kind wins.
void GetPowerCaps(const VorkalSim::JournalEntry& entry, Machine& machine) {
    Json* display = machine.Display(HandleArg(entry, 0));
    const VorkalSim::JournalRecord* record = FindRecord(entry, "pPowerOptimizationCaps");
    if (display == nullptr || record == nullptr) {
        return;
    }
    if (entry.result != kSuccess) {
        (*display)["power_caps_result"] = Hex(entry.result);
    } else {
        (*display)["power_caps"] = {
            {"SupportedFeatures", Read<std::uint32_t>(record->answered, PowerCaps::SupportedFeatures)}};
    }
}

// Finds the setting a get or set call is about. The key comes from the received record, since the
// answer may have overwritten those fields. The entry is created as a side effect, even if the
// call failed. A non-null return guarantees that `record` is set too, which the callers rely on.
Json* SettingOf(const VorkalSim::JournalEntry& entry, Machine& machine, const VorkalSim::JournalRecord*& record) {
    record = FindRecord(entry, "pPowerOptimizationSettings");
    if (record == nullptr) {
        return nullptr;
    }
    const Bytes& received = record->received;
    return machine.PowerSetting(HandleArg(entry, 0), Read<std::uint32_t>(received, PowerSettings::OptimizationFeature),
                                Read<std::int32_t>(received, PowerSettings::OptimizationPlan),
                                Read<std::int32_t>(received, PowerSettings::OptimizationPowerSource));
}

void GetPowerSetting(const VorkalSim::JournalEntry& entry, Machine& machine) {
    const VorkalSim::JournalRecord* record = nullptr;
    Json* setting = SettingOf(entry, machine, record);
    // Either key shows that a get was already stored, as a failure or as values. A set_result does
    // not count, so a failed set before the first get does not block it.
    if (setting == nullptr || setting->contains("get_result") || setting->contains("OptimizationEnable")) {
        return; // the first answer of a key is the one kept
    }
    const Bytes& answered = record->answered;
    if (entry.result != kSuccess) {
        (*setting)["get_result"] = Hex(entry.result);
        // A failure that left the record untouched needs only its result. If any byte changed, the
        // values below are stored as well, with answer_on_failure marking them as coming from a
        // failed call.
        if (answered == record->received) {
            return;
        }
        (*setting)["answer_on_failure"] = true;
    }
    (*setting)["OptimizationEnable"] = Read<std::uint8_t>(answered, PowerSettings::OptimizationEnable) != 0;
    (*setting)["DpstMinLevel"] = Read<std::uint8_t>(answered, PowerSettings::DpstMinLevel);
    (*setting)["DpstMaxLevel"] = Read<std::uint8_t>(answered, PowerSettings::DpstMaxLevel);
    (*setting)["DpstLevel"] = Read<std::uint8_t>(answered, PowerSettings::DpstLevel);
    (*setting)["DpstSupportedFeatures"] = Read<std::uint32_t>(answered, PowerSettings::DpstSupportedFeatures);
    (*setting)["DpstEnabledFeatures"] = Read<std::uint32_t>(answered, PowerSettings::DpstEnabledFeatures);
    // The size is stored only when the answer altered it, for example from 24 to 20; otherwise the
    // key is left out.
    if (Read<std::uint32_t>(answered, PowerSettings::Size) !=
        Read<std::uint32_t>(record->received, PowerSettings::Size)) {
        (*setting)["answer_size"] = Read<std::uint32_t>(answered, PowerSettings::Size);
    }
    // The simulator writes one byte into every byte no field names; the first of them (the one
    // after Version) tells it.
    if (const std::uint8_t fill = Read<std::uint8_t>(answered, PowerSettings::Version.end); fill != 0) {
        (*setting)["unnamed_fill"] = fill;
    }
}

// A successful set stores no values, though SettingOf still adds the entry with its three key
// fields. The last failure is the one kept, unlike the get above, and a later success does not
// clear it.
void SetPowerSetting(const VorkalSim::JournalEntry& entry, Machine& machine) {
    const VorkalSim::JournalRecord* record = nullptr;
    Json* setting = SettingOf(entry, machine, record);
    if (setting != nullptr && entry.result != kSuccess) {
        (*setting)["set_result"] = Hex(entry.result);
    }
}

// These objects exist for their constructors, which fill the table before any recorded call needs
// it. Fold looks functions up by the journal's name, so each string must match that name exactly;
// with a misspelt one the answer would not be found and the call would be treated as having none.
const AnswerRegistration kInit("vklInit", Init);
const AnswerRegistration kClose("vklClose", Close);
const AnswerRegistration kEnumerateDevices("vklEnumerateDevices", EnumerateDevices);
const AnswerRegistration kEnumerateDisplayOutputs("vklEnumerateDisplayOutputs", EnumerateDisplayOutputs);
const AnswerRegistration kGetDeviceProperties("vklGetDeviceProperties", GetDeviceProperties);
const AnswerRegistration kGetDisplayProperties("vklGetDisplayProperties", GetDisplayProperties);
const AnswerRegistration kGetPowerCaps("vklGetPowerOptimizationCaps", GetPowerCaps);
const AnswerRegistration kGetPowerSetting("vklGetPowerOptimizationSetting", GetPowerSetting);
const AnswerRegistration kSetPowerSetting("vklSetPowerOptimizationSetting", SetPowerSetting);

} // namespace
} // namespace Recorder
