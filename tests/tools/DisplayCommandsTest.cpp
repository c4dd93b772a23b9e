// vorkalctl scaling and output-format: each command on a simulated display, as text and as
// JSON, and what a missing display, a failing vendor call or an incomplete request gives.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "support/FailureLines.h"
#include "RunVorkalctl.h"

namespace {

namespace FailureLines = SupportTests::FailureLines;

using SupportTests::Adapter;
using SupportTests::Display;
using SupportTests::Scaling;
using SupportTests::ScalingSettings;
using SupportTests::Scenario;
using SupportTests::TempFolder;
using SupportTests::WireFormat;
using SupportTests::WireFormatState;
using ToolsTests::NonLogLines;
using ToolsTests::RunVorkalctl;
using ToolsTests::ToolRun;

// Takes the numbers as the simulated library holds them, which are not the ones the tool prints.
// The tool's depth value is twice the depth here, and its encoding value is 2 shifted left by the
// model: Format(0, 4) is shown as BPC 8, color-depth-flag4, and encoding 2, color-model0. Model 1
// becomes encoding 4.
WireFormat Format(std::uint32_t model, std::uint32_t depth) {
    return WireFormat{}.set_color_model(model).set_color_depth(depth);
}

// Display 7 is centred, supports identity, centred, stretched and custom, and is in colour
// model 0 with depth flag 4 (default: depth flag 8). Display 9 fails every read.
Scenario Machine() {
    // 23 is 1 + 2 + 4 + 16, so aspect-ratio-centered-max (8) is the one type display 7 lacks. The
    // depth 6 is the flags 2 and 4 together. Display 9 has a different result code for each of its
    // three reads, so the code in an error message shows which call it came from.
    return Scenario{}.add_adapter(
        Adapter{}
            .add_display(Display{}
                             .set_target_id(7)
                             .set_scaling(Scaling{}.set_supported_types(23).set_current(
                                 ScalingSettings{}.set_type(2).set_enable(true)))
                             .set_wire_format(WireFormatState{}
                                                  .set_current(Format(0, 4))
                                                  .add_supported(Format(0, 6))
                                                  .add_supported(Format(1, 2))
                                                  .set_default_format(Format(0, 8))))
            .add_display(Display{}
                             .set_target_id(9)
                             .set_scaling(Scaling{}.set_caps_result(0x40000010).set_get_result(0x40000011))
                             .set_wire_format(WireFormatState{}.set_get_result(0x40000012))));
}

// Global options go in front of the command: with json set, the result is --json, --sim, the
// scenario and then the command's words. Both vectors are the function's own, so the rows of a
// table are not changed by a run.
std::vector<std::string> Arguments(const std::string& scenario, std::vector<std::string> command, bool json = false) {
    std::vector<std::string> arguments = {"--sim", scenario};
    if (json) {
        arguments.insert(arguments.begin(), "--json");
    }
    arguments.insert(arguments.end(), command.begin(), command.end());
    return arguments;
}

// Status, standard output without its log lines and standard error are each compared in full.
// Every run loads the scenario file again, so a set does not carry over to the next row: the set
// to stretched still finds centered before it, although the set to custom ran earlier. The rows
// can therefore be moved or removed freely.
TEST(DisplayCommandsTest, EachCommandShowsTheDisplaysValues) {
    // A set shows the values read back, then how it judged them.
    const auto set = [](const char* heading, std::vector<std::string> lines, std::vector<std::string> judged) {
        // Builds the expected output in the order it is printed: the heading, the values read
        // back, an empty line, "Set:" and the table of outcomes. The heading goes in at the front
        // last of all in writing but first in the text, so a row lists just the values themselves.
        lines.insert(lines.begin(), heading);
        lines.insert(lines.end(), {"", "Set:"});
        lines.insert(lines.end(), judged.begin(), judged.end());
        return lines;
    };
    // The supported depths are those of all formats together: depth 6 for model 0 and depth 2 for
    // model 1 give flags 2 and 4. In the forced row, 10 is 2 + 8, which is color-depth-flag1 and
    // color-depth-flag4; the first of them is not among the supported ones. Where a row sets the
    // encoding alone, the table shows "-" as the expected depth, since none was asked for.
    const struct {
        std::vector<std::string> command;
        std::vector<std::string> text;
        std::string err;
    } runs[] = {
        {{"scaling", "caps", "--adapter", "0", "--display", "7"},
         {"Supported  identity,centered,stretched,custom"},
         ""},
        {{"scaling", "get", "--adapter", "0", "--display", "7"},
         {"Type      centered", "Enabled   yes", "Custom X  0", "Custom Y  0"},
         ""},
        // The switch to custom scaling starts at 100 x 100; a second set gives the values asked.
        {{"scaling", "set", "--adapter", "0", "--display", "7", "--type", "custom", "--x", "80", "--y", "90"},
         set("Scaling:", {"Type      custom", "Enabled   yes", "Custom X  80", "Custom Y  90"},
             {"Setting  Outcome  Asked           Expected        Before    Now",
              "scaling  applied  custom 80 x 90  custom 80 x 90  centered  custom 80 x 90"}),
         ""},
        {{"scaling", "set", "--adapter", "0", "--display", "7", "--type", "4"},
         set("Scaling:", {"Type      stretched", "Enabled   yes", "Custom X  0", "Custom Y  0"},
             {"Setting  Outcome  Asked      Expected   Before    Now",
              "scaling  applied  stretched  stretched  centered  stretched"}),
         ""},
        {{"output-format", "get", "--adapter", "0", "--display", "7"},
         {"BPC                  color-depth-flag4", "Encoding             color-model0",
          "Supported BPC        color-depth-flag2,color-depth-flag4", "Supported encodings  color-model0,color-model1"},
         ""},
        // The encoding brings the lowest depth of model 0's first entry (flags 2 and 4): flag 2.
        {{"output-format", "set", "--adapter", "0", "--display", "7", "--encoding", "color-model1"},
         set("OutputFormat:",
             {"BPC                  color-depth-flag2", "Encoding             color-model1",
              "Supported BPC        color-depth-flag2,color-depth-flag4",
              "Supported encodings  color-model0,color-model1"},
             {"Setting        Outcome  Asked                            Expected         Before                        "
              "   Now",
              "output-format  applied  color-depth-flag2, color-model1  -, color-model1  color-depth-flag4, "
              "color-model0  color-depth-flag2, color-model1"}),
         "vorkalctl: warning: display 7: the depth becomes color-depth-flag2, the default depth of its current "
         "encoding color-model0 (a set of --bpc after it changes the depth alone)\n"},
        // Two depth flags, one of them not listed: sent only when forced.
        {{"output-format", "set", "--adapter", "0", "--display", "7", "--bpc", "10", "--force"},
         set("OutputFormat:",
             {"BPC                  color-depth-flag1,color-depth-flag4", "Encoding             color-model0",
              "Supported BPC        color-depth-flag2,color-depth-flag4",
              "Supported encodings  color-model0,color-model1"},
             {"Setting        Outcome  Asked                                              Expected                   "
              "                        Before                           Now",
              "output-format  applied  color-depth-flag1,color-depth-flag4, color-model0  "
              "color-depth-flag1,color-depth-flag4, color-model0  color-depth-flag4, color-model0  "
              "color-depth-flag1,color-depth-flag4, color-model0"}),
         ""},
        {{"output-format", "reset", "--adapter", "0", "--display", "7"},
         {"BPC                  color-depth-flag8", "Encoding             color-model0",
          "Supported BPC        color-depth-flag2,color-depth-flag4", "Supported encodings  color-model0,color-model1"},
         ""},
    };
    TempFolder folder;
    const std::string scenario = ToolsTests::WriteScenario(folder, Machine());
    for (const auto& run : runs) {
        SCOPED_TRACE(run.command[0] + " " + run.command[1]);
        const ToolRun result = RunVorkalctl(folder, Arguments(scenario, run.command));
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(NonLogLines(result.out), run.text);
        // Rows without a warning expect an empty text, so a new notice or warning on standard
        // error fails them too.
        EXPECT_EQ(result.err, run.err);
    }
}

TEST(DisplayCommandsTest, JsonUsesTheRecordsFieldNames) {
    // A set of bits is shown as its number and its names. The supported depths are 12, from 4 + 8,
    // and the supported encodings 6, from 2 + 4. The set to custom gives neither --x nor --y and
    // so shows the starting size of 100 x 100. CustomScalingX and CustomScalingY appear for the
    // custom type and are left out of "Before", where the type is centered.
    const struct {
        std::vector<std::string> command;
        const char* json;
    } runs[] = {
        {{"scaling", "caps", "--adapter", "0", "--display", "7"},
         R"({"ScalingCaps": {"ScalingType": {"Value": 23, "Names": ["identity", "centered", "stretched", "custom"]}}})"},
        {{"scaling", "set", "--adapter", "0", "--display", "7", "--type", "custom"},
         R"({"Scaling": {"ScalingType": {"Value": 16, "Names": ["custom"]}, "Enable": true, "CustomScalingX": 100, "CustomScalingY": 100},
             "Set": [{"Setting": "scaling", "Outcome": "applied",
                      "Asked": {"ScalingType": "custom", "Enable": true, "CustomScalingX": 100, "CustomScalingY": 100},
                      "Expected": {"ScalingType": "custom", "Enable": true, "CustomScalingX": 100, "CustomScalingY": 100},
                      "Before": {"ScalingType": "centered", "Enable": true},
                      "Now": {"ScalingType": "custom", "Enable": true, "CustomScalingX": 100, "CustomScalingY": 100}}]})"},
        {{"output-format", "get", "--adapter", "0", "--display", "7"},
         R"({"OutputFormat": {"OutputBPC": {"Value": 8, "Names": ["color-depth-flag4"]},
                              "OutputEncoding": {"Value": 2, "Names": ["color-model0"]},
                              "SupportedBPC": {"Value": 12, "Names": ["color-depth-flag2", "color-depth-flag4"]},
                              "SupportedEncoding": {"Value": 6, "Names": ["color-model0", "color-model1"]}}})"},
    };
    TempFolder folder;
    const std::string scenario = ToolsTests::WriteScenario(folder, Machine());
    for (const auto& run : runs) {
        SCOPED_TRACE(run.command[0] + " " + run.command[1]);
        const ToolRun result = RunVorkalctl(folder, Arguments(scenario, run.command, true));
        EXPECT_EQ(result.status, 0) << result.err;
        // parse throws on text that is not JSON, so this check comes first and ends the test with
        // the output in its message. The text is not filtered for log lines here: with --json, the
        // whole of standard output has to be one document.
        ASSERT_TRUE(nlohmann::ordered_json::accept(result.out)) << result.out;
        // Both sides are parsed and written out again, which removes the spaces and line breaks of
        // the literals above. ordered_json keeps the fields in the order they were read, so a
        // field that moved fails the comparison as much as a changed value.
        EXPECT_EQ(nlohmann::ordered_json::parse(result.out).dump(), nlohmann::ordered_json::parse(run.json).dump());
    }
}

TEST(DisplayCommandsTest, MissingDisplaysFailuresAndIncompleteRequests) {
    // Status 2 stands for a request that cannot be carried out as given: a display or adapter the
    // machine does not have, options missing or in conflict, an unknown value. Status 1 stands for
    // a vendor call that failed, and those rows repeat the codes Machine gives display 9. The set
    // of --bpc on display 9 fails with the code of the read, 0x40000012, because it never gets as
    // far as setting anything.
    const struct {
        std::vector<std::string> command;
        int status;
        std::string said; // on standard error
    } runs[] = {
        {{"scaling", "get", "--adapter", "0", "--display", "8"}, 2, "adapter 0 has no attached display 8"},
        {{"output-format", "reset", "--adapter", "1", "--display", "7"},
         2,
         "adapter 1 is out of range: the machine has adapter 0"},
        {{"scaling", "caps", "--adapter", "0", "--display", "9"},
         1,
         "vorkalctl: adapter 0, display 9: GetSupportedScalingCapability failed with 0x40000010: " +
             FailureLines::TextOf(FailureLines::ScalingCapsFail, 9) + "\n"},
        {{"scaling", "get", "--adapter", "0", "--display", "9"},
         1,
         "vorkalctl: adapter 0, display 9: GetCurrentScaling failed with 0x40000011: " +
             FailureLines::TextOf(FailureLines::ScalingReadFails, 9) + "\n"},
        // A set first reads the formats the display lists.
        {{"output-format", "set", "--adapter", "0", "--display", "9", "--bpc", "color-depth-flag2"},
         1,
         "vorkalctl: adapter 0, display 9: GetOverrideOutputFormat failed with 0x40000012: Failed: "
         "GetOverrideOutputFormat: vklGetSetWireFormat: 9\n"},
        {{"output-format", "set", "--adapter", "0", "--display", "7"},
         2,
         "vorkalctl: vorkalctl output-format set needs one of --bpc and --encoding (see vorkalctl help output-format "
         "set)\n"},
        {{"output-format", "set", "--adapter", "0", "--display", "7", "--bpc", "2", "--encoding", "4"},
         2,
         "vorkalctl: give only one of --bpc and --encoding (see vorkalctl help output-format set)\n"},
        {{"scaling", "set", "--adapter", "0", "--display", "7", "--type", "sideways"}, 2, "--type"},
    };
    TempFolder folder;
    const std::string scenario = ToolsTests::WriteScenario(folder, Machine());
    for (const auto& run : runs) {
        SCOPED_TRACE(run.said);
        const ToolRun result = RunVorkalctl(folder, Arguments(scenario, run.command));
        EXPECT_EQ(result.status, run.status);
        // Only a part of the text has to match, so a row can give as much of the message as
        // matters to it. The last one asks just that the option at fault, --type, is named.
        EXPECT_NE(result.err.find(run.said), std::string::npos) << result.err;
        // In text mode a failed command prints nothing but log lines on standard output; its
        // message goes to standard error alone.
        EXPECT_TRUE(NonLogLines(result.out).empty()) << result.out;
    }
}

} // namespace
