// Pairs: an operation of ours and its floor, the least code that makes the same vendor calls
// through the same forwarding entry points and builds the same result (its records made afresh
// and filled as ours are, the same lists with the same texts). A pair is one
// benchmark, "<operation>/pair/<case>", that runs the two sides in turn, a block of calls each,
// and times each side by itself, so that a change in the machine's load reaches both sides
// alike. It reports each side's time and allocations per call as counters, and the report
// (PairReport.h) gives the ratio ours / floor. A side benchmark "<operation>/info/<case>" is
// shown beside its pair for information only.
//
// Before a pair is timed, both sides run once against the journaling simulator, and the pair is
// refused (reported as an error) unless ours answered as expected and the floor called the same
// vendor functions in the same order. Then the simulator switches to its fast mode and the
// pair runs with standard output sent to /dev/null.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Machine.h"
#include "platform/Platform.h"

namespace Bench {

// One timed call. `Check` is ours: true when the operation answered as the scenario makes it.
using Step = std::function<void()>;
using Check = std::function<bool()>;

struct Pair {
    std::string operation; // "GetCurrentScaling"
    std::string label;     // the case: "4 displays"
    SupportTests::Scenario scenario;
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

// Standard output goes to /dev/null for as long as this lives; the benchmark's own report is
// written after the timed body returns, so it still reaches the terminal.
class QuietStandardOutput {
public:
    QuietStandardOutput() : saved_(Platform::RedirectStandardOutputToFile(u"/dev/null")) {}
    ~QuietStandardOutput() { Platform::RestoreStandardOutput(saved_); }
    QuietStandardOutput(const QuietStandardOutput&) = delete;
    QuietStandardOutput& operator=(const QuietStandardOutput&) = delete;

private:
    int saved_;
};

// Registers "<operation>/pair/<label>". The operation's first word names a public operation of
// Wrapper: "GetSetDpst SetLevel" is one of GetSetDpst's pairs.
void Register(Pair pair);

// The operations of the operations table (wrapper/Operations.inc) that no pair registered
// before the call names. Every operation has one: the benchmark binary refuses to run without
// (bench.every_operation_paired).
std::vector<std::string> OperationsWithoutPair();

// Registers "<operation>/pair/<label>" for two sides that need no simulated machine (the
// logger's): `prepare` runs before the timing, `ours` and `floor` are timed in turn.
void RegisterBare(const std::string& operation, const std::string& label, std::function<void()> prepare, Step ours,
                  Step floor);

// Times `step` over the benchmark's iterations with standard output sent to /dev/null, and
// reports the heap allocations per iteration as the counter "allocs".
void Measure(benchmark::State& state, const std::function<void()>& step);

// Registers one side of information, "<operation>/info/<label>", whose body the caller writes.
void RegisterInfo(const std::string& operation, const std::string& label, std::function<void(benchmark::State&)> body);

// The forwarder's pairs. Ours is the forwarding entry point in both; the floor of the first
// looks the entry up by name and calls it, the floor of the reference calls an entry looked up
// once. The first floor less the reference's is what the name look-up costs one vendor call,
// which every side of every pair pays once per vendor call (PairReport takes it out of both).
inline constexpr const char* kForwarderOperation = "Forwarding entry point";
inline constexpr const char* kLookUpCase = "vklGetPowerOptimizationCaps";
inline constexpr const char* kLookedUpOnceCase = "vklGetPowerOptimizationCaps, against an entry looked up once";

// The counters of a pair, per call of each side.
inline constexpr const char* kOursNanoseconds = "ours_ns";
inline constexpr const char* kFloorNanoseconds = "floor_ns";
inline constexpr const char* kOursAllocations = "ours_allocs";
inline constexpr const char* kFloorAllocations = "floor_allocs";
inline constexpr const char* kVendorCalls = "vendor_calls";
inline constexpr const char* kAllocations = "allocs"; // of a side of information

} // namespace Bench
