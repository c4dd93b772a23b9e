// The call path every entry point takes: journal the call, then answer it from the first that
// applies of an injected fault, an injected result, the scenario's default result for the
// function, the handler a subsystem registered, or success.
#include "sim/Core.h"

#include <array>
#include <exception>

#include "sim/Chaos.h"
#include "sim/Journal.h"

namespace VorkalSim {
namespace {

std::map<std::string, FunctionProfile, std::less<>>& Profiles() {
    static std::map<std::string, FunctionProfile, std::less<>> profiles;
    return profiles;
}

#define VKL_FUNCTION(name, params, args) #name,
constexpr std::array kVendorFunctions = {
    "vklInit",
    "vklClose",
    "vklSetRuntimePath",
#include "vendor/Functions.inc"
};
#undef VKL_FUNCTION
static_assert(kVendorFunctions.size() == 105);

// A real invalid memory access: a write to a small, non-null, aligned address, so that the
// sanitizers' null and alignment checks stay quiet and the process takes the fault itself.
// The address comes through a volatile so the compiler cannot prove it bad and drop the store.
[[gnu::noinline]] void RaiseAccessFault() {
    volatile std::uintptr_t address = 0x10;
    *reinterpret_cast<volatile int*>(address) = 1;
}

bool FaultArmed(std::string_view function) {
    auto& faults = TheState().faults;
    const auto found = faults.find(function);
    return found != faults.end() && found->second.Fires();
}

Result Answer(const Call& call, const FunctionProfile* profile) {
    State& state = TheState();
    const std::string_view function = call.function;
    if (const auto injected = state.results.find(function); injected != state.results.end()) {
        if (injected->second.Fires()) {
            return injected->second.result;
        }
    }
    if (const auto chosen = state.scenario.results.find(function); chosen != state.scenario.results.end()) {
        return chosen->second;
    }
    if (const Result drawn = Chaos::CallResult(); drawn != kSuccess) {
        return drawn;
    }
    return profile != nullptr && profile->handler != nullptr ? profile->handler(call) : kSuccess;
}

} // namespace

Registration::Registration(FunctionProfile profile) {
    std::string name = profile.name;
    Profiles().insert_or_assign(std::move(name), std::move(profile));
}

const FunctionProfile* FindProfile(std::string_view function) {
    const auto found = Profiles().find(function);
    return found != Profiles().end() ? &found->second : nullptr;
}

bool IsVendorFunction(std::string_view function) {
    for (const char* name : kVendorFunctions) {
        if (function == name) {
            return true;
        }
    }
    return false;
}

State& TheState() {
    // Destroyed when the module is unloaded, so an unload leaves nothing allocated behind.
    static State state = [] {
        State fresh;
        JournalFromEnvironment(fresh);
        return fresh;
    }();
    static const JournalFileAtExit journalFile;
    return state;
}

void ResetState() {
    State& state = TheState();
    state = State{};
    JournalFromEnvironment(state);
}

Result Enter(const FunctionProfile* profile, const char* function, const char* argNames, const Arg* args,
             std::size_t count) {
    const Call call{function, args, count};
    if (FaultArmed(function)) {
        // Journaled first, and nothing of the simulator's is alive in this frame when the
        // fault unwinds it, so a fault guard's jump out leaks nothing and leaves no lock held.
        if (JournalOn()) {
            JournalFault(call, argNames, profile);
        }
        RaiseAccessFault();
        return kSuccess;
    }
    try {
        if (!JournalOn()) {
            return Answer(call, profile);
        }
        PendingEntry pending(call, argNames, profile);
        const Result result = Answer(call, profile);
        pending.Finish(result);
        return result;
    } catch (const std::exception&) {
        // Only memory exhaustion can get here; the caller sees a failure, never an exception.
        return kInvalidArgument;
    }
}

} // namespace VorkalSim
