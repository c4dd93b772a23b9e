// vorkalctl diff and apply with a profile kept before a driver update: the adapters are matched
// by their vendor and device id, with a warning of what changed; --match exact keeps the strict
// rule; a profile none of whose adapters the machine has is a failure.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "tools/RunVorkalctl.h"

namespace {

using nlohmann::json;
using SupportTests::TempFolder;
using ToolsTests::RunVorkalctl;
using ToolsTests::ToolRun;

class AdapterMatchingCommand : public testing::Test {
protected:
    AdapterMatchingCommand() : machine_(json::parse(SupportTests::ReadFileBytes(ToolsTests::ExampleScenario()))) {
        profile_ = (folder_ / "office.json").string();
        EXPECT_EQ(RunVorkalctl(folder_, {"--sim", ToolsTests::ExampleScenario(), "save", "-o", profile_}).status, 0);
    }

    // The shipped machine after a driver update: the integrated adapter's revision 13, and its
    // panel's LACE off.
    std::string Updated() {
        json machine = machine_;
        machine["adapters"][0]["properties"]["PciRevisionId"] = 13;
        machine["adapters"][0]["displays"][0]["lace"]["LaceEnabled"] = false;
        return ToolsTests::WriteFile(folder_, "updated.json", machine.dump());
    }

    ToolRun Run(const std::string& scenario, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--json", "--sim", scenario});
        return RunVorkalctl(folder_, arguments);
    }

    TempFolder folder_;
    json machine_;
    std::string profile_;
};

constexpr char kWarning[] =
    "vorkalctl: warning: matched Simulated Integrated Graphics by vendor and device id: revision 12 is now 13\n";

TEST_F(AdapterMatchingCommand, AProfileKeptBeforeADriverUpdateStillApplies) {
    const std::string updated = Updated();
    const ToolRun diff = Run(updated, {"diff", profile_});
    EXPECT_EQ(diff.status, 0) << diff.err;
    EXPECT_NE(diff.err.find(kWarning), std::string::npos) << diff.err;

    const ToolRun apply = Run(updated, {"apply", profile_});
    EXPECT_EQ(apply.status, 0) << apply.err;
    EXPECT_NE(apply.err.find(kWarning), std::string::npos) << apply.err;
    const json results = json::parse(apply.out)["Results"];
    ASSERT_EQ(results.size(), 1u) << apply.out;
    EXPECT_EQ(results[0]["Setting"], "lace");
    EXPECT_EQ(results[0]["Result"], "applied");
}

// The strict rule: the updated adapter's settings are not present, while the other adapter
// still matches, so the run succeeds and sets nothing.
TEST_F(AdapterMatchingCommand, MatchExactKeepsTheStrictRule) {
    const ToolRun apply = Run(Updated(), {"apply", profile_, "--match", "exact"});
    EXPECT_EQ(apply.status, 0) << apply.err;
    EXPECT_EQ(apply.err.find("warning: matched"), std::string::npos) << apply.err;
    const json results = json::parse(apply.out)["Results"];
    ASSERT_FALSE(results.empty()) << apply.out;
    for (const json& result : results) {
        EXPECT_EQ(result["Result"], "adapter not present") << result;
    }
}

TEST_F(AdapterMatchingCommand, AProfileOfAnotherMachineFails) {
    json machine = machine_;
    for (json& adapter : machine["adapters"]) {
        adapter["properties"]["PciDeviceId"] = "0x1234";
    }
    const std::string other = ToolsTests::WriteFile(folder_, "other.json", machine.dump());
    for (const char* command : {"diff", "apply"}) {
        SCOPED_TRACE(command);
        const ToolRun run = Run(other, {command, profile_});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("vorkalctl: nothing in " + profile_ +
                               " matches this machine: it wants Simulated Integrated Graphics (0x7E57:0x46A6 rev "
                               "12), Simulated Discrete Graphics (0x7E57:0x56A0 rev 8); the machine has Simulated "
                               "Integrated Graphics (0x7E57:0x1234 rev 12), Simulated Discrete Graphics "
                               "(0x7E57:0x1234 rev 8)\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(json::parse(run.out)["Error"]["ExitStatus"], 1);
    }
}

} // namespace
