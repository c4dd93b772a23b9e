// Every public operation of Wrapper after the inventories, each called once with a request it
// could act on, for the fault suites: they run the whole list on a Wrapper whose vendor
// library is gone and check what each one logs. A request record is given fields that no
// failure may change, and its bytes are compared after the call.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "wrapper/Wrapper.h"

namespace RobustnessTests {

// Where the per-adapter and per-display operations are pointed.
struct Target {
    std::uint32_t adapterIndex = 0;
    std::uint32_t displayId = 0;
};

struct Outcome {
    bool result = false;         // the operation's bool, a non-empty list, any capability true
    bool recordUnchanged = true; // the caller's record has the bytes it had before the call
};

struct Operation {
    std::string name;
    std::function<Outcome(VorkalApi::Wrapper&, const Target&)> run;
};

// Zero-filled first, padding included, so that a byte comparison sees only what a call wrote.
template <class T>
void ZeroFill(T& record) {
    std::memset(static_cast<void*>(&record), 0, sizeof record);
}

// Runs `call(record)` and reports its result and whether the record's bytes survived it.
template <class T, class Call>
Outcome Keeping(T& record, Call&& call) {
    unsigned char before[sizeof(T)];
    std::memcpy(before, &record, sizeof(T));
    const bool result = call(record);
    return {result, std::memcmp(before, &record, sizeof(T)) == 0};
}

// The inventories and every per-adapter and per-display operation, expanded from the operations
// table (wrapper/Operations.inc) in its order; initialisation and close are left to the suites,
// which know the state they expect.
std::vector<Operation> EveryOperation();

// The names of EveryOperation(), in order.
std::vector<std::string> OperationNames();

} // namespace RobustnessTests
