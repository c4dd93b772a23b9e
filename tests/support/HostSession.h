// A host's session against whatever the vendor library answers: open a context, list the
// adapters and displays, call the public operations with random requests (indexes and target
// ids in and out of range, enumeration values outside their sets, floats that are not
// numbers), re-list now and then, and close. Each call becomes a Step that tells how it ended
// and whether it kept the rules that hold whatever the answers: it ends with its result or
// list, or with the range exception or std::bad_alloc where the operation lets them through,
// and a failure that must leave the caller's record unchanged leaves it unchanged.
//
// Free of the test framework, so the soak suite and the fuzz target share it. The requests are
// drawn from the session's own seed, apart from the simulated answers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "wrapper/Wrapper.h"

namespace SupportTests {

enum class Outcome { True, False, Value, RangeException, BadAlloc, OtherException };

struct Step {
    explicit Step(std::string name) : operation(std::move(name)) {}

    std::string operation;
    Outcome outcome = Outcome::False;
    std::string violation; // empty when the call kept every rule; otherwise what it broke
    // GetSetPowerOptimizationSetting: the request's Setting, and whether it is none of FBC,
    // PSR and LRR.
    std::int32_t powerSetting = 0;
    bool invalidPowerSetting = false;
};

// The host's draws: splitmix64 over the session's seed.
class HostDraws {
public:
    explicit HostDraws(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next();
    std::uint32_t Below(std::uint32_t bound) { return static_cast<std::uint32_t>(Next() % bound); }
    bool OneIn(std::uint32_t n) { return Below(n) == 0; }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Next()); }
    float F32(); // mostly small numbers; sometimes not a number or infinite

private:
    std::uint64_t state_;
};

class HostSession {
public:
    HostSession(VorkalApi::Wrapper& wrapper, std::uint64_t seed) : wrapper_(wrapper), draws_(seed) {}

    Step Open();  // InitializeVorkalLibraryHandle
    Step Next();  // one public operation drawn at random, the two inventories among them
    Step Close(); // CloseVorkalLibraryHandle
    // The inventories by name, as a session begins.
    Step ListAdapters();
    Step ListDisplays();

    HostDraws& Draws() { return draws_; }

    // The public operations Next draws from (the inventories included), by name.
    static std::vector<std::string> OperationNames();

private:
    friend struct Operations;

    std::uint32_t AdapterIndex();
    std::uint32_t DisplayId();

    VorkalApi::Wrapper& wrapper_;
    HostDraws draws_;
    std::uint32_t adapterCount_ = 0;       // one past the highest index last listed
    std::vector<std::uint32_t> targetIds_; // the target ids last listed
};

} // namespace SupportTests
