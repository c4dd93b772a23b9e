// The soak: for each seed, one host session against the simulated VorkalLib in chaos mode
// (sim/Chaos.cpp): open, list, every public operation with random requests, re-lists in
// between, close. Whatever the answers, each call must end as its operation allows and keep
// the caller's record where a failure must, and the log must hold exactly the lines the
// journal of its vendor calls calls for, by the table of the failure lines
// (ExpectedLog.cpp, support/FailureLines.inc). Under the sanitizer build a memory
// error or leak ends the test too.
//
// The seeds are split into chunks that run as test cases of their own (in parallel under
// ctest). VORKAL_SOAK_SEEDS="first:count" replaces the CI range, e.g. VORKAL_SOAK_SEEDS=1:20000
// for a long run, or VORKAL_SOAK_SEEDS=<seed>:1 to repeat one seed a failure names.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ExpectedLog.h"
#include "support/HostSession.h"
#include "sim/SimControl.h"
#include "support/LogCapture.h"
#include "support/SimEnvironment.h"
#include "support/WrapperTestAccess.h"

namespace SoakTests {
namespace {

constexpr int kChunks = 8;
#if defined(_WIN32)
// Under Wine each session is slower, and our operator new cannot be put in the library's path
// (FailingAllocation.cpp), so no count near 2^32-1 is drawn.
constexpr std::uint64_t kCiSeeds = 48;
constexpr std::uint32_t kChaosFlags = VKLSIM_CHAOS_ANSWERS;
#else
constexpr std::uint64_t kCiSeeds = 400;
constexpr std::uint32_t kChaosFlags = VKLSIM_CHAOS_ANSWERS | VKLSIM_CHAOS_HUGE_COUNTS;
#endif
constexpr int kOperationsPerSession = 24;

struct SeedRange {
    std::uint64_t first = 1;
    std::uint64_t count = kCiSeeds;
};

SeedRange Seeds() {
    SeedRange range;
    if (const char* text = std::getenv("VORKAL_SOAK_SEEDS"); text != nullptr && *text != 0) {
        char* end = nullptr;
        range.first = std::strtoull(text, &end, 0);
        range.count = *end == ':' ? std::strtoull(end + 1, nullptr, 0) : 1;
    }
    return range;
}

struct Figures {
    std::uint64_t seeds = 0;
    std::uint64_t operations = 0;
    std::uint64_t failedCalls = 0; // vendor calls answered with a failure code
    std::uint64_t exceptions = 0;  // range exceptions and failed allocations that reached the host
};

std::vector<std::uintptr_t> AdapterTable(const VorkalApi::Wrapper& wrapper) {
    std::vector<std::uintptr_t> table;
    for (auto* handle : VorkalApi::WrapperTestAccess::AdapterHandles(wrapper)) {
        table.push_back(reinterpret_cast<std::uintptr_t>(handle));
    }
    return table;
}

// One seed's session; stops at its first broken rule, so a failure names one call.
void RunSession(std::uint64_t seed, Figures& figures) {
    SupportTests::LogCapture log;
    SupportTests::SimEnvironment sim;
    VorkalApi::Wrapper wrapper;
    sim.SetChaos(seed, kChaosFlags);
    sim.ClearJournal();
    SupportTests::HostSession session(wrapper, ~seed);
    std::size_t seen = 0;
    const auto check = [&](SupportTests::Step step, const std::vector<std::uintptr_t>& table) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " (VORKAL_SOAK_SEEDS=" + std::to_string(seed) + ":1), call " +
                     std::to_string(figures.operations) + ": " + step.operation);
        ++figures.operations;
        figures.exceptions +=
            step.outcome == SupportTests::Outcome::RangeException || step.outcome == SupportTests::Outcome::BadAlloc
                ? 1
                : 0;
        EXPECT_EQ(step.violation, "");
        const std::vector<SupportTests::JournalEntry> journal = sim.Journal();
        sim.ClearJournal();
        for (const SupportTests::JournalEntry& entry : journal) {
            figures.failedCalls += entry.result != 0 ? 1 : 0;
        }
        std::vector<SupportTests::LogLine> lines = log.Lines();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(seen, lines.size())));
        seen += lines.size();
        EXPECT_EQ(lines, ExpectedLines(step, journal, table, lines));
        return !testing::Test::HasFailure();
    };
    const auto run = [&](auto call) {
        const std::vector<std::uintptr_t> table = AdapterTable(wrapper);
        return check(call(), table);
    };
    ++figures.seeds;
    if (!run([&] { return session.Open(); }) || !run([&] { return session.ListAdapters(); }) ||
        !run([&] { return session.ListDisplays(); })) {
        return;
    }
    for (int i = 0; i < kOperationsPerSession; ++i) {
        if (!run([&] { return session.Next(); })) {
            return;
        }
    }
    run([&] { return session.Close(); });
}

class SoakChunk : public testing::TestWithParam<int> {};

TEST_P(SoakChunk, EverySessionEndsAsItsOperationsAllowAndLogsWhatItsAnswersCallFor) {
    const SeedRange range = Seeds();
    Figures figures;
    for (std::uint64_t seed = range.first + static_cast<std::uint64_t>(GetParam()); seed < range.first + range.count;
         seed += kChunks) {
        RunSession(seed, figures);
        if (HasFailure()) {
            break;
        }
    }
    std::printf(
        "soak chunk %d: %llu seeds, %llu operations, %llu failed vendor calls, %llu exceptions to the host\n",
        GetParam(), static_cast<unsigned long long>(figures.seeds), static_cast<unsigned long long>(figures.operations),
        static_cast<unsigned long long>(figures.failedCalls), static_cast<unsigned long long>(figures.exceptions));
}

INSTANTIATE_TEST_SUITE_P(Seeds, SoakChunk, testing::Range(0, kChunks));

} // namespace
} // namespace SoakTests
