// The public records compared field by field, the fields taken from the records table
// (capi/Records.inc): its C++ column names each record's members, so a field added there is
// compared here too.
//
//   SupportTests::SameFields(before, after)   // any public record a row of the table mirrors
//
// A nested record compares by its own rows, a float by its bits (a value that is not a number
// equals itself), anything else with ==. Constant code; safe from any thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "wrapper/Wrapper.h"

namespace SupportTests {

namespace RecordFields {

// A C record of the table, named as in capi/vorkal.h; it only tags the rows.
#define VORKAL_RECORD(name, python, csharp, cpp, direction, layout, doc) struct vorkal_##name;
#define VORKAL_FIELD(cType, name, python, csharp, cpp, doc)
#define VORKAL_FIELD_NOTE(doc)
#include "capi/Records.inc"
#undef VORKAL_FIELD_NOTE
#undef VORKAL_FIELD
#undef VORKAL_RECORD

// A field of the C type `C`: a number, boolean or enumeration, unless a record's rows say more.
template <class C>
struct Field {
    template <class T>
    static bool Same(const T& a, const T& b) {
        if constexpr (std::is_same_v<T, float>) {
            std::uint32_t x = 0;
            std::uint32_t y = 0;
            std::memcpy(&x, &a, sizeof x);
            std::memcpy(&y, &b, sizeof y);
            return x == y;
        } else {
            return a == b;
        }
    }
};

// A C++ column of "void" (a field only the C record has) expands to nothing: a probe that
// only `void` completes.
#define VORKAL_RECORD_FIELDS_CAT(a, b) a##b
#define VORKAL_RECORD_FIELDS_SECOND(a, b, ...) b
#define VORKAL_RECORD_FIELDS_PROBE(...) VORKAL_RECORD_FIELDS_SECOND(__VA_ARGS__, 0, 0)
#define VORKAL_RECORD_FIELDS_IS_void ~, 1
#define VORKAL_RECORD_FIELDS_IS_VOID(x)                                                                                \
    VORKAL_RECORD_FIELDS_PROBE(VORKAL_RECORD_FIELDS_CAT(VORKAL_RECORD_FIELDS_IS_, x))
#define VORKAL_RECORD_FIELDS_WHEN_0(...) __VA_ARGS__
#define VORKAL_RECORD_FIELDS_WHEN_1(...)
#define VORKAL_RECORD_FIELDS_WHEN(flag) VORKAL_RECORD_FIELDS_CAT(VORKAL_RECORD_FIELDS_WHEN_, flag)
#define VORKAL_RECORD_FIELDS_UNLESS_VOID(x) VORKAL_RECORD_FIELDS_WHEN(VORKAL_RECORD_FIELDS_IS_VOID(x))

// Each record's Field: the && of its rows, in order. A record row closes the Field before it
// (the first closes First, which has none) and opens its own; the C++ record it mirrors, when
// the table names one, gets its Tag.
template <class Cpp>
struct Tag;

// clang-format off
struct First {
    template <class T>
    static bool Same(const T&, const T&) {
        return true
#define VORKAL_RECORD(name, python, csharp, cpp, direction, layout, doc)                                               \
        ;                                                                                                              \
    }                                                                                                                  \
};                                                                                                                     \
VORKAL_RECORD_FIELDS_UNLESS_VOID(cpp)(template <> struct Tag<cpp> { using type = vorkal_##name; };)                    \
template <>                                                                                                            \
struct Field<vorkal_##name> {                                                                                          \
    template <class T>                                                                                                 \
    static bool Same([[maybe_unused]] const T& a, [[maybe_unused]] const T& b) {                                       \
        return true
#define VORKAL_FIELD(cType, name, python, csharp, cpp, doc)                                                            \
            VORKAL_RECORD_FIELDS_UNLESS_VOID(cpp)(&& Field<cType>::Same(a.cpp, b.cpp))
#define VORKAL_FIELD_NOTE(doc)
#include "capi/Records.inc"
#undef VORKAL_FIELD_NOTE
#undef VORKAL_FIELD
#undef VORKAL_RECORD
        ;
    }
};
// clang-format on

#undef VORKAL_RECORD_FIELDS_UNLESS_VOID
#undef VORKAL_RECORD_FIELDS_WHEN
#undef VORKAL_RECORD_FIELDS_WHEN_1
#undef VORKAL_RECORD_FIELDS_WHEN_0
#undef VORKAL_RECORD_FIELDS_IS_VOID
#undef VORKAL_RECORD_FIELDS_IS_void
#undef VORKAL_RECORD_FIELDS_PROBE
#undef VORKAL_RECORD_FIELDS_SECOND
#undef VORKAL_RECORD_FIELDS_CAT

} // namespace RecordFields

// Whether two public records hold the same values in every field the records table gives them.
template <class Record>
bool SameFields(const Record& a, const Record& b) {
    return RecordFields::Field<typename RecordFields::Tag<Record>::type>::Same(a, b);
}

} // namespace SupportTests
