// One forwarding entry point against the floor the forwarders cannot go below: a look-up of the
// entry by name in the loaded module, then the call. A reference pair sets the forwarder against
// a call through an entry looked up once: what the look-up on every call costs, which no code of
// ours may cache, and which the other pairs' own-cost column takes out of both sides.
#include "Pairs.h"
#include "platform/Platform.h"
#include "wrapper/Records.h"

namespace Bench {
namespace {

constexpr const char* kFunction = "vklGetPowerOptimizationCaps";
using CapsFunction = _vkl_result_t (*)(_vkl_display_output_handle_t*, _vkl_power_optimization_caps_t*);

SupportTests::Scenario OneDisplay() {
    return SupportTests::Scenario{}.add_adapter(
        SupportTests::Adapter{}.add_display(SupportTests::Display{}.set_target_id(7).set_supported_features(3)));
}

// The simulator module our library loaded, with a reference of its own.
class LoadedSimulator {
public:
    LoadedSimulator()
        : path_(Platform::Utf8ToUtf16(VORKAL_SIM_PATH)), module_(Platform::LoadLibrary(path_.c_str(), 0)) {}
    ~LoadedSimulator() { Platform::FreeLibrary(module_); }
    LoadedSimulator(const LoadedSimulator&) = delete;
    LoadedSimulator& operator=(const LoadedSimulator&) = delete;
    Platform::ModuleHandle Module() const { return module_; }

private:
    std::u16string path_;
    Platform::ModuleHandle module_;
};

struct LookUpAndCall {
    LoadedSimulator simulator;
    _vkl_display_output_handle_t* display;
    _vkl_power_optimization_caps_t caps = VorkalApi::MakeRecord<_vkl_power_optimization_caps_t>();

    explicit LookUpAndCall(Machine& machine) : display(machine.Display(0, 0)) {}
    void operator()() {
        const auto entry = reinterpret_cast<CapsFunction>(Platform::LookUp(simulator.Module(), kFunction));
        if (entry != nullptr) {
            entry(display, &caps);
        }
    }
};

// The floor of the reference: a call through an entry looked up once, as no code of ours may.
struct LookedUpOnce {
    LoadedSimulator simulator;
    CapsFunction entry = reinterpret_cast<CapsFunction>(Platform::LookUp(simulator.Module(), kFunction));
    _vkl_display_output_handle_t* display;
    _vkl_power_optimization_caps_t caps = VorkalApi::MakeRecord<_vkl_power_optimization_caps_t>();

    explicit LookedUpOnce(Machine& machine) : display(machine.Display(0, 0)) {}
    void operator()() {
        if (entry != nullptr) {
            entry(display, &caps);
        }
    }
};

std::function<Check(Machine&)> Forwarder() {
    return [](Machine& machine) -> Check {
        return [display = machine.Display(0, 0),
                caps = VorkalApi::MakeRecord<_vkl_power_optimization_caps_t>()]() mutable {
            return vklGetPowerOptimizationCaps(display, &caps) == VKL_RESULT_SUCCESS && caps.SupportedFeatures == 3;
        };
    };
}

const bool registered = [] {
    Register({kForwarderOperation, kLookUpCase, OneDisplay(), Forwarder(),
              [](Machine& machine) -> Step { return Shared<LookUpAndCall>(machine); }});
    Register({kForwarderOperation, kLookedUpOnceCase, OneDisplay(), Forwarder(),
              [](Machine& machine) -> Step { return Shared<LookedUpOnce>(machine); }});
    return true;
}();

} // namespace
} // namespace Bench
