// The benchmark binary's entry point. Besides Google Benchmark's own flags it takes
// --pairs_table=FILE and --allocations_table=FILE, where the paired table and the allocation
// table are written as well. The logger writes into a
// temporary folder for the whole run, so no benchmark touches the user's own log file.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "PairReport.h"
#include "Pairs.h"
#include "platform/Platform.h"
#include "shared/Logger.h"
#include "support/LogCapture.h"

namespace {

constexpr std::string_view kTableFlag = "--pairs_table=";
constexpr std::string_view kAllocationsFlag = "--allocations_table=";

} // namespace

int main(int argc, char** argv) {
    std::string tableFile;
    std::string allocationsFile;
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.substr(0, kTableFlag.size()) == kTableFlag) {
            tableFile = argument.substr(kTableFlag.size());
        } else if (argument.substr(0, kAllocationsFlag.size()) == kAllocationsFlag) {
            allocationsFile = argument.substr(kAllocationsFlag.size());
        } else {
            arguments.push_back(argv[i]);
        }
    }
    // The pairs registered themselves before main; an operation without one is not timed at all.
    const std::vector<std::string> unpaired = Bench::OperationsWithoutPair();
    for (const std::string& operation : unpaired) {
        std::cerr << "vorkal_bench: the operation " << operation
                  << " has no pair: register one beside its subsystem's (bench/<Subsystem>Bench.cpp, bench/Pairs.h)\n";
    }
    if (!unpaired.empty()) {
        return 1;
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
        return 2;
    }

    const std::filesystem::path folder = SupportTests::MakeTemporaryFolder("vorkal-bench");
    Shared::Logger::Instance().SetLogFilePath(Platform::Utf8ToUtf16((folder / "bench_log.txt").string()));

    Bench::PairReport report(tableFile, allocationsFile);
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();

    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return report.AnyRefused() ? 1 : 0;
}
