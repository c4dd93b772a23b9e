// The fixture of the Wrapper suites: a log capture, the simulated VorkalLib and one Wrapper.
//
//   TEST_F(WrapperFixture, ...) {
//       Enumerate(Scenario{}.add_adapter(Adapter{}.add_display(Display{}.set_target_id(7))));
//       ... call wrapper ...; EXPECT_EQ(NewLines(), ...); EXPECT_EQ(sim.Calls("..."), ...);
//   }
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/SimEnvironment.h"
#include "wrapper/Wrapper.h"

namespace SupportTests {

class WrapperFixture : public testing::Test {
protected:
    // Loads the scenario and opens the wrapper's vendor context.
    void Open(const SupportTests::Scenario& scenario) {
        sim.Load(scenario);
        ASSERT_TRUE(wrapper.InitializeVorkalLibraryHandle());
    }

    // Open, then both inventories; the journal and the log start empty afterwards, so a test
    // sees only what its own calls did.
    void Enumerate(const SupportTests::Scenario& scenario) {
        Open(scenario);
        wrapper.GetAdaptersInfo();
        wrapper.GetDisplaysInfo();
        sim.ClearJournal();
        MarkLog();
    }

    // The log lines written since the last MarkLog (or since the start).
    std::vector<LogLine> NewLines() const {
        std::vector<LogLine> lines = log.Lines();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(mark_, lines.size())));
        return lines;
    }
    void MarkLog() { mark_ = log.Lines().size(); }

    void TearDown() override { wrapper.CloseVorkalLibraryHandle(); }

    LogCapture log; // first: it outlives everything that may log
    SupportTests::SimEnvironment sim;
    VorkalApi::Wrapper wrapper;

private:
    std::size_t mark_ = 0;
};

// "operation. Failed with error code: 0xCODE. ErrorMessage: description" as an Error line.
inline LogLine FailureLine(const std::string& operation, std::uint32_t code, const std::string& description) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", code);
    return {"Error", operation + ". Failed with error code: 0x" + hex + ". ErrorMessage: " + description};
}

inline LogLine NoticeLine(const std::string& operation, const std::string& notice) {
    return {"Info", operation + ". " + notice};
}

} // namespace SupportTests
