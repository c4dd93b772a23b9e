// Pairs of benchmarks: an operation of ours and its floor, the least code that makes the same
// vendor calls through the same forwarding entry points with records made ready beforehand.
// Each side is a benchmark named "<operation>/ours/<case>" or "<operation>/floor/<case>" (a
// third, "<operation>/info/<case>", is shown for information only); the report pairs them by
// name and gives the ratio ours / floor with the allocations of each (PairReport.h).
//
// Before a side is timed, both sides run once against the journaling simulator, and the side
// is refused (reported as an error) unless ours answered as expected and the floor called the
// same vendor functions in the same order. Then the simulator switches to its fast mode and
// the side runs with standard output sent to /dev/null.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Machine.h"

namespace Bench {

// One timed call. `Check` is ours: true when the operation answered as the scenario makes it.
using Step = std::function<void()>;
using Check = std::function<bool()>;

struct Pair {
    std::string operation; // "GetCurrentScaling"
    std::string label;     // the case: "4 displays"
    Sim::Scenario scenario;
    // Both made for the opened machine, after the inventories; what they capture lives as long
    // as the machine.
    std::function<Check(Machine&)> ours;
    std::function<Step(Machine&)> floor;
};

// A floor whose records must stay where they were made: built once, called through a step.
template <class Floor, class... Arguments>
Step Shared(Arguments&&... arguments) {
    auto floor = std::make_shared<Floor>(std::forward<Arguments>(arguments)...);
    return [floor] { (*floor)(); };
}

// Registers "<operation>/ours/<label>" and "<operation>/floor/<label>".
void Register(Pair pair);

// Times `step` over the benchmark's iterations with standard output sent to /dev/null, and
// reports the heap allocations per iteration as the counter "allocs".
void Measure(benchmark::State& state, const std::function<void()>& step);

// Registers one side whose body the caller writes (the logger's, the forwarding entry points').
void RegisterSide(const std::string& operation, const std::string& side, const std::string& label,
                  std::function<void(benchmark::State&)> body);

// The counter that gives a row's vendor calls per operation.
inline constexpr const char* kVendorCalls = "vendor_calls";
inline constexpr const char* kAllocations = "allocs";

} // namespace Bench
