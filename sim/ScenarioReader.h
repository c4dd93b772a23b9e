// Reading a scenario document: a Node is one JSON value with its place (a JSON pointer) and
// the document's origin, and every accessor that finds the wrong kind of value throws a
// ScenarioError whose message names the origin, the place and what was expected.
//
// Keys are registered per object kind (Keys<Model::Scenario>, Keys<Model::Adapter>,
// Keys<Model::Display>) by the file of the subsystem they belong to, so a new subsystem adds
// its keys without touching the reader; a key nobody registered is refused.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace VorkalSim {

// A document nested deeper is refused before any key is read; the schema's deepest values sit
// at level 9.
inline constexpr std::size_t kMaxScenarioNesting = 64;

class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Node {
public:
    Node(const nlohmann::json& value, std::string pointer, const std::string& origin)
        : value_(value), pointer_(std::move(pointer)), origin_(origin) {}

    [[noreturn]] void Fail(const std::string& expectation) const;

    const nlohmann::json& Json() const { return value_; }
    const std::string& Pointer() const { return pointer_; }
    bool IsNull() const { return value_.is_null(); }

    // An object whose keys are all among `allowed` (checked), and its members.
    void ExpectObject(std::initializer_list<const char*> allowed) const;
    bool Has(const char* key) const { return value_.is_object() && value_.contains(key); }
    Node operator[](std::string_view key) const; // a key may hold any character, a zero too
    std::vector<Node> Elements() const;          // an array's elements

    // Numbers: a JSON integer, or a text of a decimal or 0x-prefixed hexadecimal number.
    std::uint64_t Unsigned(std::uint64_t max, const char* what) const;
    std::int64_t Signed(std::int64_t min, std::int64_t max, const char* what) const;
    std::uint8_t U8() const { return static_cast<std::uint8_t>(Unsigned(0xFF, "an unsigned 8-bit number")); }
    std::uint32_t U32() const { return static_cast<std::uint32_t>(Unsigned(0xFFFFFFFF, "an unsigned 32-bit number")); }
    std::uint64_t U64() const { return Unsigned(UINT64_MAX, "an unsigned 64-bit number"); }
    std::int32_t I32() const {
        return static_cast<std::int32_t>(Signed(INT32_MIN, INT32_MAX, "a signed 32-bit number"));
    }
    // A 32-bit field whose value may be given signed or unsigned; returns its bit pattern.
    std::uint32_t Bits32() const;
    bool Bool() const;
    std::string Text() const;
    // A handle: "auto" gives `autoValue`, null gives 0, otherwise a nonzero address.
    std::uintptr_t Handle(std::uintptr_t autoValue) const;
    // An address that may be null (0).
    std::uintptr_t Address() const;

private:
    const nlohmann::json& value_;
    std::string pointer_;
    const std::string& origin_;
};

// The keys one kind of scenario object accepts, each with the function that reads it.
template <typename Target>
struct Keys {
    using Reader = void (*)(const Node& node, Target& target);
    struct Key {
        const char* name;
        Reader read;
    };
    static std::vector<Key>& All() {
        static std::vector<Key> keys;
        return keys;
    }
    // Registers a key at static initialisation.
    struct Registration {
        Registration(const char* name, Reader read) { All().push_back({name, read}); }
    };
    // Reads every registered key present in `node` (an object), in registration order, and
    // refuses a key no file registered.
    static void Read(const Node& node, Target& target);
};

// Refuses a non-object, or an object with a key outside `names`.
void ExpectKeys(const Node& node, const std::vector<const char*>& names);

template <typename Target>
void Keys<Target>::Read(const Node& node, Target& target) {
    std::vector<const char*> names;
    for (const Key& key : All()) {
        names.push_back(key.name);
    }
    ExpectKeys(node, names);
    for (const Key& key : All()) {
        if (node.Has(key.name)) {
            key.read(node[key.name], target);
        }
    }
}

} // namespace VorkalSim
