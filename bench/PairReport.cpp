/*
 * Gathers the figures of finished benchmarks into rows and prints them as Markdown tables.
 * ReportRuns splits each run's name into a key and a side and stores the figures in rows_, while
 * order_ remembers the order in which keys first came. Finalize then builds both tables from these
 * two members, so it has to come after the runs. Table also needs the forwarder's own two pairs,
 * from which LookUpNanoseconds derives the cost it takes out of the other rows.
 */
#include "PairReport.h"

#include <cstdio>
#include <fstream>

#include "Pairs.h"

namespace Bench {

namespace {

struct Name {
    std::string key;  // "<operation>/<case>"
    std::string side; // "pair" or "info"
};

// "<operation>/<side>[/<case>]"; the case may hold further slashes.
Name Split(const std::string& name) {
    // "GetSetLace set/pair/4 displays" gives the key "GetSetLace set/4 displays" and the side
    // "pair". Without a case, "X/pair" gives the key "X"; without a slash the side stays empty.
    const std::size_t first = name.find('/');
    if (first == std::string::npos) {
        return {name, ""};
    }
    const std::size_t second = name.find('/', first + 1);
    const std::string operation = name.substr(0, first);
    if (second == std::string::npos) {
        return {operation, name.substr(first + 1)};
    }
    return {operation + "/" + name.substr(second + 1), name.substr(first + 1, second - first - 1)};
}

// A missing counter reads as 0: a refused pair ends before its counters are set, and a bare pair
// sets no vendor calls.
double CounterOf(const benchmark::BenchmarkReporter::Run& run, const char* name) {
    const auto found = run.counters.find(name);
    return found != run.counters.end() ? found->second.value : 0;
}

std::string Format(const char* format, double value) {
    char text[32];
    // snprintf cuts the text to the 31 characters that fit, so a huge value is shortened and
    // cannot overrun the buffer.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

void PairReport::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        // Of the aggregates only the median is kept; the mean, the deviation and the others would
        // otherwise overwrite the row.
        if (run.run_type == Run::RT_Aggregate && !median) {
            continue;
        }
        const Name name = Split(run.run_name.function_name);
        // Tested before rows_[name.key] below creates the row, so that each key enters order_
        // once.
        if (rows_.find(name.key) == rows_.end()) {
            order_.push_back(name.key);
        }
        Row& row = rows_[name.key];
        if (row.median && !median) {
            continue; // a repetition after the median was taken changes nothing
        }
        row.median = median;
        anyRefused_ = anyRefused_ || run.error_occurred;
        const std::string error = run.error_occurred ? run.error_message : std::string();
        // A pair arrives as one run whose own time covers both sides, so the figures of each side
        // come from the counters. An error belongs to the pair as a whole and is stored on both
        // sides.
        if (name.side == "pair") {
            row.sides["ours"] = {CounterOf(run, kOursNanoseconds), CounterOf(run, kOursAllocations), error};
            row.sides["floor"] = {CounterOf(run, kFloorNanoseconds), CounterOf(run, kFloorAllocations), error};
            row.vendorCalls = CounterOf(run, kVendorCalls);
        } else {
            // Times are reported in nanoseconds, the default unit.
            row.sides[name.side] = {run.GetAdjustedRealTime(), CounterOf(run, kAllocations), error};
        }
    }
}

// Subtracts the floor of the reference from the floor of the look-up pair: 60 ns against 15 ns
// gives 45 ns per vendor call. A refused side counts as missing. Noise can make the difference
// negative, which Table treats like 0.
double PairReport::LookUpNanoseconds() const {
    const auto side = [this](const char* label) -> const Figures* {
        const auto row = rows_.find(std::string(kForwarderOperation) + "/" + label);
        if (row == rows_.end()) {
            return nullptr;
        }
        const auto floor = row->second.sides.find("floor");
        return floor != row->second.sides.end() && floor->second.error.empty() ? &floor->second : nullptr;
    };
    const Figures* lookUp = side(kLookUpCase);
    const Figures* once = side(kLookedUpOnceCase);
    return lookUp != nullptr && once != nullptr ? lookUp->nanoseconds - once->nanoseconds : 0;
}

std::string PairReport::Table() const {
    const double lookUp = LookUpNanoseconds();
    std::string table = "| operation | case | ours (ns) | floor (ns) | ours / floor | ours / floor, look-up out | "
                        "allocs ours | allocs floor | vendor calls |\n"
                        "|---|---|---:|---:|---:|---:|---:|---:|---:|\n";
    for (const std::string& key : order_) {
        const Row& row = rows_.at(key);
        const auto ours = row.sides.find("ours");
        const auto floor = row.sides.find("floor");
        // A row that holds only a side of information has no ratio and appears in the allocation
        // table alone.
        if (ours == row.sides.end() || floor == row.sides.end()) {
            continue;
        }
        const std::size_t slash = key.find('/');
        const std::string label = slash == std::string::npos ? "" : key.substr(slash + 1);
        std::string line = "| " + key.substr(0, slash) + " | " + label + " | ";
        if (!ours->second.error.empty() || !floor->second.error.empty()) {
            // The message takes the first figure column and six empty cells follow, which keeps
            // the row at nine columns.
            line += "refused: " + (ours->second.error.empty() ? floor->second.error : ours->second.error) +
                    " | | | | | | |";
        } else {
            // Each side pays the look-up once per vendor call; the reference's floor pays none.
            const double taken = lookUp * row.vendorCalls;
            const bool reference = key == std::string(kForwarderOperation) + "/" + kLookedUpOnceCase;
            // With ours at 1000 ns, the floor at 800 ns, a look-up of 50 ns and 4 vendor calls,
            // 200 ns leave both sides: 800 / 600 gives 1.333, where the plain ratio is 1.250. The
            // cell stays empty without a look-up cost or vendor calls, and for the reference.
            const std::string own =
                lookUp > 0 && row.vendorCalls > 0 && !reference
                    ? Format("%.3f", (ours->second.nanoseconds - taken) / (floor->second.nanoseconds - taken))
                    : "";
            line += Format("%.0f", ours->second.nanoseconds) + " | " + Format("%.0f", floor->second.nanoseconds) +
                    " | " + Format("%.3f", ours->second.nanoseconds / floor->second.nanoseconds) + " | " + own + " | " +
                    Format("%.1f", ours->second.allocations) + " | " + Format("%.1f", floor->second.allocations) +
                    " | " + Format("%.0f", row.vendorCalls) + " |";
        }
        table += line + "\n";
    }
    return table;
}

std::string PairReport::AllocationTable() const {
    std::string table = "| operation | case | allocations per call |\n|---|---|---:|\n";
    for (const std::string& key : order_) {
        const Row& row = rows_.at(key);
        const auto ours = row.sides.find("ours");
        // Ours wins when a row has both a pair and a side of information under the same key.
        const auto measured = ours != row.sides.end() ? ours : row.sides.find("info");
        if (measured == row.sides.end() || !measured->second.error.empty()) {
            continue;
        }
        const std::size_t slash = key.find('/');
        table += "| " + key.substr(0, slash) + " | " + (slash == std::string::npos ? "" : key.substr(slash + 1)) +
                 " | " + Format("%.1f", measured->second.allocations) + " |\n";
    }
    return table;
}

void PairReport::Finalize() {
    const std::string table = Table();
    const std::string allocations = AllocationTable();
    GetOutputStream() << "\n" << table << "\n" << allocations;
    // An empty file name means that the table goes to the output stream only; an existing file is
    // replaced.
    if (!tableFile_.empty()) {
        std::ofstream(tableFile_) << table;
    }
    if (!allocationsFile_.empty()) {
        std::ofstream(allocationsFile_) << allocations;
    }
    ConsoleReporter::Finalize();
}

} // namespace Bench
