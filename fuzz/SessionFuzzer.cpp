// libFuzzer target: each input is one host session against the simulated VorkalLib in chaos
// mode. Its first 8 bytes seed the host's requests; the rest are the simulator's draws
// (vklsim_set_chaos_bytes), so the fuzzer steers every answer: results, counts, records. A
// sanitizer report, or a call that breaks a rule of HostSession (an exception the operation may
// not raise, a record a failure must keep changed), ends the run with the input saved.
//
// The library's log lines go to standard output (run with -close_fd_mask=1) and to /dev/null.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "HostSession.h"
#include "platform/Platform.h"
#include "shared/Logger.h"
#include "sim/SimControl.h"

namespace {

constexpr int kOperations = 24;

struct Simulator {
    vklsim_reset_fn reset = nullptr;
    vklsim_set_chaos_bytes_fn setChaosBytes = nullptr;
    vklsim_clear_injections_fn clearInjections = nullptr;
    vklsim_open_contexts_fn openContexts = nullptr;
    vklsim_set_fast_mode_fn setFastMode = nullptr;
};

template <typename Fn>
Fn Entry(void* module, const char* name) {
    const auto entry = reinterpret_cast<Fn>(Platform::LookUp(module, name));
    if (entry == nullptr) {
        std::fprintf(stderr, "the simulated VorkalLib has no entry %s\n", name);
        std::abort();
    }
    return entry;
}

// Loaded once and held for the whole run, so its state outlives our library's unloads.
const Simulator& TheSimulator() {
    static const Simulator simulator = [] {
        std::string error;
        const std::u16string path = Platform::Utf8ToUtf16(VORKAL_SIM_PATH);
        void* module = Platform::LoadLibrary(path.c_str(), 0, &error);
        if (module == nullptr) {
            std::fprintf(stderr, "cannot load %s: %s\n", VORKAL_SIM_PATH, error.c_str());
            std::abort();
        }
        Shared::Logger::Instance().SetLogFilePath(u"/dev/null");
        return Simulator{Entry<vklsim_reset_fn>(module, VKLSIM_RESET),
                         Entry<vklsim_set_chaos_bytes_fn>(module, VKLSIM_SET_CHAOS_BYTES),
                         Entry<vklsim_clear_injections_fn>(module, VKLSIM_CLEAR_INJECTIONS),
                         Entry<vklsim_open_contexts_fn>(module, VKLSIM_OPEN_CONTEXTS),
                         Entry<vklsim_set_fast_mode_fn>(module, VKLSIM_SET_FAST_MODE)};
    }();
    return simulator;
}

// Our loader keeps the record's address until it loads the library, so both live here.
void PointAtSimulator() {
    static const std::u16string path = Platform::Utf8ToUtf16(VORKAL_SIM_PATH);
    static _vkl_runtime_path_args_t args{};
    args.Size = sizeof args;
    args.RuntimePath = path.c_str();
    vklSetRuntimePath(&args);
}

void Check(const Soak::Step& step) {
    if (!step.violation.empty()) {
        std::fprintf(stderr, "%s broke a rule: %s\n", step.operation.c_str(), step.violation.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Simulator& simulator = TheSimulator();
    simulator.reset();
    simulator.setFastMode(1); // nothing reads the journal here
    PointAtSimulator();
    std::uint64_t seed = 0;
    std::memcpy(&seed, data, size < sizeof seed ? size : sizeof seed);
    const std::size_t skip = size < sizeof seed ? size : sizeof seed;
    simulator.setChaosBytes(data + skip, size - skip, VKLSIM_CHAOS_ANSWERS);
    {
        VorkalApi::Wrapper wrapper;
        Soak::HostSession session(wrapper, seed);
        Check(session.Open());
        Check(session.ListAdapters());
        Check(session.ListDisplays());
        for (int i = 0; i < kOperations; ++i) {
            Check(session.Next());
        }
        Check(session.Close());
    }
    // Whatever the session left open is closed with chaos off, so the next input starts from
    // an unloaded library.
    simulator.clearInjections();
    std::uintptr_t handles[16];
    const std::size_t open = simulator.openContexts(handles, 16);
    for (std::size_t i = 0; i < open && i < 16; ++i) {
        if (vklClose(reinterpret_cast<_vkl_api_handle_t*>(handles[i])) == VKL_RESULT_ERROR_NOT_LOADED) {
            break;
        }
    }
    return 0;
}
