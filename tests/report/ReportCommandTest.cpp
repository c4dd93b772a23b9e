// vorkalctl report and record through the built tool: the report's JSON against its schema and
// its feature rows, and the round trip of every read command through a recording.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <regex>

#include "support/FailureLines.h"
#include "RoundTrip.h"
#include "SchemaCheck.h"
#include "support/TempFolder.h"
#include "tools/RunVorkalctl.h"

namespace {

namespace FailureLines = SupportTests::FailureLines;

using SupportTests::TempFolder;
using ToolsTests::RunVorkalctl;
using ToolsTests::ToolRun;

// Runs the built vorkalctl on simulated machines and checks what a user gets: exit status,
// standard output and standard error. The JSON report is held against its schema and its feature
// rows against known failures, and recordings are replayed to see that they answer like the
// machine they were made on. The tests further down cover redacted and truncated recordings, a
// vendor library that can't be used and a log file that can't be written.
std::string Example(const std::string& name) {
    return std::string(VORKAL_EXAMPLE_SCENARIOS) + "/" + name;
}

// Standard output without the times of the log lines.
std::string WithoutTimes(const std::string& text) {
    // The first group keeps the line break before a time, and "$1" puts it back; without it, lines
    // would run together. Only times at the start of a line are removed. The pattern is static, so
    // it is built once.
    static const std::regex time(R"((^|\n)\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} )");
    return std::regex_replace(text, time, "$1");
}

nlohmann::json FeatureRow(const nlohmann::json& report, const std::string& feature,
                          const nlohmann::json& target = nullptr) {
    // Gives the first row that matches both the feature and the target. The default target is JSON
    // null, which stands in rows that belong to no single display. A missing row fails the test,
    // and the empty object returned lets callers that read with defaults carry on.
    for (const nlohmann::json& row : report.at("Features")) {
        if (row.at("Feature") == feature && row.at("TargetId") == target) {
            return row;
        }
    }
    ADD_FAILURE() << "no row for " << feature;
    return nlohmann::json::object();
}

// One display whose reads fail in different ways, on a simulator that lacks vklGetLACEConfig.
constexpr char kTroubled[] = R"({"adapters": [{
  "properties": {"AdapterName": "Troubled Graphics", "SupportedSubfunctionMask": 3},
  "video_features": {"sharpness": {"get_result": "0x40000010"}},
  "displays": [{"properties": {"DisplayTargetId": 2}, "power_caps": {"SupportedFeatures": 19},
                "power_settings": [{"OptimizationFeature": 1, "get_result": "0x40000001"}],
                "scaling": {"caps_result": "0x40000010"}}]}]})";

TEST(ReportCommandTest, JsonValidatesAgainstItsSchema) {
    TempFolder folder;
    const std::string troubled = ToolsTests::WriteFile(folder, "troubled.json", kTroubled);
    struct Case {
        const char* name;
        std::string scenario;
        std::vector<std::pair<std::string, std::string>> environment;
        int status;
    };
    const Case cases[] = {
        {"every feature", Example("every-feature.json"), {}, 0},
        {"laptop and monitor", Example("laptop-and-monitor.json"), {}, 0},
        {"failing reads and a missing entry",
         troubled,
         {{"VORKAL_SIM_LIBRARY", VORKAL_SIM_WITHOUT_VKLGETLACECONFIG_PATH}},
         1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const ToolRun run = RunVorkalctl(folder, {"--json", "--sim", row.scenario, "report"}, row.environment);
        EXPECT_EQ(run.status, row.status) << run.err;
        ASSERT_TRUE(nlohmann::json::accept(run.out)) << run.out;
        EXPECT_EQ(ReportTests::CheckSchemaFile(nlohmann::json::parse(run.out), VORKAL_REPORT_SCHEMA), "");
    }
    // The check itself refuses what the schema does not allow.
    nlohmann::json broken = nlohmann::json::parse(RunVorkalctl(folder, {"--json", "--sim", troubled, "report"}).out);
    broken["Features"][0]["Status"] = "fine";
    EXPECT_EQ(
        ReportTests::CheckSchemaFile(broken, VORKAL_REPORT_SCHEMA).rfind("/Features/0/Status: expected one of", 0), 0u);
}

TEST(ReportCommandTest, EachFeatureSaysWhyItIsNotSupported) {
    TempFolder folder;
    const std::string troubled = ToolsTests::WriteFile(folder, "troubled.json", kTroubled);
    const ToolRun run = RunVorkalctl(folder, {"--json", "--sim", troubled, "report"},
                                     {{"VORKAL_SIM_LIBRARY", VORKAL_SIM_WITHOUT_VKLGETLACECONFIG_PATH}});
    ASSERT_EQ(run.status, 1) << run.err; // the reads that failed
    const nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report.at("VendorLibrary").at("Source"), "runtime path");
    EXPECT_EQ(report.at("VendorLibrary").at("MissingEntries"), nlohmann::json::array({"vklGetLACEConfig"}));
    struct Case {
        const char* feature;
        nlohmann::json target;
        const char* status;
        nlohmann::json reason;
    };
    const Case cases[] = {
        {"PSR", nullptr, "supported", nullptr},
        {"LRR", nullptr, "not supported", {{"Flag", "no attached display reports VKL_POWER_OPTIMIZATION_FLAG_LRR"}}},
        {"LACE", nullptr, "not reachable", {{"Entry", "vklGetLACEConfig"}}},
        {"FBC",
         nullptr,
         "query failed",
         {{"ResultCode", 0x40000001},
          {"ResultName", "VKL_RESULT_ERROR_NOT_LOADED"},
          {"Operation", "GetSetPowerOptimizationSetting"},
          {"Message", FailureLines::TextOf(FailureLines::PowerSettingReadFails, 2)}}},
        {"Scaling",
         2,
         "query failed",
         {{"ResultCode", 0x40000010},
          {"ResultName", nullptr},
          {"Operation", "GetSupportedScalingCapability"},
          {"Message", FailureLines::TextOf(FailureLines::ScalingCapsFail, 2)}}},
        // The adapter lacks the media group (mask 3), which the failure is put down to.
        {"Sharpness", nullptr, "not supported", {{"Flag", "adapter lacks VKL_SUPPORTED_FUNCTIONS_FLAG_MEDIA"}}},
        {"OutputFormat", 2, "supported", nullptr},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.feature);
        const nlohmann::json found = FeatureRow(report, row.feature, row.target);
        EXPECT_EQ(found.value("Status", ""), row.status);
        EXPECT_EQ(found.value("Reason", nlohmann::json()), row.reason);
    }
}

// A read that logged a failure exits 1 after showing what it read, in the report as in the
// single read of the same feature; the report's error names the first failure and counts them.
TEST(ReportCommandTest, AReportWhoseReadsFailedExitsOneAsTheSingleReadsDo) {
    TempFolder folder;
    const std::string troubled = ToolsTests::WriteFile(folder, "troubled.json", kTroubled);
    const ToolRun single = RunVorkalctl(folder, {"--json", "--sim", troubled, "power", "get", "--feature", "fbc"});
    EXPECT_EQ(single.status, 1) << single.err;
    for (const bool json : {true, false}) {
        SCOPED_TRACE(json ? "json" : "table");
        std::vector<std::string> arguments = {"--sim", troubled, "report"};
        if (json) {
            arguments.insert(arguments.begin(), "--json");
        }
        const ToolRun run = RunVorkalctl(folder, arguments);
        EXPECT_EQ(run.status, 1) << run.err;
        const std::string text =
            "2 reads of the report failed; the first: adapter 0, feature FBC: "
            "GetSetPowerOptimizationSetting failed with 0x40000001 (VKL_RESULT_ERROR_NOT_LOADED): " +
            FailureLines::TextOf(FailureLines::PowerSettingReadFails, 2);
        EXPECT_NE(run.err.find("vorkalctl: " + text + "\n"), std::string::npos) << run.err;
        if (json) {
            const nlohmann::json report = nlohmann::json::parse(run.out);
            EXPECT_EQ(FeatureRow(report, "Scaling", 2).at("Status"), "query failed");
            EXPECT_EQ(report.at("Error").at("Text"), text);
            EXPECT_EQ(report.at("Error").at("ResultCode"), 0x40000001);
            EXPECT_EQ(report.at("Error").at("Operation"),
                      nlohmann::json::parse(single.out).at("Error").at("Operation"));
            EXPECT_EQ(ReportTests::CheckSchemaFile(report, VORKAL_REPORT_SCHEMA), "");
        } else {
            EXPECT_NE(run.out.find("query failed"), std::string::npos) << run.out; // the rows it read
        }
    }
}

// The read commands a user runs, with their default options.
const std::vector<std::vector<std::string>> kReadCommands = {
    {"report"},
    {"adapters"},
    {"displays"},
    {"power", "caps", "--adapter", "0"},
    {"power", "get", "--adapter", "0", "--feature", "psr"},
    {"dpst", "get", "--adapter", "0"},
    {"lace", "get", "--adapter", "0"},
    {"scaling", "caps", "--adapter", "0", "--display", "4353"},
    {"scaling", "get", "--adapter", "0", "--display", "4353"},
    {"output-format", "get", "--adapter", "0", "--display", "4352"},
    {"video", "get", "--adapter", "0"},
};

TEST(ReportCommandTest, EveryReadCommandGivesOnTheReplayWhatItGaveOnTheRecordedMachine) {
    for (const char* name : {"every-feature.json", "laptop-and-monitor.json"}) {
        SCOPED_TRACE(name);
        TempFolder folder;
        const std::string recording = (folder / "machine.json").string();
        // Each scenario is recorded once, and the 11 commands are then replayed from that one
        // file. In two formats, each on machine and replay, that makes 44 runs of the tool per
        // scenario.
        const ToolRun record = RunVorkalctl(folder, {"--sim", Example(name), "record", "-o", recording});
        ASSERT_EQ(record.status, 0) << record.err;
        for (const std::vector<std::string>& command : kReadCommands) {
            SCOPED_TRACE(command[0] + (command.size() > 1 ? " " + command[1] : ""));
            for (const char* format : {"--json", "--table"}) {
                std::vector<std::string> direct = {"--sim", Example(name)};
                std::vector<std::string> replay = {"--sim", recording};
                // Only --json is passed on. The "--table" round runs without a format option and
                // so compares the tool's default output; the name serves as a label.
                if (std::string(format) == "--json") {
                    direct.push_back(format);
                    replay.push_back(format);
                }
                // The global options have to be in place first, as the command and its own options
                // are appended after them.
                direct.insert(direct.end(), command.begin(), command.end());
                replay.insert(replay.end(), command.begin(), command.end());
                const ToolRun onMachine = RunVorkalctl(folder, direct);
                const ToolRun onReplay = RunVorkalctl(folder, replay);
                // The status is compared with the machine's and not with 0, so a command that
                // fails there must fail in the same way on the replay.
                EXPECT_EQ(onReplay.status, onMachine.status);
                EXPECT_EQ(WithoutTimes(onReplay.out), WithoutTimes(onMachine.out));
                EXPECT_EQ(WithoutTimes(onReplay.err), WithoutTimes(onMachine.err));
            }
        }
    }
}

// A machine whose answers fail is the one a developer most needs to see: the recording is
// written all the same, the command fails as the report does, and the replay reports the same.
TEST(ReportCommandTest, ARecordingIsWrittenWhateverTheMachineAnswered) {
    struct Case {
        const char* name;
        const char* changes; // merged into the example scenario
    };
    const Case cases[] = {
        {"the adapter count fails", R"({"device_count_result": "0x40000003"})"},
        {"the adapter handles fail", R"({"device_handles_result": "0x40000003"})"},
        {"the close fails", R"({"results": {"vklClose": "0x40000003"}})"},
    };
    const auto withoutLibrary = [](const std::string& json) {
        nlohmann::json report = nlohmann::json::parse(json);
        report.erase("VendorLibrary"); // the simulator's file in both, but for the recording it replays
        return report;
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TempFolder folder;
        nlohmann::json scenario = nlohmann::json::parse(ReportTests::ReadText(ToolsTests::ExampleScenario()));
        scenario.merge_patch(nlohmann::json::parse(test.changes));
        const std::string machine = ToolsTests::WriteFile(folder, "machine.json", scenario.dump());
        const std::string recording = (folder / "recording.json").string();
        const ToolRun record = RunVorkalctl(folder, {"--sim", machine, "record", "-o", recording});
        const ToolRun onMachine = RunVorkalctl(folder, {"--sim", machine, "--json", "report"});
        EXPECT_EQ(record.status, onMachine.status) << record.err;
        const ToolRun onReplay = RunVorkalctl(folder, {"--sim", recording, "--json", "report"});
        EXPECT_EQ(onReplay.status, onMachine.status) << onReplay.err;
        EXPECT_EQ(withoutLibrary(onReplay.out), withoutLibrary(onMachine.out));
    }
}

TEST(ReportCommandTest, RedactedRecordingNamesNoAdapter) {
    TempFolder folder;
    const std::string recording = (folder / "machine.json").string();
    const ToolRun record =
        RunVorkalctl(folder, {"--sim", Example("every-feature.json"), "record", "-o", recording, "--redact"});
    ASSERT_EQ(record.status, 0) << record.err;
    const std::string text = ReportTests::ReadText(recording);
    EXPECT_EQ(text.find("Simulated"), std::string::npos) << text;
    // Nor its id, in the machine's keys (0x0000C4F1) or in the answers' bytes (f1c40000).
    for (const char* id : {"C4F1", "c4f1", "f1c4", "D210", "d210", "10d2"}) {
        EXPECT_EQ(text.find(id), std::string::npos) << id;
    }
    const nlohmann::json written = nlohmann::json::parse(text);
    EXPECT_EQ(written.at("recording").at("redacted"), true);
    EXPECT_EQ(written.at("recording").at("vendor_library").get<std::string>().find_first_of("/\\"), std::string::npos);
    const ToolRun replay = RunVorkalctl(folder, {"--json", "--sim", recording, "adapters"});
    ASSERT_EQ(replay.status, 0) << replay.err;
    const nlohmann::json adapters = nlohmann::json::parse(replay.out).at("Adapters");
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters[0].at("Name"), "Adapter 0");
    EXPECT_EQ(adapters[1].at("Name"), "Adapter 1");
    EXPECT_EQ(adapters[1].at("DeviceId"), 0x56A0);
    EXPECT_EQ(adapters[0].at("AdapterId"), nlohmann::json::parse(R"({"LowPart": 1, "HighPart": 0})"));
    EXPECT_EQ(adapters[1].at("AdapterId"), nlohmann::json::parse(R"({"LowPart": 2, "HighPart": 0})"));
}

TEST(ReportCommandTest, TruncatedRecordingIsRefusedWithTheFileAndThePlace) {
    TempFolder folder;
    const std::string recording = (folder / "machine.json").string();
    ASSERT_EQ(RunVorkalctl(folder, {"--sim", Example("laptop-and-monitor.json"), "record", "-o", recording}).status, 0);
    const std::string text = ReportTests::ReadText(recording);
    const std::string truncated = ToolsTests::WriteFile(folder, "truncated.json", text.substr(0, text.size() - 40));
    const std::string logFile = (folder / "vorkalctl.log").string();
    const ToolRun run = RunVorkalctl(folder, {"--sim", truncated, "--log-file", logFile, "report"});
    EXPECT_EQ(run.status, 2);
    // Told once, by the tool, with the file and the place: neither the simulator nor the
    // library's line of the failed open says it again on the console; the log file keeps that.
    EXPECT_EQ(run.err.rfind("vorkalctl: the simulated VorkalLib refused the scenario: " + truncated + ": line ", 0), 0u)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(ReportTests::ReadText(logFile).find("|Error| InitializeVorkalLibraryHandle. Failed with error code: "),
              std::string::npos);
}

} // namespace

namespace {

// A simulated or recording VorkalLib named by its variable that cannot be loaded: the message
// names the path tried, the system's reason and the variable that named it.
TEST(ReportCommandTest, ALibraryFileOfTheToolThatCannotBeLoadedIsNamedWithTheReason) {
    TempFolder folder;
    const std::string text = ToolsTests::WriteFile(folder, "text.so", "not a library");
    const std::string missing = (folder / "missing" / "lib.so").string();
    const std::string recording = (folder / "machine.json").string();
    struct Case {
        const char* variable;
        std::string path;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"VORKAL_SIM_LIBRARY", missing, {"--sim", Example("laptop-and-monitor.json"), "adapters"}},
        {"VORKAL_SIM_LIBRARY", text, {"--sim", Example("laptop-and-monitor.json"), "adapters"}},
        {"VORKAL_RECORDER_LIBRARY", text, {"--sim", Example("laptop-and-monitor.json"), "record", "-o", recording}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.variable) + "=" + row.path);
        const ToolRun run = RunVorkalctl(folder, row.arguments, {{row.variable, row.path}});
        EXPECT_EQ(run.status, 2) << run.err;
        const std::size_t at = run.err.find("cannot be loaded from " + row.path);
        ASSERT_NE(at, std::string::npos) << run.err;
        const std::string line = run.err.substr(at, run.err.find('\n', at) - at);
        EXPECT_GT(line.size(), ("cannot be loaded from " + row.path + ": ").size() + 1) << line; // a reason
        EXPECT_NE(line.find(std::string("(named by ") + row.variable + ")"), std::string::npos) << line;
    }
    EXPECT_FALSE(std::filesystem::exists(recording));
}

// When the vendor library cannot be loaded or opened, report and record still tell the library
// and the file the loader tried with the system loader's reason, and exit 1.
TEST(ReportCommandTest, WorksWhenTheVendorLibraryCannotBeLoaded) {
    TempFolder folder;
    const std::string notALibrary = ToolsTests::WriteFile(folder, "NotALibrary.dll", "not a library");
    const std::string recording = (folder / "machine.json").string();
#if defined(_WIN32)
    const std::string systemWords = "error 193"; // not a valid program
#else
    const std::string systemWords = "file too short"; // dlopen's own words
#endif
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        nlohmann::json source;
        std::string requested;
        nlohmann::json missing;
        std::string loadError; // part of it
    };
    const Case cases[] = {
        {"not a library",
         {"--vendor-lib", notALibrary, "report"},
         "not loaded",
         notALibrary,
         nlohmann::json::array(),
         systemWords},
        {"record, not a library",
         {"--vendor-lib", notALibrary, "record", "-o", recording},
         "not loaded",
         notALibrary,
         nlohmann::json::array(),
         systemWords},
        {"a file without vklInit",
         {"--vendor-lib", VORKAL_SIM_WITHOUT_VKLINIT_PATH, "report"},
         "runtime path",
         VORKAL_SIM_WITHOUT_VKLINIT_PATH,
         nlohmann::json::array({"vklInit"}),
         "has no entry vklInit"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> arguments = row.arguments;
        arguments.insert(arguments.begin(), "--json");
        const ToolRun run = RunVorkalctl(folder, arguments);
        EXPECT_EQ(run.status, 1) << run.err;
        ASSERT_TRUE(nlohmann::json::accept(run.out)) << run.out;
        const nlohmann::json report = nlohmann::json::parse(run.out);
        EXPECT_EQ(ReportTests::CheckSchemaFile(report, VORKAL_REPORT_SCHEMA), "");
        EXPECT_FALSE(report.at("Library").at("Version").get<std::string>().empty());
        const nlohmann::json& vendor = report.at("VendorLibrary");
        EXPECT_EQ(vendor.at("Source"), row.source);
        EXPECT_EQ(vendor.at("RequestedPath"), row.requested);
        if (row.source == "not loaded") {
            // Nothing loaded: no file and no entries to tell of, and what to try next.
            EXPECT_FALSE(vendor.contains("LoadedFile")) << run.out;
            EXPECT_FALSE(vendor.contains("MissingEntries")) << run.out;
            EXPECT_NE(vendor.value("NextStep", "").find("--vendor-lib PATH"), std::string::npos) << run.out;
        } else {
            EXPECT_EQ(vendor.at("MissingEntries"), row.missing);
            EXPECT_FALSE(vendor.contains("NextStep")) << run.out;
        }
        ASSERT_TRUE(vendor.at("LoadError").is_string()) << run.out;
        EXPECT_NE(vendor.at("LoadError").get<std::string>().find(row.loadError), std::string::npos) << run.out;
        EXPECT_EQ(report.at("Adapters"), nlohmann::json::array());
        EXPECT_EQ(report.at("Error").at("ExitStatus"), 1);
        EXPECT_NE(run.err.find("vorkalctl: the vendor library could not be loaded or opened: "), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(row.loadError), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(recording));
}

} // namespace

namespace {

// The codes come from the library's last failure, not from its log file: a --log-file the
// library cannot write changes nothing.
TEST(ReportCommandTest, FailuresAreToldWhateverBecomesOfTheLogFile) {
    TempFolder folder;
    const std::string troubled = ToolsTests::WriteFile(folder, "troubled.json", kTroubled);
    std::filesystem::create_directories(folder / "a folder");
    const ToolRun run =
        RunVorkalctl(folder, {"--json", "--log-file", (folder / "a folder").string(), "--sim", troubled, "report"});
    ASSERT_EQ(run.status, 1) << run.err; // the reads that failed
    EXPECT_EQ(FeatureRow(nlohmann::json::parse(run.out), "FBC").at("Reason").at("ResultCode"), 0x40000001);
    EXPECT_NE(run.err.find("vorkalctl: warning: --log-file"), std::string::npos) << run.err;
}

} // namespace
