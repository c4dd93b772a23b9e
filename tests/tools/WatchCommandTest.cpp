// vorkalctl watch through the built tool, on machines whose timeline changes them under it: what
// it tells (changes, never a failed listing taken for one), how it tells it (JSON Lines from the
// first byte to the last, each line with its time; an -o file written line by line), how it ends
// (the count, or a stop request) and its exit status.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "report/SchemaCheck.h"
#include "support/LogCapture.h"
#include "tools/RunVorkalctl.h"

namespace {

using json = nlohmann::ordered_json; // the lines' members in their order
using SupportTests::TempFolder;
using ToolsTests::RunVorkalctl;
using ToolsTests::ToolRun;

std::vector<json> JsonLines(const std::string& out) {
    std::vector<json> lines;
    std::istringstream stream(out);
    for (std::string line; std::getline(stream, line);) {
        EXPECT_TRUE(json::accept(line)) << line;
        if (json::accept(line)) {
            lines.push_back(json::parse(line));
        }
    }
    return lines;
}

// "display attached 4353", "adapter added Simulated Discrete Graphics", "setting failed scaling".
std::vector<std::string> Described(const std::vector<json>& lines) {
    std::vector<std::string> described;
    for (const json& line : lines) {
        const std::string change = line.value("Change", "?");
        described.push_back(change + " " +
                            (line.contains("Display")   ? line["Display"]["TargetId"].dump()
                             : line.contains("Setting") ? line["Setting"].get<std::string>()
                                                        : line.value("Adapter", "?")));
    }
    return described;
}

class WatchCommand : public testing::Test {
protected:
    WatchCommand() : machine_(json::parse(SupportTests::ReadFileBytes(ToolsTests::ExampleScenario()))) {}

    // vorkalctl --json --sim <machine> watch --interval 1 ..., the journal of the run kept.
    ToolRun Watch(const json& machine, const std::vector<std::string>& options) {
        const std::string scenario =
            ToolsTests::WriteFile(folder_, "machine" + std::to_string(++runs_) + ".json", machine.dump());
        std::vector<std::string> arguments = {"--json", "--sim", scenario, "watch", "--interval", "1"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunVorkalctl(folder_, arguments);
    }

    std::string SaveProfile() {
        const std::string profile = (folder_ / "profile.json").string();
        EXPECT_EQ(RunVorkalctl(folder_, {"--sim", ToolsTests::ExampleScenario(), "save", "-o", profile}).status, 0);
        return profile;
    }

    // The adapter at `index` of the machine as an update of the timeline gives it: everything
    // but its displays (which the update keeps), with `extra` added.
    json AdapterUpdate(std::size_t index, const json& extra) const {
        json adapter = machine_["adapters"][index];
        adapter.erase("displays");
        adapter.update(extra);
        return {{"adapter", index}, {"with", adapter}};
    }

    // The monitor, 4353, answering 0x40000010 to a scaling set.
    json MonitorRefusingScaling() const {
        json machine = machine_;
        json& monitor = machine["adapters"][0]["displays"][1];
        monitor["scaling"]["current"]["ScalingTypeValue"] = 4;
        monitor["scaling"]["set_result"] = "0x40000010";
        return machine;
    }

    TempFolder folder_;
    json machine_;
    int runs_ = 0;
};

// The displays of adapter 0 cannot be enumerated at the second poll: nothing is told, neither
// then nor when the listing works again, and the profile is not applied again; the failure
// makes the exit status 1. Enumerations: 1 the session's, 2 the first poll, 3 the first
// application's capture, 4 and 5 the next polls.
TEST_F(WatchCommand, AFailedDisplayListingTellsNoChange) {
    json machine = machine_;
    machine["adapters"][0]["displays"][1]["scaling"]["current"]["ScalingTypeValue"] = 4;
    machine["timeline"] = {
        {{"at", 4}, {"update_adapter", AdapterUpdate(0, {{"display_count_result", "0x40000010"}})}},
        {{"at", 5}, {"update_adapter", AdapterUpdate(0, json::object())}},
    };
    const ToolRun run = Watch(machine, {"--count", "3", "--apply", SaveProfile()});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(Described(JsonLines(run.out)),
              (std::vector<std::string>{"adapter added Simulated Integrated Graphics",
                                        "adapter added Simulated Discrete Graphics", "display attached 4352",
                                        "display attached 4353", "setting applied scaling"}));
    EXPECT_NE(run.err.find("GetDisplaysInfo. Failed with error code: 0x40000010"), std::string::npos) << run.err;
}

// The adapter listing of the application's own capture fails: nothing is set, and the exit
// status says so. Enumerations: 1 the session's, 2 the first poll, 3 the application's capture.
TEST_F(WatchCommand, AnApplicationWhoseListingFailedMakesTheStatusOne) {
    json machine = MonitorRefusingScaling();
    machine["adapters"][0]["displays"][1]["scaling"].erase("set_result");
    machine["timeline"] = {
        {{"at", 3}, {"update_adapter", AdapterUpdate(0, {{"properties_result", "0x40000010"}})}},
        {{"at", 4}, {"update_adapter", AdapterUpdate(0, json::object())}},
    };
    const ToolRun run = Watch(machine, {"--count", "1", "--apply", SaveProfile()});
    EXPECT_EQ(run.status, 1) << run.err;
    for (const std::string& line : Described(JsonLines(run.out))) {
        EXPECT_EQ(line.rfind("setting", 0), std::string::npos) << line;
    }
    EXPECT_NE(run.err.find("GetAdaptersInfo. Failed with error code: 0x40000010"), std::string::npos) << run.err;
}

// A machine whose first adapter comes at the third enumeration (the second poll) is watched
// from the start.
TEST_F(WatchCommand, AMachineWithoutAnAdapterYetIsWatched) {
    json adapter = machine_["adapters"][0];
    const json machine = {{"timeline", {{{"at", 3}, {"add_adapter", adapter}}}}};
    const ToolRun run = Watch(machine, {"--count", "3"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Described(JsonLines(run.out)),
              (std::vector<std::string>{"adapter added Simulated Integrated Graphics", "display attached 4352",
                                        "display attached 4353"}));
}

// Each setting's line says what became of it: a failed set with the library's failure, a
// setting of a display that is not there as skipped with that reason; the failure makes the
// exit status 1.
TEST_F(WatchCommand, EachSettingsLineTellsItsFailureOrWhyItWasSkipped) {
    json profile = json::parse(SupportTests::ReadFileBytes(SaveProfile()));
    json absent = profile["Adapters"][0]["Displays"][1];
    absent["TargetId"] = 4360;
    profile["Adapters"][0]["Displays"].push_back(absent);
    const std::string file = ToolsTests::WriteFile(folder_, "with-absent.json", profile.dump());

    const ToolRun run = Watch(MonitorRefusingScaling(), {"--count", "1", "--apply", file});
    EXPECT_EQ(run.status, 1) << run.err;
    std::vector<json> settings;
    for (const json& line : JsonLines(run.out)) {
        if (line.contains("Setting")) {
            settings.push_back(line);
        }
    }
    ASSERT_FALSE(settings.empty()) << run.out;
    bool failed = false;
    bool skipped = false;
    for (json line : settings) {
        EXPECT_EQ(ReportTests::CheckSchemaFile(nlohmann::json::parse(line.dump()), VORKAL_DOCS "/watch.schema.json"),
                  "")
            << line;
        line.erase("Time");
        if (line["TargetId"] == 4353) {
            failed = true;
            const json expected = json::parse(R"json({"Change": "setting failed", "Adapter":
                "Simulated Integrated Graphics (0x7E57:0x46A6 rev 12)", "TargetId": 4353, "Setting": "scaling",
                "Result": "failed", "Failure": {"Operation": "SetCurrentScaling", "Code": 1073741840,
                "Description": "Failed to Set Current Scaling for display: 4353"}})json");
            EXPECT_EQ(line, expected) << line;
        } else if (line["TargetId"] == 4360) {
            skipped = true;
            EXPECT_EQ(line["Change"], "setting skipped") << line;
            EXPECT_EQ(line["Result"], "skipped") << line;
            EXPECT_EQ(line["Reason"], "display not present") << line;
        }
    }
    EXPECT_TRUE(failed && skipped) << run.out;
}

// What the tool says when it cannot start watching is one JSON line as well.
TEST_F(WatchCommand, AFailureBeforeTheFirstPollIsOneJsonLine) {
    json machine = machine_;
    machine["device_count_result"] = "0x40000001";
    const struct {
        const char* name;
        json machine;
        std::vector<std::string> options;
        int status;
    } cases[] = {
        {"adapter listing failed", machine, {"--count", "1"}, 1},
        {"profile missing", machine_, {"--count", "1", "--apply", (folder_ / "absent.json").string()}, 2},
        {"malformed option", machine_, {"--count", "none"}, 2},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const ToolRun run = Watch(test.machine, test.options);
        EXPECT_EQ(run.status, test.status) << run.err;
        const std::vector<json> lines = JsonLines(run.out);
        ASSERT_EQ(lines.size(), 1u) << run.out;
        EXPECT_EQ(lines[0]["Error"]["ExitStatus"], test.status) << run.out;
        EXPECT_TRUE(lines[0].contains("Time")) << run.out;
    }
}

std::chrono::system_clock::time_point ParseUtc(const std::string& text) {
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    char zone = 0;
    if (text.size() != 24 ||
        std::sscanf(text.c_str(), "%4d-%2u-%2uT%2d:%2d:%2d.%3d%c", &year, &month, &day, &hour, &minute, &second,
                    &millisecond, &zone) != 8 ||
        zone != 'Z') {
        ADD_FAILURE() << "not an ISO 8601 time in UTC with milliseconds: " << text;
        return {};
    }
    using namespace std::chrono;
    return sys_days(year_month_day(std::chrono::year(year), std::chrono::month(month), std::chrono::day(day))) +
           hours(hour) + minutes(minute) + seconds(second) + milliseconds(millisecond);
}

// Every line, the settings' too, carries the time it was printed, in UTC.
TEST_F(WatchCommand, EveryLineCarriesItsTimeInUtc) {
    const auto before = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
    const ToolRun run = Watch(MonitorRefusingScaling(), {"--count", "2", "--apply", SaveProfile()});
    const auto after = std::chrono::system_clock::now();
    const std::vector<json> lines = JsonLines(run.out);
    ASSERT_GE(lines.size(), 5u) << run.out;
    std::string last;
    for (const json& line : lines) {
        ASSERT_TRUE(line.contains("Time") && line["Time"].is_string()) << line;
        const std::string time = line["Time"];
        EXPECT_EQ(line.begin().key(), "Time") << line;
        const auto at = ParseUtc(time);
        EXPECT_TRUE(before <= at && at <= after) << time;
        EXPECT_LE(last, time);
        last = time;
    }
}

#if !defined(_WIN32)
// Runs `script` under the shell with TOOL standing for the tool's path; its exit status.
int RunShell(std::string script) {
    const std::string tool = std::string("'") + VORKALCTL_PATH + "'";
    for (std::size_t at = script.find("TOOL"); at != std::string::npos; at = script.find("TOOL", at)) {
        script.replace(at, 4, tool);
    }
    const int status = std::system(script.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A stop request (Ctrl-C, SIGTERM, SIGHUP) ends the watch between two lines, and the exit status
// still tells that a set failed. The signal is sent once the failed setting's line is out.
TEST_F(WatchCommand, AStopRequestEndsItWithWholeLinesAndItsStatus) {
    const std::string scenario = ToolsTests::WriteFile(folder_, "refusing.json", MonitorRefusingScaling().dump());
    const std::string profile = SaveProfile();
    for (const char* signal : {"INT", "TERM", "HUP"}) {
        SCOPED_TRACE(signal);
        const std::string out = (folder_ / (std::string(signal) + ".jsonl")).string();
        const int status =
            RunShell("TOOL --json --sim '" + scenario + "' watch --interval 20 --apply '" + profile + "' >'" + out +
                     "' 2>/dev/null & pid=$!; i=0; while [ $i -lt 1000 ] && ! grep -q " + "'setting failed' '" + out +
                     "' 2>/dev/null; do sleep 0.01; i=$((i+1)); done; kill -" + signal + " $pid; wait $pid");
        EXPECT_EQ(status, 1);
        const std::string text = SupportTests::ReadFileBytes(out);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        const std::vector<json> lines = JsonLines(text);
        EXPECT_EQ(Described(lines).back(), "setting failed scaling") << text;
    }
}

// With -o each line is in the file as soon as it is printed: the file is read while the watch
// still runs.
TEST_F(WatchCommand, AnOutputFileHasEachLineAsItIsPrinted) {
    const std::string out = (folder_ / "watch.txt").string();
    const std::string seen = (folder_ / "seen.txt").string();
    const int status = RunShell("TOOL --sim '" + ToolsTests::ExampleScenario() + "' -o '" + out +
                                "' watch --interval 20 2>/dev/null & pid=$!; i=0; while [ $i -lt 1000 ]; do " +
                                "if grep -q 'display attached: adapter 0 (Simulated Integrated Graphics), display " +
                                "4353' '" + out + "' 2>/dev/null; then echo seen >'" + seen +
                                "'; break; fi; sleep 0.01; i=$((i+1)); done; kill -INT $pid; wait $pid");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(SupportTests::ReadFileBytes(seen), "seen\n");
    EXPECT_NE(SupportTests::ReadFileBytes(out).find("adapter added: adapter 1 (Simulated Discrete Graphics)"),
              std::string::npos);
}
#endif

} // namespace
