// Chaos mode: the per-call draws, the switch from the control interface and the environment,
// and the start of a session. The scenario a session draws is in sim/ChaosScenario.cpp.
#include "sim/Chaos.h"

#include <cstdlib>
#include <iterator>

#include "sim/Topology.h"

namespace VorkalSim::Chaos {
namespace {

// Failure codes a call may be answered with: the loader's "not loaded", the simulator's own,
// "version not supported" (which the device properties read retries), "not yet known", and
// codes no part of the system gives a meaning to.
constexpr Result kMeaninglessHigh = 0x80000000;
constexpr Result kMeaninglessAll = 0xFFFFFFFF;
constexpr Result kFailures[] = {kNotLoaded, kInvalidArgument, kInvalidHandle, kUnsupportedVersion,
                                kUnknown,   kMeaninglessHigh, kMeaninglessAll};

// A session fails none of its calls, or one in this many.
constexpr std::uint32_t kFailureOdds[] = {0, 24, 8, 3};

void SwitchOn(std::uint32_t flags) {
    State& state = TheState();
    state.chaosFlags = flags;
    state.chaosFailureOdds = 0;
}

} // namespace

bool On() {
    return (TheState().chaosFlags & VKLSIM_CHAOS_ANSWERS) != 0;
}

void FromEnvironment() {
    const char* text = std::getenv(VKLSIM_CHAOS_VARIABLE);
    if (On() || text == nullptr || *text == 0) {
        return;
    }
    char* end = nullptr;
    const std::uint64_t seed = std::strtoull(text, &end, 0);
    std::uint32_t flags = VKLSIM_CHAOS_ANSWERS;
    if (end != nullptr && *end == ':') {
        flags = static_cast<std::uint32_t>(std::strtoul(end + 1, nullptr, 0));
    }
    TheState().chaos.Seed(seed);
    SwitchOn(flags);
}

void BeginSession() {
    State& state = TheState();
    if (!On()) {
        return;
    }
    state.chaosFailureOdds = kFailureOdds[state.chaos.Below(std::size(kFailureOdds))];
    state.scenario = DrawScenario(state.chaos, state.chaosFlags);
    IndexScenario();
}

Result CallResult() {
    State& state = TheState();
    if (!On() || state.chaosFailureOdds == 0 || !state.chaos.OneIn(state.chaosFailureOdds)) {
        return kSuccess;
    }
    const std::uint32_t pick = state.chaos.Below(std::size(kFailures) + 1);
    // The last pick is any nonzero code at all.
    return pick < std::size(kFailures) ? kFailures[pick] : (state.chaos.U32() | 1);
}

std::uint32_t DrawCount(ChaosSource& draw, std::uint32_t flags, std::uint32_t usual) {
    const std::uint32_t pick = draw.Below(64);
    if (pick < 56) {
        return usual;
    }
    if (pick < 60) {
        return usual + draw.Below(4) + 1; // a few more than there are
    }
    if (pick < 62 || (flags & VKLSIM_CHAOS_HUGE_COUNTS) == 0) {
        // Below a bound drawn first, a power of two from 1 to 4096, each as likely as the next:
        // counts past a caller's small buffers come often, and tables of thousands of handles
        // (which a caller may log a line each) stay rare.
        return draw.Below((1u << draw.Below(13)) + 1);
    }
    return 0xFFFFFFFFu - draw.Below(16);
}

std::uint32_t Count(std::uint32_t count) {
    State& state = TheState();
    return On() ? DrawCount(state.chaos, state.chaosFlags, count) : count;
}

std::uint32_t Above(std::uint32_t count, std::uint32_t given) {
    State& state = TheState();
    if (!On() || !state.chaos.OneIn(6)) {
        return count;
    }
    return state.chaos.OneIn(4) ? 0xFFFFFFFFu : given + state.chaos.Below(16) + 1;
}

} // namespace VorkalSim::Chaos

using namespace VorkalSim;

extern "C" {

void vklsim_set_chaos(uint64_t seed, uint32_t flags) {
    const std::lock_guard lock(SimLock());
    TheState().chaos.Seed(seed);
    Chaos::SwitchOn(flags);
}

void vklsim_set_chaos_bytes(const uint8_t* bytes, size_t size, uint32_t flags) {
    const std::lock_guard lock(SimLock());
    TheState().chaos.UseBytes(bytes, bytes != nullptr ? size : 0);
    Chaos::SwitchOn(flags);
}

} // extern "C"
