// The recording: every call folded, as it returns, into the machine by the Answer of its
// function, the failures of functions the simulator answers without a handler kept as
// results; written with what the recording knows of the real library under "recording".
#include "recorder/Recording.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <filesystem>
#include <fstream>
#include <vector>

#include "recorder/Machine.h"
#include "recorder/RealLibrary.h"
#include "recorder/RecorderVariables.h"
#include "sim/Journal.h"

namespace Recorder {
namespace {

std::vector<std::uintptr_t>& OpenContexts() {
    static std::vector<std::uintptr_t> contexts;
    return contexts;
}

#define VKL_FUNCTION(name, params, args) #name,
#define VKL_LOADER_FUNCTION(name, params, args) #name,
constexpr const char* kEntries[] = {
#include "vendor/Functions.inc"
};
#undef VKL_LOADER_FUNCTION
#undef VKL_FUNCTION

bool Redacting() {
    const auto value = Platform::GetEnvironmentValue(VKLREC_REDACT_VARIABLE);
    return value && *value == u"1";
}

// The library's path; redacted, its file name alone (a folder may carry a user's name).
std::string LibraryName(bool redact) {
    const std::u16string path = RealLibraryPath();
    if (!redact) {
        return Platform::Utf16ToUtf8(path);
    }
    const std::size_t slash = path.find_last_of(u"/\\");
    return Platform::Utf16ToUtf8(slash == std::u16string::npos ? path : path.substr(slash + 1));
}

// What the calls so far showed; it grows with the records seen, not with the calls.
Machine& TheMachine() {
    static Machine machine;
    return machine;
}

// The answers of each call key in call order, a run of equal answers kept once with its
// count: it grows with the answers that change, not with the calls.
struct Calls {
    Json sequences = Json::object();
    void Add(const VorkalSim::JournalEntry& entry);
};
Calls& TheCalls() {
    static Calls calls;
    return calls;
}

// The bytes the answer changed in each record, as runs of [offset, "hex"], whole 8-byte words
// at a time: an address the answer wrote over the caller's may share bytes with it, which the
// replay must write all the same, as its caller's address differs.
Json Changes(const VorkalSim::JournalEntry& entry) {
    static constexpr char kDigits[] = "0123456789abcdef";
    Json changes = Json::object();
    for (const VorkalSim::JournalRecord& record : entry.records) {
        Json runs = Json::array();
        const std::size_t length = std::min(record.received.size(), record.answered.size());
        std::string hex;
        std::size_t start = 0;
        for (std::size_t word = 0; word < length; word += 8) {
            const std::size_t end = std::min(word + 8, length);
            const bool changed = !std::equal(record.received.begin() + static_cast<std::ptrdiff_t>(word),
                                             record.received.begin() + static_cast<std::ptrdiff_t>(end),
                                             record.answered.begin() + static_cast<std::ptrdiff_t>(word));
            if (changed) {
                start = hex.empty() ? word : start;
                for (std::size_t i = word; i < end; ++i) {
                    hex += kDigits[record.answered[i] >> 4];
                    hex += kDigits[record.answered[i] & 15];
                }
            }
            if ((!changed || end == length) && !hex.empty()) {
                runs.push_back(Json::array({start, hex}));
                hex.clear();
            }
        }
        if (!runs.empty()) {
            changes[record.path] = std::move(runs);
        }
    }
    return changes;
}

void Calls::Add(const VorkalSim::JournalEntry& entry) {
    Json answer = {{"result", Hex(entry.result)}};
    if (Json changes = Changes(entry); !changes.empty()) {
        answer["changes"] = std::move(changes);
    }
    Json& sequence = sequences[VorkalSim::CallKey(entry)];
    if (!sequence.empty()) {
        Json& last = sequence.back();
        const std::uint64_t times = last.contains("times") ? last["times"].get<std::uint64_t>() : 1;
        Json without = last;
        without.erase("times");
        if (without == answer) {
            last["times"] = times + 1;
            return;
        }
    }
    sequence.push_back(std::move(answer));
}

// `bytes` (hexadecimal) at `offset` of an adapter id buffer, as the redacted id of the adapter
// of `index` (Machine::Build) would have them: its low part, then zeros.
std::string RedactedIdBytes(std::size_t offset, const std::string& bytes, int index) {
    const auto id =
        static_cast<std::uint32_t>(VKLREC_REDACTED_ADAPTER_ID(static_cast<unsigned>(index < 0 ? 0 : index)));
    std::string hex;
    for (std::size_t i = 0; i < bytes.size() / 2; ++i) {
        const std::size_t at = offset + i;
        const unsigned byte = at < sizeof id ? (id >> (8 * at)) & 0xFF : 0;
        static constexpr char kDigits[] = "0123456789abcdef";
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

// Redacted, an adapter's name in its recorded answers becomes "Adapter <index>" and its id the
// redacted one, as in the machine's keys: the name area of the properties is written whole.
Json RedactedCalls(const Json& calls, const Machine& machine) {
    constexpr std::size_t kNameOffset = Records::DeviceAdapterProperties::AdapterName.offset;
    constexpr std::size_t kNameSize = Records::DeviceAdapterProperties::AdapterName.width;
    constexpr std::string_view kFunction = "vklGetDeviceProperties(";
    Json redacted = calls;
    for (auto& [key, sequence] : redacted.items()) {
        if (key.rfind(kFunction, 0) != 0) {
            continue;
        }
        const int index = machine.AdapterIndex(std::strtoull(key.c_str() + kFunction.size(), nullptr, 16));
        std::string name = "Adapter " + std::to_string(index < 0 ? 0 : index);
        name.resize(kNameSize, '\0');
        std::string hex;
        for (const char c : name) {
            static constexpr char kDigits[] = "0123456789abcdef";
            hex += kDigits[static_cast<unsigned char>(c) >> 4];
            hex += kDigits[static_cast<unsigned char>(c) & 15];
        }
        for (Json& answer : sequence) {
            if (answer.contains("changes") && answer["changes"].contains("pProperties.AdapterIdBuffer")) {
                for (Json& run : answer["changes"]["pProperties.AdapterIdBuffer"]) {
                    run[1] = RedactedIdBytes(run[0].get<std::size_t>(), run[1].get<std::string>(), index);
                }
            }
            if (!answer.contains("changes") || !answer["changes"].contains("pProperties")) {
                continue;
            }
            Json kept = Json::array();
            for (const Json& run : answer["changes"]["pProperties"]) {
                const std::size_t offset = run[0].get<std::size_t>();
                std::string bytes = run[1].get<std::string>();
                if (offset >= kNameOffset) {
                    continue;
                }
                bytes.resize(std::min(bytes.size(), 2 * (kNameOffset - offset)));
                kept.push_back(Json::array({offset, bytes}));
            }
            kept.push_back(Json::array({kNameOffset, hex}));
            answer["changes"]["pProperties"] = std::move(kept);
        }
    }
    return redacted;
}

Json BuildScenario() {
    const Machine& machine = TheMachine();
    const bool redact = Redacting();
    Json missing = Json::array();
    for (const char* name : kEntries) {
        if (RealEntry(name) == nullptr) {
            missing.push_back(name);
        }
    }
    Json scenario = {{"recording",
                      {{"version", 2},
                       {"vendor_library", LibraryName(redact)},
                       {"missing_entries", missing},
                       {"redacted", redact}}}};
    const Json built = machine.Build(redact);
    for (const auto& [key, value] : built.items()) {
        scenario[key] = value;
    }
    scenario["calls"] = redact ? RedactedCalls(TheCalls().sequences, machine) : TheCalls().sequences;
    return scenario;
}

void Write() {
    const auto output = Platform::GetEnvironmentValue(VKLREC_OUTPUT_VARIABLE);
    if (!output || output->empty()) {
        return;
    }
    std::string text;
    try {
        text = BuildScenario().dump(2) + "\n";
    } catch (const std::exception& e) {
        std::fprintf(stderr, "recording VorkalLib: cannot build the recording: %s\n", e.what());
        return;
    }
    std::ofstream file(std::filesystem::path(*output), std::ios::binary | std::ios::trunc);
    file << text;
    file.flush();
    if (!file) {
        std::fprintf(stderr, "recording VorkalLib: cannot write %s\n", Platform::Utf16ToUtf8(*output).c_str());
    }
}

} // namespace

void Fold(const VorkalSim::JournalEntry& entry) {
    TheCalls().Add(entry);
    Machine& machine = TheMachine();
    if (const Answer answer = FindAnswer(entry.function)) {
        answer(entry, machine);
        return;
    }
    // A function the simulator answers without a handler (success, nothing written) can only
    // be told to fail; its last failure is kept.
    const VorkalSim::FunctionProfile* profile = VorkalSim::FindProfile(entry.function);
    if (entry.result != kSuccess && (profile == nullptr || profile->handler == nullptr)) {
        machine.Top()["results"][entry.function] = Hex(entry.result);
    }
}

void ContextOpened(std::uintptr_t handle) {
    OpenContexts().push_back(handle);
}

bool ContextClosed(std::uintptr_t handle) {
    auto& contexts = OpenContexts();
    if (const auto open = std::find(contexts.begin(), contexts.end(), handle); open != contexts.end()) {
        contexts.erase(open);
    }
    if (!contexts.empty()) {
        return false;
    }
    Write();
    return true;
}

} // namespace Recorder
