// What the power suites share: the Wrapper fixture, and the settings calls an operation made
// itself, apart from the ones that built its list of attached display details.
#pragma once

#include <string_view>
#include <vector>

#include "support/FailureLines.h"
#include "support/WrapperFixture.h"

namespace PowerTests {

using SupportTests::Adapter;
using SupportTests::Bytes;
using SupportTests::Display;
using SupportTests::JournalEntry;
using SupportTests::Put;
using Settings = SupportTests::Records::PowerOptimizationSettings;
namespace FailureLines = SupportTests::FailureLines;
using SupportTests::LogLine;
using SupportTests::ReadU32;
using SupportTests::ReadU64;
using SupportTests::ReadU8;
using SupportTests::Scenario;

// A settings record as a request for the power saver plan on DC sends it: zero but for its
// Size, its key and `enable`.
inline Bytes PowerSaverOnDc(std::uint32_t feature, bool enable = false) {
    Bytes record(Settings::kSize, 0);
    Put(record, Settings::Size, Settings::kSize);
    Put(record, Settings::OptimizationPlan, 2); // power saver
    Put(record, Settings::OptimizationFeature, feature);
    Put(record, Settings::OptimizationEnable, enable ? 1 : 0);
    Put(record, Settings::OptimizationPowerSource, 1); // DC
    return record;
}

class PowerFixture : public SupportTests::WrapperFixture {
protected:
    // The settings calls of `function` for the power saver plan. Requests in these suites use
    // that plan, and the attached display details read only the balanced one, so these are
    // the operation's own.
    std::vector<JournalEntry> PowerSaverCalls(std::string_view function) const {
        std::vector<JournalEntry> calls;
        for (JournalEntry& call : sim.Calls(function)) {
            if (ReadU32(call.Record("pPowerOptimizationSettings").received, Settings::OptimizationPlan) == 2) {
                calls.push_back(std::move(call));
            }
        }
        return calls;
    }
};

} // namespace PowerTests
