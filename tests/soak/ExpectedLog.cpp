/*
 * Rebuilds, from the calls one operation made, the log lines it should have written. ExpectedLines
 * feeds the journal entries in order to a Reader, which looks up the table rows that hold for a
 * call, fills their placeholders and appends the result to one shared list. The length of that
 * list doubles as the position in the logged lines where the next alternatives are compared, so
 * lines must be added in the order the operation writes them.
 */
#include "ExpectedLog.h"

#include <map>
#include <string>
#include <string_view>

#include "support/FailureLines.h"
#include "wrapper/Operations.h"

namespace SoakTests {

using SupportTests::LogLine;
namespace Lines = SupportTests::FailureLines;
namespace Records = SupportTests::Records;

namespace {

// The feature operation a video call's records name, for the {feature} of its lines.
std::string FeatureOf(const SupportTests::JournalEntry& entry) {
    std::string operation;
    if (entry.HasRecord("pFeatureCaps.FeatureDetails")) {
        operation = Lines::FeatureOperation(SupportTests::ReadU32(entry.Record("pFeatureCaps.FeatureDetails").received,
                                                                  Records::VideoProcessingFeatureDetails::Feature));
    } else if (entry.HasRecord("pFeature")) {
        operation = Lines::FeatureOperation(
            SupportTests::ReadU32(entry.Record("pFeature").received, Records::VideoProcessingFeatureGetSet::Feature));
    }
    return operation.empty() ? "(no feature operation)" : operation;
}

// Reads one operation's calls in order, keeping what the placeholders of later lines need:
// each display's target id as its properties read answered.
class Reader {
public:
    Reader(const SupportTests::Step& step, const std::vector<LogLine>& logged, std::vector<LogLine>& lines)
        : step_(step), logged_(logged), lines_(lines) {
        const auto* operation = VorkalApi::Operations::Find(step.operation);
        walks_ = operation != nullptr && operation->needs == VorkalApi::Operations::Needs::Displays;
    }

    void Read(const SupportTests::JournalEntry& entry, const SupportTests::JournalEntry* next) {
        if (entry.result == 0) {
            // For a refused request the row's arg names a vendor function; one successful call to
            // it is enough for Finish to add the refusal.
            for (const Lines::Row* row : refusals_) {
                answered_ = answered_ || entry.function == row->when.arg;
            }
            if (entry.function == "vklGetDisplayProperties") {
                // The handle passed first is the key, so a repeated read of the same display
                // replaces its id, and a failed one leaves the earlier id in place.
                targetIds_[entry.args.at(0).value] = SupportTests::ReadU32(entry.Record("pProperties").answered,
                                                                           Records::DisplayProperties::DisplayTargetId);
            }
        }
        const std::vector<const Lines::Row*> rows = Lines::RowsFor(step_.operation, walks_, entry, next);
        if (rows.empty()) {
            // A successful call without a row owes no line. A failed one does, and the bracketed
            // line names the function and operation that found no row.
            if (entry.result != 0) {
                lines_.push_back({"Error", "(no row of the failure lines for a failed " + entry.function + " in " +
                                               step_.operation + ")"});
            }
            return;
        }
        Lines::Values values;
        const auto found = targetIds_.find(entry.args.at(0).value);
        values.target = found != targetIds_.end() ? std::to_string(found->second) : "(unknown display)";
        values.count =
            entry.HasRecord("pCount") ? std::to_string(SupportTests::ReadU32(entry.Record("pCount").answered, 0)) : "";
        values.feature = FeatureOf(entry);
        // RowsFor gives at most two rows, one for the operation and one for the walk, so comparing
        // with the front is enough to drop a duplicate.
        std::vector<std::vector<LogLine>> choices;
        for (const Lines::Row* row : rows) {
            std::vector<LogLine> rendered = Lines::Render(row->lines, entry.result, values);
            if (choices.empty() || choices.front() != rendered) {
                choices.push_back(std::move(rendered));
            }
        }
        Take(choices);
    }

    // What follows the calls: the refusal of a request, once the call that tells the walk
    // found a display answered.
    void Finish() {
        for (const Lines::Row* row : refusals_) {
            if (step_.invalidPowerSetting && answered_) {
                Lines::Values values;
                values.setting = std::to_string(step_.powerSetting);
                Take({Lines::Render(row->lines, 0, values)});
            }
        }
    }

    void Take(const std::vector<std::vector<LogLine>>& choices) {
        const std::vector<LogLine>* taken = &choices.front();
        for (const std::vector<LogLine>& choice : choices) {
            const std::size_t at = lines_.size();
            if (at + choice.size() <= logged_.size() &&
                std::equal(choice.begin(), choice.end(), logged_.begin() + static_cast<std::ptrdiff_t>(at))) {
                taken = &choice;
                break;
            }
        }
        lines_.insert(lines_.end(), taken->begin(), taken->end());
    }

private:
    // Must stay declared before refusals_, whose initializer reads it: members are initialized in
    // declaration order.
    const SupportTests::Step& step_;
    const std::vector<LogLine>& logged_;
    std::vector<LogLine>& lines_;
    bool walks_ = false;
    std::map<std::uint64_t, std::uint32_t> targetIds_;
    // The rows of a refused request, and whether the call they wait for answered.
    std::vector<const Lines::Row*> refusals_ = Lines::OwnRows(step_.operation, Lines::When::RefusedRequest);
    bool answered_ = false;
};

// GetDisplaysInfo's journal reads adapter by adapter: each adapter it asks begins with its
// count query.
bool IsCountCall(const SupportTests::JournalEntry& entry) {
    return entry.function == "vklEnumerateDisplayOutputs" && entry.Arg("phDisplayOutputs").value == 0;
}

} // namespace

std::vector<LogLine> ExpectedLines(const SupportTests::Step& step,
                                   const std::vector<SupportTests::JournalEntry>& journal,
                                   const std::vector<std::uintptr_t>& adapterTable,
                                   const std::vector<LogLine>& logged) {
    std::vector<LogLine> lines;
    Reader reader(step, logged, lines);
    const auto next = [&](std::size_t i) { return i + 1 < journal.size() ? &journal[i + 1] : nullptr; };
    // An empty journal can also come from an adapter table of nothing but null entries. If the
    // NoCall rows give no lines, the work therefore goes on below, where each null entry still
    // gets its notice.
    if (journal.empty()) {
        for (const Lines::Row* row : Lines::OwnRows(step.operation, Lines::When::NoCall)) {
            reader.Take({Lines::Render(row->lines, 0, {})});
        }
        if (!lines.empty()) {
            return lines;
        }
    }
    const std::vector<const Lines::Row*> nullAdapter = Lines::OwnRows(step.operation, Lines::When::NullAdapter);
    if (nullAdapter.empty()) {
        for (std::size_t i = 0; i < journal.size(); ++i) {
            reader.Read(journal[i], next(i));
        }
        reader.Finish();
        return lines;
    }
    // Adapter by adapter: a null entry has its notice; every other one begins with its count call.
    std::size_t i = 0;
    // The index i runs on across adapters. For a table of A, null, B, the entries before the
    // second count call go to A, then the notice for index 1 is taken, then B reads from that
    // count call on.
    for (std::size_t adapter = 0; adapter < adapterTable.size(); ++adapter) {
        if (adapterTable[adapter] == 0) {
            Lines::Values values;
            values.index = std::to_string(adapter);
            for (const Lines::Row* row : nullAdapter) {
                reader.Take({Lines::Render(row->lines, 0, values)});
            }
            continue;
        }
        if (i >= journal.size()) {
            lines.push_back({"Error", "(adapter " + std::to_string(adapter) + " was not asked)"});
            break;
        }
        // Reads one entry before testing, because the entry at i is this adapter's own count call
        // and would end the loop at once.
        do {
            reader.Read(journal[i], next(i));
            ++i;
        } while (i < journal.size() && !IsCountCall(journal[i]));
    }
    reader.Finish();
    return lines;
}

} // namespace SoakTests
