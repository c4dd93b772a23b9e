// libFuzzer target: each input is one host session against the simulated VorkalLib in chaos
// mode. Its first 8 bytes seed the host's requests; the rest are the simulator's draws
// (vklsim_set_chaos_bytes), so the fuzzer steers every answer: results, counts, records. A
// sanitizer report, or a call that breaks a rule of HostSession (an exception the operation may
// not raise, a record a failure must keep changed), ends the run with the input saved.
#include <cstdint>
#include <cstring>

#include "Harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Fuzz::Simulator& simulator = Fuzz::TheSimulator();
    const Fuzz::ResetAtEnd reset;
    simulator.setFastMode(1); // nothing reads the journal here, and handles are indexed
    std::uint64_t seed = 0;
    const std::size_t skip = size < sizeof seed ? size : sizeof seed;
    std::memcpy(&seed, data, skip);
    simulator.setChaosBytes(data + skip, size - skip, VKLSIM_CHAOS_ANSWERS);
    Fuzz::RunSession(seed, 8);
    return 0;
}
