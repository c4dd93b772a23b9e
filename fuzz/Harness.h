// What the fuzz targets share: the simulated VorkalLib, loaded once and held for the whole run
// (so its state outlives our library's unloads), a quiet logger, and one host session against
// whatever the simulator answers. A session that breaks a rule of SupportTests::HostSession ends the
// run (std::abort), the input saved by libFuzzer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/SimControl.h"

namespace Fuzz {

struct Simulator {
    vklsim_reset_fn reset = nullptr;
    vklsim_set_chaos_bytes_fn setChaosBytes = nullptr;
    vklsim_clear_injections_fn clearInjections = nullptr;
    vklsim_open_contexts_fn openContexts = nullptr;
    vklsim_set_fast_mode_fn setFastMode = nullptr;
    vklsim_load_scenario_fn loadScenario = nullptr;
    vklsim_last_error_fn lastError = nullptr;
};

// Loaded at the first call; the library's log goes to no file from then on.
const Simulator& TheSimulator();

// Puts the simulator back in its starting state when the input ends, so that whatever the input
// made it allocate is freed within the input: libFuzzer runs an input a second time, looking for
// a leak, whenever it ends with more allocations than frees.
struct ResetAtEnd {
    ResetAtEnd() = default;
    ResetAtEnd(const ResetAtEnd&) = delete;
    ResetAtEnd& operator=(const ResetAtEnd&) = delete;
    ~ResetAtEnd() { TheSimulator().reset(); }
};

// Points our library's next load at the library at `path` (UTF-8).
void PointAt(const char* path);

// Sends the library's log to no file (TheSimulator does it for the targets).
void QuietLog();

// Opens a context, lists adapters and displays, makes `operations` operations drawn from `seed`
// and closes; then closes, with chaos off, whatever the session left open, so the next input
// starts from an unloaded library.
void RunSession(std::uint64_t seed, int operations);

} // namespace Fuzz
