// Reading a scenario document: a Node is one JSON value with its place (a JSON pointer) and
// the document's origin, and every accessor that finds the wrong kind of value throws a
// ScenarioError whose message names the origin, the place and what was expected.
//
// Keys are registered per object kind (Keys<Model::Scenario>, Keys<Model::Adapter>,
// Keys<Model::Display>) by the file of the subsystem they belong to, so a new subsystem adds
// its keys without touching the reader; a key nobody registered is refused.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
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

// One key of a kind of scenario object, with the function that reads its value into the target.
template <typename Target>
struct Key {
    std::string_view name;
    void (*read)(const Node& node, Target& target);
};

// The most keys one kind of object has (the members a match keeps on the stack).
inline constexpr std::size_t kMaxKeys = 32;

// An object's members by the position of their name in a list: null where the object has none.
using Matched = std::array<const nlohmann::json*, kMaxKeys>;

// Refuses `node` (an object with a key outside the list); the list is spelt only here.
[[noreturn]] void RefuseNonObject(const Node& node, const std::string& known);
[[noreturn]] void RefuseKey(const Node& member, const std::string& key, const std::string& known);

// Refuses a non-object, or an object with a key not named by `items` (`nameOf(item)` gives an
// item's name, at most kMaxKeys of them). With `found`, the member of each name is put at the
// name's position. One pass over the members; the list of names is spelt only for a refusal.
template <typename Item, typename NameOf>
void MatchKeys(const Node& node, std::span<const Item> items, NameOf nameOf, const nlohmann::json** found) {
    const auto list = [&] {
        std::string text;
        for (const Item& item : items) {
            text += text.empty() ? "" : ", ";
            text += nameOf(item);
        }
        return text;
    };
    if (!node.Json().is_object()) {
        RefuseNonObject(node, list());
    }
    for (auto member = node.Json().begin(); member != node.Json().end(); ++member) {
        const std::string& key = member.key();
        std::size_t i = 0;
        while (i < items.size() && key != nameOf(items[i])) {
            ++i;
        }
        if (i == items.size()) {
            RefuseKey(node.Inner(*member), key, list());
        }
        if (found != nullptr) {
            found[i] = &*member;
        }
    }
}

// MatchKeys for a list of names.
void ExpectKeys(const Node& node, std::span<const char* const> names, const nlohmann::json** found = nullptr);

// Matches `node`'s members to the fields' names (MatchKeys), for ReadMatched.
template <typename Target>
Matched MatchKeysOf(const Node& node, std::span<const Key<Target>> fields) {
    Matched found{};
    MatchKeys(
        node, fields, [](const Key<Target>& field) { return field.name; }, found.data());
    return found;
}

// Reads the members `found` holds for `fields` (a span of the list matched, from its `first`),
// in the order of the list, so that of two bad values the one listed first is named.
template <typename Target>
void ReadMatched(const Node& node, Target& target, std::span<const Key<Target>> fields, const Matched& found,
                 std::size_t first = 0) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (const nlohmann::json* member = found[first + i]) {
            fields[i].read(node.Inner(*member), target);
        }
    }
}

// An object of these fields: one pass over its members, then each field read in the list's order.
template <typename Target, std::size_t N>
void ReadKeys(const Node& node, Target& target, const Key<Target> (&fields)[N]) {
    static_assert(N <= kMaxKeys);
    ReadMatched<Target>(node, target, fields, MatchKeysOf<Target>(node, fields));
}

// The keys one kind of scenario object accepts, each with the function that reads it.
template <typename Target>
struct Keys {
    using Reader = void (*)(const Node& node, Target& target);
    static std::vector<Key<Target>>& All() {
        static std::vector<Key<Target>> keys;
        return keys;
    }
    // Registers a key at static initialisation.
    struct Registration {
        Registration(const char* name, Reader read) {
            if (All().size() == kMaxKeys) {
                std::abort(); // a kind of object with more keys than a match keeps
            }
            All().push_back({name, read});
        }
    };
    // Reads every registered key present in `node` (an object), in registration order, and
    // refuses a key no file registered.
    static void Read(const Node& node, Target& target) {
        ReadMatched<Target>(node, target, All(), MatchKeysOf<Target>(node, All()));
    }
};

} // namespace VorkalSim
