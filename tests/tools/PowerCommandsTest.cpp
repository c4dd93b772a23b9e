// vorkalctl power, dpst and lace on a machine of one adapter with a panel that has every power
// feature (and a second adapter without displays): what each command shows, in JSON and as a
// table, and what it says when it fails.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "support/FailureLines.h"
#include "RunVorkalctl.h"

namespace {

namespace FailureLines = SupportTests::FailureLines;

using SupportTests::PowerSetting;
using ToolsTests::NonLogLines;
using ToolsTests::RunVorkalctl;
using ToolsTests::ToolRun;

// FBC on for DC / power saver; DPST 20..80 at 40 with EPSM supported and on; LACE on.
SupportTests::Scenario Machine() {
    // The display supports four features, which the caps row below shows as Fbc, Psr, Dpst and
    // Lace. PSR is supported but has no setting of its own, so it reads as off until set. The DPST
    // setting names no plan or source, and the tests read it under balanced and ac. Changing a
    // number here changes the expected documents below.
    return SupportTests::Scenario{}
        .add_adapter(SupportTests::Adapter{}.add_display(
            SupportTests::Display{}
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
                .set_lace(SupportTests::Lace{}.set_enabled(true).set_max_map_entries(1).add_entry({300, 2}))))
        .add_adapter(SupportTests::Adapter{}); // without displays
}

class PowerCommandsTest : public ToolsTests::ToolOnMachine {
protected:
    // The base gets the machine, so tests pass Run and Json only the command's own words, without
    // --sim.
    PowerCommandsTest() : ToolOnMachine(Machine()) {}
};

TEST_F(PowerCommandsTest, CommandsShowWhatTheLibraryReads) {
    struct Row {
        std::vector<std::string> arguments;
        // Parsed before it is compared, so spacing and key order do not matter, but a missing or
        // extra key fails the row.
        const char* json;
    };
    // Each row starts from the machine as built: one sets the DPST level to 70, yet the next
    // expects 40 again. A row can therefore be added or moved without changing the others. Left
    // out, --source means ac and --plan balanced, which is why the second row finds FBC off
    // although it is on for dc and power-saver. That row also shows that a feature may be typed in
    // capitals and is printed in small letters.
    const Row rows[] = {
        {{"power", "caps", "--adapter", "0"},
         R"({"PowerCaps": {"Fbc": true, "Psr": true, "Dpst": true, "Lrr": false, "Drrs": false, "Lace": true}})"},
        {{"power", "get", "--adapter", "0", "--feature", "fbc", "--source", "dc", "--plan", "power-saver"},
         R"({"PowerSetting": {"Setting": "fbc", "PowerSource": "dc", "PowerPlan": "power-saver", "Enable": true}})"},
        {{"power", "get", "--adapter", "0", "--feature", "FBC"},
         R"({"PowerSetting": {"Setting": "fbc", "PowerSource": "ac", "PowerPlan": "balanced", "Enable": false}})"},
        {{"power", "set", "--adapter", "0", "--feature", "psr", "--enable", "on"},
         R"({"PowerSetting": {"Setting": "psr", "PowerSource": "ac", "PowerPlan": "balanced", "Enable": true},
             "Set": [{"Setting": "power/psr/balanced/ac", "Outcome": "applied", "Asked": true, "Expected": true,
                      "Before": false, "Now": true}]})"},
        {{"dpst", "get", "--adapter", "0"},
         R"({"Dpst": {"PowerSource": "ac", "PowerPlan": "balanced", "DpstEnable": true, "Level": 40, "MinLevel": 20, "MaxLevel": 80,
                      "EpsmSupported": true, "EpsmEnable": true, "OpstSupported": false}})"},
        // A change shows the display's state read back after it, and how the set was judged.
        {{"dpst", "set", "--adapter", "0", "--level", "70"},
         R"({"Dpst": {"PowerSource": "ac", "PowerPlan": "balanced", "DpstEnable": true, "Level": 70, "MinLevel": 20, "MaxLevel": 80,
                      "EpsmSupported": true, "EpsmEnable": true, "OpstSupported": false},
             "Set": [{"Setting": "dpst/balanced/ac/level", "Outcome": "applied", "Asked": 70, "Expected": 70,
                      "Before": 40, "Now": 70}]})"},
        {{"dpst", "set", "--adapter", "0", "--epsm", "off"},
         R"({"Dpst": {"PowerSource": "ac", "PowerPlan": "balanced", "DpstEnable": true, "Level": 40, "MinLevel": 20, "MaxLevel": 80,
                      "EpsmSupported": true, "EpsmEnable": false, "OpstSupported": false},
             "Set": [{"Setting": "dpst/balanced/ac/epsm", "Outcome": "applied", "Asked": false, "Expected": false,
                      "Before": true, "Now": false}]})"},
        {{"dpst", "set", "--adapter", "0", "--enable", "off"},
         R"({"Dpst": {"PowerSource": "ac", "PowerPlan": "balanced", "DpstEnable": false, "Level": 40, "MinLevel": 20, "MaxLevel": 80,
                      "EpsmSupported": true, "EpsmEnable": true, "OpstSupported": false},
             "Set": [{"Setting": "dpst/balanced/ac/enable", "Outcome": "applied", "Asked": false, "Expected": false,
                      "Before": true, "Now": false}]})"},
        {{"lace", "get", "--adapter", "0"}, R"({"Lace": {"Enable": true}})"},
        {{"lace", "set", "--adapter", "0", "--enable", "off"},
         R"({"Lace": {"Enable": false},
             "Set": [{"Setting": "lace", "Outcome": "applied", "Asked": false, "Expected": false, "Before": true,
                      "Now": false}]})"},
    };
    for (const Row& row : rows) {
        // The last word tells apart rows of the same command, such as the three dpst set rows, two
        // of which end in "off" and are then told apart by the documents printed.
        SCOPED_TRACE(row.arguments[0] + " " + row.arguments[1] + " " + row.arguments.back());
        EXPECT_EQ(Json(row.arguments), nlohmann::json::parse(row.json));
    }
}

TEST_F(PowerCommandsTest, TableNamesTheChoices) {
    // The false asks for the table; without it Run gives JSON, which the refusal test relies on.
    const ToolRun run =
        Run({"power", "get", "--adapter", "0", "--feature", "fbc", "--source", "dc", "--plan", "power-saver"}, false);
    EXPECT_EQ(run.status, 0) << run.err;
    // The lines are compared whole, padding included. Values start in the tenth column: the
    // longest label has seven letters and two spaces follow it, so "Plan" is followed by five.
    EXPECT_EQ(NonLogLines(run.out),
              (std::vector<std::string>{"Feature  fbc", "Source   dc", "Plan     power-saver", "Enabled  yes"}));
}

// The library logs nothing for these: the tool says what it sees, on standard error and in the
// JSON document's "Error".
TEST_F(PowerCommandsTest, ARefusedRequestSaysWhyAndExitsOne) {
    // `said` is the bare sentence: standard error puts "vorkalctl: " before it, while the
    // document's "Text" holds it alone. The adapter is compared as a number and the feature as a
    // string. The first row has a display that lacks the feature, the others an adapter without
    // displays.
    const struct {
        std::vector<std::string> arguments;
        std::string said;
        nlohmann::json adapter;
        nlohmann::json feature;
    } refused[] = {
        {{"power", "get", "--adapter", "0", "--feature", "lrr"},
         "no attached display of adapter 0 supports LRR",
         0,
         "LRR"},
        {{"power", "set", "--adapter", "1", "--feature", "fbc", "--enable", "on"},
         "adapter 1 has no attached display",
         1,
         "FBC"},
        {{"dpst", "get", "--adapter", "1"}, "adapter 1 has no attached display", 1, "DPST"},
        {{"dpst", "set", "--adapter", "1", "--enable", "on"}, "adapter 1 has no attached display", 1, "DPST"},
        {{"lace", "get", "--adapter", "1"}, "adapter 1 has no attached display", 1, "LACE"},
        {{"lace", "set", "--adapter", "1", "--enable", "on"}, "adapter 1 has no attached display", 1, "LACE"},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.said);
        const ToolRun run = Run(row.arguments);
        // The command line is well formed and only the machine cannot serve it, hence 1 and not
        // the 2 of a usage error.
        EXPECT_EQ(run.status, 1);
        // The newline in the searched text makes sure that nothing follows the sentence on its
        // line.
        EXPECT_NE(run.err.find("vorkalctl: " + row.said + "\n"), std::string::npos) << run.err;
        ASSERT_TRUE(nlohmann::json::accept(run.out)) << run.out;
        const nlohmann::json error = nlohmann::json::parse(run.out).at("Error");
        EXPECT_EQ(error.at("Text"), row.said);
        EXPECT_EQ(error.at("Adapter"), row.adapter);
        EXPECT_EQ(error.at("Feature"), row.feature);
        // The key must be present and null, as at() throws when it is missing. No vendor result
        // lies behind these refusals, unlike the failed call in the next test.
        EXPECT_EQ(error.at("ResultCode"), nullptr);
    }
}

// A vendor call that fails for one display of several fails the command, which names it.
TEST(PowerCommandsFailures, AFailedVendorCallOnAnyDisplayFailsTheCommand) {
    // Only display 7 fails its caps call; display 8 supports the same feature and has no failure
    // set. A command that skipped the failing display and answered from the other would end with 0
    // and be caught here.
    const SupportTests::Scenario machine = SupportTests::Scenario{}.add_adapter(
        SupportTests::Adapter{}
            .add_display(
                SupportTests::Display{}.set_target_id(7).set_supported_features(1).set_power_caps_result(0x40000001))
            .add_display(SupportTests::Display{}.set_target_id(8).set_supported_features(1)));
    SupportTests::TempFolder folder;
    const std::string scenario = ToolsTests::WriteScenario(folder, machine);
    // The vector type is spelled out because a range-for cannot deduce an element type from bare
    // nested braces. power get is here too: it must fail on the caps call although no failure is
    // set for reading the setting.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"power", "caps", "--adapter", "0"},
          std::vector<std::string>{"power", "get", "--adapter", "0", "--feature", "fbc"}}) {
        SCOPED_TRACE(command[1]);
        std::vector<std::string> arguments = {"--json", "--sim", scenario};
        arguments.insert(arguments.end(), command.begin(), command.end());
        const ToolRun run = RunVorkalctl(folder, arguments);
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_NE(run.err.find("vorkalctl: adapter 0"), std::string::npos) << run.err;
        // The 7 given to TextOf is the target id of the failing display, so the message must name
        // that one and not 8.
        EXPECT_NE(run.err.find("failed with 0x40000001 (VKL_RESULT_ERROR_NOT_LOADED): " +
                               FailureLines::TextOf(FailureLines::WalkCapsFail, 7)),
                  std::string::npos)
            << run.err;
        ASSERT_TRUE(nlohmann::json::accept(run.out)) << run.out;
        const nlohmann::json error = nlohmann::json::parse(run.out).at("Error");
        // JSON has no hexadecimal numbers, so the document carries this as 1073741825, while the
        // line on standard error shows it in hexadecimal.
        EXPECT_EQ(error.at("ResultCode"), 0x40000001);
        EXPECT_EQ(error.at("ResultName"), "VKL_RESULT_ERROR_NOT_LOADED");
        EXPECT_EQ(error.at("Message"), FailureLines::TextOf(FailureLines::WalkCapsFail, 7));
    }
}

TEST_F(PowerCommandsTest, CommandLinesThatCannotBeSentAreUsageErrors) {
    // Every row names adapter 0, which has a display with FBC, DPST and LACE, so status 2 can only
    // come from the words. In turn: DPST asked through power, a set without --enable, an unknown
    // plan, a dpst set with nothing to change, two changes at once, and a value that is neither on
    // nor off. The level 30 lies within 20..80, so it is the pair that is refused, not the number.
    const std::vector<std::vector<std::string>> wrong = {
        {"power", "get", "--adapter", "0", "--feature", "dpst"},
        {"power", "set", "--adapter", "0", "--feature", "fbc"},
        {"power", "get", "--adapter", "0", "--feature", "fbc", "--plan", "quiet"},
        {"dpst", "set", "--adapter", "0"},
        {"dpst", "set", "--adapter", "0", "--level", "30", "--epsm", "on"},
        {"lace", "set", "--adapter", "0", "--enable", "maybe"},
    };
    for (const auto& arguments : wrong) {
        // The last words of the rows all differ, so one is enough to name the row that failed.
        SCOPED_TRACE(arguments.back());
        EXPECT_EQ(Run(arguments).status, 2);
    }
}

} // namespace
