// The log lines the library must write for what its vendor calls answer, as the suites check
// them: one row per (operation, vendor function) pair and kind of call in FailureLines.inc,
// written from the failure tables of the operations and kept apart from the library's own
// literals, so that a changed literal on either side shows.
//
//   LineOf(LaceConfigReadFails, 0x40000001, 7)           // the line of one row, by its id
//   for (const Row* row : RowsFor("GetSetLace", true, entry, next)) ... Render(row->lines, ...)
//
// The table is constant data; everything here may be used from any thread.
#pragma once

#include <array>
#include <initializer_list>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/LogCapture.h"
#include "support/SimEnvironment.h"

namespace SupportTests::FailureLines {

namespace Records = SupportTests::Records;

// One test on a call: on a field of its first record as the vendor received it, or on one of
// its arguments.
struct Test {
    enum Kind { None, RecordU32, RecordU32OrShort, RecordU8, ArgNull, ArgSet } kind = None;
    std::size_t offset = 0;
    std::uint32_t value = 0;
    const char* arg = nullptr;
    bool negated = false;
};

// Which calls of its function a row is about. Most rows are about failed calls (nonzero
// result); a few about calls that answered, and what the answer asks the library to log; the
// rows of lines written without a vendor call say when they are written.
struct When {
    enum Kind {
        Failed,           // the call failed and its tests hold
        FirstTryOfRecord, // failed with 0x40000009 while the record's Version is not 0
        AnsweredNoCount,  // a count query (argument `arg` null) answered a count of 0
        CountNotAsked,    // a count query answered a count that no handle query followed
        NoCall,           // the operation made no vendor call at all
        NullAdapter,      // once per null entry of the adapter table
        RefusedRequest,   // the step's request is refused, once the walk found a display
    } kind = Failed;
    Test first{};
    Test second{};
    const char* arg = nullptr;
};

constexpr When kFailed{};
template <std::size_t Offset>
constexpr Test U32At(Records::FieldAt<Offset, 4>, std::uint32_t value) {
    return {Test::RecordU32, Offset, value, nullptr, false};
}
// A wire-format set goes back with the Size its get answered, so the journal's copy of it may
// end before the field: such a short copy counts as holding the value.
template <std::size_t Offset>
constexpr Test U32AtOrShort(Records::FieldAt<Offset, 4>, std::uint32_t value) {
    return {Test::RecordU32OrShort, Offset, value, nullptr, false};
}
template <std::size_t Offset>
constexpr Test U8At(Records::FieldAt<Offset, 1>, std::uint32_t value) {
    return {Test::RecordU8, Offset, value, nullptr, false};
}
constexpr Test Null(const char* arg) {
    return {Test::ArgNull, 0, 0, arg, false};
}
constexpr Test Set(const char* arg) {
    return {Test::ArgSet, 0, 0, arg, false};
}
constexpr Test Not(Test test) {
    test.negated = !test.negated;
    return test;
}
constexpr When Failed(Test first, Test second = {}) {
    return {When::Failed, first, second, nullptr};
}
constexpr When kFirstTryOfRecord{When::FirstTryOfRecord};
constexpr When AnsweredNoCount(const char* handles) {
    return {When::AnsweredNoCount, {}, {}, handles};
}
constexpr When CountNotAsked(const char* handles) {
    return {When::CountNotAsked, {}, {}, handles};
}
constexpr When kNoCall{When::NoCall};
constexpr When kNullAdapter{When::NullAdapter};
// `function`: the walk's call whose success means it found a display.
constexpr When RefusedRequest(const char* function) {
    return {When::RefusedRequest, {}, {}, function};
}

// One line. Its operation and text may hold placeholders: {target} (the target id of the
// call's display, as its properties read answered), {count} (the count the call answered),
// {feature} (the feature operation of the video feature the call's record names), {setting}
// (the request's setting) and {index} (the adapter's index).
struct Line {
    bool error = true; // false: an Info notice "operation. text"
    const char* operation = nullptr;
    bool callResult = true; // the code is the call's result; otherwise `code`
    std::uint32_t code = 0;
    const char* text = nullptr;
};
constexpr Line Failure(const char* operation, const char* text) {
    return {true, operation, true, 0, text};
}
constexpr Line Failure(std::uint32_t code, const char* operation, const char* text) {
    return {true, operation, false, code, text};
}
constexpr Line Notice(const char* operation, const char* text) {
    return {false, operation, false, 0, text};
}

// A short list, as a row writes it: (Failure(...), Notice(...)).
template <class T>
class List {
public:
    template <class... Item>
    constexpr explicit List(Item... items) : items_{T(items)...}, size_(sizeof...(Item)) {}

    constexpr const T* begin() const { return items_.data(); }
    constexpr const T* end() const { return items_.data() + size_; }
    constexpr std::size_t size() const { return size_; }

private:
    std::array<T, 2> items_{};
    std::size_t size_;
};

// The operations a row is for; the name of the walk over the attached display details stands for
// every operation that needs the displays (wrapper/Operations.inc) and begins with it.
inline constexpr std::string_view kWalk = "GetAttachedDisplaysDetails";

struct Row {
    const char* id;
    List<std::string_view> operations;
    const char* function; // null for the lines written without a vendor call
    When when;
    List<Line> lines;
};

// Every row by its id, in the table's order.
enum Id : std::size_t {
#define VORKAL_FAILURE_LINE(id, operations, function, when, lines) id,
#define VORKAL_OWN_LINE(id, operations, when, lines) id,
#define VORKAL_FEATURE_OPERATION(number, operation)
#include "support/FailureLines.inc"
#undef VORKAL_FEATURE_OPERATION
#undef VORKAL_OWN_LINE
#undef VORKAL_FAILURE_LINE
};

#define VORKAL_FAILURE_LIST(...) __VA_ARGS__
inline constexpr Row kRows[] = {
#define VORKAL_FAILURE_LINE(id, operations, function, when, lines)                                                     \
    {#id, List<std::string_view>(VORKAL_FAILURE_LIST operations), #function, when,                                     \
     List<Line>(VORKAL_FAILURE_LIST lines)},
#define VORKAL_OWN_LINE(id, operations, when, lines)                                                                   \
    {#id, List<std::string_view>(VORKAL_FAILURE_LIST operations), nullptr, when, List<Line>(VORKAL_FAILURE_LIST lines)},
#define VORKAL_FEATURE_OPERATION(number, operation)
#include "support/FailureLines.inc"
#undef VORKAL_FEATURE_OPERATION
#undef VORKAL_OWN_LINE
#undef VORKAL_FAILURE_LINE
};
#undef VORKAL_FAILURE_LIST

// What the placeholders of a line stand for.
struct Values {
    std::string target = {};
    std::string count = {};
    std::string setting = {};
    std::string index = {};
    std::string feature = {}; // a feature operation's name
};

// The lines written as the log holds them; `callResult` is the code of the lines that carry
// the call's result.
std::vector<LogLine> Render(const List<Line>& lines, std::uint32_t callResult, const Values& values);
std::vector<LogLine> LinesOf(Id id, std::uint32_t callResult, const Values& values = {});
// The line of a row of one line; `target`: its {target}.
LogLine LineOf(Id id, std::uint32_t callResult, const Values& values = {});
LogLine LineOf(Id id, std::uint32_t callResult, std::uint32_t target);

// The text of a row's line (what follows "ErrorMessage: "; `line`: which, from 0); `target`: its
// {target}. TextOf16 is the same as UTF-16, as the records the library reports failures in hold it.
std::string TextOf(Id id, const Values& values = {}, std::size_t line = 0);
std::string TextOf(Id id, std::uint32_t target);
std::u16string TextOf16(Id id, const Values& values = {});
std::u16string TextOf16(Id id, std::uint32_t target);

// The lines of several rows, one after the other.
std::vector<LogLine> Joined(std::initializer_list<std::vector<LogLine>> parts);

// The feature operation of a video feature number, as the lines name it; empty for none.
std::string FeatureOperation(std::uint32_t feature);

// Whether `row`, a row of a vendor function, is about `entry` (`next`: the call after it, or
// null).
bool Holds(const Row& row, const SupportTests::JournalEntry& entry, const SupportTests::JournalEntry* next);

// The first row of `operation` about the call, and, when the operation begins with the walk,
// the first row of the walk about it; at most two, the operation's first.
std::vector<const Row*> RowsFor(std::string_view operation, bool walks, const SupportTests::JournalEntry& entry,
                                const SupportTests::JournalEntry* next);

// The rows written without a vendor call for `operation` whose condition is `kind`.
std::vector<const Row*> OwnRows(std::string_view operation, When::Kind kind);

bool IsFor(const Row& row, std::string_view operation);

} // namespace SupportTests::FailureLines
