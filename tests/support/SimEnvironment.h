// The test fixture around the simulated VorkalLib: loads the simulator module (so its state
// lives as long as the fixture, whatever our library loads and unloads), resets it, switches
// its journal on, points our
// library at it through our exported vklSetRuntimePath, and in its destructor closes every
// context still open through our exported vklClose.
//
//   SimEnvironment sim;
//   sim.Load(Scenario{}.add_adapter(Adapter{}.set_name("A0")));
//   sim.Init();
//   ... call our library ...
//   EXPECT_EQ(sim.Journal()[1].function, "vklEnumerateDevices");
//
// Failures of the fixture itself (a missing module, a refused scenario) are reported as
// gtest failures, never thrown. One fixture per test; not copyable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/RecordLayouts.h"
#include "sim/SimControl.h"
#include "support/Scenario.h"
#include "vendor/VorkalLib.h"

namespace SupportTests {

// A byte copy out of the journal, read at the offsets the records define.
using Bytes = std::vector<std::uint8_t>;
std::uint8_t ReadU8(const Bytes& bytes, std::size_t offset);
std::uint16_t ReadU16(const Bytes& bytes, std::size_t offset);
std::uint32_t ReadU32(const Bytes& bytes, std::size_t offset);
std::uint64_t ReadU64(const Bytes& bytes, std::size_t offset);
// A named field of the simulator's table of the record layouts (sim/RecordLayouts.h), read as
// a value of its width: reading a field of another width does not compile.
namespace Records = VorkalSim::Records;
template <std::size_t Offset>
std::uint8_t ReadU8(const Bytes& bytes, Records::FieldAt<Offset, 1>) {
    return ReadU8(bytes, Offset);
}
template <std::size_t Offset>
std::uint32_t ReadU32(const Bytes& bytes, Records::FieldAt<Offset, 4>) {
    return ReadU32(bytes, Offset);
}
template <std::size_t Offset>
std::uint64_t ReadU64(const Bytes& bytes, Records::FieldAt<Offset, 8>) {
    return ReadU64(bytes, Offset);
}
// Writes `value` into a named field of a record's bytes, in the field's width (little-endian).
template <std::size_t Offset, std::size_t Width>
void Put(Bytes& bytes, Records::FieldAt<Offset, Width>, std::uint64_t value) {
    static_assert(Width <= sizeof value, "a field wider than a number");
    for (std::size_t i = 0; i < Width; ++i) {
        bytes.at(Offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// One argument as the simulator received it. `value` holds an address, the bit pattern of a
// 32-bit scalar (zero-extended) or of a double; `bytes` a record passed by value.
struct JournalArg {
    enum class Kind { Address, U32, I32, F64, Bytes };
    std::string name;
    Kind kind = Kind::Address;
    std::uint64_t value = 0;
    Bytes bytes;
};

// A record the simulator knows the layout of, copied at `address` before and after the call.
// `path` names it from the parameter: "pProperties", "pProperties.AdapterIdBuffer",
// "pArgs.RuntimePath".
struct JournalRecord {
    std::string path;
    std::uint64_t address = 0;
    Bytes received;
    Bytes answered;
};

struct JournalEntry {
    std::string function;
    std::vector<JournalArg> args;
    std::uint32_t result = 0;
    bool fault = false; // the call ended in the injected invalid memory access
    std::vector<JournalRecord> records;

    // The argument or record of that name; a gtest failure and an empty one when absent.
    const JournalArg& Arg(std::string_view name) const;
    const JournalRecord& Record(std::string_view path) const;
    bool HasRecord(std::string_view path) const;
};

// One journal entry as the simulator writes it (a line of a VORKAL_SIM_JOURNAL file).
JournalEntry ParseJournalEntry(std::string_view text);

struct SimOptions {
    std::string simPath = VORKAL_SIM_PATH; // or one of the VORKAL_SIM_WITHOUT_*_PATH builds
    bool setRuntimePath = true;            // call our vklSetRuntimePath with simPath
};

class SimEnvironment {
public:
    explicit SimEnvironment(SimOptions options = {});
    ~SimEnvironment();
    SimEnvironment(const SimEnvironment&) = delete;
    SimEnvironment& operator=(const SimEnvironment&) = delete;

    // ---- Scenario ----
    void Load(const Scenario& scenario); // a refusal is a test failure
    // Returns the simulator's message, empty when the document was accepted.
    std::string TryLoad(std::string_view json, std::string_view origin = "<test>");

    // The machine's changes from now on: a JSON array of timeline steps, counted from the next
    // adapter enumeration (docs/Simulator.md); returns the simulator's message, empty when
    // accepted. EnumerationCount: the adapter enumerations answered since the scenario load.
    std::string TryLoadTimeline(std::string_view json, std::string_view origin = "<test>");
    std::uint32_t EnumerationCount() const;

    // ---- Our library ----
    // Our vklInit with the init-args record the library sends (Size 36, version 1.1);
    // expects success and returns the API handle.
    _vkl_api_handle_t* Init();
    _vkl_result_t TryInit(_vkl_api_handle_t** handle);
    // Our vklClose of the handle that Init returned last.
    _vkl_result_t Close();
    // Points our library at another file (kept alive by the fixture until the next vklInit).
    _vkl_result_t SetRuntimePath(std::u16string path);
    const _vkl_runtime_path_args_t& RuntimePathArgs() const { return runtimePath_; }

    // vklsim_reset: the simulator as freshly loaded, its journal off.
    void Reset();

    // ---- Journal (on from the fixture's start, at the simulator's default limit) ----
    void SetJournal(std::size_t limit); // 0: off; n: keep the newest n entries
    std::uint64_t JournalDropped() const;
    std::vector<JournalEntry> Journal() const;
    std::vector<JournalEntry> Calls(std::string_view function) const; // entries of one function
    void ClearJournal();

    // ---- Failure and fault injection (nth 0: every call; n: the nth call from now) ----
    void FailCall(std::string_view function, _vkl_result_t result, std::uint32_t nth = 0);
    void FaultIn(std::string_view function, std::uint32_t nth = 0); // "vklInit" or "vklClose"
    // A fault of a VKLSIM_FAULT_ kind in "vklInit", "vklClose" or "vklSetRuntimePath".
    void FaultOfKindIn(std::string_view function, std::uint32_t kind, std::uint32_t nth = 0);
    void ClearInjections();

    // ---- Held calls: every call of `function` waits inside the simulator until Hold("") ----
    // These keep working after ReleaseModule, as long as our library keeps the module loaded.
    void Hold(std::string_view function);
    std::size_t HeldCalls() const;
    // Returns once `count` calls are held.
    void AwaitHeldCalls(std::size_t count) const;

    // ---- Fast mode (benchmarks): no journal, indexed handles, the same answers ----
    void SetFastMode(bool on);

    // ---- Chaos mode (VKLSIM_CHAOS_* flags; 0 switches it off, as ClearInjections does) ----
    void SetChaos(std::uint64_t seed, std::uint32_t flags);
    // The draws taken from `bytes` in order, as a fuzzer's input gives them.
    void SetChaosBytes(const std::vector<std::uint8_t>& bytes, std::uint32_t flags);

    // ---- Handles of the loaded scenario ----
    std::uintptr_t AdapterHandle(std::uint32_t adapter) const;
    std::uintptr_t DisplayHandle(std::uint32_t adapter, std::uint32_t display) const;
    std::vector<std::uintptr_t> OpenContexts() const;
    std::string LastError() const;

    // Lets go of the fixture's own reference to the simulator module, so the simulator stays
    // loaded only as long as our library holds it. Needed before a load by bare file name on
    // Windows, where a bare name matches any module already loaded under that name. The
    // journal and the controls are out of reach afterwards.
    void ReleaseModule();

    // Log capture comes with the logger: it will redirect standard output and point the
    // known folders at a temporary folder here, and add Lines()/Find() accessors beside the
    // journal ones. Nothing else in the fixture depends on it.

private:
    template <typename Fn>
    Fn Entry(const char* name) const;

    void* module_ = nullptr;
    std::u16string path_;
    vklsim_hold_fn hold_ = nullptr;
    vklsim_held_calls_fn heldCalls_ = nullptr;
    _vkl_runtime_path_args_t runtimePath_{};
    _vkl_api_handle_t* lastHandle_ = nullptr;
};

} // namespace SupportTests
