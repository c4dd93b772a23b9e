// The vklsim_ control interface (declared in sim/SimControl.h): thin C shells over the core.
#include <cstring>

#include "sim/Core.h"
#include "sim/Timeline.h"
#include "sim/Topology.h"

namespace VorkalSim {
namespace {

// The text moves into State::text, so the returned pointer lasts only until the next Keep or a
// reset; a caller that needs it longer must copy it.
const char* Keep(std::string text) {
    TheState().text = std::move(text);
    return TheState().text.c_str();
}

// Points into the scenario's own adapter list, so use the result under the lock and before another
// scenario replaces that list. An index past the end gives null.
const Model::Adapter* AdapterAt(std::uint32_t adapter) {
    const auto& adapters = TheState().scenario.adapters;
    return adapter < adapters.size() ? &adapters[adapter] : nullptr;
}

// Setting a function again replaces its earlier injection and restarts its call count. With nth 3,
// the first two calls pass, the third fires and later ones pass again; nth 0 fires on every call.
int Inject(std::map<std::string, Injection, std::less<>>& injections, const char* function, Result result,
           std::uint32_t nth) {
    injections.insert_or_assign(function, Injection{result, nth, 0});
    return 0;
}

} // namespace
} // namespace VorkalSim

using namespace VorkalSim;

extern "C" {

void vklsim_reset(void) {
    const std::lock_guard lock(SimLock());
    // Journal, injections, contexts and chaos settings all go, then the journal settings are read
    // from the environment again. A hold lives outside State and outlasts this.
    ResetState();
}

int vklsim_load_scenario(const char* json, const char* origin) {
    const std::lock_guard lock(SimLock());
    if (json == nullptr) {
        TheState().lastError = "vklsim_load_scenario: expected a JSON text, got a null address";
        return -1;
    }
    return LoadScenario(json, origin != nullptr ? origin : "<string>") ? 0 : -1;
}

const char* vklsim_last_error(void) {
    const std::lock_guard lock(SimLock());
    return TheState().lastError.c_str();
}

int vklsim_set_result(const char* function, uint32_t result, uint32_t nth) {
    const std::lock_guard lock(SimLock());
    // Null is tested first, because the name check builds a string_view, which must not be given a
    // null pointer.
    if (function == nullptr || !IsVendorFunction(function)) {
        return -1;
    }
    return Inject(TheState().results, function, result, nth);
}

int vklsim_set_fault(const char* function, uint32_t nth) {
    const std::lock_guard lock(SimLock());
    if (function == nullptr || (std::strcmp(function, "vklInit") != 0 && std::strcmp(function, "vklClose") != 0)) {
        return -1;
    }
    // The 0 lands in Injection::result, which Enter reads as the kind of fault, not as a result
    // code.
    return Inject(TheState().faults, function, 0, nth);
}

void vklsim_clear_injections(void) {
    const std::lock_guard lock(SimLock());
    TheState().results.clear();
    TheState().faults.clear();
    // Zero flags switch chaos mode off. Results set by the scenario itself stay in force.
    TheState().chaosFlags = 0;
}

size_t vklsim_journal_count(void) {
    const std::lock_guard lock(SimLock());
    return TheState().journal.size();
}

const char* vklsim_journal_entry(size_t index) {
    const std::lock_guard lock(SimLock());
    const auto& journal = TheState().journal;
    return index < journal.size() ? Keep(ToJson(journal[index])) : nullptr;
}

void vklsim_journal_clear(void) {
    const std::lock_guard lock(SimLock());
    TheState().journal.clear();
    TheState().journalDropped = 0;
}

void vklsim_set_journal(size_t limit) {
    State& state = TheState();
    state.journalLimit = limit;
    // With five entries and a limit of 3, the two oldest go and the dropped count rises by 2. A
    // limit of 0 stops journaling but keeps what is there.
    while (limit != 0 && state.journal.size() > limit) {
        state.journal.pop_front();
        ++state.journalDropped;
    }
}

uint64_t vklsim_journal_dropped(void) {
    return TheState().journalDropped;
}

uintptr_t vklsim_adapter_handle(uint32_t adapter) {
    const std::lock_guard lock(SimLock());
    const Model::Adapter* found = AdapterAt(adapter);
    return found != nullptr ? found->handle : 0;
}

uintptr_t vklsim_display_handle(uint32_t adapter, uint32_t display) {
    const std::lock_guard lock(SimLock());
    const Model::Adapter* found = AdapterAt(adapter);
    return found != nullptr && display < found->displays.size() ? found->displays[display].handle : 0;
}

size_t vklsim_open_contexts(uintptr_t* handles, size_t capacity) {
    const std::lock_guard lock(SimLock());
    const auto& contexts = TheState().contexts;
    // With three contexts open and room for two, two handles are written and 3 is returned. A null
    // array just asks for the count.
    for (size_t i = 0; i < contexts.size() && i < capacity && handles != nullptr; ++i) {
        handles[i] = contexts[i];
    }
    return contexts.size();
}

int vklsim_load_timeline(const char* json, const char* origin) {
    if (json == nullptr) {
        TheState().lastError = "vklsim_load_timeline: expected a JSON text, got a null address";
        return -1;
    }
    return LoadTimeline(json, origin != nullptr ? origin : "<string>") ? 0 : -1;
}

uint32_t vklsim_enumeration_count(void) {
    return TheState().scenario.enumerations;
}

void vklsim_set_fast_mode(int on) {
    const std::lock_guard lock(SimLock());
    TheState().fastMode = on != 0;
    IndexScenario();
}

int vklsim_hold(const char* function) {
    if (function != nullptr && !IsVendorFunction(function)) {
        return -1;
    }
    // A null name becomes the empty one, which no call matches, so waiting calls go on. Hold uses
    // its own mutex, as held calls wait before taking the simulator's lock.
    Hold(function != nullptr ? function : "");
    return 0;
}

size_t vklsim_held_calls(void) {
    return HeldCalls();
}

} // extern "C"
