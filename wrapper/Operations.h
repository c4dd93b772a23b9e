// The table of public operations (wrapper/Operations.inc) as data a program can walk: each
// operation's name, shape, what must run before it, name in the C interface and the vendor
// functions it calls. The
// fields and exceptions of a row are read where the table is expanded, not here.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace VorkalApi::Operations {

enum class Shape { Lifecycle, List, AdapterValue, AdapterRecord, DisplayRecord, Display };
enum class Needs { Nothing, Context, Adapters, Displays };

// A short list of vendor function names, as a row writes it: Names("vklA", "vklB").
class Names {
public:
    template <class... Name>
    constexpr explicit Names(Name... names) : names_{std::string_view(names)...}, size_(sizeof...(Name)) {}

    constexpr const std::string_view* begin() const { return names_.data(); }
    constexpr const std::string_view* end() const { return names_.data() + size_; }
    constexpr std::size_t size() const { return size_; }

private:
    std::array<std::string_view, 4> names_;
    std::size_t size_;
};

struct Operation {
    std::string_view name;
    Shape shape;
    Needs needs;
    std::string_view cName; // after "vorkal_"
    Names reads;            // for the lifecycle, every vendor function it calls
    Names writes;
};

// Every row, the lifecycle first, in the table's order.
inline constexpr Operation kOperations[] = {
#define VORKAL_LIFECYCLE_OPERATION(name, cName, calls)                                                                 \
    {#name, Shape::Lifecycle, Needs::Nothing, #cName, Names calls, Names()},
#define VORKAL_OPERATION(name, shape, Record, needs, cName, in, out, reads, writes, throws, argument, doc)             \
    {#name, Shape::shape, Needs::needs, #cName, Names reads, Names writes},
#include "wrapper/Operations.inc"
#undef VORKAL_OPERATION
#undef VORKAL_LIFECYCLE_OPERATION
};

// The operation named `name`, or null.
constexpr const Operation* Find(std::string_view name) {
    for (const Operation& operation : kOperations) {
        if (operation.name == name) {
            return &operation;
        }
    }
    return nullptr;
}

// The vendor functions the reads of `operations` call, in order, each once. Throws
// std::invalid_argument for a name that is not in the table.
inline std::vector<std::string_view> ReadsOf(std::initializer_list<std::string_view> operations) {
    std::vector<std::string_view> reads;
    for (const std::string_view name : operations) {
        const Operation* operation = Find(name);
        if (operation == nullptr) {
            throw std::invalid_argument("not a public operation: " + std::string(name));
        }
        for (const std::string_view function : operation->reads) {
            bool listed = false;
            for (const std::string_view earlier : reads) {
                listed = listed || earlier == function;
            }
            if (!listed) {
                reads.push_back(function);
            }
        }
    }
    return reads;
}

} // namespace VorkalApi::Operations
