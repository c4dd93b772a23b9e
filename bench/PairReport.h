// The console report of the benchmark binary: Google Benchmark's own lines as each benchmark
// finishes, then one table with a row per pair ("<operation>/pair/<case>", Pairs.h): the time
// per call of each side, the ratio ours / floor, the same ratio with the forwarder's name
// look-up taken out of both sides (our own cost alone), the allocations per call of both sides
// and the vendor calls per operation; then the allocations per call of every benchmark, pairs
// (ours) and sides of information alike. With repetitions the median is taken. The tables are
// Markdown, so that they can go into the documents as they are; each is also written to the
// file given to the constructor.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace Bench {

class PairReport : public benchmark::ConsoleReporter {
public:
    // Tabular, without colours, so that the output reads the same in a file.
    PairReport(std::string tableFile, std::string allocationsFile)
        : ConsoleReporter(OO_Tabular), tableFile_(std::move(tableFile)), allocationsFile_(std::move(allocationsFile)) {}

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    // True when a benchmark was refused (an operation that did not answer, a floor whose vendor
    // calls differ from ours): the binary then ends with a failure.
    bool AnyRefused() const { return anyRefused_; }

private:
    struct Figures {
        double nanoseconds = 0; // per call
        double allocations = 0; // per call
        std::string error;
    };
    struct Row {
        std::map<std::string, Figures> sides; // "ours", "floor", "info"
        double vendorCalls = 0;
        bool median = false;
    };

    std::string Table() const;
    std::string AllocationTable() const;
    // What the forwarder's name look-up costs one vendor call (0 when either pair is missing).
    double LookUpNanoseconds() const;

    std::string tableFile_;
    std::string allocationsFile_;
    bool anyRefused_ = false;
    std::vector<std::string> order_; // "<operation>/<case>" in the order first reported
    std::map<std::string, Row> rows_;
};

} // namespace Bench
