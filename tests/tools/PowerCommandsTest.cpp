// vorkalctl power, dpst and lace on a machine of one adapter with a panel that has every power
// feature: what each command shows, in JSON and as a table, and its exit status.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "RunVorkalctl.h"

namespace {

using Sim::PowerSetting;
using TestSupport::NonLogLines;
using TestSupport::RunVorkalctl;
using TestSupport::ToolRun;

// FBC on for DC / power saver; DPST 20..80 at 40 with EPSM supported and on; LACE on.
Sim::Scenario Machine() {
    return Sim::Scenario{}.add_adapter(Sim::Adapter{}.add_display(
        Sim::Display{}
            .set_target_id(7)
            .set_supported_features(1 | 2 | 4 | 16)
            .add_power_setting(PowerSetting{}.set_feature(1).set_plan(2).set_source(1).set_enable(true))
            .add_power_setting(PowerSetting{}
                                   .set_feature(4)
                                   .set_enable(true)
                                   .set_dpst_min_level(20)
                                   .set_dpst_max_level(80)
                                   .set_dpst_level(40)
                                   .set_dpst_supported_features(16 | 1)
                                   .set_dpst_enabled_features(16))
            .set_lace(Sim::Lace{}.set_enabled(true).set_max_map_entries(1).add_entry({300, 2}))));
}

class PowerCommandsTest : public TestSupport::ToolOnMachine {
protected:
    PowerCommandsTest() : ToolOnMachine(Machine()) {}
};

TEST_F(PowerCommandsTest, CommandsShowWhatTheLibraryReads) {
    struct Row {
        std::vector<std::string> arguments;
        const char* json;
    };
    const Row rows[] = {
        {{"power", "caps", "--adapter", "0"},
         R"({"caps": {"Fbc": true, "Psr": true, "Dpst": true, "Lrr": false, "Drrs": false, "Lace": true}})"},
        {{"power", "get", "--adapter", "0", "--feature", "fbc", "--source", "dc", "--plan", "power-saver"},
         R"({"setting": {"Setting": 1, "PowerSource": 1, "PowerPlan": 2, "Enable": true}})"},
        {{"power", "get", "--adapter", "0", "--feature", "FBC"},
         R"({"setting": {"Setting": 1, "PowerSource": 0, "PowerPlan": 0, "Enable": false}})"},
        {{"power", "set", "--adapter", "0", "--feature", "psr", "--enable", "on"},
         R"({"setting": {"Setting": 2, "PowerSource": 0, "PowerPlan": 0, "Enable": true}})"},
        {{"dpst", "get", "--adapter", "0"},
         R"({"dpst": {"PowerSource": 0, "PowerPlan": 0, "DpstEnable": true, "Level": 40, "MinLevel": 20, "MaxLevel": 80,
                      "EpsmSupported": true, "EpsmEnable": true, "OpstSupported": false}})"},
        // A change shows the display's state read back after it.
        {{"dpst", "set", "--adapter", "0", "--level", "300"},
         R"({"dpst": {"PowerSource": 0, "PowerPlan": 0, "DpstEnable": true, "Level": 80, "MinLevel": 20, "MaxLevel": 80,
                      "EpsmSupported": true, "EpsmEnable": true, "OpstSupported": false}})"},
        {{"dpst", "set", "--adapter", "0", "--epsm", "off"},
         R"({"dpst": {"PowerSource": 0, "PowerPlan": 0, "DpstEnable": true, "Level": 40, "MinLevel": 20, "MaxLevel": 80,
                      "EpsmSupported": true, "EpsmEnable": false, "OpstSupported": false}})"},
        {{"dpst", "set", "--adapter", "0", "--enable", "off"},
         R"({"dpst": {"PowerSource": 0, "PowerPlan": 0, "DpstEnable": false, "Level": 40, "MinLevel": 20, "MaxLevel": 80,
                      "EpsmSupported": true, "EpsmEnable": true, "OpstSupported": false}})"},
        {{"lace", "get", "--adapter", "0"}, R"({"lace": {"Enable": true}})"},
        {{"lace", "set", "--adapter", "0", "--enable", "off"}, R"({"lace": {"Enable": false}})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments[0] + " " + row.arguments[1] + " " + row.arguments.back());
        EXPECT_EQ(Json(row.arguments), nlohmann::json::parse(row.json));
    }
}

TEST_F(PowerCommandsTest, TableNamesTheChoices) {
    const ToolRun run =
        Run({"power", "get", "--adapter", "0", "--feature", "fbc", "--source", "dc", "--plan", "power-saver"}, false);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(NonLogLines(run.out),
              (std::vector<std::string>{"Feature  fbc", "Source   dc", "Plan     power-saver", "Enabled  yes"}));
}

TEST_F(PowerCommandsTest, ARefusedRequestPrintsNothingAndExitsOne) {
    const std::vector<std::vector<std::string>> refused = {
        {"power", "get", "--adapter", "0", "--feature", "lrr"}, // no display supports it
        {"power", "set", "--adapter", "1", "--feature", "fbc", "--enable", "on"},
        {"dpst", "get", "--adapter", "1"},
        {"lace", "set", "--adapter", "1", "--enable", "on"},
    };
    for (const auto& arguments : refused) {
        SCOPED_TRACE(arguments[0] + " " + arguments[1]);
        const ToolRun run = Run(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(PowerCommandsTest, CommandLinesThatCannotBeSentAreUsageErrors) {
    const std::vector<std::vector<std::string>> wrong = {
        {"power", "get", "--adapter", "0", "--feature", "dpst"},
        {"power", "set", "--adapter", "0", "--feature", "fbc"},
        {"power", "get", "--adapter", "0", "--feature", "fbc", "--plan", "quiet"},
        {"dpst", "set", "--adapter", "0"},
        {"dpst", "set", "--adapter", "0", "--level", "30", "--epsm", "on"},
        {"lace", "set", "--adapter", "0", "--enable", "maybe"},
    };
    for (const auto& arguments : wrong) {
        SCOPED_TRACE(arguments.back());
        EXPECT_EQ(Run(arguments).status, 2);
    }
}

} // namespace
