#include "support/SimEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/Platform.h"
#include "sim/SimControl.h"

namespace SupportTests {
namespace {

// Takes lowercase hex, two digits per byte: "1f" gives 1 << 4 | 15, which is 31. A trailing single
// digit is dropped.
Bytes FromHex(const std::string& text) {
    const auto digit = [](char c) { return static_cast<std::uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10); };
    Bytes bytes;
    // The sum on the left keeps an empty text out of the loop; size() - 1 would wrap around.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(digit(text[i]) << 4 | digit(text[i + 1])));
    }
    return bytes;
}

JournalArg::Kind KindOf(const std::string& name) {
    if (name == "u32")
        return JournalArg::Kind::U32;
    if (name == "i32")
        return JournalArg::Kind::I32;
    if (name == "f64")
        return JournalArg::Kind::F64;
    if (name == "bytes")
        return JournalArg::Kind::Bytes;
    // Any other kind name lands here too, so an unknown kind raises no error.
    return JournalArg::Kind::Address;
}

template <typename T>
T Read(const Bytes& bytes, std::size_t offset) {
    T value{};
    // Four bytes at offset 6 of an 8-byte copy would end at 10, so the test fails and gets 0.
    if (offset + sizeof value > bytes.size()) {
        ADD_FAILURE() << "reading " << sizeof value << " bytes at offset " << offset << " of a " << bytes.size()
                      << "-byte copy";
        return value;
    }
    // memcpy because an offset into the copy need not be aligned for T.
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

} // namespace

// Malformed text or a missing key leaves this function as a nlohmann::json exception. Only the
// "bytes" of an argument is optional and becomes an empty vector.
JournalEntry ParseJournalEntry(std::string_view text) {
    const nlohmann::json json = nlohmann::json::parse(text);
    JournalEntry entry;
    entry.function = json.at("function").get<std::string>();
    entry.result = json.at("result").get<std::uint32_t>();
    entry.fault = json.at("fault").get<bool>();
    for (const auto& arg : json.at("args")) {
        entry.args.push_back({arg.at("name").get<std::string>(), KindOf(arg.at("kind").get<std::string>()),
                              arg.at("value").get<std::uint64_t>(),
                              arg.contains("bytes") ? FromHex(arg.at("bytes").get<std::string>()) : Bytes{}});
    }
    for (const auto& record : json.at("records")) {
        entry.records.push_back({record.at("path").get<std::string>(), record.at("address").get<std::uint64_t>(),
                                 FromHex(record.at("received").get<std::string>()),
                                 FromHex(record.at("answered").get<std::string>())});
    }
    return entry;
}

std::uint8_t ReadU8(const Bytes& bytes, std::size_t offset) {
    return Read<std::uint8_t>(bytes, offset);
}
std::uint16_t ReadU16(const Bytes& bytes, std::size_t offset) {
    return Read<std::uint16_t>(bytes, offset);
}
std::uint32_t ReadU32(const Bytes& bytes, std::size_t offset) {
    return Read<std::uint32_t>(bytes, offset);
}
std::uint64_t ReadU64(const Bytes& bytes, std::size_t offset) {
    return Read<std::uint64_t>(bytes, offset);
}

// The first match wins. The reference points into this entry, so keep the entry in a variable
// while using it.
const JournalArg& JournalEntry::Arg(std::string_view name) const {
    for (const JournalArg& arg : args) {
        if (arg.name == name) {
            return arg;
        }
    }
    ADD_FAILURE() << function << " has no argument " << name;
    // Static, so that the returned reference outlives the call.
    static const JournalArg kNone;
    return kNone;
}

// Asks without failing the test, unlike Record, so use it where a record may rightly be absent.
bool JournalEntry::HasRecord(std::string_view path) const {
    for (const JournalRecord& record : records) {
        if (record.path == path) {
            return true;
        }
    }
    return false;
}

const JournalRecord& JournalEntry::Record(std::string_view path) const {
    for (const JournalRecord& record : records) {
        if (record.path == path) {
            return record;
        }
    }
    ADD_FAILURE() << function << " has no record " << path;
    static const JournalRecord kNone;
    return kNone;
}

// Nothing checks that Fn fits the name, so each caller must pair them correctly. The pointer is
// valid only while the module stays loaded.
template <typename Fn>
Fn SimEnvironment::Entry(const char* name) const {
    const Platform::EntryPoint entry = module_ != nullptr ? Platform::LookUp(module_, name) : nullptr;
    if (entry == nullptr) {
        ADD_FAILURE() << "the simulated VorkalLib has no entry " << name;
    }
    return reinterpret_cast<Fn>(entry);
}

SimEnvironment::SimEnvironment(SimOptions options) {
    path_ = Platform::Utf8ToUtf16(options.simPath);
    std::string error;
    module_ = Platform::LoadLibrary(path_.c_str(), 0, &error);
    if (module_ == nullptr) {
        ADD_FAILURE() << "cannot load the simulated VorkalLib " << options.simPath << ": " << error;
        // The hold pointers stay null and the library is not redirected; later controls report
        // their own failures.
        return;
    }
    // The reset switches the journal off, so it has to come before SetJournal.
    if (auto reset = Entry<vklsim_reset_fn>(VKLSIM_RESET)) {
        reset();
    }
    SetJournal(VKLSIM_JOURNAL_DEFAULT_LIMIT);
    // Cached because Entry finds nothing once ReleaseModule has cleared module_.
    hold_ = Entry<vklsim_hold_fn>(VKLSIM_HOLD);
    heldCalls_ = Entry<vklsim_held_calls_fn>(VKLSIM_HELD_CALLS);
    if (options.setRuntimePath) {
        EXPECT_EQ(SetRuntimePath(path_), VKL_RESULT_SUCCESS);
    }
}

SimEnvironment::~SimEnvironment() {
    // Also true after ReleaseModule: a test that calls it must close its contexts itself.
    if (module_ == nullptr) {
        return;
    }
    // No injected fault or failure may stand in the way of the clean-up.
    ClearInjections();
    // The handles are a snapshot, so closing contexts does not disturb the loop.
    for (const std::uintptr_t handle : OpenContexts()) {
        // The first successful close unloads the library from our side; the rest is unreachable.
        if (vklClose(reinterpret_cast<_vkl_api_handle_t*>(handle)) == VKL_RESULT_ERROR_NOT_LOADED) {
            break;
        }
    }
    // Last, since the steps above still call into the module.
    Platform::FreeLibrary(module_);
}

void SimEnvironment::ReleaseModule() {
    Platform::FreeLibrary(module_);
    module_ = nullptr;
}

void SimEnvironment::Hold(std::string_view function) {
    // The copy supplies the terminating null that a string_view does not promise.
    const std::string name(function);
    EXPECT_TRUE(hold_ != nullptr && hold_(name.empty() ? nullptr : name.c_str()) == 0) << "cannot hold " << name;
}

std::size_t SimEnvironment::HeldCalls() const {
    return heldCalls_ != nullptr ? heldCalls_() : 0;
}

// Polls without a time limit, so at least `count` calls must be on their way from other threads; a
// held call blocks its own thread. Returns at once when the module never loaded.
void SimEnvironment::AwaitHeldCalls(std::size_t count) const {
    while (heldCalls_ != nullptr && heldCalls_() < count) {
        std::this_thread::yield();
    }
}

void SimEnvironment::Load(const Scenario& scenario) {
    const std::string error = TryLoad(scenario.ToJson());
    EXPECT_EQ(error, "") << "the simulated VorkalLib refused the scenario";
}

// A missing entry shows up twice: as a gtest failure from Entry and as the returned "no
// simulator". On a refusal LastError is read straight away, before another call can replace the
// message.
std::string SimEnvironment::TryLoad(std::string_view json, std::string_view origin) {
    const auto load = Entry<vklsim_load_scenario_fn>(VKLSIM_LOAD_SCENARIO);
    if (load == nullptr) {
        return "no simulator";
    }
    const std::string text(json);
    const std::string name(origin);
    return load(text.c_str(), name.c_str()) == 0 ? std::string() : LastError();
}

std::string SimEnvironment::TryLoadTimeline(std::string_view json, std::string_view origin) {
    const auto load = Entry<vklsim_load_timeline_fn>(VKLSIM_LOAD_TIMELINE);
    if (load == nullptr) {
        return "no simulator";
    }
    const std::string text(json);
    const std::string name(origin);
    return load(text.c_str(), name.c_str()) == 0 ? std::string() : LastError();
}

std::uint32_t SimEnvironment::EnumerationCount() const {
    const auto count = Entry<vklsim_enumeration_count_fn>(VKLSIM_ENUMERATION_COUNT);
    return count != nullptr ? count() : 0;
}

_vkl_result_t SimEnvironment::TryInit(_vkl_api_handle_t** handle) {
    _vkl_init_args_t args{};
    args.Size = sizeof args;
    args.CallerApiVersion = 0x00010001;
    const _vkl_result_t result = vklInit(&args, handle);
    // A failed attempt keeps the earlier handle, so Close still refers to the last successful one.
    if (result == VKL_RESULT_SUCCESS) {
        lastHandle_ = *handle;
    }
    return result;
}

_vkl_api_handle_t* SimEnvironment::Init() {
    // Starts null, so the caller gets null if a failing vklInit leaves it untouched.
    _vkl_api_handle_t* handle = nullptr;
    EXPECT_EQ(TryInit(&handle), VKL_RESULT_SUCCESS) << "vklInit through our library";
    return handle;
}

// The handle is kept after closing, so a second Close passes the same value again; before any
// successful init it passes null.
_vkl_result_t SimEnvironment::Close() {
    return vklClose(lastHandle_);
}

// Changes only where the library looks; the fixture keeps controlling the module it loaded itself.
_vkl_result_t SimEnvironment::SetRuntimePath(std::u16string path) {
    // Our loader keeps the address of this record and reads its text at the next load, so both
    // live in the fixture; a new path replaces the text the record points to.
    path_ = std::move(path);
    runtimePath_ = {};
    runtimePath_.Size = sizeof runtimePath_;
    // Taken after the move above, which may replace the text's buffer.
    runtimePath_.RuntimePath = path_.c_str();
    return vklSetRuntimePath(&runtimePath_);
}

// Call SetJournal afterwards if the test still needs the journal.
void SimEnvironment::Reset() {
    if (const auto reset = Entry<vklsim_reset_fn>(VKLSIM_RESET)) {
        reset();
    }
}

void SimEnvironment::SetJournal(std::size_t limit) {
    if (const auto set = Entry<vklsim_set_journal_fn>(VKLSIM_SET_JOURNAL)) {
        set(limit);
    }
}

std::uint64_t SimEnvironment::JournalDropped() const {
    const auto dropped = Entry<vklsim_journal_dropped_fn>(VKLSIM_JOURNAL_DROPPED);
    return dropped != nullptr ? dropped() : 0;
}

// Parses the whole journal anew at each call. The entries own their data, so they stay usable
// after ClearJournal.
std::vector<JournalEntry> SimEnvironment::Journal() const {
    std::vector<JournalEntry> journal;
    const auto count = Entry<vklsim_journal_count_fn>(VKLSIM_JOURNAL_COUNT);
    const auto entry = Entry<vklsim_journal_entry_fn>(VKLSIM_JOURNAL_ENTRY);
    if (count == nullptr || entry == nullptr) {
        return journal;
    }
    const std::size_t size = count();
    for (std::size_t i = 0; i < size; ++i) {
        journal.push_back(ParseJournalEntry(entry(i)));
    }
    return journal;
}

// Indexes count within one function: after vklInit, vklClose, vklInit, element 1 of
// Calls("vklInit") is element 2 of Journal().
std::vector<JournalEntry> SimEnvironment::Calls(std::string_view function) const {
    std::vector<JournalEntry> calls;
    for (JournalEntry& entry : Journal()) {
        if (entry.function == function) {
            calls.push_back(std::move(entry));
        }
    }
    return calls;
}

void SimEnvironment::ClearJournal() {
    if (const auto clear = Entry<vklsim_journal_clear_fn>(VKLSIM_JOURNAL_CLEAR)) {
        clear();
    }
}

// With nth 2 the next call is left alone and the one after it returns `result`. A nonzero answer
// from the simulator fails the test.
void SimEnvironment::FailCall(std::string_view function, _vkl_result_t result, std::uint32_t nth) {
    const std::string name(function);
    const auto set = Entry<vklsim_set_result_fn>(VKLSIM_SET_RESULT);
    EXPECT_TRUE(set != nullptr && set(name.c_str(), result, nth) == 0) << "no vendor function " << name;
}

void SimEnvironment::FaultIn(std::string_view function, std::uint32_t nth) {
    const std::string name(function);
    const auto set = Entry<vklsim_set_fault_fn>(VKLSIM_SET_FAULT);
    EXPECT_TRUE(set != nullptr && set(name.c_str(), nth) == 0) << "the simulator cannot fault in " << name;
}

void SimEnvironment::FaultOfKindIn(std::string_view function, std::uint32_t kind, std::uint32_t nth) {
    const std::string name(function);
    const auto set = Entry<vklsim_set_fault_kind_fn>(VKLSIM_SET_FAULT_KIND);
    EXPECT_TRUE(set != nullptr && set(name.c_str(), kind, nth) == 0)
        << "the simulator cannot fault of kind " << kind << " in " << name;
}

void SimEnvironment::ClearInjections() {
    if (const auto clear = Entry<vklsim_clear_injections_fn>(VKLSIM_CLEAR_INJECTIONS)) {
        clear();
    }
}

void SimEnvironment::SetFastMode(bool on) {
    if (const auto set = Entry<vklsim_set_fast_mode_fn>(VKLSIM_SET_FAST_MODE)) {
        set(on ? 1 : 0);
    }
}

void SimEnvironment::SetChaos(std::uint64_t seed, std::uint32_t flags) {
    if (const auto set = Entry<vklsim_set_chaos_fn>(VKLSIM_SET_CHAOS)) {
        set(seed, flags);
    }
}

// An empty vector passes size 0 and a pointer that may be null.
void SimEnvironment::SetChaosBytes(const std::vector<std::uint8_t>& bytes, std::uint32_t flags) {
    if (const auto set = Entry<vklsim_set_chaos_bytes_fn>(VKLSIM_SET_CHAOS_BYTES)) {
        set(bytes.data(), bytes.size(), flags);
    }
}

// Also 0 when the entry is missing.
std::uintptr_t SimEnvironment::AdapterHandle(std::uint32_t adapter) const {
    const auto handle = Entry<vklsim_adapter_handle_fn>(VKLSIM_ADAPTER_HANDLE);
    return handle != nullptr ? handle(adapter) : 0;
}

std::uintptr_t SimEnvironment::DisplayHandle(std::uint32_t adapter, std::uint32_t display) const {
    const auto handle = Entry<vklsim_display_handle_fn>(VKLSIM_DISPLAY_HANDLE);
    return handle != nullptr ? handle(adapter, display) : 0;
}

std::vector<std::uintptr_t> SimEnvironment::OpenContexts() const {
    const auto open = Entry<vklsim_open_contexts_fn>(VKLSIM_OPEN_CONTEXTS);
    if (open == nullptr) {
        return {};
    }
    // The first call, without a buffer, only asks for the count; the second fills that many slots.
    // With three contexts open the vector starts as three zeros. No other thread should open or
    // close contexts in between.
    std::vector<std::uintptr_t> handles(open(nullptr, 0));
    open(handles.data(), handles.size());
    return handles;
}

// Returns a copy, so later simulator calls cannot change the text.
std::string SimEnvironment::LastError() const {
    const auto error = Entry<vklsim_last_error_fn>(VKLSIM_LAST_ERROR);
    return error != nullptr ? error() : "no simulator";
}

} // namespace SupportTests
