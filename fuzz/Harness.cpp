#include "Harness.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/HostSession.h"
#include "platform/Platform.h"
#include "shared/Logger.h"

namespace Fuzz {
namespace {

template <typename Fn>
Fn Entry(void* module, const char* name) {
    const auto entry = reinterpret_cast<Fn>(Platform::LookUp(module, name));
    if (entry == nullptr) {
        std::fprintf(stderr, "the simulated VorkalLib has no entry %s\n", name);
        std::abort();
    }
    return entry;
}

void Check(const SupportTests::Step& step) {
    if (!step.violation.empty()) {
        std::fprintf(stderr, "%s broke a rule: %s\n", step.operation.c_str(), step.violation.c_str());
        std::abort();
    }
}

} // namespace

const Simulator& TheSimulator() {
    static const Simulator simulator = [] {
        std::string error;
        const std::u16string path = Platform::Utf8ToUtf16(VORKAL_SIM_PATH);
        void* module = Platform::LoadLibrary(path.c_str(), 0, &error);
        if (module == nullptr) {
            std::fprintf(stderr, "cannot load %s: %s\n", VORKAL_SIM_PATH, error.c_str());
            std::abort();
        }
        QuietLog();
        return Simulator{Entry<vklsim_reset_fn>(module, VKLSIM_RESET),
                         Entry<vklsim_set_chaos_bytes_fn>(module, VKLSIM_SET_CHAOS_BYTES),
                         Entry<vklsim_clear_injections_fn>(module, VKLSIM_CLEAR_INJECTIONS),
                         Entry<vklsim_open_contexts_fn>(module, VKLSIM_OPEN_CONTEXTS),
                         Entry<vklsim_set_fast_mode_fn>(module, VKLSIM_SET_FAST_MODE),
                         Entry<vklsim_load_scenario_fn>(module, VKLSIM_LOAD_SCENARIO),
                         Entry<vklsim_last_error_fn>(module, VKLSIM_LAST_ERROR)};
    }();
    return simulator;
}

void QuietLog() {
    // The logger opens, appends and closes per line; a path with a zero in it is refused before
    // the system is asked, so the log costs no file system call. The lines still go to standard
    // output (the targets run with -close_fd_mask=1).
    Shared::Logger::Instance().SetLogFilePath(std::u16string(u"\0", 1));
}

void PointAt(const char* path) {
    // Our loader keeps the record's address until it loads the library, so both live here; a
    // path given again is not converted again.
    static std::string given;
    static std::u16string text;
    static _vkl_runtime_path_args_t args{};
    if (given != path) {
        given = path;
        text = Platform::Utf8ToUtf16(path);
    }
    args = {};
    args.Size = sizeof args;
    args.RuntimePath = text.c_str();
    vklSetRuntimePath(&args);
}

void RunSession(std::uint64_t seed, int operations) {
    const Simulator& simulator = TheSimulator();
    PointAt(VORKAL_SIM_PATH);
    {
        VorkalApi::Wrapper wrapper;
        SupportTests::HostSession session(wrapper, seed);
        Check(session.Open());
        Check(session.ListAdapters());
        Check(session.ListDisplays());
        for (int i = 0; i < operations; ++i) {
            Check(session.Next());
        }
        Check(session.Close());
    }
    simulator.clearInjections();
    std::uintptr_t handles[16];
    const std::size_t open = simulator.openContexts(handles, 16);
    for (std::size_t i = 0; i < open && i < 16; ++i) {
        if (vklClose(reinterpret_cast<_vkl_api_handle_t*>(handles[i])) == VKL_RESULT_ERROR_NOT_LOADED) {
            break;
        }
    }
}

} // namespace Fuzz
