// Loading a scenario: from the file named by VORKAL_SIM_SCENARIO (when the simulator's
// vklInit runs) or from a string given through the control interface. A document is read
// whole into a new Model::Scenario and installed only when every key was accepted, so a
// refused document leaves the running scenario as it was.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "platform/Platform.h"
#include "sim/Core.h"
#include "sim/ScenarioReader.h"
#include "sim/Topology.h"

namespace VorkalSim {
namespace {

// A key as a segment of a JSON pointer; a control character is spelt \u00XX, so that the
// message stays one line of text that a zero cannot cut short.
std::string EscapePointer(std::string_view key) {
    std::string escaped;
    for (const char c : key) {
        if (static_cast<unsigned char>(c) < 0x20) {
            char spelt[8];
            std::snprintf(spelt, sizeof spelt, "\\u%04X", static_cast<unsigned>(c));
            escaped += spelt;
        } else {
            escaped += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
        }
    }
    return escaped;
}

constexpr std::size_t kExtract = 60; // the most of a bad value a message quotes

// A parser's reason cut to twice an extract.
std::string Shorten(std::string text) {
    if (text.size() > 2 * kExtract) {
        text = text.substr(0, 2 * kExtract - 3) + "...";
    }
    return text;
}

// A member inside an extract: a scalar as written, a nested array or object as [...] or {...}.
std::string Flat(const nlohmann::json& value) {
    if (value.is_structured()) {
        return value.empty() ? (value.is_array() ? "[]" : "{}") : (value.is_array() ? "[...]" : "{...}");
    }
    return value.dump();
}

// A short extract of a bad value, never a walk of its depth: the value itself, or the first
// members of an array or object with whatever is nested inside them elided; spelt as the
// value's compact dump would start.
std::string Describe(const nlohmann::json& value) {
    std::string text;
    if (!value.is_structured()) {
        text = value.dump();
    } else {
        text = value.is_array() ? "[" : "{";
        bool first = true;
        for (auto member = value.begin(); member != value.end() && text.size() <= kExtract; ++member) {
            text += first ? "" : ",";
            first = false;
            if (value.is_object()) {
                text += nlohmann::json(member.key()).dump() + ":";
            }
            text += Flat(*member);
        }
        text += value.is_array() ? "]" : "}";
    }
    if (text.size() > kExtract) {
        text = text.substr(0, kExtract - 3) + "...";
    }
    return text;
}

// The first value nested deeper than kMaxScenarioNesting levels (the document is level 1); null
// when there is none. The walk stops at the limit, so its own depth stays bounded whatever the
// document holds.
const nlohmann::json* TooDeep(const nlohmann::json& value, std::size_t level) {
    if (level > kMaxScenarioNesting) {
        return &value;
    }
    if (!value.is_structured()) {
        return nullptr;
    }
    for (const nlohmann::json& member : value) {
        if (const nlohmann::json* found = TooDeep(member, level + 1)) {
            return found;
        }
    }
    return nullptr;
}

// The JSON pointer of `target` below `value` (at `level`) into `pointer`; false when it is not
// there. Every value a reader reaches, and the first one too deep, lies within one level past
// the nesting limit, so the search goes no deeper, whatever the document holds.
bool Locate(const nlohmann::json& value, const nlohmann::json* target, std::size_t level, std::string& pointer) {
    if (&value == target) {
        return true;
    }
    if (!value.is_structured() || level > kMaxScenarioNesting) {
        return false;
    }
    const std::size_t length = pointer.size();
    std::size_t index = 0;
    for (auto member = value.begin(); member != value.end(); ++member, ++index) {
        pointer += "/";
        pointer += value.is_object() ? EscapePointer(member.key()) : std::to_string(index);
        if (Locate(*member, target, level + 1, pointer)) {
            return true;
        }
        pointer.resize(length);
    }
    return false;
}

// Parses a decimal or 0x-prefixed hexadecimal text; false when it is neither.
bool ParseNumberText(const std::string& text, bool& negative, std::uint64_t& magnitude) {
    std::size_t at = 0;
    negative = !text.empty() && text[0] == '-';
    at += negative ? 1 : 0;
    int base = 10;
    if (text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0) {
        base = 16;
        at += 2;
    }
    if (at == text.size()) {
        return false;
    }
    magnitude = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0 || magnitude > (UINT64_MAX - static_cast<unsigned>(digit)) / static_cast<unsigned>(base)) {
            return false;
        }
        magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    }
    return true;
}

// Reads a number as sign and magnitude; false when the value is no number.
bool ReadNumber(const nlohmann::json& value, bool& negative, std::uint64_t& magnitude) {
    if (value.is_number_unsigned()) {
        negative = false;
        magnitude = value.get<std::uint64_t>();
        return true;
    }
    if (value.is_number_integer()) {
        const std::int64_t number = value.get<std::int64_t>();
        negative = number < 0;
        magnitude = negative ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
        return true;
    }
    return value.is_string() && ParseNumberText(value.get<std::string>(), negative, magnitude);
}

const Keys<Model::Scenario>::Registration kApiHandle("api_handle", [](const Node& node, Model::Scenario& scenario) {
    scenario.apiHandle = node.Handle(Model::kDefaultApiHandle);
    if (scenario.apiHandle == 0) {
        node.Fail("a nonzero API handle, or \"auto\"");
    }
});

const Keys<Model::Scenario>::Registration kResults("results", [](const Node& node, Model::Scenario& scenario) {
    if (!node.Json().is_object()) {
        node.Fail("an object of function names and result codes");
    }
    for (const auto& [function, value] : node.Json().items()) {
        if (!IsVendorFunction(function)) {
            node[function].Fail("a name of the vendor interface as key");
        }
        scenario.results[function] = node[function].U32();
    }
});

// What a recording (recorder/) knows of the library it recorded. The entries that library
// lacked answer kNotLoaded, as our forwarders answer for a missing entry, unless `results`
// names another answer for them.
const Keys<Model::Scenario>::Registration kRecording("recording", [](const Node& node, Model::Scenario& scenario) {
    node.ExpectObject({"version", "vendor_library", "missing_entries", "redacted"});
    if (node.Has("version") && node["version"].U32() != 1 && node["version"].U32() != 2) {
        node["version"].Fail("a recording format this simulator reads: 1, or 2 with \"calls\"");
    }
    if (node.Has("vendor_library"))
        node["vendor_library"].Text();
    if (node.Has("redacted"))
        node["redacted"].Bool();
    if (node.Has("missing_entries")) {
        for (const Node& entry : node["missing_entries"].Elements()) {
            const std::string name = entry.Text();
            if (!IsVendorFunction(name)) {
                entry.Fail("a name of the vendor interface");
            }
            scenario.results.try_emplace(name, kNotLoaded);
        }
    }
});

} // namespace

std::string Node::Pointer() const {
    std::string pointer;
    Locate(document_, &value_, 1, pointer);
    return pointer;
}

void Node::Fail(const std::string& expectation) const {
    const std::string pointer = Pointer();
    throw ScenarioError(origin_ + ": " + (pointer.empty() ? "(document)" : pointer) + ": expected " + expectation +
                        ", got " + Describe(value_));
}

Node Node::operator[](std::string_view key) const {
    return Inner(value_.at(key));
}

std::vector<Node> Node::Elements() const {
    if (!value_.is_array()) {
        Fail("an array");
    }
    std::vector<Node> elements;
    elements.reserve(value_.size());
    for (const nlohmann::json& element : value_) {
        elements.push_back(Inner(element));
    }
    return elements;
}

void Node::ExpectObject(std::initializer_list<const char*> allowed) const {
    ExpectKeys(*this, std::span(allowed.begin(), allowed.size()));
}

void RefuseNonObject(const Node& node, const std::string& known) {
    node.Fail("an object with the keys " + known);
}

void RefuseKey(const Node& member, const std::string& key, const std::string& known) {
    member.Fail("no key " + Describe(key) + " here (known keys: " + known + ")");
}

void ExpectKeys(const Node& node, std::span<const char* const> names, const nlohmann::json** found) {
    MatchKeys(
        node, names, [](const char* name) { return std::string_view(name); }, found);
}

std::uint64_t Node::Unsigned(std::uint64_t max, const char* what) const {
    bool negative = false;
    std::uint64_t magnitude = 0;
    if (!ReadNumber(value_, negative, magnitude) || (negative && magnitude != 0) || magnitude > max) {
        Fail(what);
    }
    return magnitude;
}

std::int64_t Node::Signed(std::int64_t min, std::int64_t max, const char* what) const {
    bool negative = false;
    std::uint64_t magnitude = 0;
    const bool number = ReadNumber(value_, negative, magnitude);
    const bool fits = negative ? magnitude <= static_cast<std::uint64_t>(-(min + 1)) + 1
                               : magnitude <= static_cast<std::uint64_t>(max);
    if (!number || !fits) {
        Fail(what);
    }
    return negative ? -static_cast<std::int64_t>(magnitude - 1) - 1 : static_cast<std::int64_t>(magnitude);
}

std::uint32_t Node::Bits32() const {
    return static_cast<std::uint32_t>(Signed(INT32_MIN, UINT32_MAX, "a 32-bit number (signed or unsigned)"));
}

bool Node::Bool() const {
    if (!value_.is_boolean()) {
        Fail("true or false");
    }
    return value_.get<bool>();
}

std::string Node::Text() const {
    if (!value_.is_string()) {
        Fail("a text");
    }
    return value_.get<std::string>();
}

std::uintptr_t Node::Handle(std::uintptr_t autoValue) const {
    if (value_.is_null()) {
        return 0;
    }
    if (value_.is_string() && value_.get<std::string>() == "auto") {
        return autoValue;
    }
    const auto value = static_cast<std::uintptr_t>(Unsigned(UINTPTR_MAX, "a handle: \"auto\", null or an address"));
    if (value == 0) {
        Fail("a handle: \"auto\", null or a nonzero address");
    }
    return value;
}

std::uintptr_t Node::Address() const {
    return value_.is_null() ? 0 : static_cast<std::uintptr_t>(Unsigned(UINTPTR_MAX, "an address or null"));
}

bool LoadScenario(std::string_view json, const std::string& origin) {
    State& state = TheState();
    try {
        nlohmann::json document;
        try {
            document = nlohmann::json::parse(json);
        } catch (const nlohmann::json::parse_error& e) {
            // nlohmann's text reads "[id] parse error at line L, column C: reason".
            const std::string what = e.what();
            const std::size_t place = what.find("line ");
            const std::size_t reason = place == std::string::npos ? place : what.find(": ", place);
            const std::string where =
                reason == std::string::npos ? "byte " + std::to_string(e.byte) : what.substr(place, reason - place);
            // The reason quotes the token last read, which may be a whole unterminated text.
            const std::string because = Shorten(reason == std::string::npos ? what : what.substr(reason + 2));
            throw ScenarioError(origin + ": " + where + ": expected a JSON document (" + because + ")");
        } catch (const nlohmann::json::exception& e) {
            // Not a syntax error but a value the parser cannot hold, e.g. a number too large
            // for a double; its text names no place.
            throw ScenarioError(origin + ": (document): expected a JSON document (" + Shorten(e.what()) + ")");
        }
        const Node root(document, origin);
        if (const nlohmann::json* deep = TooDeep(document, 1)) {
            root.Inner(*deep).Fail("at most " + std::to_string(kMaxScenarioNesting) +
                                   " levels of nesting in a scenario");
        }
        Model::Scenario scenario;
        Keys<Model::Scenario>::Read(root, scenario);
        state.scenario = std::move(scenario);
        IndexScenario();
        state.lastError.clear();
        return true;
    } catch (const std::exception& e) {
        state.lastError = e.what();
        return false;
    }
}

Result LoadScenarioFromEnvironment() {
    // Read as UTF-16 and opened by a wide path where the system has them (Windows), so a file
    // name outside the ANSI code page is found too.
    const std::optional<std::u16string> value = Platform::GetEnvironmentValue(VKLSIM_SCENARIO_VARIABLE);
    if (!value || value->empty()) {
        return kSuccess;
    }
    const std::string path = Platform::Utf16ToUtf8(*value);
    std::ifstream file(std::filesystem::path(*value), std::ios::binary);
    // Read straight into the text: a file's size and one byte more (a short read is its end), or
    // block after block where the size is unknown (a pipe).
    std::string text;
    if (file) {
        std::error_code unknown;
        const std::uintmax_t expected = std::filesystem::file_size(std::filesystem::path(*value), unknown);
        std::size_t request = unknown ? std::size_t{64 * 1024} : static_cast<std::size_t>(expected) + 1;
        std::size_t size = 0;
        for (;;) {
            text.resize(size + request);
            const std::streamsize got = file.rdbuf()->sgetn(text.data() + size, static_cast<std::streamsize>(request));
            size += static_cast<std::size_t>(std::max<std::streamsize>(got, 0));
            if (got < static_cast<std::streamsize>(request)) {
                break;
            }
            request = 64 * 1024;
        }
        text.resize(size);
    }
    bool loaded = false;
    if (!file) {
        TheState().lastError =
            path + ": (file): expected a readable scenario file named by " + VKLSIM_SCENARIO_VARIABLE;
    } else {
        loaded = LoadScenario(text, path);
    }
    if (!loaded) {
        if (Platform::GetEnvironmentValue(VKLSIM_QUIET_VARIABLE) != u"1") {
            std::fprintf(stderr, "simulated VorkalLib: scenario refused: %s\n", TheState().lastError.c_str());
        }
        return kScenarioRefused;
    }
    return kSuccess;
}

} // namespace VorkalSim
