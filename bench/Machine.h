// The simulated machine of one benchmark run, reached through our library's real load path:
// the simulator module is loaded and reset, our vklSetRuntimePath points at it, and a Wrapper
// opens the vendor context (vklInit through InitializeVorkalLibraryHandle) and lists the
// adapters and displays, so every per-adapter and per-display operation can run at once.
// The journal is on until SetFastMode; the destructor closes the context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/Scenario.h"
#include "support/SimEnvironment.h"
#include "wrapper/Wrapper.h"

namespace Bench {

class Machine {
public:
    explicit Machine(const SupportTests::Scenario& scenario);
    // A machine of the simulator's JSON scenario `json`, which has `adapters` adapters.
    Machine(const std::string& json, std::size_t adapters);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Empty when the machine is ready; otherwise what went wrong.
    const std::string& Error() const { return error_; }

    // The vendor handles as our Wrapper holds them.
    _vkl_api_handle_t* ApiHandle() const;
    _vkl_device_adapter_handle_t* Adapter(std::uint32_t adapterIndex) const;
    _vkl_display_output_handle_t* Display(std::uint32_t adapterIndex, std::uint32_t displayIndex) const;
    std::uint32_t DisplayCount(std::uint32_t adapterIndex) const;

    // The functions the simulator was called with since the last call (journaled mode only).
    std::vector<std::string> TakeCalls();

    SupportTests::SimEnvironment sim;
    VorkalApi::Wrapper wrapper;

private:
    std::string error_;
};

} // namespace Bench
