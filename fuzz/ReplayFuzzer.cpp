// libFuzzer target: each input is a recording (a scenario) replayed by the simulated VorkalLib
// under one host session, as a developer replays a machine: the reader takes it or refuses it,
// and a recording it takes answers every operation without breaking a rule of HostSession. The
// session's requests are drawn from a hash of the input, so the same input is the same run.
#include <cstdint>
#include <string>

#include "Harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Fuzz::Simulator& simulator = Fuzz::TheSimulator();
    simulator.reset();
    simulator.setFastMode(1);
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (simulator.loadScenario(text.c_str(), "fuzz") != 0) {
        return 0;
    }
    std::uint64_t seed = 14695981039346656037ull; // FNV-1a
    for (std::size_t i = 0; i < size; ++i) {
        seed = (seed ^ data[i]) * 1099511628211ull;
    }
    Fuzz::RunSession(seed, 16);
    return 0;
}
