// Every read of the operations table (wrapper/Operations.inc), "<operation>/info/default
// request": the call with its default request on the first adapter and display of the example
// machine with every feature, timed for information beside the pairs, so that an operation is
// timed from the day it has its row. Refused when the call fails there: its failure would be
// logged on every iteration, and the time would be that of the failure.
#include <filesystem>
#include <memory>
#include <string_view>

#include "Pairs.h"
#include "platform/Platform.h"
#include "support/LogCapture.h"
#include "wrapper/Diagnostics.h"

namespace Bench {
namespace {

using namespace VorkalApi; // the records of the operations table by their names

constexpr std::uint32_t kTargetId = 4352; // the first display of every-feature.json

// One call per shape; true when it answered.
template <auto Operation, class Record>
bool CallList(Wrapper& wrapper) {
    return !(wrapper.*Operation)().empty();
}
template <auto Operation, class Record>
bool CallAdapterValue(Wrapper& wrapper) {
    benchmark::DoNotOptimize((wrapper.*Operation)(0));
    return true;
}
template <auto Operation, class Record>
bool CallAdapterRecord(Wrapper& wrapper) {
    Record record{};
    return (wrapper.*Operation)(0, record);
}
template <auto Operation, class Record>
bool CallDisplayRecord(Wrapper& wrapper) {
    Record record{};
    return (wrapper.*Operation)(0, kTargetId, record);
}
template <auto Operation, class Record>
bool CallDisplay(Wrapper& wrapper) {
    return (wrapper.*Operation)(0, kTargetId);
}

void RegisterRead(const char* operation, bool (*call)(Wrapper&)) {
    RegisterInfo(operation, "default request", [call](benchmark::State& state) {
        const std::string json = SupportTests::ReadFileBytes(
            std::filesystem::path(Platform::Utf8ToUtf16(VORKAL_EXAMPLE_SCENARIOS "/every-feature.json")));
        std::unique_ptr<Machine> machine;
        bool answered = false;
        {
            const QuietStandardOutput quiet; // the machine's second adapter has no display, which is logged
            machine = std::make_unique<Machine>(json, 2);
            VorkalApi::Diagnostics::ClearLastFailure();
            answered = machine->Error().empty() && call(machine->wrapper) && !VorkalApi::Diagnostics::LastFailure();
        }
        if (!machine->Error().empty()) {
            state.SkipWithError(machine->Error().c_str());
            return;
        }
        if (!answered) {
            state.SkipWithError("the default request failed on the example machine");
            return;
        }
        machine->sim.SetFastMode(true);
        Measure(state, [&] { benchmark::DoNotOptimize(call(machine->wrapper)); });
    });
}

const bool registered = [] {
#define VORKAL_OPERATION(name, shape, Record, needs, cName, in, out, reads, writes, throws, argument, doc)             \
    if (std::string_view(#out) != "()") {                                                                              \
        RegisterRead(#name, Call##shape<&Wrapper::name, Record>);                                                      \
    }
#include "wrapper/Operations.inc"
#undef VORKAL_OPERATION
    return true;
}();

} // namespace
} // namespace Bench
