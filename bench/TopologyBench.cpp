// The inventories as adapters and displays grow: GetAdaptersInfo over 1, 4 and 16 adapters,
// GetDisplaysInfo over 1, 4 and 16 adapters of 1, 4 and 16 displays each. The floor makes the
// same enumerations and properties reads into records made ready once.
#include <string>
#include <vector>

#include "Pairs.h"
#include "wrapper/Records.h"

namespace Bench {
namespace {

// Registers twelve pairs that time the two inventory calls against floors of bare vendor calls.
// Machines builds the simulated scenario, and the counts that shape it also size the buffers of
// AdaptersFloor and DisplaysFloor, so the two must stay in step. The floors reuse those buffers
// from call to call, while the checks on our side compare the number of entries returned with the
// number the scenario holds.
constexpr std::uint32_t kSizes[] = {1, 4, 16};

Sim::Scenario Machines(std::uint32_t adapters, std::uint32_t displays) {
    Sim::Scenario scenario;
    for (std::uint32_t a = 0; a < adapters; ++a) {
        Sim::Adapter adapter;
        adapter.set_name("Simulated Graphics " + std::to_string(a))
            .set_packed_driver_version(0x001F000000650F3Aull)
            .set_pci_device_id(0x46A6)
            .set_luid_low(0x1000 + a);
        for (std::uint32_t d = 0; d < displays; ++d) {
            // Target ids start at 100 for adapter 0 and step by 100 per adapter, so they stay
            // distinct up to 100 displays each; adapter 2, display 5 gets 305.
            adapter.add_display(Sim::Display{}.set_target_id(100 * (a + 1) + d));
        }
        scenario.add_adapter(adapter);
    }
    return scenario;
}

// The adapter properties record as the inventories send it, pointing at its own id buffer (so
// it stays where it was made).
struct AdapterRecord {
    // With copying deleted there is no move either, so a vector of these must get its length when
    // it is constructed; push_back or resize would not compile.
    AdapterRecord(const AdapterRecord&) = delete;
    AdapterRecord& operator=(const AdapterRecord&) = delete;
    std::uint64_t id = 0; // the 8-byte locally unique id
    _vkl_device_adapter_properties_t properties{};
    AdapterRecord() {
        properties = VorkalApi::MakeRecord<_vkl_device_adapter_properties_t>(2);
        // Set after the assignment above, which replaces the whole record and would wipe the
        // pointer.
        properties.AdapterIdBuffer = &id;
        properties.AdapterIdSize = sizeof id;
    }
};

struct AdaptersFloor {
    _vkl_api_handle_t* api;
    std::vector<_vkl_device_adapter_handle_t*> handles;
    std::vector<AdapterRecord> records;

    AdaptersFloor(Machine& machine, std::uint32_t adapters)
        : api(machine.ApiHandle()), handles(adapters), records(adapters) {}

    void operator()() {
        std::uint32_t count = 0;
        // The first call asks for the count, the second fills the handles. Both vectors were sized
        // from the scenario, so the count must not exceed the adapters it was built with. Sixteen
        // adapters make 18 vendor calls: two enumerations and 16 property reads.
        vklEnumerateDevices(api, &count, nullptr);
        vklEnumerateDevices(api, &count, handles.data());
        for (std::uint32_t i = 0; i < count; ++i) {
            vklGetDeviceProperties(handles[i], &records[i].properties);
        }
    }
};

struct DisplaysFloor {
    std::vector<_vkl_device_adapter_handle_t*> adapters;
    std::vector<AdapterRecord> records;
    std::vector<std::vector<_vkl_display_output_handle_t*>> rows;
    std::vector<std::vector<_vkl_display_properties_t>> properties;

    DisplaysFloor(Machine& machine, std::uint32_t adapterCount, std::uint32_t displays)
        : records(adapterCount),
          rows(adapterCount, std::vector<_vkl_display_output_handle_t*>(displays)),
          properties(adapterCount, std::vector<_vkl_display_properties_t>(
                                       displays, VorkalApi::MakeRecord<_vkl_display_properties_t>())) {
        // The adapter handles are fetched once here, so the timed call enumerates displays but no
        // adapters.
        for (std::uint32_t a = 0; a < adapterCount; ++a) {
            adapters.push_back(machine.Adapter(a));
        }
    }

    void operator()() {
        for (std::size_t a = 0; a < adapters.size(); ++a) {
            // Starts at 0 again for each adapter. For 4 adapters of 16 displays the whole call
            // makes 4 * (2 + 1 + 16) = 76 vendor calls.
            std::uint32_t count = 0;
            vklEnumerateDisplayOutputs(adapters[a], &count, nullptr);
            vklEnumerateDisplayOutputs(adapters[a], &count, rows[a].data());
            vklGetDeviceProperties(adapters[a], &records[a].properties);
            for (std::uint32_t d = 0; d < count; ++d) {
                vklGetDisplayProperties(rows[a][d], &properties[a][d]);
            }
        }
    }
};

std::string Plural(std::uint32_t count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

const bool registered = [] {
    for (const std::uint32_t adapters : kSizes) {
        Register({"GetAdaptersInfo", Plural(adapters, "adapter"), Machines(adapters, 1),
                  [adapters](Machine& machine) -> Check {
                      return [&machine, adapters] { return machine.wrapper.GetAdaptersInfo().size() == adapters; };
                  },
                  [adapters](Machine& machine) -> Step { return Shared<AdaptersFloor>(machine, adapters); }});
    }
    for (const std::uint32_t adapters : kSizes) {
        for (const std::uint32_t displays : kSizes) {
            Register({"GetDisplaysInfo", Plural(adapters, "adapter") + " x " + Plural(displays, "display"),
                      Machines(adapters, displays),
                      [adapters, displays](Machine& machine) -> Check {
                          // The product is worked out when the check is made, not in the timed
                          // call. One entry per display is expected over all adapters together,
                          // 256 for 16 by 16.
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
