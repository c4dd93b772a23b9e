// What the real library answered to the context, the two enumerations, the adapter and
// display properties and the power optimization records, put into the scenario keys the
// simulator answers them from (sim/Context.cpp, sim/Topology.cpp, sim/Power.cpp).
//
// Offsets read, as the simulator writes them. Device-adapter properties (320 bytes): Size 0,
// Version 4, AdapterIdBuffer 8, AdapterIdSize 16, DeviceType 20, SupportedSubfunctionMask 24,
// PackedDriverVersion 32, PciVendorId 64, PciDeviceId 68, PciRevisionId 72, AdapterName 88 to
// the end; the adapter id buffer: low part 0, high part 4. Display properties (200 bytes):
// DisplayTargetId 8, OutputType 24, MuxType 28, ConverterOutputType 32, ConverterType 44,
// DisplayStateFlags 48, DisplayFeatureFlags 64. Power optimization caps: SupportedFeatures 8.
// Power optimization settings (44 bytes): OptimizationPlan 8, OptimizationFeature 12,
// OptimizationEnable 16, DpstMinLevel 25, DpstMaxLevel 26, DpstLevel 27,
// DpstSupportedFeatures 28, DpstEnabledFeatures 32, OptimizationPowerSource 40; the bytes no
// field names start at 5.
#include "recorder/Machine.h"

namespace Recorder {
namespace {

constexpr std::uint32_t kUnsupportedVersion = 0x40000009;
constexpr std::size_t kAdapterNameOffset = 88;
constexpr std::size_t kAdapterPropertiesSize = 320;

std::uintptr_t HandleArg(const VorkalSim::JournalEntry& entry, std::size_t index) {
    return index < entry.args.size() ? static_cast<std::uintptr_t>(entry.args[index].bits) : 0;
}

// The handles an enumeration wrote, as many as its answered count says.
std::vector<std::uintptr_t> EnumeratedHandles(const VorkalSim::JournalEntry& entry, const char* arrayPath) {
    std::vector<std::uintptr_t> handles;
    const VorkalSim::JournalRecord* count = FindRecord(entry, "pCount");
    const VorkalSim::JournalRecord* array = FindRecord(entry, arrayPath);
    if (count == nullptr || array == nullptr) {
        return handles;
    }
    const std::uint32_t written = Read<std::uint32_t>(count->answered, 0);
    for (std::size_t i = 0; i < written && (i + 1) * sizeof(std::uintptr_t) <= array->answered.size(); ++i) {
        handles.push_back(Read<std::uintptr_t>(array->answered, i * sizeof(std::uintptr_t)));
    }
    return handles;
}

void Init(const VorkalSim::JournalEntry& entry, Machine& machine) {
    Json& top = machine.Top();
    const VorkalSim::JournalRecord* handle = FindRecord(entry, "phAPIHandle");
    if (entry.result == 0 && handle != nullptr && !top.contains("api_handle")) {
        top["api_handle"] = Hex(Read<std::uintptr_t>(handle->answered, 0));
    } else if (entry.result != 0 && !top.contains("api_handle")) {
        top["results"]["vklInit"] = Hex(entry.result);
    }
}

void Close(const VorkalSim::JournalEntry& entry, Machine& machine) {
    if (entry.result != 0) {
        machine.Top()["results"]["vklClose"] = Hex(entry.result);
    }
}

void EnumerateDevices(const VorkalSim::JournalEntry& entry, Machine& machine) {
    const bool countQuery = HandleArg(entry, 2) == 0;
    if (entry.result != 0) {
        machine.Top()[countQuery ? "device_count_result" : "device_handles_result"] = Hex(entry.result);
    } else if (!countQuery) {
        machine.SetAdapters(EnumeratedHandles(entry, "phDevices"));
    }
}

void EnumerateDisplayOutputs(const VorkalSim::JournalEntry& entry, Machine& machine) {
    const std::uintptr_t adapter = HandleArg(entry, 0);
    Json* json = machine.Adapter(adapter);
    if (json == nullptr) {
        return;
    }
    const bool countQuery = HandleArg(entry, 2) == 0;
    if (entry.result != 0) {
        (*json)[countQuery ? "display_count_result" : "display_handles_result"] = Hex(entry.result);
    } else if (!countQuery) {
        machine.SetDisplays(adapter, EnumeratedHandles(entry, "phDisplayOutputs"));
    }
}

// The header fields an answer changed: Size, AdapterIdBuffer, AdapterIdSize.
Json ChangedHeader(const VorkalSim::JournalRecord& record) {
    Json changed = Json::object();
    if (Read<std::uint32_t>(record.received, 0) != Read<std::uint32_t>(record.answered, 0)) {
        changed["Size"] = Read<std::uint32_t>(record.answered, 0);
    }
    if (Read<std::uintptr_t>(record.received, 8) != Read<std::uintptr_t>(record.answered, 8)) {
        const std::uintptr_t buffer = Read<std::uintptr_t>(record.answered, 8);
        changed["AdapterIdBuffer"] = buffer == 0 ? Json(nullptr) : Json(Hex(buffer));
    }
    if (Read<std::uint32_t>(record.received, 16) != Read<std::uint32_t>(record.answered, 16)) {
        changed["AdapterIdSize"] = Read<std::uint32_t>(record.answered, 16);
    }
    return changed;
}

// A printable ASCII name followed by nothing but zeros is kept as text; anything else as the
// bytes up to the last one that is not zero, which the simulator writes back as they were.
void PutName(const Bytes& answered, Json& properties) {
    if (answered.size() <= kAdapterNameOffset) {
        return;
    }
    const Bytes area(answered.begin() + kAdapterNameOffset, answered.end());
    std::size_t end = area.size();
    while (end > 0 && area[end - 1] == 0) {
        --end;
    }
    bool printable = true;
    for (std::size_t i = 0; i < end; ++i) {
        printable = printable && area[i] >= 0x20 && area[i] < 0x7F;
    }
    if (printable && end < kAdapterPropertiesSize - kAdapterNameOffset) {
        properties["AdapterName"] = std::string(area.begin(), area.begin() + static_cast<std::ptrdiff_t>(end));
    } else {
        properties["AdapterNameBytes"] = Bytes(area.begin(), area.begin() + static_cast<std::ptrdiff_t>(end));
    }
}

void GetDeviceProperties(const VorkalSim::JournalEntry& entry, Machine& machine) {
    Json* adapter = machine.Adapter(HandleArg(entry, 0));
    const VorkalSim::JournalRecord* record = FindRecord(entry, "pProperties");
    if (adapter == nullptr || record == nullptr) {
        return;
    }
    const Json changed = ChangedHeader(*record);
    if (entry.result == kUnsupportedVersion && Read<std::uint8_t>(record->received, 4) != 0) {
        (*adapter)["refuse_version_2"] = true;
        if (!changed.empty()) {
            (*adapter)["refusal_answer"] = changed;
        }
        return;
    }
    if (entry.result != 0) {
        (*adapter)["properties_result"] = Hex(entry.result);
        return;
    }
    const Bytes& answered = record->answered;
    Json properties = {
        {"DeviceType", Read<std::uint32_t>(answered, 20)},
        {"SupportedSubfunctionMask", Read<std::uint32_t>(answered, 24)},
        {"PackedDriverVersion", Hex(Read<std::uint64_t>(answered, 32))},
        {"PciVendorId", Hex(Read<std::uint32_t>(answered, 64))},
        {"PciDeviceId", Hex(Read<std::uint32_t>(answered, 68))},
        {"PciRevisionId", Read<std::uint32_t>(answered, 72)},
    };
    if (const VorkalSim::JournalRecord* id = FindRecord(entry, "pProperties.AdapterIdBuffer")) {
        properties["AdapterIdLowPart"] = Hex(Read<std::uint32_t>(id->answered, 0));
        properties["AdapterIdHighPart"] = Hex(Read<std::uint32_t>(id->answered, 4));
    }
    PutName(answered, properties);
    (*adapter)["properties"] = std::move(properties);
    if (!changed.empty()) {
        (*adapter)["answer_override"] = changed;
    }
}

void GetDisplayProperties(const VorkalSim::JournalEntry& entry, Machine& machine) {
    Json* display = machine.Display(HandleArg(entry, 0));
    const VorkalSim::JournalRecord* record = FindRecord(entry, "pProperties");
    if (display == nullptr || record == nullptr) {
        return;
    }
    if (entry.result != 0) {
        (*display)["properties_result"] = Hex(entry.result);
        return;
    }
    const Bytes& answered = record->answered;
    (*display)["properties"] = {
        {"DisplayTargetId", Read<std::uint32_t>(answered, 8)},
        {"OutputType", Read<std::uint32_t>(answered, 24)},
        {"MuxType", Read<std::uint32_t>(answered, 28)},
        {"ConverterOutputType", Read<std::uint32_t>(answered, 32)},
        {"ConverterType", Read<std::uint32_t>(answered, 44)},
        {"DisplayStateFlags", Read<std::uint32_t>(answered, 48)},
        {"DisplayFeatureFlags", Read<std::uint32_t>(answered, 64)},
    };
}

void GetPowerCaps(const VorkalSim::JournalEntry& entry, Machine& machine) {
    Json* display = machine.Display(HandleArg(entry, 0));
    const VorkalSim::JournalRecord* record = FindRecord(entry, "pPowerOptimizationCaps");
    if (display == nullptr || record == nullptr) {
        return;
    }
    if (entry.result != 0) {
        (*display)["power_caps_result"] = Hex(entry.result);
    } else {
        (*display)["power_caps"] = {{"SupportedFeatures", Read<std::uint32_t>(record->answered, 8)}};
    }
}

Json* SettingOf(const VorkalSim::JournalEntry& entry, Machine& machine, const VorkalSim::JournalRecord*& record) {
    record = FindRecord(entry, "pPowerOptimizationSettings");
    if (record == nullptr) {
        return nullptr;
    }
    const Bytes& received = record->received;
    return machine.PowerSetting(HandleArg(entry, 0), Read<std::uint32_t>(received, 12), Read<std::int32_t>(received, 8),
                                Read<std::int32_t>(received, 40));
}

void GetPowerSetting(const VorkalSim::JournalEntry& entry, Machine& machine) {
    const VorkalSim::JournalRecord* record = nullptr;
    Json* setting = SettingOf(entry, machine, record);
    if (setting == nullptr || setting->contains("get_result") || setting->contains("OptimizationEnable")) {
        return; // the first answer of a key is the one kept
    }
    const Bytes& answered = record->answered;
    if (entry.result != 0) {
        (*setting)["get_result"] = Hex(entry.result);
        if (answered == record->received) {
            return;
        }
        (*setting)["answer_on_failure"] = true;
    }
    (*setting)["OptimizationEnable"] = Read<std::uint8_t>(answered, 16) != 0;
    (*setting)["DpstMinLevel"] = Read<std::uint8_t>(answered, 25);
    (*setting)["DpstMaxLevel"] = Read<std::uint8_t>(answered, 26);
    (*setting)["DpstLevel"] = Read<std::uint8_t>(answered, 27);
    (*setting)["DpstSupportedFeatures"] = Read<std::uint32_t>(answered, 28);
    (*setting)["DpstEnabledFeatures"] = Read<std::uint32_t>(answered, 32);
    if (Read<std::uint32_t>(answered, 0) != Read<std::uint32_t>(record->received, 0)) {
        (*setting)["answer_size"] = Read<std::uint32_t>(answered, 0);
    }
    // The simulator writes one byte into every byte no field names; the first of them tells it.
    if (const std::uint8_t fill = Read<std::uint8_t>(answered, 5); fill != 0) {
        (*setting)["unnamed_fill"] = fill;
    }
}

void SetPowerSetting(const VorkalSim::JournalEntry& entry, Machine& machine) {
    const VorkalSim::JournalRecord* record = nullptr;
    Json* setting = SettingOf(entry, machine, record);
    if (setting != nullptr && entry.result != 0) {
        (*setting)["set_result"] = Hex(entry.result);
    }
}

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
