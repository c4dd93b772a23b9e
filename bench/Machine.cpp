/*
 * Sets up the simulator and the wrapper in a fixed order: load the scenario, open the context,
 * list the adapters, then the displays. The first step that fails leaves a message and ends the
 * set-up, so Error must be checked before any handle is asked for.
 */
#include "Machine.h"

#include "support/WrapperTestAccess.h"

namespace Bench {

Machine::Machine(const SupportTests::Scenario& scenario) : Machine(scenario.ToJson(), scenario.adapters.size()) {}

Machine::Machine(const std::string& json, std::size_t adapters) {
    const std::string refused = sim.TryLoad(json, "<benchmark>");
    if (!refused.empty()) {
        error_ = "the simulated VorkalLib refused the scenario: " + refused;
        return;
    }
    if (!wrapper.InitializeVorkalLibraryHandle()) {
        error_ = "InitializeVorkalLibraryHandle failed";
        return;
    }
    if (wrapper.GetAdaptersInfo().size() != adapters) {
        error_ = "GetAdaptersInfo did not list every adapter of the scenario";
        return;
    }
    wrapper.GetDisplaysInfo();
    // Cleared last, so TakeCalls reports none of the set-up's own calls.
    sim.ClearJournal();
}

// Also runs after a set-up that stopped early, since the constructor returns instead of throwing.
Machine::~Machine() {
    sim.SetFastMode(false);
    wrapper.CloseVorkalLibraryHandle();
}

_vkl_api_handle_t* Machine::ApiHandle() const {
    return VorkalApi::WrapperTestAccess::ApiHandle(wrapper);
}

_vkl_device_adapter_handle_t* Machine::Adapter(std::uint32_t adapterIndex) const {
    return VorkalApi::WrapperTestAccess::AdapterHandles(wrapper).at(adapterIndex);
}

_vkl_display_output_handle_t* Machine::Display(std::uint32_t adapterIndex, std::uint32_t displayIndex) const {
    // The row is not checked for null here, unlike in DisplayCount; `at` checks only the index.
    return VorkalApi::WrapperTestAccess::DisplayRow(wrapper, adapterIndex)->at(displayIndex);
}

std::uint32_t Machine::DisplayCount(std::uint32_t adapterIndex) const {
    const auto* row = VorkalApi::WrapperTestAccess::DisplayRow(wrapper, adapterIndex);
    return row != nullptr ? static_cast<std::uint32_t>(row->size()) : 0;
}

std::vector<std::string> Machine::TakeCalls() {
    std::vector<std::string> calls;
    for (const SupportTests::JournalEntry& entry : sim.Journal()) {
        calls.push_back(entry.function);
    }
    sim.ClearJournal();
    return calls;
}

} // namespace Bench
