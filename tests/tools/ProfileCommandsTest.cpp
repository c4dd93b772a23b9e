// vorkalctl save, diff, apply and watch: by their output and by the vendor calls the
// simulator's journal (VORKAL_SIM_JOURNAL) records for each run.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h> // mkfifo
#endif

#include "support/FailureLines.h"
#include "report/SchemaCheck.h"
#include "sim/RecordLayouts.h"
#include "tools/RunVorkalctl.h"

namespace {

namespace FailureLines = SupportTests::FailureLines;

using nlohmann::json;
using SupportTests::TempFolder;
using ToolsTests::RunVorkalctl;
using ToolsTests::ToolRun;

json ReadJson(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return json::parse(text.str());
}

std::uint32_t U32At(const std::string& hex, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(std::stoul(hex.substr(2 * (offset + i), 2), nullptr, 16)) << (8 * i);
    }
    return value;
}

class ProfileCommands : public testing::Test {
protected:
    ProfileCommands() : saved_(ReadJson(ToolsTests::ExampleScenario())) {}

    // Runs the tool with --json on `scenario` (a file), the journal of the run kept.
    ToolRun Run(const std::string& scenario, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--json", "--sim", scenario});
        const std::string journal = (folder_ / ("journal" + std::to_string(++runs_) + ".jsonl")).string();
        journal_ = journal;
        return RunVorkalctl(folder_, arguments, {{"VORKAL_SIM_JOURNAL", journal}});
    }

    // The set calls of the last run, each by its function and what it sets.
    std::vector<std::string> SetCalls() const {
        std::vector<std::string> calls;
        std::ifstream file(journal_, std::ios::binary);
        for (std::string line; std::getline(file, line);) {
            const json entry = json::parse(line);
            if (!entry.contains("function")) {
                continue; // the {"dropped": N} line
            }
            const std::string function = entry["function"];
            const std::string record =
                entry["records"].empty() ? std::string() : entry["records"][0]["received"].get<std::string>();
            using Config = VorkalSim::Records::GetSetWireFormatConfig;
            using Format = VorkalSim::Records::WireFormat;
            if (function == "vklGetSetWireFormat" && U32At(record, Config::WireFormatOperation.offset) == 1) {
                const std::size_t format = Config::WireFormat.offset;
                calls.push_back(function + " model " +
                                std::to_string(U32At(record, format + Format::ColorModel.offset)) + " depth " +
                                std::to_string(U32At(record, format + Format::ColorDepth.offset)));
            } else if (function.rfind("vklSet", 0) == 0 && function != "vklSetRuntimePath") {
                calls.push_back(function);
            }
        }
        return calls;
    }

    // The shipped machine with other settings: FBC off and DPST level 6 on the panel, LACE off,
    // the monitor stretched and in colour model 1.
    std::string Changed(const std::string& extraScaling = "") {
        json changed = saved_;
        json& panel = changed["adapters"][0]["displays"][0];
        panel["power_settings"][0]["OptimizationEnable"] = false;
        panel["power_settings"][2]["DpstLevel"] = 6;
        panel["lace"]["LaceEnabled"] = false;
        json& monitor = changed["adapters"][0]["displays"][1];
        monitor["scaling"]["current"]["ScalingTypeValue"] = 4;
        if (!extraScaling.empty()) {
            monitor["scaling"]["set_result"] = extraScaling;
        }
        monitor["wire_format"]["WireFormat"] = {{"ColorModel", 1}, {"ColorDepth", 2}};
        return ToolsTests::WriteFile(folder_, "changed" + std::to_string(++runs_) + ".json", changed.dump());
    }

    std::string Save() {
        const std::string profile = (folder_ / "profile.json").string();
        const ToolRun run = Run(ToolsTests::ExampleScenario(), {"save", "-o", profile});
        EXPECT_EQ(run.status, 0) << run.err;
        return profile;
    }

    TempFolder folder_;
    json saved_;
    std::string journal_;
    int runs_ = 0;
};

std::vector<std::string> Column(const json& rows, const std::string& key) {
    std::vector<std::string> values;
    for (const json& row : rows) {
        values.push_back(row[key].is_string() ? row[key].get<std::string>() : row[key].dump());
    }
    return values;
}

const std::vector<std::string> kDifferingSettings = {"power/fbc/balanced/ac", "dpst/balanced/ac/level", "lace",
                                                     "scaling", "output-format"};

TEST_F(ProfileCommands, SaveWritesADocumentOfItsSchemaAndSetsNothing) {
    const std::string profile = Save();
    EXPECT_EQ(SetCalls(), std::vector<std::string>{});
    const json document = ReadJson(profile);
    EXPECT_EQ(ReportTests::CheckSchema(document, ReadJson(VORKAL_PROFILE_SCHEMA)), "");
    EXPECT_EQ(document["Version"], 2);
    EXPECT_EQ(document["Machine"]["Adapters"][0]["Name"], "Simulated Integrated Graphics");
    const json& panel = document["Adapters"][0]["Displays"][0];
    EXPECT_EQ(panel["TargetId"], 4352);
    EXPECT_EQ(panel["Settings"]["scaling"], json({{"ScalingType", "stretched"}, {"Enable", true}}));
    EXPECT_EQ(document["Adapters"][0]["Settings"]["dpst/balanced/dc/level"], 5);
}

// `save -o -` prints the profile alone, in both outputs, so that what it prints is the file
// `save -o FILE` writes (once the tables of the library's lines and what was saved went beside
// it on standard output, and with --json the profile went to standard error).
TEST_F(ProfileCommands, SaveToStandardOutputPrintsTheProfileAlone) {
    const json written = ReadJson(Save());
    for (const bool asJson : {true, false}) {
        std::vector<std::string> arguments = {"--sim", ToolsTests::ExampleScenario(), "save", "-o", "-"};
        if (asJson) {
            arguments.insert(arguments.begin(), "--json");
        }
        const ToolRun run = RunVorkalctl(folder_, arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_TRUE(json::accept(run.out)) << (asJson ? "--json: " : "text: ") << run.out;
        EXPECT_EQ(json::parse(run.out), written) << (asJson ? "--json" : "text");
        EXPECT_EQ(run.err.find("\"Version\""), std::string::npos) << run.err;
    }
}

// A profile of the first format (lower-case keys, NaN as a text) as an earlier release saved
// it: it still applies, except the setting holding NaN, which is left out with a warning.
TEST_F(ProfileCommands, AProfileOfVersionOneStillApplies) {
    const std::string profile = ToolsTests::WriteFile(folder_, "version1.json", R"({
      "version": 1,
      "machine": {"adapters": [{"VendorId": 32343, "DeviceId": 18086, "RevisionId": 12,
                                "Name": "Simulated Integrated Graphics", "Ordinal": 0}]},
      "adapters": [{
        "adapter": 0, "AdapterIndex": 0, "AdapterId": {"LowPart": 50417, "HighPart": 0},
        "settings": {
          "power/fbc/balanced/ac": true, "dpst/balanced/ac/level": 3, "lace": true,
          "video/standard-color-correction": {"Enable": false, "Brightness": "nan", "Contrast": 1.0, "Hue": 0.0,
                                              "Saturation": 1.0}
        },
        "displays": [{"TargetId": 4353, "settings": {
          "scaling": {"ScalingType": "identity", "Enable": true},
          "output-format": {"OutputBPC": "color-depth-flag4", "OutputEncoding": "color-model0"}}}]
      }]
    })");
    const ToolRun apply = Run(Changed(), {"apply", profile});
    ASSERT_EQ(apply.status, 0) << apply.err;
    const json output = json::parse(apply.out);
    EXPECT_EQ(Column(output["Differences"], "Setting"), kDifferingSettings);
    EXPECT_EQ(Column(output["Results"], "Result"), std::vector<std::string>(5, "applied"));
    EXPECT_EQ(SetCalls().size(), 6u);
    EXPECT_NE(apply.err.find("version1.json: video/standard-color-correction of Simulated Integrated Graphics "
                             "(0x7E57:0x46A6 rev 12) left out of the profile: its Brightness is not a finite number"),
              std::string::npos)
        << apply.err;
}

// A float the vendor reports as NaN cannot be set back (the library would write the range's
// default instead), so save leaves its setting out, and apply does not touch it.
TEST_F(ProfileCommands, ASettingHoldingNaNIsNotSavedAndNotApplied) {
    json machine = saved_;
    machine["adapters"][0]["video_features"]["standard_color_correction"]["values"]["BrightnessValue"] = "nan";
    const std::string notANumber = ToolsTests::WriteFile(folder_, "nan.json", machine.dump());
    const std::string profile = (folder_ / "profile.json").string();
    const ToolRun save = Run(notANumber, {"save", "-o", profile});
    ASSERT_EQ(save.status, 0) << save.err;
    EXPECT_NE(save.err.find("warning: video/standard-color-correction of Simulated Integrated Graphics "
                            "(0x7E57:0x46A6 rev 12) left out of the profile: its Brightness is not a finite number"),
              std::string::npos)
        << save.err;
    const json document = ReadJson(profile);
    EXPECT_EQ(ReportTests::CheckSchema(document, ReadJson(VORKAL_PROFILE_SCHEMA)), "");
    EXPECT_FALSE(document["Adapters"][0]["Settings"].contains("video/standard-color-correction"));
    EXPECT_TRUE(document["Adapters"][0]["Settings"].contains("video/total-color-correction"));
    const json saved = json::parse(save.out);
    for (const json& row : saved["Saved"]) {
        EXPECT_FALSE(row["Setting"] == "video/standard-color-correction" &&
                     row["Adapter"].get<std::string>().starts_with("Simulated Integrated"))
            << row;
    }

    // On the machine whose Brightness is a number, nothing differs and nothing is set.
    const ToolRun apply = Run(ToolsTests::ExampleScenario(), {"apply", profile});
    ASSERT_EQ(apply.status, 0) << apply.err;
    EXPECT_EQ(json::parse(apply.out)["Differences"], json::array());
    EXPECT_EQ(SetCalls(), std::vector<std::string>{});
}

TEST_F(ProfileCommands, ApplyShowsTheDifferencesSetsExactlyThoseAndReadsThemBack) {
    const std::string profile = Save();
    const std::string changed = Changed();

    const ToolRun dryRun = Run(changed, {"apply", profile, "--dry-run"});
    ASSERT_EQ(dryRun.status, 0) << dryRun.err;
    EXPECT_EQ(Column(json::parse(dryRun.out)["Differences"], "Setting"), kDifferingSettings);
    EXPECT_FALSE(json::parse(dryRun.out).contains("results"));
    EXPECT_EQ(SetCalls(), std::vector<std::string>{});

    const ToolRun apply = Run(changed, {"apply", profile});
    ASSERT_EQ(apply.status, 0) << apply.err;
    const json output = json::parse(apply.out);
    EXPECT_EQ(Column(output["Differences"], "Setting"), kDifferingSettings);
    EXPECT_EQ(Column(output["Results"], "Result"), std::vector<std::string>(5, "applied"));
    EXPECT_EQ(Column(output["Results"], "Now"), Column(output["Results"], "Wanted"));
    EXPECT_EQ(SetCalls(), (std::vector<std::string>{
                              "vklSetPowerOptimizationSetting", // FBC
                              "vklSetPowerOptimizationSetting", // the DPST level
                              "vklSetLACEConfig",
                              "vklSetCurrentScaling",
                              // The encoding, with the lowest depth of model 1's entry; then the depth.
                              "vklGetSetWireFormat model 0 depth 1",
                              "vklGetSetWireFormat model 0 depth 4",
                          }));

    // On the machine as saved nothing differs, and nothing is set.
    const ToolRun again = Run(ToolsTests::ExampleScenario(), {"apply", profile});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(json::parse(again.out)["Differences"], json::array());
    EXPECT_EQ(json::parse(again.out)["Results"], json::array());
    EXPECT_EQ(SetCalls(), std::vector<std::string>{});
    const ToolRun diff = Run(ToolsTests::ExampleScenario(), {"diff", profile});
    EXPECT_EQ(json::parse(diff.out)["Differences"], json::array());
}

TEST_F(ProfileCommands, AFailedSetExitsOneWithTheLibrarysFailure) {
    const std::string profile = Save();
    const ToolRun run = Run(Changed("0x40000010"), {"apply", profile});
    EXPECT_EQ(run.status, 1) << run.err;
    const json results = json::parse(run.out)["Results"];
    ASSERT_EQ(Column(results, "Setting"), kDifferingSettings);
    EXPECT_EQ(results[3]["Result"], "failed");
    EXPECT_EQ(results[3]["Failure"],
              json({{"Operation", "SetCurrentScaling"},
                    {"Code", 0x40000010},
                    {"Description", FailureLines::TextOf(FailureLines::ScalingWriteFails, 4353)}}));
    EXPECT_EQ(results[4]["Result"], "applied"); // the others still go through
    EXPECT_EQ(json::parse(run.out)["Error"]["ExitStatus"], 1);
    EXPECT_NE(run.err.find("vorkalctl: 1 of the profile's settings failed; the first, scaling of display 4353: "
                           "SetCurrentScaling failed with 0x40000010"),
              std::string::npos)
        << run.err;
}

// Two displays of the adapter have FBC, and the monitor refuses the set: the panel took it, so the
// operation answers true and the adapter reads back as wanted, but the setting failed on a
// display. Once this was "applied" with no failure, and exit status 0.
TEST_F(ProfileCommands, ASetOneDisplayRefusesFailsWithThatDisplaysLine) {
    const std::string profile = Save();
    json machine = ReadJson(Changed());
    json& monitor = machine["adapters"][0]["displays"][1];
    monitor["power_caps"]["SupportedFeatures"] = 1;
    monitor["power_settings"] = {
        {{"OptimizationFeature", 1}, {"OptimizationEnable", false}, {"set_result", "0x40000010"}}};
    const ToolRun run = Run(ToolsTests::WriteFile(folder_, "refusing.json", machine.dump()), {"apply", profile});
    EXPECT_EQ(run.status, 1) << run.err;
    const json output = json::parse(run.out);
    EXPECT_EQ(ReportTests::CheckSchemaFile(output, VORKAL_DOCS "/apply.schema.json"), "");
    const json& fbc = output["Results"][0];
    ASSERT_EQ(fbc["Setting"], "power/fbc/balanced/ac");
    EXPECT_EQ(fbc["Result"], "failed");
    EXPECT_EQ(fbc["Now"], true);
    EXPECT_EQ(fbc["Failure"],
              json({{"Operation", "GetSetPowerOptimizationSetting"},
                    {"Code", 0x40000010},
                    {"Description", FailureLines::TextOf(FailureLines::PowerSettingWriteFails, 4353)}}));
    EXPECT_NE(run.err.find("1 of the profile's settings failed; the first, power/fbc/balanced/ac: "
                           "GetSetPowerOptimizationSetting failed with 0x40000010"),
              std::string::npos)
        << run.err;
}

// A level beyond the display's range is moved into it: adjusted, with a warning naming the value,
// and exit status 0.
TEST_F(ProfileCommands, AnAdjustedValueWarnsAndExitsZero) {
    json document = ReadJson(Save());
    document["Adapters"][0]["Settings"]["dpst/balanced/ac/level"] = 9;
    const std::string profile = ToolsTests::WriteFile(folder_, "nine.json", document.dump());
    const ToolRun run = Run(ToolsTests::ExampleScenario(), {"apply", profile});
    EXPECT_EQ(run.status, 0) << run.err;
    const json results = json::parse(run.out)["Results"];
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["Result"], "adjusted");
    EXPECT_EQ(results[0]["Expected"], 6);
    EXPECT_EQ(results[0]["Now"], 6);
    EXPECT_NE(run.err.find("vorkalctl: warning: dpst/balanced/ac/level of Simulated Integrated Graphics (0x7E57:0x46A6 "
                           "rev 12): adjusted to 6 (wanted 9)"),
              std::string::npos)
        << run.err;
}

// A set the vendor answers with success and does not store: not taken, exit status 1.
TEST_F(ProfileCommands, ASetThatDoesNotTakeExitsOne) {
    const std::string profile = Save();
    json machine = ReadJson(Changed());
    machine["results"] = {{"vklSetLACEConfig", 0}};
    const ToolRun run = Run(ToolsTests::WriteFile(folder_, "ignoring.json", machine.dump()), {"apply", profile});
    EXPECT_EQ(run.status, 1) << run.err;
    const json results = json::parse(run.out)["Results"];
    ASSERT_EQ(Column(results, "Setting"), kDifferingSettings);
    EXPECT_EQ(Column(results, "Result"),
              (std::vector<std::string>{"applied", "applied", "not taken", "applied", "applied"}));
    EXPECT_EQ(results[2]["Now"], false);
    EXPECT_EQ(results[2]["Expected"], true);
    EXPECT_NE(run.err.find("the first, lace: the set was not taken: it reads back false as before, not true"),
              std::string::npos)
        << run.err;
}

// The commands' own adapter listing fails (after the session's succeeded): diff and apply end
// with the library's failure, and apply sets nothing. Once every setting was "adapter not
// present" and the exit status 0.
TEST_F(ProfileCommands, AFailedAdapterListingEndsDiffAndApply) {
    const std::string profile = Save();
    json machine = ReadJson(Changed());
    json broken = machine["adapters"][0];
    broken["properties_result"] = "0x40000001";
    broken.erase("displays");
    for (const auto& [command, at] : {std::pair<std::string, int>{"diff", 2}, {"apply", 3}}) {
        SCOPED_TRACE(command);
        machine["timeline"] = {{{"at", at}, {"update_adapter", {{"adapter", 0}, {"with", broken}}}}};
        const ToolRun run = Run(ToolsTests::WriteFile(folder_, "broken.json", machine.dump()), {command, profile});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("vorkalctl: cannot list the machine's adapters: GetAdaptersInfo failed with "
                               "0x40000001"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("adapter not present"), std::string::npos) << run.err;
        EXPECT_EQ(SetCalls(), std::vector<std::string>{});
    }
}

// An adapter whose display listing failed: what needs its displays (their settings, and the
// power features, which the adapter has through them) is unknown, never "not present" or "not
// supported"; nothing of it is set, and apply exits 1 naming the listing's failure.
TEST_F(ProfileCommands, AFailedDisplayListingMakesItsDisplaysUnknown) {
    const std::string profile = Save();
    json machine = ReadJson(Changed());
    json broken = machine["adapters"][0];
    broken["display_count_result"] = "0x40000010";
    machine["timeline"] = {{{"at", 3}, {"update_adapter", {{"adapter", 0}, {"with", broken}}}}};
    const ToolRun run = Run(ToolsTests::WriteFile(folder_, "displayless.json", machine.dump()), {"apply", profile});
    EXPECT_EQ(run.status, 1) << run.err;
    const json output = json::parse(run.out);
    EXPECT_EQ(ReportTests::CheckSchemaFile(output, VORKAL_DOCS "/apply.schema.json"), "");
    std::vector<std::string> displays;
    for (const json& result : output["Results"]) {
        EXPECT_EQ(result["Result"], "displays unknown") << result;
        EXPECT_EQ(result["Failure"]["Description"], FailureLines::TextOf(FailureLines::DisplayCountFails)) << result;
        if (!result["TargetId"].is_null()) {
            displays.push_back(result["Setting"].get<std::string>() + " " + result["TargetId"].dump());
        }
    }
    EXPECT_EQ(displays,
              (std::vector<std::string>{"scaling 4352", "output-format 4352", "scaling 4353", "output-format 4353"}));
    EXPECT_NE(run.err.find("the adapter's displays could not be listed: GetDisplaysInfo failed with 0x40000010"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(SetCalls(), std::vector<std::string>{});
}

// Three settings differ and the third set fails: --atomic takes back the first two, each
// read back as the run found it, the reverting sets in the reverse order of the sets.
TEST_F(ProfileCommands, AtomicRevertsTheRunWhenTheThirdSetFails) {
    const std::string profile = Save();
    json machine = saved_;
    json& panel = machine["adapters"][0]["displays"][0];
    panel["power_settings"][0]["OptimizationEnable"] = false;
    panel["power_settings"][2]["DpstLevel"] = 6;
    panel["lace"]["LaceEnabled"] = false;
    panel["lace"]["set_result"] = "0x40000010";
    const std::string scenario = ToolsTests::WriteFile(folder_, "third.json", machine.dump());

    const ToolRun run = Run(scenario, {"apply", profile, "--atomic"});
    EXPECT_EQ(run.status, 1) << run.err;
    const json output = json::parse(run.out);
    EXPECT_EQ(ReportTests::CheckSchemaFile(output, VORKAL_DOCS "/apply.schema.json"), "");
    EXPECT_EQ(Column(output["Results"], "Result"), (std::vector<std::string>{"applied", "applied", "failed"}));
    const json& reverted = output["Reverted"];
    EXPECT_EQ(Column(reverted, "Setting"),
              (std::vector<std::string>{"dpst/balanced/ac/level", "power/fbc/balanced/ac"}));
    EXPECT_EQ(Column(reverted, "Result"), (std::vector<std::string>(2, "reverted")));
    // Each reads back as the run found it.
    EXPECT_EQ(reverted[0]["Now"], output["Differences"][1]["Current"]);
    EXPECT_EQ(reverted[1]["Now"], output["Differences"][0]["Current"]);
    EXPECT_EQ(SetCalls(), (std::vector<std::string>{
                              "vklSetPowerOptimizationSetting", // FBC on
                              "vklSetPowerOptimizationSetting", // the level 3
                              "vklSetLACEConfig",               // refused
                              "vklSetPowerOptimizationSetting", // the level back to 6
                              "vklSetPowerOptimizationSetting", // FBC off again
                          }));
    EXPECT_NE(run.err.find("1 of the profile's settings failed; the first, lace: GetSetLace failed with 0x40000010"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("; every change of the run was reverted"), std::string::npos) << run.err;

    // Without --atomic the two stay.
    const ToolRun plain = Run(scenario, {"apply", profile});
    EXPECT_EQ(plain.status, 1) << plain.err;
    EXPECT_FALSE(json::parse(plain.out).contains("Reverted"));
    EXPECT_EQ(SetCalls().size(), 3u);
}

// --undo keeps what the run replaced as a profile: the machine as the run found it.
TEST_F(ProfileCommands, UndoWritesWhatTheRunReplaced) {
    const std::string profile = Save();
    const std::string changed = Changed();
    const std::string undo = (folder_ / "undo.json").string();
    const ToolRun run = Run(changed, {"apply", profile, "--undo", undo});
    ASSERT_EQ(run.status, 0) << run.err;
    const json document = ReadJson(undo);
    EXPECT_EQ(ReportTests::CheckSchema(document, ReadJson(VORKAL_PROFILE_SCHEMA)), "");
    const json& settings = document["Adapters"][0]["Settings"];
    EXPECT_EQ(settings, json({{"power/fbc/balanced/ac", false}, {"dpst/balanced/ac/level", 6}, {"lace", false}}));
    // On the machine as the run found it, the undo holds nothing that differs.
    const ToolRun diff = Run(changed, {"diff", undo});
    ASSERT_EQ(diff.status, 0) << diff.err;
    EXPECT_EQ(json::parse(diff.out)["Differences"], json::array());
    // And applied to the machine as the profile left it, it sets the five back.
    const ToolRun back = Run(ToolsTests::ExampleScenario(), {"apply", undo});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(Column(json::parse(back.out)["Results"], "Setting"), kDifferingSettings);
}

// --confirm asks a person; without a terminal nothing is set.
TEST_F(ProfileCommands, ConfirmWithoutATerminalSetsNothing) {
    const std::string profile = Save();
    const ToolRun run = Run(Changed(), {"apply", profile, "--confirm", "5"});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("--confirm asks on a terminal"), std::string::npos) << run.err;
    EXPECT_EQ(SetCalls(), std::vector<std::string>{});
}

TEST_F(ProfileCommands, AProfileThatIsNoneIsAUsageErrorNamingThePlace) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {R"({"Version": 3, "Machine": {"Adapters": []}, "Adapters": []})",
         "/Version: expected a profile of version 1 (\"version\") or 2 (\"Version\"): this library does not read "
         "version 3, got 3"},
        {R"({"version": 2, "machine": {"adapters": []}, "adapters": []})", "does not read version 2"},
        {R"({"Machine": {"Adapters": []}, "Adapters": []})", "(document): expected an object with \"Version\""},
        {R"({"Version": 2, "Machine": {"Adapters": []}, "Adapters": [{"Adapter": 0, "Settings": {}, "Displays": []}]})",
         "/Adapters/0/Adapter: expected the position of an adapter of /Machine/Adapters, got 0"},
        {R"({"Version": 2, "Machine": {"Adapters": [{"VendorId": 1, "DeviceId": 2, "RevisionId": 3, "Name": "A",
             "Ordinal": 0}]}, "Adapters": [{"Adapter": 0, "Settings": {"power/fbc/eco/ac": true}, "Displays": []}]})",
         "/Adapters/0/Settings/power/fbc/eco/ac: expected a setting name"},
        // Only version 1 wrote NaN as a text; and the structure keys of one version are not the other's.
        {R"({"Version": 2, "Machine": {"Adapters": [{"VendorId": 1, "DeviceId": 2, "RevisionId": 3, "Name": "A",
             "Ordinal": 0}]}, "Adapters": [{"Adapter": 0, "Settings": {"video/standard-color-correction":
             {"Brightness": "nan"}}, "Displays": []}]})",
         "/Adapters/0/Settings/video/standard-color-correction/Brightness: expected a number, got \"nan\""},
        {R"({"Version": 2, "Machine": {"Adapters": []}, "adapters": []})", "/adapters: expected no key"},
        // A syntax error by its line and column, in characters: "ü" is two bytes and one column.
        {"{\n  \"Version\": tru,\n}", "bad.json: line 2, column 17: not JSON: unexpected ','"},
        {"{\"Name\": \"\u00fc\"\n,\n\"\u00fc\": x}", "bad.json: line 3, column 6: not JSON: unexpected 'x'"},
        {"{\"\xff\": 1}", "bad.json: line 1, column 3: not JSON: unexpected byte 0xFF"},
        {"{", "bad.json: line 1, column 2: not JSON: the document ends before it is complete"},
        {"", "bad.json: line 1, column 1: not JSON: the document ends before it is complete"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        const std::string profile = ToolsTests::WriteFile(folder_, "bad.json", test.text);
        const ToolRun run = Run(ToolsTests::ExampleScenario(), {"diff", profile});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(test.message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("json.exception"), std::string::npos) << run.err;
    }
}

// What a profile file may be: at most 16 MiB and 64 levels of nesting, a regular file; each
// refusal says why, and none quotes the document or waits on a file that has no end.
TEST_F(ProfileCommands, AProfileFileIsReadWithinBoundsAndRefusedWithItsReason) {
    const std::string valid = R"({"Version": 2, "Machine": {"Adapters": []}, "Adapters": []})";
    const auto nested = [](std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    const std::string folder = (folder_ / "a-folder").string();
    std::filesystem::create_directory(folder);
    const std::string missing = (folder_ / "nope.json").string();
    const std::string deep = ToolsTests::WriteFile(folder_, "deep.json", nested(20000));
    const std::string deep65 = ToolsTests::WriteFile(folder_, "deep65.json", nested(65));
    const std::string deep64 = ToolsTests::WriteFile(folder_, "deep64.json", nested(64));
    const std::string large =
        ToolsTests::WriteFile(folder_, "large.json", valid + std::string(16 * 1024 * 1024 + 1 - valid.size(), ' '));
    const std::string largest =
        ToolsTests::WriteFile(folder_, "largest.json", valid + std::string(16 * 1024 * 1024 - valid.size(), ' '));
    struct Case {
        std::string path;
        int status;
        std::string error; // in standard error
    };
    std::vector<Case> cases = {
        // The walks of a document recurse: this deep, the tool's stack ran out.
        {deep, 2, deep + ": nested more than 64 levels deep"},
        {deep65, 2, deep65 + ": nested more than 64 levels deep"},
        // 64 levels are read: what is wrong then is the document's structure.
        {deep64, 2, deep64 + ": (document): expected an object with \"Version\", got an array"},
        {large, 2, "cannot read " + large + ": it is larger than 16 MiB (16777217 bytes)"},
        {largest, 0, ""},
        {folder, 2, "cannot read " + folder + ": it is a folder"},
        {missing, 2,
         "cannot read " + missing + ": " + std::make_error_code(std::errc::no_such_file_or_directory).message()},
#ifndef _WIN32
        {"/dev/zero", 2, "cannot read /dev/zero: it is a device, not a file"},
#endif
    };
#ifndef _WIN32
    const std::string fifo = (folder_ / "fifo.json").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({fifo, 2, "cannot read " + fifo + ": it is a FIFO, not a file"});
#endif
    for (const Case& test : cases) {
        SCOPED_TRACE(test.path);
        const ToolRun run = Run(ToolsTests::ExampleScenario(), {"diff", test.path});
        EXPECT_EQ(run.status, test.status) << run.err;
        EXPECT_NE(run.err.find(test.error), std::string::npos) << run.err;
        EXPECT_LT(run.err.size(), 600U) << run.err;
    }
}

// An error names the place and what was found there, never the document: a scenario file
// given as the profile is 4 KB, and the error quotes none of it.
TEST_F(ProfileCommands, AnErrorQuotesNoneOfTheDocument) {
    const std::string scenario = ToolsTests::ExampleScenario();
    const ToolRun run = Run(scenario, {"diff", scenario});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(scenario + ": (document): expected an object with \"Version\", got an object"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("adapters"), std::string::npos) << run.err;
    EXPECT_LT(run.err.size(), 300U) << run.err;
}

// A profile of the first adapter's settings alone, `settings` and the displays' `displays` (by
// target id), written beside the runs.
std::string Partial(TempFolder& folder, const json& settings, const json& displays,
                    const std::string& name = "partial.json") {
    const json saved = ReadJson(ToolsTests::ExampleScenario());
    json profile = {{"Version", 2},
                    {"Machine",
                     {{"Adapters",
                       {{{"VendorId", 0x7E57},
                         {"DeviceId", 0x46A6},
                         {"RevisionId", 12},
                         {"Name", "Simulated Integrated Graphics"},
                         {"Ordinal", 0}}}}}},
                    {"Adapters", {{{"Adapter", 0}, {"Settings", settings}, {"Displays", json::array()}}}}};
    for (const auto& [targetId, kept] : displays.items()) {
        profile["Adapters"][0]["Displays"].push_back({{"TargetId", std::stoul(targetId)}, {"Settings", kept}});
    }
    return ToolsTests::WriteFile(folder, name, profile.dump(2));
}

// A video feature record of one exchange: what a set sent, or what a read answered.
struct FeatureExchange {
    bool set = false;
    std::string record; // hexadecimal
};

// A profile that names some fields of a video record changes those alone: the set carries the
// record the read before it gave, byte by byte, but for the named field.
TEST_F(ProfileCommands, APartialVideoRecordKeepsWhatItDoesNotName) {
    const std::string profile = Partial(
        folder_, {{"video/standard-color-correction", {{"Brightness", 5}}}, {"video/sharpness", {{"Enable", false}}}},
        json::object());
    const ToolRun run = Run(ToolsTests::ExampleScenario(), {"apply", profile});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Column(json::parse(run.out)["Results"], "Result"), (std::vector<std::string>{"applied", "applied"}));

    using GetSet = VorkalSim::Records::VideoProcessingFeatureGetSet;
    std::vector<FeatureExchange> standard;
    std::vector<std::string> sharpness; // the set requests
    std::ifstream file(journal_, std::ios::binary);
    for (std::string line; std::getline(file, line);) {
        const json entry = json::parse(line);
        if (!entry.contains("function") || entry["function"] != "vklGetSetVideoProcessingFeature") {
            continue;
        }
        const std::string request = entry["records"][0]["received"];
        const bool set = std::stoul(request.substr(2 * GetSet::IsSetRequest.offset, 2), nullptr, 16) != 0;
        const std::uint32_t feature = U32At(request, GetSet::Feature.offset);
        if (feature == 5 && entry["records"].size() == 2) {
            standard.push_back({set, entry["records"][1][set ? "received" : "answered"].get<std::string>()});
        } else if (feature == 2 && set) {
            sharpness.push_back(request);
        }
    }
    // What the set sends is the record the capture read from the first adapter (the first read)
    // with Brightness 5.0f.
    const auto set = std::find_if(standard.begin(), standard.end(), [](const FeatureExchange& e) { return e.set; });
    ASSERT_NE(set, standard.end());
    ASSERT_NE(set, standard.begin());
    std::string expected = standard.front().record;
    using Standard = VorkalSim::Records::StandardColorCorrection;
    expected.replace(2 * Standard::BrightnessValue.offset, 8, "0000a040");
    EXPECT_EQ(set->record, expected);
    EXPECT_EQ(U32At(set->record, Standard::ContrastValue.offset), 0x3F800000u); // 1.0, as read
    EXPECT_EQ(U32At(set->record, Standard::SaturationValue.offset), 0x3F800000u);
    // Sharpness off keeps its value, 40.
    ASSERT_EQ(sharpness.size(), 1u);
    EXPECT_EQ(sharpness[0].substr(2 * GetSet::InlineEnable.offset, 2), "00");
    EXPECT_EQ(U32At(sharpness[0], GetSet::InlineValue.offset), 40u);
    // And the machine now holds what the profile names.
    const ToolRun again = Run(ToolsTests::ExampleScenario(), {"diff", profile});
    EXPECT_EQ(again.status, 0) << again.err;
}

// The output format goes as its operation takes it: an encoding with the depth None, which brings
// the default depth of the display's model (reported, never set back); a depth alone.
TEST_F(ProfileCommands, AnOutputFormatSetsWhatItNamesAsItsOperationTakesIt) {
    const struct {
        const char* what;
        json format;
        std::vector<std::string> sets;
        const char* result;
    } cases[] = {
        {"an encoding alone",
         {{"OutputEncoding", "color-model1"}},
         {"vklGetSetWireFormat model 1 depth 1"},
         "adjusted"},
        {"a depth alone", {{"OutputBPC", "color-depth-flag8"}}, {"vklGetSetWireFormat model 0 depth 8"}, "applied"},
        {"both",
         {{"OutputBPC", "color-depth-flag8"}, {"OutputEncoding", "color-model1"}},
         {"vklGetSetWireFormat model 1 depth 1", "vklGetSetWireFormat model 1 depth 8"},
         "applied"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const std::string profile = Partial(folder_, json::object(), {{"4353", {{"output-format", test.format}}}});
        const ToolRun run = Run(ToolsTests::ExampleScenario(), {"apply", profile});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(SetCalls(), test.sets);
        const json results = json::parse(run.out)["Results"];
        ASSERT_EQ(results.size(), 1u) << run.out;
        EXPECT_EQ(results[0]["Result"], test.result);
        if (std::string(test.result) == "adjusted") {
            // The depth the encoding brought is named, and the warning says so.
            EXPECT_EQ(results[0]["Now"]["OutputBPC"], "color-depth-flag1") << results[0];
            EXPECT_NE(run.err.find("adjusted to {\"OutputBPC\":\"color-depth-flag1\""), std::string::npos) << run.err;
        }
    }
}

// A switch to Custom that names no custom values is the switch alone; values it names follow.
TEST_F(ProfileCommands, ASwitchToCustomWithoutValuesSendsTheSwitchAlone) {
    const std::string alone = Partial(folder_, json::object(), {{"4352", {{"scaling", {{"ScalingType", "custom"}}}}}});
    const ToolRun run = Run(ToolsTests::ExampleScenario(), {"apply", alone});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(SetCalls(), std::vector<std::string>{"vklSetCurrentScaling"});
    EXPECT_EQ(json::parse(run.out)["Results"][0]["Result"], "applied") << run.out;
}

// What a profile cannot mean is refused before anything is set, naming the file, the line and
// the column, and both places of an entry that comes twice.
TEST_F(ProfileCommands, WhatAProfileCannotMeanIsRefusedAtItsPlace) {
    const struct {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"a setting of no field", Partial(folder_, {{"video/sharpness", json::object()}}, json::object(), "empty.json"),
         ": line 7, column 9: /Adapters/0/Settings/video/sharpness: expected an object of at least one of the "
         "setting's fields (Enable, Value), got an empty object"},
        {"a field the setting has not",
         Partial(folder_, {{"video/sharpness", {{"Brightness", 1}}}}, json::object(), "field.json"),
         ": line 8, column 11: /Adapters/0/Settings/video/sharpness/Brightness: this setting has no field "
         "\"Brightness\" (its fields: Enable, Value)"},
        {"a setting of no name",
         Partial(folder_, {{"video/sharpnes", {{"Enable", true}}}}, json::object(), "name.json"),
         ": line 7, column 9: /Adapters/0/Settings/video/sharpnes: expected a setting name"},
        {"scaling turned off",
         Partial(folder_, json::object(), {{"4352", {{"scaling", {{"Enable", false}}}}}}, "off.json"),
         ": line 9, column 15: /Adapters/0/Displays/0/Settings/scaling/Enable: Enable cannot be false: a scaling "
         "set always turns scaling on"},
        {"custom values of another type",
         Partial(folder_, json::object(),
                 {{"4352", {{"scaling", {{"ScalingType", "stretched"}, {"CustomScalingX", 80}}}}}}, "custom.json"),
         ": line 9, column 15: /Adapters/0/Displays/0/Settings/scaling/CustomScalingX: custom values are set with "
         "the ScalingType custom only"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const ToolRun run = Run(ToolsTests::ExampleScenario(), {"apply", test.text});
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(test.text + test.message), std::string::npos) << run.err;
        EXPECT_EQ(SetCalls(), std::vector<std::string>{});
    }
    const std::string head = R"({"Version": 2, "Machine": {"Adapters": [{"VendorId": 32343, "DeviceId": 18086,
  "RevisionId": 12, "Name": "Simulated Integrated Graphics", "Ordinal": 0}]},
 "Adapters": [{"Adapter": 0, )";
    const struct {
        const char* what;
        std::string text;
        const char* message;
    } twice[] = {
        {"a setting twice", head + R"("Settings": {"lace": false,
   "lace": true}, "Displays": []}]})",
         ": line 4, column 4: /Adapters/0/Settings/lace: comes twice in one object, first at line 3, column 43"},
        {"a display twice", head + R"("Settings": {}, "Displays": [{"TargetId": 4352, "Settings": {}},
   {"TargetId": 4352, "Settings": {"lace": true}}]}]})",
         ": line 4, column 5: /Adapters/0/Displays/1/TargetId: the same display as at line 3, column 60: "
         "/Adapters/0/Displays/0/TargetId"},
    };
    for (const auto& test : twice) {
        SCOPED_TRACE(test.what);
        const std::string path = ToolsTests::WriteFile(folder_, "twice.json", test.text);
        const ToolRun run = Run(ToolsTests::ExampleScenario(), {"apply", path});
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(path + test.message), std::string::npos) << run.err;
        EXPECT_EQ(SetCalls(), std::vector<std::string>{});
    }
}

// The display watched goes and comes back twice: the profile is applied when it first appears,
// and not again when it returns with the settings it had.
TEST_F(ProfileCommands, WatchReportsEachChangeOnceAndReappliesOnlyWhatDiffers) {
    const std::string profile = Save();
    json machine = ReadJson(Changed());
    const json monitorAsSaved = saved_["adapters"][0]["displays"][1];
    // Enumerations: 1 the session's, 2 the first poll, 3 the first application's capture, 4 and 5
    // the next polls, 6 the second application's, 7 the last poll.
    machine["timeline"] = {
        {{"at", 4}, {"remove", {{"adapter", 0}, {"target", 4353}}}},
        {{"at", 5}, {"attach", {{"adapter", 0}, {"display", monitorAsSaved}}}},
        {{"at", 7}, {"update", {{"adapter", 0}, {"target", 4353}, {"with", monitorAsSaved}}}},
    };
    machine["timeline"][2]["update"]["with"]["properties"]["DisplayStateFlags"] = 2;
    const std::string scenario = ToolsTests::WriteFile(folder_, "timeline.json", machine.dump());

    const ToolRun run = Run(scenario, {"watch", "--interval", "1", "--count", "4", "--apply", profile});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);) {
        const json entry = json::parse(line);
        lines.push_back(entry["Change"].get<std::string>() + " " +
                        (entry.contains("Display") ? entry["Display"]["TargetId"].dump()
                         : entry.contains("Setting")
                             ? entry["Setting"].get<std::string>() + " " + entry["Result"].get<std::string>()
                             : entry["Adapter"].get<std::string>()));
    }
    std::vector<std::string> expected = {"adapter added Simulated Integrated Graphics",
                                         "adapter added Simulated Discrete Graphics", "display attached 4352",
                                         "display attached 4353"};
    for (const std::string& setting : kDifferingSettings) {
        expected.push_back("setting applied " + setting + " applied");
    }
    expected.insert(expected.end(), {"display removed 4353", "display attached 4353", "display changed 4353"});
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(SetCalls().size(), 6u); // the first application only
}

#if !defined(_WIN32)
TEST_F(ProfileCommands, WatchStopsCleanlyOnInterrupt) {
    // Started in the background and interrupted; the status is the tool's own.
    const std::string out = (folder_ / "watch.txt").string();
    // Built by appending: g++ 12 at -O3 takes "'" + std::string for an overlapping copy.
    const std::string command = std::string("'") + VORKALCTL_PATH + "' --sim '" + ToolsTests::ExampleScenario() +
                                "' watch --interval 20 >'" + out +
                                "' 2>&1 & pid=$!; sleep 1; kill -INT $pid; wait $pid";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream file(out);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("display attached: adapter 0 (Simulated Integrated Graphics), display 4353"),
              std::string::npos)
        << text.str();
}
#endif

// The tables of save, diff and apply keep to 100 columns on the shipped machines, a line per
// setting and no JSON in a cell, where --json keeps every value whole: each machine's profile
// taken to the other, which differs in most settings, records among them.
TEST(ProfileTables, AreALinePerSettingWithinOneHundredColumns) {
    const std::string shipped = VORKAL_EXAMPLE_SCENARIOS;
    const std::pair<const char*, const char*> pairs[] = {{"every-feature.json", "laptop-and-monitor.json"},
                                                         {"laptop-and-monitor.json", "every-feature.json"}};
    for (const auto& [from, onto] : pairs) {
        SCOPED_TRACE(std::string(from) + " onto " + onto);
        TempFolder folder;
        const std::string profile = (folder / "profile.json").string();
        ASSERT_EQ(RunVorkalctl(folder, {"--sim", shipped + "/" + from, "save", "-o", profile}).status, 0);
        const std::vector<std::vector<std::string>> commands = {
            {"save", "-o", (folder / "again.json").string()}, {"diff", profile}, {"apply", profile}};
        for (const std::vector<std::string>& command : commands) {
            SCOPED_TRACE(command.front());
            std::vector<std::string> arguments = {"--sim", shipped + "/" + onto};
            arguments.insert(arguments.end(), command.begin(), command.end());
            std::vector<std::string> asJson = arguments;
            asJson.push_back("--json");
            const ToolRun table = RunVorkalctl(folder, arguments);
            const ToolRun document = RunVorkalctl(folder, asJson);
            ASSERT_EQ(table.status, 0) << table.err;
            std::size_t rows = 0;
            std::istringstream lines(table.out);
            for (std::string line; std::getline(lines, line);) {
                line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
                const std::size_t characters = static_cast<std::size_t>(std::count_if(
                    line.begin(), line.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
                EXPECT_LE(characters, 100u) << line;
                EXPECT_EQ(line.find('{'), std::string::npos) << line;
                rows += line.rfind("-  ", 0) == 0 || std::isdigit(static_cast<unsigned char>(line[0])) ? 1 : 0;
            }
            std::size_t entries = 0;
            bool wholeRecord = false;
            const json parsed = json::parse(document.out);
            for (const json& list : parsed) {
                entries += list.size();
                for (const json& entry : list) {
                    wholeRecord = wholeRecord || (entry.contains("Wanted") && entry["Wanted"].is_object()) ||
                                  (entry.contains("Value") && entry["Value"].is_object());
                }
            }
            EXPECT_EQ(rows, entries) << table.out;
            EXPECT_GT(entries, 10u);
            EXPECT_TRUE(wholeRecord);
        }
    }
}

} // namespace
