#include "Pairs.h"

#include <memory>
#include <utility>

#include "CountingAllocator.h"
#include "platform/Platform.h"

namespace Bench {

namespace {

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

void RunSide(benchmark::State& state, const Pair& pair, bool oursSide) {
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
    if (oursSide) {
        Measure(state, [&ours] { benchmark::DoNotOptimize(ours()); });
    } else {
        Measure(state, floor);
    }
    state.counters[kVendorCalls] = static_cast<double>(ourCalls.size());
}

} // namespace

void Measure(benchmark::State& state, const std::function<void()>& step) {
    QuietStandardOutput quiet;
    const std::uint64_t before = AllocationCount();
    for (auto _ : state) {
        step();
    }
    const std::uint64_t allocations = AllocationCount() - before;
    state.counters[kAllocations] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void RegisterSide(const std::string& operation, const std::string& side, const std::string& label,
                  std::function<void(benchmark::State&)> body) {
    const std::string name = operation + "/" + side + (label.empty() ? "" : "/" + label);
    benchmark::RegisterBenchmark(name.c_str(), [body = std::move(body)](benchmark::State& state) { body(state); })
        ->UseRealTime();
}

void Register(Pair pair) {
    const auto shared = std::make_shared<const Pair>(std::move(pair));
    RegisterSide(shared->operation, "ours", shared->label, [shared](benchmark::State& state) { RunSide(state, *shared, true); });
    RegisterSide(shared->operation, "floor", shared->label, [shared](benchmark::State& state) { RunSide(state, *shared, false); });
}

} // namespace Bench
