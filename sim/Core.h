// The simulator's core, as the entry points and the subsystem files see it.
//
// Every exported entry point turns its arguments into Args and calls Enter, which journals the
// call, applies an injected fault or result, and otherwise runs the handler that a subsystem
// file registered for that function (or answers the scenario's default result). Handlers read
// and write the caller's records only through Bytes.h, at the offsets the records define.
//
// One thread at a time, like the vendor interface. No function here throws to the caller.
#pragma once

#include <bit>
#include <cstddef>
#include <deque>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sim/ChaosSource.h"
#include "sim/Model.h"
#include "sim/SimControl.h"
#include "vendor/VorkalTypes.h"

namespace VorkalSim {

// The result codes the simulator (and the recording VorkalLib) answer or look for, by name:
// the vendor's, as the simulator knows them apart from the library's header (a test checks
// they agree), and the simulator's own (sim/SimControl.h).
using Result = std::uint32_t;
inline constexpr Result kSuccess = 0;
inline constexpr Result kNotLoaded = 0x40000001;          // our forwarders' answer for a missing entry
inline constexpr Result kUnsupportedVersion = 0x40000009; // the device properties read retries it
inline constexpr Result kUnknown = 0x4000FFFF;            // a result not yet known
inline constexpr Result kScenarioRefused = VKLSIM_RESULT_SCENARIO_REFUSED;
inline constexpr Result kInvalidArgument = VKLSIM_RESULT_INVALID_ARGUMENT;
inline constexpr Result kInvalidHandle = VKLSIM_RESULT_INVALID_HANDLE;

// ---- Arguments ----------------------------------------------------------------------------

struct Arg {
    enum class Kind : std::uint8_t { Address, U32, I32, F64, Bytes };
    Kind kind;
    std::uint64_t bits; // address, or the value's bit pattern
    const void* bytes;  // a record passed by value
    std::size_t size;
};

template <typename T>
Arg MakeArg(T* address) {
    return {Arg::Kind::Address, reinterpret_cast<std::uintptr_t>(address), nullptr, 0};
}
inline Arg MakeArg(std::uint32_t value) {
    return {Arg::Kind::U32, value, nullptr, 0};
}
inline Arg MakeArg(std::int32_t value) {
    return {Arg::Kind::I32, static_cast<std::uint32_t>(value), nullptr, 0};
}
inline Arg MakeArg(double value) {
    return {Arg::Kind::F64, std::bit_cast<std::uint64_t>(value), nullptr, 0};
}
inline Arg MakeArg(const _vkl_oc_vf_pair_t& value) {
    return {Arg::Kind::Bytes, 0, &value, sizeof value};
}

// One call as a handler sees it.
struct Call {
    const char* function;
    const Arg* args;
    std::size_t count;

    std::uint8_t* Address(std::size_t index) const {
        return reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(args[index].bits));
    }
    std::uintptr_t Value(std::size_t index) const { return static_cast<std::uintptr_t>(args[index].bits); }
};

using Handler = Result (*)(const Call& call);

// ---- Record layouts the journal copies ----------------------------------------------------

struct Layout;

// A record that a record points to: its address at `pointerOffset`, its length given by a
// field of the pointing record (a byte size, or an element count) or by a zero terminator.
struct Pointee {
    enum class Length { SizeField, CountField, Utf16Text };
    const char* field;
    std::size_t pointerOffset;
    Length length;
    std::size_t lengthOffset = 0;    // the 32-bit size or count field
    std::size_t elementSize = 1;     // CountField: bytes per element
    std::size_t bound = 4096;        // most bytes copied (Utf16Text: most characters)
    const Layout* element = nullptr; // CountField: layout of each element, for its own pointees
};

struct Layout {
    const char* name;
    std::size_t size;  // the bytes the simulator knows
    bool sizedByField; // copy min(the record's Size, size); otherwise always `size`
    std::vector<Pointee> pointees;
};

// A parameter that carries a record. With `countParameter` set, the parameter is an array of
// `layout->size`-byte elements whose count the other parameter's uint32_t holds.
struct ParamRecord {
    std::size_t index;
    const Layout* layout;
    int countParameter = -1;
};

// A function a subsystem answers: its handler and the records of its parameters.
struct FunctionProfile {
    const char* name;
    Handler handler;
    std::vector<ParamRecord> records;
};

// Registers a function profile at static initialisation; a subsystem file holds one per function.
struct Registration {
    explicit Registration(FunctionProfile profile);
};
const FunctionProfile* FindProfile(std::string_view function);

// Every name of the vendor interface, for checking names given through the control.
bool IsVendorFunction(std::string_view function);
// vklInit, vklClose or vklSetRuntimePath: the entries the loader calls itself.
bool IsLoaderFunction(std::string_view function);

// ---- State --------------------------------------------------------------------------------

struct JournalArg {
    std::string name;
    Arg::Kind kind;
    std::uint64_t bits;
    std::vector<std::uint8_t> bytes;
};
struct JournalRecord {
    std::string path;
    std::uintptr_t address;
    std::vector<std::uint8_t> received;
    std::vector<std::uint8_t> answered;
};
struct JournalEntry {
    std::string function;
    std::vector<JournalArg> args;
    Result result = 0;
    bool fault = false;
    std::vector<JournalRecord> records;
};

struct Injection {
    Result result = 0;
    std::uint32_t nth = 0;   // 0: every call
    std::uint32_t calls = 0; // calls since the injection was set
    bool Fires() { return nth == 0 || ++calls == nth; }
};

struct State {
    Model::Scenario scenario;
    // The journal (sim/Journal.cpp): on while `journalLimit` is nonzero, keeping the newest
    // `journalLimit` entries and counting the older ones it let go.
    std::deque<JournalEntry> journal;
    std::size_t journalLimit = 0;
    std::uint64_t journalDropped = 0;
    std::map<std::string, Injection, std::less<>> results;
    std::map<std::string, Injection, std::less<>> faults;
    std::vector<std::uintptr_t> contexts; // API handles of the open contexts
    std::uint32_t contextsOpened = 0;     // numbers the API handles since the last reset
    std::string lastError;
    std::string text; // holds text handed out through the control
    // Fast mode (vklsim_set_fast_mode): no journal.
    bool fastMode = false;
    // The scenario's handles (IndexScenario), kept in step with its adapters and displays.
    std::unordered_map<std::uintptr_t, Model::Adapter*> adapterIndex;
    std::unordered_map<std::uintptr_t, Model::Display*> displayIndex;
    // Chaos mode (sim/Chaos.cpp): its VKLSIM_CHAOS_ flags (0: off), the odds of a call failing
    // that each session draws (once in that many calls; 0: never), and the source of draws.
    std::uint32_t chaosFlags = 0;
    std::uint32_t chaosFailureOdds = 0;
    ChaosSource chaos;
};
State& TheState();
void ResetState();

// The simulator's one lock: every entry point and every control function runs under it, so
// callers on any number of threads see one call at a time.
std::mutex& SimLock();

// Holds every call of `function` from now on, before the lock, until another function (or
// none: an empty name) is held; HeldCalls is how many wait now.
void Hold(std::string_view function);
std::size_t HeldCalls();

// ---- Calls --------------------------------------------------------------------------------

// `profile` is FindProfile(function), which an entry point looks up once: the profiles are all
// registered before any entry point can be called.
Result Enter(const FunctionProfile* profile, const char* function, const char* argNames, const Arg* args,
             std::size_t count);

template <typename... A>
Result Dispatch(const FunctionProfile* profile, const char* function, const char* argNames, A... values) {
    const Arg args[] = {MakeArg(values)...};
    return Enter(profile, function, argNames, args, sizeof...(A));
}

// The recorded answer of this call when the scenario is a recording that holds its call
// (sim/Replay.cpp); nothing when the call is to be answered as usual.
std::optional<Result> Replay(const Call& call, const char* argNames, const FunctionProfile* profile);

// The journal entry's JSON text (docs/Simulator.md).
std::string ToJson(const JournalEntry& entry);

// Loads the scenario named by VORKAL_SIM_SCENARIO; kSuccess when the variable is unset.
Result LoadScenarioFromEnvironment();
// Parses and installs a scenario; false with State::lastError set on refusal.
bool LoadScenario(std::string_view json, const std::string& origin);

} // namespace VorkalSim
