// The inventories as adapters and displays grow: GetAdaptersInfo over 1, 4 and 16 adapters,
// GetDisplaysInfo over 1, 4 and 16 adapters of 1, 4 and 16 displays each. The floors make the
// same enumerations and properties reads into records made afresh, keep handle tables as the
// inventories do, and build the same list.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Pairs.h"
#include "platform/Platform.h"
#include "shared/FailureMessage.h"
#include "wrapper/DeviceProperties.h"
#include "wrapper/GfxDisplay.h"
#include "wrapper/Records.h"

namespace Bench {
namespace {

// Registers one benchmark pair for each topology size: a simulated scenario, a check that calls
// the wrapper, and a floor that makes the vendor calls directly. Machines builds the scenario, and
// the two floor structs hold what lives from step to step, such as handle tables and the scratch
// list of attached displays. A floor step counts, sizes its table, enumerates into it, reads
// properties through ReadProperties and builds its result list anew. Registration runs when the
// namespace-scope constant at the end is initialised, so nothing has to call into this code.
constexpr std::uint32_t kSizes[] = {1, 4, 16};

SupportTests::Scenario Machines(std::uint32_t adapters, std::uint32_t displays) {
    SupportTests::Scenario scenario;
    for (std::uint32_t a = 0; a < adapters; ++a) {
        SupportTests::Adapter adapter;
        adapter.set_name("Simulated Graphics " + std::to_string(a))
            .set_packed_driver_version(0x001F000000650F3Aull)
            .set_pci_device_id(0x46A6)
            .set_luid_low(0x1000 + a);
        // Target ids are distinct across adapters while an adapter has at most 100 displays: at
        // the largest size adapter 0 has 100 to 115 and adapter 15 has 1600 to 1615.
        for (std::uint32_t d = 0; d < displays; ++d) {
            adapter.add_display(SupportTests::Display{}.set_target_id(100 * (a + 1) + d));
        }
        scenario.add_adapter(adapter);
    }
    return scenario;
}

using VorkalApi::AdapterLuid;
using VorkalApi::GfxAdapter;
using VorkalApi::GfxDisplay;
using VorkalApi::MakeRecord;
using DisplayRow = std::vector<_vkl_display_output_handle_t*>;

constexpr _vkl_result_t kUnsupportedVersion = 0x40000009;
constexpr std::uint32_t kDisplayActive = 1;
constexpr std::uint32_t kDisplayAttached = 2;

// The device-adapter properties record as the inventories send it (version 2, then version 0
// when the vendor refuses 2), pointing at the adapter id buffer.
_vkl_result_t ReadProperties(_vkl_device_adapter_handle_t* adapter, _vkl_device_adapter_properties_t& properties,
                             AdapterLuid& id) {
    // The record points at id, so id must outlive the call; both callers keep it beside the
    // record. Zeroing it first leaves no identity of an earlier read if the vendor writes nothing.
    id = AdapterLuid{};
    properties = MakeRecord<_vkl_device_adapter_properties_t>(2);
    properties.AdapterIdBuffer = &id;
    properties.AdapterIdSize = sizeof id;
    _vkl_result_t result = vklGetDeviceProperties(adapter, &properties);
    if (result == kUnsupportedVersion) {
        properties.Version = 0;
        properties.Size = sizeof properties;
        properties.AdapterIdBuffer = &id;
        properties.AdapterIdSize = sizeof id;
        result = vklGetDeviceProperties(adapter, &properties);
    }
    return result;
}

VorkalApi::LUID Luid(const AdapterLuid& id) {
    return {id.LowPart, static_cast<std::uint32_t>(id.HighPart)};
}

// GetAdaptersInfo: both enumerations into handle tables of its own (kept for an unchanged count
// with every entry null and every row absent, made anew otherwise), then each adapter's
// properties into the list of GfxAdapter with its two texts.
struct AdaptersFloor {
    _vkl_api_handle_t* api;
    // handles and rows keep one length, because the tables are only replaced together;
    // handles.size() serves as the count of the last enumeration.
    std::vector<_vkl_device_adapter_handle_t*> handles;
    std::vector<std::optional<DisplayRow>> rows;

    explicit AdaptersFloor(Machine& machine) : api(machine.ApiHandle()) {}

    void operator()() {
        std::vector<GfxAdapter> adapters;
        std::uint32_t count = 0;
        if (vklEnumerateDevices(api, &count, nullptr) != VKL_RESULT_SUCCESS || count == 0) {
            return;
        }
        // Nulling the old entries matters because the loop below takes a non-null entry for an
        // adapter; a handle from the last step would otherwise pass for one the vendor did not
        // write now.
        if (count == handles.size()) {
            std::fill(handles.begin(), handles.end(), nullptr);
            for (std::optional<DisplayRow>& row : rows) {
                row.reset();
            }
        } else {
            // Both new tables are allocated before either swap, so a failed allocation leaves the
            // old pair intact. The old ones are freed at the end of this block.
            std::vector<_vkl_device_adapter_handle_t*> newHandles(count, nullptr);
            std::vector<std::optional<DisplayRow>> newRows(count);
            handles.swap(newHandles);
            rows.swap(newRows);
        }
        std::uint32_t written = count;
        if (vklEnumerateDevices(api, &written, handles.data()) != VKL_RESULT_SUCCESS) {
            return;
        }
        adapters.reserve(handles.size());
        for (std::uint32_t i = 0; i < handles.size(); ++i) {
            if (handles[i] == nullptr) {
                continue;
            }
            AdapterLuid id;
            _vkl_device_adapter_properties_t properties;
            // One adapter's failed read ends the whole step, where DisplaysFloor goes on with the
            // next adapter.
            if (ReadProperties(handles[i], properties, id) != VKL_RESULT_SUCCESS) {
                return;
            }
            if (properties.DeviceType != VorkalApi::kGraphicsDeviceType) {
                continue;
            }
            GfxAdapter& gfx = adapters.emplace_back();
            // i counts table entries, not list entries: if entry 0 is no graphics device, the
            // first listed adapter has AdapterIndex 1.
            gfx.AdapterIndex = i;
            if (properties.AdapterIdBuffer != nullptr) {
                gfx.AdapterId = Luid(id);
            }
            if (properties.PciVendorId == VorkalApi::GfxVendorId) {
                // Four 16-bit numbers take at most five digits each, and three dots join them: 4 *
                // 5 + 3 = 23. No terminating zero is stored, as the string is built from the two
                // pointers.
                char16_t version[23];
                char16_t* out = version;
                // The highest group comes first. The version set in Machines, 0x001F000000650F3A,
                // splits into 0x001F, 0, 0x0065 and 0x0F3A and becomes 31.0.101.3898.
                for (const int shift : {48, 32, 16, 0}) {
                    if (shift != 48) {
                        *out++ = u'.';
                    }
                    out = Shared::WriteDigits(out, static_cast<std::uint16_t>(properties.PackedDriverVersion >> shift),
                                              10);
                }
                gfx.DriverVersion = std::u16string(version, out);
                gfx.DeviceId = properties.PciDeviceId;
                gfx.VendorId = properties.PciVendorId;
                gfx.RevisionId = properties.PciRevisionId;
                // strnlen stops at the end of the array, so a name that fills it without a zero is
                // still read within bounds.
                gfx.Name = Platform::CodePageToUtf16(std::string_view(
                    properties.AdapterName, strnlen(properties.AdapterName, sizeof properties.AdapterName)));
                gfx.IsGraphicsDevice = true;
                gfx.SupportedSubfunctionFlags = properties.SupportedSubfunctionMask;
            }
        }
        benchmark::DoNotOptimize(adapters.data());
    }
};

// GetDisplaysInfo: per adapter both enumerations into its row (refilled in its own storage),
// the adapter's properties, each display's properties record, and the list of GfxDisplay of
// the attached ones.
struct DisplaysFloor {
    std::vector<_vkl_device_adapter_handle_t*> adapters;
    std::vector<std::optional<DisplayRow>> rows;
    // Scratch for one adapter at a time, cleared rather than rebuilt so that its storage lasts
    // from step to step; each entry pairs a display's place in its row with its properties.
    std::vector<std::pair<std::uint32_t, _vkl_display_properties_t>> attached;

    DisplaysFloor(Machine& machine, std::uint32_t adapterCount, std::uint32_t displays) : rows(adapterCount) {
        for (std::uint32_t a = 0; a < adapterCount; ++a) {
            adapters.push_back(machine.Adapter(a));
        }
        attached.reserve(displays);
    }

    void operator()() {
        std::vector<GfxDisplay> displays;
        for (std::uint32_t i = 0; i < adapters.size(); ++i) {
            _vkl_device_adapter_handle_t* const adapter = adapters[i];
            std::uint32_t count = 0;
            if (vklEnumerateDisplayOutputs(adapter, &count, nullptr) != VKL_RESULT_SUCCESS || count == 0) {
                continue;
            }
            // A new row is allocated only when there is none or it is too small. After a row of
            // 16, a count of 4 reuses that storage, and assign then sets the length to 4 with null
            // entries.
            if (!rows[i].has_value() || rows[i]->capacity() < count) {
                rows[i] = DisplayRow(count, nullptr);
            }
            DisplayRow& row = *rows[i];
            row.assign(count, nullptr);
            std::uint32_t written = count;
            if (vklEnumerateDisplayOutputs(adapter, &written, row.data()) != VKL_RESULT_SUCCESS) {
                continue;
            }
            AdapterLuid id;
            _vkl_device_adapter_properties_t properties;
            if (ReadProperties(adapter, properties, id) != VKL_RESULT_SUCCESS) {
                continue;
            }
            // Displays of a device of another type are still listed, with a zero LUID.
            const VorkalApi::LUID adapterId =
                properties.DeviceType == VorkalApi::kGraphicsDeviceType ? Luid(id) : VorkalApi::LUID{};
            attached.clear();
            for (std::uint32_t j = 0; j < row.size(); ++j) {
                if (row[j] == nullptr) {
                    continue;
                }
                auto& [displayIndex, display] = attached.emplace_back();
                displayIndex = j;
                VorkalApi::StampRecord(display);
                if (vklGetDisplayProperties(row[j], &display) != VKL_RESULT_SUCCESS ||
                    (display.DisplayStateFlags & kDisplayAttached) == 0) {
                    attached.pop_back();
                }
            }
            // Grows for the remaining adapters at once, as if each had as many displays as this
            // one: with 16 adapters of 4 displays, the first pass reserves 0 + 4 * 16 = 64 and
            // later passes find room.
            if (displays.capacity() - displays.size() < attached.size()) {
                displays.reserve(displays.size() + attached.size() * (adapters.size() - i));
            }
            for (const auto& [displayIndex, display] : attached) {
                GfxDisplay& gfx = displays.emplace_back();
                gfx.AdapterIndex = i;
                gfx.AdapterId = adapterId;
                gfx.TargetId = display.DisplayTargetId;
                gfx.DisplayOutputType = display.OutputType;
                gfx.ProtocolConverterOutput = display.ConverterOutputType;
                gfx.ProtocolConverterType = display.ConverterType;
                gfx.AttachedDisplayMuxType = display.MuxType;
                gfx.IsDisplayActive = (display.DisplayStateFlags & kDisplayActive) != 0;
                gfx.IsDisplayAttached = (display.DisplayStateFlags & kDisplayAttached) != 0;
            }
        }
        benchmark::DoNotOptimize(displays.data());
    }
};

std::string Plural(std::uint32_t count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// The lambda runs during static initialisation for its side effect; the bool only gives it a place
// to run. It registers 3 adapter sizes and 3 x 3 display sizes, 12 pairs in all.
const bool registered = [] {
    for (const std::uint32_t adapters : kSizes) {
        Register({"GetAdaptersInfo", Plural(adapters, "adapter"), Machines(adapters, 1),
                  [adapters](Machine& machine) -> Check {
                      return [&machine, adapters] { return machine.wrapper.GetAdaptersInfo().size() == adapters; };
                  },
                  [](Machine& machine) -> Step { return Shared<AdaptersFloor>(machine); }});
    }
    for (const std::uint32_t adapters : kSizes) {
        for (const std::uint32_t displays : kSizes) {
            Register({"GetDisplaysInfo", Plural(adapters, "adapter") + " x " + Plural(displays, "display"),
                      Machines(adapters, displays),
                      [adapters, displays](Machine& machine) -> Check {
                          return [&machine, all = adapters * displays] {
                              return machine.wrapper.GetDisplaysInfo().size() == all;
                          };
                      },
                      [adapters, displays](Machine& machine) -> Step {
                          return Shared<DisplaysFloor>(machine, adapters, displays);
                      }});
        }
    }
    return true;
}();

} // namespace
} // namespace Bench
