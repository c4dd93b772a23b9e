#include "recorder/Machine.h"
#include "recorder/RecorderVariables.h"

#include <cstdio>
#include <map>

namespace Recorder {
namespace {

// A function-local static, built on first use, because registrations in other source files may run
// before this file's own statics. The transparent comparator lets FindAnswer search by string_view
// without making a string.
std::map<std::string, Answer, std::less<>>& Answers() {
    static std::map<std::string, Answer, std::less<>> answers;
    return answers;
}

Json HandleJson(std::uintptr_t handle) {
    return handle == 0 ? Json(nullptr) : Json(Hex(handle));
}

// The object with "handle" first, so a reader sees which handle each entry is.
Json WithHandle(std::uintptr_t handle, const Json& fields) {
    Json object = {{"handle", HandleJson(handle)}};
    for (const auto& [key, value] : fields.items()) {
        object[key] = value;
    }
    return object;
}

} // namespace

std::string Hex(std::uint64_t value) {
    // The longest text is "0x", 16 digits and the terminating zero, 19 bytes in all.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

const VorkalSim::JournalRecord* FindRecord(const VorkalSim::JournalEntry& entry, std::string_view path) {
    for (const VorkalSim::JournalRecord& record : entry.records) {
        if (record.path == path) {
            return &record;
        }
    }
    return nullptr;
}

void Machine::SetAdapters(const std::vector<std::uintptr_t>& handles) {
    // The first list fixes the adapters even when it is empty, so indexes and stored answers stay
    // valid.
    if (adaptersKnown_) {
        return;
    }
    adaptersKnown_ = true;
    for (const std::uintptr_t handle : handles) {
        adapters_.push_back({handle, Json::object(), false, {}});
    }
}

int Machine::AdapterIndex(std::uintptr_t handle) const {
    for (std::size_t i = 0; i < adapters_.size(); ++i) {
        // Zero is refused even if an enumeration listed it, since HandleArg returns 0 for a
        // missing argument.
        if (handle != 0 && adapters_[i].handle == handle) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

Json* Machine::Adapter(std::uintptr_t handle) {
    for (AdapterEntry& adapter : adapters_) {
        if (handle != 0 && adapter.handle == handle) {
            return &adapter.json;
        }
    }
    return nullptr;
}

void Machine::SetDisplays(std::uintptr_t adapter, const std::vector<std::uintptr_t>& handles) {
    for (AdapterEntry& entry : adapters_) {
        // The flag is kept per adapter, so listing one adapter's displays does not block
        // another's.
        if (adapter != 0 && entry.handle == adapter && !entry.displaysKnown) {
            entry.displaysKnown = true;
            for (const std::uintptr_t handle : handles) {
                entry.displays.push_back({handle, Json::object(), {}});
            }
        }
    }
}

Machine::DisplayEntry* Machine::FindDisplay(std::uintptr_t handle) {
    for (AdapterEntry& adapter : adapters_) {
        for (DisplayEntry& display : adapter.displays) {
            if (handle != 0 && display.handle == handle) {
                return &display;
            }
        }
    }
    return nullptr;
}

Json* Machine::Display(std::uintptr_t handle) {
    DisplayEntry* display = FindDisplay(handle);
    return display != nullptr ? &display->json : nullptr;
}

Json* Machine::PowerSetting(std::uintptr_t handle, std::uint32_t feature, std::int32_t plan, std::int32_t source) {
    DisplayEntry* display = FindDisplay(handle);
    if (display == nullptr) {
        return nullptr;
    }
    for (Json& setting : display->settings) {
        if (setting["OptimizationFeature"] == feature && setting["OptimizationPlan"] == plan &&
            setting["OptimizationPowerSource"] == source) {
            return &setting;
        }
    }
    // Growing the vector may move its settings, so a pointer returned earlier for this display
    // must not be used after this call.
    display->settings.push_back(
        {{"OptimizationFeature", feature}, {"OptimizationPlan", plan}, {"OptimizationPowerSource", source}});
    return &display->settings.back();
}

Json Machine::Build(bool redact) const {
    Json scenario = top_;
    Json adapters = Json::array();
    for (std::size_t i = 0; i < adapters_.size(); ++i) {
        const AdapterEntry& adapter = adapters_[i];
        Json object = WithHandle(adapter.handle, adapter.json);
        if (redact && object.contains("properties")) {
            Json& properties = object["properties"];
            properties.erase("AdapterNameBytes");
            properties["AdapterName"] = "Adapter " + std::to_string(i);
            if (properties.contains("AdapterIdLowPart")) {
                properties["AdapterIdLowPart"] = Hex(VKLREC_REDACTED_ADAPTER_ID(i));
                properties["AdapterIdHighPart"] = Hex(0);
            }
        }
        Json displays = Json::array();
        for (const DisplayEntry& display : adapter.displays) {
            Json displayObject = WithHandle(display.handle, display.json);
            if (!display.settings.empty()) {
                displayObject["power_settings"] = display.settings;
            }
            displays.push_back(std::move(displayObject));
        }
        if (!displays.empty()) {
            object["displays"] = std::move(displays);
        }
        adapters.push_back(std::move(object));
    }
    if (!adapters.empty()) {
        scenario["adapters"] = std::move(adapters);
    }
    return scenario;
}

AnswerRegistration::AnswerRegistration(const char* function, Answer answer) {
    Answers().insert_or_assign(function, answer);
}

Answer FindAnswer(std::string_view function) {
    const auto found = Answers().find(function);
    return found != Answers().end() ? found->second : nullptr;
}

} // namespace Recorder
