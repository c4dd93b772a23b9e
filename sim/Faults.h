// The faults the simulator plants in the loader's entries (vklsim_set_fault_kind), kept apart
// from the core's answers.
#pragma once

#include <cstdint>
#include <string_view>

namespace VorkalSim {

// Raises the fault of `kind` (a VKLSIM_FAULT_ value other than VKLSIM_FAULT_HANDLED) for real:
// the process takes it as it would from the vendor's code. Does not return.
[[noreturn]] void RaiseFault(std::uint32_t kind);

// Makes an invalid memory access that the simulator's own code handles, where the system
// gives code a probe that does; elsewhere the same probe without a fault.
void ProbeBadAddress();

} // namespace VorkalSim
