// The benchmark binary's own global operator new: every heap allocation of the process (our
// library's, the simulator's and the benchmark's) goes through it and is counted, so a
// benchmark can report allocations per operation.
#pragma once

#include <cstdint>

namespace Bench {

// Allocations made through operator new since the process started.
std::uint64_t AllocationCount();

} // namespace Bench
