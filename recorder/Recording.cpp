// The recording: every call folded, as it returns, into the machine by the Answer of its
// function, the failures of functions the simulator answers without a handler kept as
// results; written with what the recording knows of the real library under "recording".
#include "recorder/Recording.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "recorder/Machine.h"
#include "recorder/RealLibrary.h"
#include "recorder/RecorderVariables.h"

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

Json BuildScenario() {
    const Machine& machine = TheMachine();
    const bool redact = Redacting();
    Json missing = Json::array();
    for (const char* name : kEntries) {
        if (RealEntry(name) == nullptr) {
            missing.push_back(name);
        }
    }
    Json scenario = {
        {"recording", {{"vendor_library", LibraryName(redact)}, {"missing_entries", missing}, {"redacted", redact}}}};
    const Json built = machine.Build(redact);
    for (const auto& [key, value] : built.items()) {
        scenario[key] = value;
    }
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
    Machine& machine = TheMachine();
    if (const Answer answer = FindAnswer(entry.function)) {
        answer(entry, machine);
        return;
    }
    // A function the simulator answers without a handler (success, nothing written) can only
    // be told to fail; its last failure is kept.
    const VorkalSim::FunctionProfile* profile = VorkalSim::FindProfile(entry.function);
    if (entry.result != 0 && (profile == nullptr || profile->handler == nullptr)) {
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
