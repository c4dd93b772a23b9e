// The operations table (wrapper/Operations.inc) checked against what it describes, at compile
// time: each row's shape and record are the member's type in Wrapper.h, each field it names is
// a field of its record, each vendor function it names is a row of vendor/Functions.inc, and a
// video request's row names every video feature of video/Features.inc.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "wrapper/Operations.h"
#include "wrapper/Wrapper.h"

namespace {

using namespace VorkalApi;

// The member type each shape stands for.
template <class Record>
struct Shapes {
    using List = std::vector<Record> (Wrapper::*)();
    using AdapterValue = Record (Wrapper::*)(std::uint32_t);
    using AdapterRecord = bool (Wrapper::*)(std::uint32_t, Record&);
    using DisplayRecord = bool (Wrapper::*)(std::uint32_t, std::uint32_t, Record&);
};
// The general template cannot be used with void, since neither a vector of void nor a reference to
// void can be formed. This one knows Display alone, so a row that pairs void with another shape
// does not compile.
template <>
struct Shapes<void> {
    using Display = bool (Wrapper::*)(std::uint32_t, std::uint32_t);
};

// Each row of Functions.inc becomes its name as a string, with parameters and arguments dropped.
// Loader functions are listed too, so an operation may name them.
constexpr std::string_view kVendorFunctions[] = {
#define VKL_LOADER_FUNCTION(name, params, args) #name,
#define VKL_FUNCTION(name, params, args) #name,
#include "vendor/Functions.inc"
#undef VKL_FUNCTION
#undef VKL_LOADER_FUNCTION
};

// Compares whole names, case included, and runs within the static_asserts below.
constexpr bool IsVendorFunction(std::string_view name) {
    for (const std::string_view function : kVendorFunctions) {
        if (function == name) {
            return true;
        }
    }
    return false;
}

constexpr bool AllVendorFunctions(const Operations::Names& names) {
    for (const std::string_view name : names) {
        if (!IsVendorFunction(name)) {
            return false;
        }
    }
    return true;
}

// The video features of video/Features.inc, each of which a video request's in and out lists
// name: a feature the table gains is a member of the request the operations read and fill.
constexpr std::string_view kVideoFeatures[] = {
#define VORKAL_VIDEO_FEATURE(number, Name, ENUMERATOR, c_name, kind) #Name,
#include "video/Features.inc"
};

// `name` is one of the names of a parenthesised list, "(IsSet, Setting, Sharpness)".
constexpr bool Lists(std::string_view list, std::string_view name) {
    const auto boundary = [](char c) { return c == '(' || c == ')' || c == ',' || c == ' '; };
    for (std::size_t at = list.find(name); at != std::string_view::npos; at = list.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        if (at > 0 && boundary(list[at - 1]) && end < list.size() && boundary(list[end])) {
            return true;
        }
    }
    return false;
}

template <class Record>
constexpr bool ListsEveryVideoFeature(std::string_view list) {
    if constexpr (std::is_same_v<Record, VideoSettingsRequest>) {
        for (const std::string_view feature : kVideoFeatures) {
            if (!Lists(list, feature)) {
                return false;
            }
        }
    }
    return true;
}

// Applies CHECK(Record, field) to each field of a parenthesised list of up to twelve.
#define VORKAL_CHECK_FIELD(Record, field) static_assert(sizeof(std::declval<Record&>().field) > 0);
#define VORKAL_FIELDS_0(Record, ...)
#define VORKAL_FIELDS_1(Record, a) VORKAL_CHECK_FIELD(Record, a)
#define VORKAL_FIELDS_2(Record, a, ...) VORKAL_CHECK_FIELD(Record, a) VORKAL_FIELDS_1(Record, __VA_ARGS__)
#define VORKAL_FIELDS_3(Record, a, ...) VORKAL_CHECK_FIELD(Record, a) VORKAL_FIELDS_2(Record, __VA_ARGS__)
#define VORKAL_FIELDS_4(Record, a, ...) VORKAL_CHECK_FIELD(Record, a) VORKAL_FIELDS_3(Record, __VA_ARGS__)
#define VORKAL_FIELDS_5(Record, a, ...) VORKAL_CHECK_FIELD(Record, a) VORKAL_FIELDS_4(Record, __VA_ARGS__)
#define VORKAL_FIELDS_6(Record, a, ...) VORKAL_CHECK_FIELD(Record, a) VORKAL_FIELDS_5(Record, __VA_ARGS__)
#define VORKAL_FIELDS_7(Record, a, ...) VORKAL_CHECK_FIELD(Record, a) VORKAL_FIELDS_6(Record, __VA_ARGS__)
#define VORKAL_FIELDS_8(Record, a, ...) VORKAL_CHECK_FIELD(Record, a) VORKAL_FIELDS_7(Record, __VA_ARGS__)
#define VORKAL_FIELDS_9(Record, a, ...) VORKAL_CHECK_FIELD(Record, a) VORKAL_FIELDS_8(Record, __VA_ARGS__)
#define VORKAL_FIELDS_10(Record, a, ...) VORKAL_CHECK_FIELD(Record, a) VORKAL_FIELDS_9(Record, __VA_ARGS__)
#define VORKAL_FIELDS_11(Record, a, ...) VORKAL_CHECK_FIELD(Record, a) VORKAL_FIELDS_10(Record, __VA_ARGS__)
#define VORKAL_FIELDS_12(Record, a, ...) VORKAL_CHECK_FIELD(Record, a) VORKAL_FIELDS_11(Record, __VA_ARGS__)
#define VORKAL_FIELD_COUNT(...) VORKAL_FIELD_COUNT_(__VA_ARGS__ __VA_OPT__(, ) 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define VORKAL_FIELD_COUNT_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, n, ...) n
#define VORKAL_FIELDS_N(n, Record, ...) VORKAL_FIELDS_##n(Record __VA_OPT__(, ) __VA_ARGS__)
#define VORKAL_FIELDS_AT(n, Record, ...) VORKAL_FIELDS_N(n, Record, __VA_ARGS__)
#define VORKAL_FIELDS(Record, ...) VORKAL_FIELDS_AT(VORKAL_FIELD_COUNT(__VA_ARGS__), Record, __VA_ARGS__)
#define VORKAL_FIELDS_OF(Record, list) VORKAL_FIELDS(Record, VORKAL_UNWRAP list)
#define VORKAL_UNWRAP(...) __VA_ARGS__

#define VORKAL_OPERATION(name, shape, Record, needs, cName, in, out, reads, writes, throws, argument, doc)             \
    static_assert(std::is_same_v<decltype(&Wrapper::name), Shapes<Record>::shape>, #name ": shape or record");         \
    VORKAL_FIELDS_OF(Record, in)                                                                                       \
    VORKAL_FIELDS_OF(Record, out)                                                                                      \
    static_assert(ListsEveryVideoFeature<Record>(#in) && ListsEveryVideoFeature<Record>(#out),                         \
                  #name ": its in or out list lacks a feature of video/Features.inc");                                 \
    static_assert(AllVendorFunctions(Operations::Names reads) && AllVendorFunctions(Operations::Names writes),         \
                  #name ": a vendor function that Functions.inc does not have");
#define VORKAL_LIFECYCLE_OPERATION(name, cName, calls)                                                                 \
    static_assert(AllVendorFunctions(Operations::Names calls), #name ": a vendor function that Functions.inc lacks");
#include "wrapper/Operations.inc"
#undef VORKAL_LIFECYCLE_OPERATION
#undef VORKAL_OPERATION

} // namespace
