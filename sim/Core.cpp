// The call path every entry point takes: journal the call, then answer it from the first that
// applies of an injected fault, an injected result, the scenario's default result for the
// function, the handler a subsystem registered, or success.
#include "sim/Core.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <exception>

#include "sim/Chaos.h"
#include "sim/Faults.h"
#include "sim/Journal.h"

namespace VorkalSim {
namespace {

std::map<std::string, FunctionProfile, std::less<>>& Profiles() {
    static std::map<std::string, FunctionProfile, std::less<>> profiles;
    return profiles;
}

#define VKL_FUNCTION(name, params, args) #name,
#define VKL_LOADER_FUNCTION(name, params, args) #name,
constexpr std::array kVendorFunctions = {
#include "vendor/Functions.inc"
};
#undef VKL_LOADER_FUNCTION
#undef VKL_FUNCTION

// The kind of the fault planted for this call, if one is.
const std::uint32_t* FaultArmed(std::string_view function) {
    auto& faults = TheState().faults;
    const auto found = faults.find(function);
    return found != faults.end() && found->second.Fires() ? &found->second.result : nullptr;
}

// Calls held on purpose (vklsim_hold): they wait here, before the simulator's lock, so that the
// other threads' calls go on meanwhile.
struct Holds {
    std::atomic<bool> any{false}; // read on every call without taking the mutex
    std::mutex mutex;
    std::condition_variable changed;
    std::string function;
    std::size_t waiting = 0;
};

Holds& TheHolds() {
    static Holds holds;
    return holds;
}

void WaitWhileHeld(std::string_view function) {
    Holds& holds = TheHolds();
    if (!holds.any.load(std::memory_order_acquire)) {
        return;
    }
    std::unique_lock lock(holds.mutex);
    if (holds.function != function) {
        return;
    }
    ++holds.waiting;
    holds.changed.notify_all();
    holds.changed.wait(lock, [&] { return holds.function != function; });
    --holds.waiting;
}

Result Answer(const Call& call, const char* argNames, const FunctionProfile* profile) {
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
    if (!state.scenario.calls.empty()) {
        if (const std::optional<Result> replayed = Replay(call, argNames, profile)) {
            return *replayed;
        }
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

bool IsLoaderFunction(std::string_view function) {
    return function == "vklInit" || function == "vklClose" || function == "vklSetRuntimePath";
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

std::mutex& SimLock() {
    static std::mutex lock;
    return lock;
}

Result Enter(const FunctionProfile* profile, const char* function, const char* argNames, const Arg* args,
             std::size_t count) {
    const Call call{function, args, count};
    WaitWhileHeld(function);
    std::unique_lock lock(SimLock());
    if (const std::uint32_t* kind = FaultArmed(function)) {
        if (*kind == VKLSIM_FAULT_HANDLED) {
            ProbeBadAddress(); // handled inside: the call goes on to its answer
        } else {
            // Journaled first, and nothing of the simulator's is alive in this frame when the
            // fault unwinds it, so a fault guard's jump out leaks nothing and leaves no lock held.
            if (JournalOn()) {
                JournalFault(call, argNames, profile);
            }
            const std::uint32_t raised = *kind;
            lock.unlock();
            RaiseFault(raised);
        }
    }
    try {
        if (!JournalOn()) {
            return Answer(call, argNames, profile);
        }
        PendingEntry pending(call, argNames, profile);
        const Result result = Answer(call, argNames, profile);
        pending.Finish(result);
        return result;
    } catch (const std::exception&) {
        // Only memory exhaustion can get here; the caller sees a failure, never an exception.
        return kInvalidArgument;
    }
}

void Hold(std::string_view function) {
    Holds& holds = TheHolds();
    const std::lock_guard lock(holds.mutex);
    holds.function = function;
    holds.any.store(!function.empty(), std::memory_order_release);
    holds.changed.notify_all();
}

std::size_t HeldCalls() {
    Holds& holds = TheHolds();
    const std::lock_guard lock(holds.mutex);
    return holds.waiting;
}

} // namespace VorkalSim
