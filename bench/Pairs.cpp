#include "Pairs.h"

#include <chrono>
#include <memory>
#include <set>
#include <type_traits>
#include <utility>

#include "CountingAllocator.h"
#include "platform/Platform.h"

namespace Bench {

namespace {

// Where two call sequences part: "call 5 of 10: ours vklGetCurrentScaling, floor ...".
std::string FirstDifference(const std::vector<std::string>& ours, const std::vector<std::string>& floor) {
    std::size_t i = 0;
    while (i < ours.size() && i < floor.size() && ours[i] == floor[i]) {
        ++i;
    }
    const auto at = [i](const std::vector<std::string>& calls) { return i < calls.size() ? calls[i] : "nothing"; };
    return "call " + std::to_string(i + 1) + " of " + std::to_string(ours.size()) + ": ours " + at(ours) + ", floor " +
           at(floor);
}

// Calls of each side per turn: enough that reading the clock is lost in them, few enough that
// the turns interleave finely.
constexpr int kBlock = 32;

// One side's calls, through exactly one std::function call each, so that neither side pays
// more of the harness than the other.
template <class Call, bool IsOurs>
struct Side {
    const std::function<Call>& step;
    double nanoseconds = 0;
    std::uint64_t allocations = 0;

    // Kept out of line so that a profile shows each side's turns apart (scripts/bench-profile.sh).
    [[gnu::noinline]] void Turn() {
        const std::uint64_t allocationsBefore = AllocationCount();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBlock; ++i) {
            if constexpr (std::is_void_v<std::invoke_result_t<decltype(step)>>) {
                step();
            } else {
                benchmark::DoNotOptimize(step());
            }
        }
        const auto end = std::chrono::steady_clock::now();
        allocations += AllocationCount() - allocationsBefore;
        nanoseconds += std::chrono::duration<double, std::nano>(end - start).count();
    }
};

// Both sides in turn over the benchmark's iterations (one iteration: a turn of each).
template <class OursCall>
void Interleave(benchmark::State& state, const std::function<OursCall>& ours, const Step& floor) {
    QuietStandardOutput quiet;
    Side<OursCall, true> oursSide{ours};
    Side<void(), false> floorSide{floor};
    // The sides take turns at going first, so that neither always runs on what the other left
    // in the caches and predictors.
    bool oursFirst = true;
    for (auto _ : state) {
        const double before = oursSide.nanoseconds + floorSide.nanoseconds;
        if (oursFirst) {
            oursSide.Turn();
            floorSide.Turn();
        } else {
            floorSide.Turn();
            oursSide.Turn();
        }
        oursFirst = !oursFirst;
        // This iteration's time: both turns.
        state.SetIterationTime((oursSide.nanoseconds + floorSide.nanoseconds - before) * 1e-9);
    }
    const double calls = static_cast<double>(state.iterations()) * kBlock;
    state.counters[kOursNanoseconds] = oursSide.nanoseconds / calls;
    state.counters[kFloorNanoseconds] = floorSide.nanoseconds / calls;
    state.counters[kOursAllocations] = static_cast<double>(oursSide.allocations) / calls;
    state.counters[kFloorAllocations] = static_cast<double>(floorSide.allocations) / calls;
}

void RunPair(benchmark::State& state, const Pair& pair) {
    Machine machine(pair.scenario);
    if (!machine.Error().empty()) {
        state.SkipWithError(machine.Error().c_str());
        return;
    }
    const Check ours = pair.ours(machine);
    const Step floor = pair.floor(machine);
    bool answered = false;
    {
        QuietStandardOutput quiet;
        answered = ours();
    }
    const std::vector<std::string> ourCalls = machine.TakeCalls();
    {
        QuietStandardOutput quiet;
        floor();
    }
    const std::vector<std::string> floorCalls = machine.TakeCalls();
    if (!answered) {
        state.SkipWithError("our operation did not answer as the scenario makes it");
        return;
    }
    if (ourCalls != floorCalls) {
        const std::string error = "the floor's vendor calls differ at " + FirstDifference(ourCalls, floorCalls);
        state.SkipWithError(error.c_str());
        return;
    }
    machine.sim.SetFastMode(true);
    Interleave(state, ours, floor);
    state.counters[kVendorCalls] = static_cast<double>(ourCalls.size());
}

// The operations the pairs registered so far name, by their first word.
std::set<std::string>& PairedOperations() {
    static std::set<std::string> operations;
    return operations;
}

benchmark::internal::Benchmark* RegisterNamed(const std::string& name, std::function<void(benchmark::State&)> body) {
    return benchmark::RegisterBenchmark(name.c_str(),
                                        [body = std::move(body)](benchmark::State& state) { body(state); });
}

} // namespace

void Measure(benchmark::State& state, const std::function<void()>& step) {
    QuietStandardOutput quiet;
    const std::uint64_t before = AllocationCount();
    for (auto _ : state) {
        step();
    }
    const std::uint64_t allocations = AllocationCount() - before;
    state.counters[kAllocations] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void RegisterInfo(const std::string& operation, const std::string& label, std::function<void(benchmark::State&)> body) {
    RegisterNamed(operation + "/info/" + label, std::move(body))->UseRealTime();
}

void Register(Pair pair) {
    PairedOperations().insert(pair.operation.substr(0, pair.operation.find(' ')));
    const auto shared = std::make_shared<const Pair>(std::move(pair));
    RegisterNamed(shared->operation + "/pair/" + shared->label, [shared](benchmark::State& state) {
        RunPair(state, *shared);
    })->UseManualTime();
}

std::vector<std::string> OperationsWithoutPair() {
    std::vector<std::string> missing;
#define VORKAL_OPERATION(name, shape, Record, needs, cName, in, out, reads, writes, throws, argument, doc)             \
    if (PairedOperations().count(#name) == 0) {                                                                        \
        missing.push_back(#name);                                                                                      \
    }
#include "wrapper/Operations.inc"
#undef VORKAL_OPERATION
    return missing;
}

void RegisterBare(const std::string& operation, const std::string& label, std::function<void()> prepare, Step ours,
                  Step floor) {
    RegisterNamed(operation + "/pair/" + label, [prepare = std::move(prepare), ours = std::move(ours),
                                                 floor = std::move(floor)](benchmark::State& state) {
        prepare();
        Interleave(state, ours, floor);
    })->UseManualTime();
}

} // namespace Bench
