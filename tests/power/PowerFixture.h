// What the power suites share: the Wrapper fixture, and the vendor calls an operation made
// itself, apart from the ones that built its list of attached display details.
#pragma once

#include <string_view>
#include <vector>

#include "support/WrapperFixture.h"

namespace PowerTests {

using Sim::Adapter;
using Sim::Bytes;
using Sim::Display;
using Sim::JournalEntry;
using Sim::ReadU32;
using Sim::ReadU64;
using Sim::ReadU8;
using Sim::Scenario;
using TestSupport::FailureLine;
using TestSupport::LogLine;

class PowerFixture : public TestSupport::WrapperFixture {
protected:
    // The calls of `function` after the last capability read: the list of attached display
    // details is complete before an operation walks it, so these are the operation's own.
    std::vector<JournalEntry> OperationCalls(std::string_view function) const {
        const std::vector<JournalEntry> journal = sim.Journal();
        std::size_t start = 0;
        for (std::size_t i = 0; i < journal.size(); ++i) {
            if (journal[i].function == "vklGetPowerOptimizationCaps") {
                start = i + 1;
            }
        }
        std::vector<JournalEntry> calls;
        for (std::size_t i = start; i < journal.size(); ++i) {
            if (journal[i].function == function) {
                calls.push_back(journal[i]);
            }
        }
        return calls;
    }
};

} // namespace PowerTests
