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
#include <span>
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
    // The whole document, read from `origin`; every Node reached from it shares both.
    Node(const nlohmann::json& document, const std::string& origin)
        : value_(document), document_(document), origin_(origin) {}

    [[noreturn]] void Fail(const std::string& expectation) const;

    const nlohmann::json& Json() const { return value_; }
    // Where the value sits in the document; made only when asked for (a message), as no read
    // that succeeds needs it.
    std::string Pointer() const;
    bool IsNull() const { return value_.is_null(); }

    // An object whose keys are all among `allowed` (checked), and its members.
    void ExpectObject(std::initializer_list<const char*> allowed) const;
    bool Has(const char* key) const { return value_.is_object() && value_.contains(key); }
    Node operator[](std::string_view key) const; // a key may hold any character, a zero too
    std::vector<Node> Elements() const;          // an array's elements
    // A member or element of this value, as its Json() holds it.
    Node Inner(const nlohmann::json& inner) const { return Node(inner, document_, origin_); }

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
    Node(const nlohmann::json& value, const nlohmann::json& document, const std::string& origin)
        : value_(value), document_(document), origin_(origin) {}

    const nlohmann::json& value_;
    const nlohmann::json& document_;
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

// Refuses a non-object, or an object with a key outside `names`. With `found`, the member of
// each name is put at the name's position (null where the object has none). One pass over the
// members; the list of names is spelt only for a refusal.
void ExpectKeys(const Node& node, std::span<const char* const> names, const nlohmann::json** found = nullptr);

template <typename Target>
void Keys<Target>::Read(const Node& node, Target& target) {
    // Every key is registered before the first document is read.
    static const std::vector<const char*> names = [] {
        std::vector<const char*> all;
        for (const Key& key : All()) {
            all.push_back(key.name);
        }
        return all;
    }();
    std::vector<const nlohmann::json*> found(names.size(), nullptr);
    ExpectKeys(node, names, found.data());
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (found[i] != nullptr) {
            All()[i].read(node.Inner(*found[i]), target);
        }
    }
}

} // namespace VorkalSim
