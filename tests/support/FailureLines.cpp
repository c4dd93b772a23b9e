/*
 * Matches vendor calls against the table of failure lines and renders the matching rows as log
 * lines. RowsFor narrows the table to the rows of the called function and asks Holds about them,
 * while OwnRows finds rows tied to no call; Render then fills the placeholders of either kind.
 * Tests that know which row they expect skip the matching and go by Id through LinesOf, LineOf or
 * TextOf. Nothing changes between calls, apart from lookup maps built on first use.
 */
#include "support/FailureLines.h"

#include <map>
#include <unordered_map>

#include "support/WrapperFixture.h"

namespace SupportTests::FailureLines {

namespace {

const SupportTests::Bytes& Received(const SupportTests::JournalEntry& entry) {
    static const SupportTests::Bytes kEmpty;
    return entry.records.empty() ? kEmpty : entry.records.front().received;
}

// A record too short for the field fails RecordU32 but passes RecordU32OrShort: at offset 8 a
// 10-byte record is short, as 12 bytes are needed. RecordU8 compares truth, not value, so 1 and 2
// count as equal. Negation comes last and thus turns a short record into a pass for RecordU32;
// None returns before it and ignores negated.
bool Passes(const Test& test, const SupportTests::JournalEntry& entry) {
    const SupportTests::Bytes& record = Received(entry);
    bool holds = true;
    switch (test.kind) {
        case Test::None:
            return true;
        case Test::RecordU32:
            holds = record.size() >= test.offset + 4 && SupportTests::ReadU32(record, test.offset) == test.value;
            break;
        case Test::RecordU32OrShort:
            holds = record.size() < test.offset + 4 || SupportTests::ReadU32(record, test.offset) == test.value;
            break;
        case Test::RecordU8:
            holds =
                record.size() > test.offset && (SupportTests::ReadU8(record, test.offset) != 0) == (test.value != 0);
            break;
        case Test::ArgNull:
            holds = entry.Arg(test.arg).value == 0;
            break;
        case Test::ArgSet:
            holds = entry.Arg(test.arg).value != 0;
            break;
    }
    return holds != test.negated;
}

constexpr std::uint32_t kUnsupportedVersion = 0x40000009;

std::uint32_t AnsweredCount(const SupportTests::JournalEntry& entry) {
    return SupportTests::ReadU32(entry.Record("pCount").answered, 0);
}

bool IsCountQuery(const SupportTests::JournalEntry& entry, const char* handles) {
    return entry.result == 0 && entry.Arg(handles).value == 0;
}

void Replace(std::string& text, std::string_view placeholder, const std::string& value) {
    // Goes on after the inserted value, so a value that contains the placeholder itself cannot
    // make the loop endless.
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
}

std::string Fill(const char* text, const Values& values) {
    std::string filled = text;
    Replace(filled, "{target}", values.target);
    Replace(filled, "{count}", values.count);
    Replace(filled, "{setting}", values.setting);
    Replace(filled, "{index}", values.index);
    Replace(filled, "{feature}", values.feature);
    return filled;
}

} // namespace

bool IsFor(const Row& row, std::string_view operation) {
    for (const std::string_view name : row.operations) {
        if (name == operation) {
            return true;
        }
    }
    return false;
}

std::vector<LogLine> Render(const List<Line>& lines, std::uint32_t callResult, const Values& values) {
    std::vector<LogLine> rendered;
    for (const Line& line : lines) {
        const std::string operation = Fill(line.operation, values);
        const std::string text = Fill(line.text, values);
        // An error line carries either the call's own result or the code fixed in the table.
        // Notices carry no code, so callResult has no effect on them.
        rendered.push_back(line.error ? FailureLine(operation, line.callResult ? callResult : line.code, text)
                                      : NoticeLine(operation, text));
    }
    return rendered;
}

std::vector<LogLine> LinesOf(Id id, std::uint32_t callResult, const Values& values) {
    // The Id is used as an index, so its values must follow the order of kRows.
    return Render(kRows[id].lines, callResult, values);
}

LogLine LineOf(Id id, std::uint32_t callResult, const Values& values) {
    const std::vector<LogLine> lines = LinesOf(id, callResult, values);
    EXPECT_EQ(lines.size(), 1u) << kRows[id].id << " is not a row of one line";
    return lines.empty() ? LogLine{} : lines.front();
}

LogLine LineOf(Id id, std::uint32_t callResult, std::uint32_t target) {
    return LineOf(id, callResult, Values{.target = std::to_string(target)});
}

std::string TextOf(Id id, const Values& values, std::size_t line) {
    return line < kRows[id].lines.size() ? Fill(kRows[id].lines.begin()[line].text, values) : std::string();
}

std::string TextOf(Id id, std::uint32_t target) {
    return TextOf(id, Values{.target = std::to_string(target)});
}

std::u16string TextOf16(Id id, const Values& values) {
    const std::string text = TextOf(id, values);
    return std::u16string(text.begin(), text.end()); // the table's texts are ASCII
}

std::u16string TextOf16(Id id, std::uint32_t target) {
    return TextOf16(id, Values{.target = std::to_string(target)});
}

std::vector<LogLine> Joined(std::initializer_list<std::vector<LogLine>> parts) {
    std::vector<LogLine> lines;
    for (const std::vector<LogLine>& part : parts) {
        lines.insert(lines.end(), part.begin(), part.end());
    }
    return lines;
}

std::string FeatureOperation(std::uint32_t feature) {
    // Reads the shared table with its other two macros defined as nothing, which leaves just the
    // number and operation pairs as map entries. The macros are undefined again so that another
    // inclusion can give them a different meaning.
    static const std::map<std::uint32_t, std::string> kOperations = {
#define VORKAL_FAILURE_LINE(id, operations, function, when, lines)
#define VORKAL_OWN_LINE(id, operations, when, lines)
#define VORKAL_FEATURE_OPERATION(number, operation) {number, operation},
#include "support/FailureLines.inc"
#undef VORKAL_FEATURE_OPERATION
#undef VORKAL_OWN_LINE
#undef VORKAL_FAILURE_LINE
    };
    const auto found = kOperations.find(feature);
    return found != kOperations.end() ? found->second : std::string();
}

bool Holds(const Row& row, const SupportTests::JournalEntry& entry, const SupportTests::JournalEntry* next) {
    if (row.function == nullptr || entry.function != row.function) {
        return false;
    }
    const When& when = row.when;
    switch (when.kind) {
        case When::Failed:
            return entry.result != 0 && Passes(when.first, entry) && Passes(when.second, entry);
        case When::FirstTryOfRecord:
            return entry.result == kUnsupportedVersion &&
                   SupportTests::ReadU8(Received(entry), Records::DeviceAdapterProperties::Version) != 0;
        case When::AnsweredNoCount:
            // The count is read after IsCountQuery has held, so failed calls and calls that pass a
            // handle array do not reach AnsweredCount.
            return IsCountQuery(entry, when.arg) && AnsweredCount(entry) == 0;
        case When::CountNotAsked:
            // A count of 3 followed by the same function with a handle array means the list was
            // asked for, and the row does not hold. It holds if the journal ends, another function
            // comes next, or the same function asks for a count again. The function names are
            // compared first because when.arg names one of that function's arguments.
            return IsCountQuery(entry, when.arg) && AnsweredCount(entry) != 0 &&
                   (next == nullptr || next->function != entry.function || next->Arg(when.arg).value == 0);
        case When::NoCall:
        case When::NullAdapter:
        case When::RefusedRequest:
            return false;
    }
    return false;
}

std::vector<const Row*> RowsFor(std::string_view operation, bool walks, const SupportTests::JournalEntry& entry,
                                const SupportTests::JournalEntry* next) {
    // The rows of each vendor function, in the table's order: a soak reads every call of its
    // journal through here.
    static const std::unordered_map<std::string_view, std::vector<const Row*>> kByFunction = [] {
        std::unordered_map<std::string_view, std::vector<const Row*>> rows;
        for (const Row& row : kRows) {
            if (row.function != nullptr) {
                rows[row.function].push_back(&row);
            }
        }
        return rows;
    }();
    std::vector<const Row*> rows;
    const auto found = kByFunction.find(entry.function);
    if (found == kByFunction.end()) {
        return rows;
    }
    // Each owner gives at most its first holding row, so the order of the table decides between
    // rows that overlap. The operation's own row comes before the walk's. A row that names both is
    // returned twice.
    for (const std::string_view owner : {operation, walks ? kWalk : std::string_view()}) {
        for (const Row* row : found->second) {
            if (!owner.empty() && IsFor(*row, owner) && Holds(*row, entry, next)) {
                rows.push_back(row);
                break;
            }
        }
    }
    return rows;
}

// Unlike RowsFor, this does not stop at the first match: all matching rows come back in table
// order.
std::vector<const Row*> OwnRows(std::string_view operation, When::Kind kind) {
    std::vector<const Row*> rows;
    for (const Row& row : kRows) {
        if (row.function == nullptr && row.when.kind == kind && IsFor(row, operation)) {
            rows.push_back(&row);
        }
    }
    return rows;
}

} // namespace SupportTests::FailureLines
