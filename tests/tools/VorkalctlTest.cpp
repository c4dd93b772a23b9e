// vorkalctl's global options and exit status, through the built tool on the simulated
// VorkalLib.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/FailureLines.h"
#include "RunVorkalctl.h"
#include "platform/Platform.h"
#include "support/LogCapture.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace {

namespace FailureLines = SupportTests::FailureLines;

using SupportTests::TempFolder;
using ToolsTests::ExampleScenario;
using ToolsTests::NonLogLines;
using ToolsTests::RunVorkalctl;
using ToolsTests::ToolRun;

// Case-sensitive search for a piece of text, used where the tool or the library may put more
// around it, such as a line prefix or colour codes.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Two displays, the first of which cannot be read: the library logs a failure while listing.
SupportTests::Scenario FailingFirstDisplay() {
    return SupportTests::Scenario{}.add_adapter(
        SupportTests::Adapter{}
            .add_display(SupportTests::Display{}.set_target_id(7).set_properties_result(0x40000001))
            .add_display(SupportTests::Display{}.set_target_id(8)));
}
std::string DisplayFailure() {
    return "|Error| " + FailureLines::LineOf(FailureLines::DisplayPropertiesFail, 0x40000001).message;
}

// A listing that skipped a display it could not read shows the rest and fails with the reason.
TEST(VorkalctlTest, JsonKeepsStandardOutputForTheDocumentWhenTheLibraryLogsAFailure) {
    TempFolder folder;
    const std::string scenario = ToolsTests::WriteScenario(folder, FailingFirstDisplay());
    const std::string logFile = (folder / "vorkalctl.log").string();
    const ToolRun run = RunVorkalctl(folder, {"--json", "--log-file", logFile, "--sim", scenario, "displays"});
    EXPECT_EQ(run.status, 1) << run.err;
    ASSERT_TRUE(nlohmann::json::accept(run.out)) << run.out;
    const nlohmann::json document = nlohmann::json::parse(run.out);
    const nlohmann::json& displays = document.at("Displays");
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].at("TargetId"), 8);
    EXPECT_EQ(document.at("Error").at("Operation"), "GetAttachedDisplaysProperties");
    EXPECT_EQ(document.at("Error").at("ResultCode"), 0x40000001);
    EXPECT_TRUE(Contains(run.err, DisplayFailure())) << run.err;
    EXPECT_TRUE(Contains(SupportTests::ReadFileBytes(logFile), DisplayFailure()));
}

// An adapter of two displays, 7 and 8, alike: each made by `display` from a display of that id.
SupportTests::Scenario TwoDisplays(const std::function<SupportTests::Display(SupportTests::Display)>& display) {
    return SupportTests::Scenario{}.add_adapter(SupportTests::Adapter{}
                                                    .add_display(display(SupportTests::Display{}.set_target_id(7)))
                                                    .add_display(display(SupportTests::Display{}.set_target_id(8))));
}

// An adapter-wide read or set that fails on both displays names both in its document, as its
// text does, and so does one whose message names no display (the DPST probe of the walk).
TEST(VorkalctlTest, AFailureNamesEveryDisplayItConcerns) {
    constexpr std::uint32_t kFailed = 0x40000001;
    const auto dpstProbeFails = [](SupportTests::PowerSetting setting) {
        return setting.set_feature(4).set_get_result(kFailed);
    };
    const struct {
        const char* what;
        SupportTests::Scenario machine;
        std::vector<std::string> arguments;
        std::vector<std::string> textParts;
    } rows[] = {
        {"capabilities that cannot be read",
         TwoDisplays([](SupportTests::Display display) { return display.set_power_caps_result(kFailed); }),
         {"power", "caps"},
         {FailureLines::TextOf(FailureLines::WalkCapsFail, 7), FailureLines::TextOf(FailureLines::WalkCapsFail, 8)}},
        {"a probe whose message names no display",
         TwoDisplays([&](SupportTests::Display display) {
             return display.set_supported_features(4)
                 .add_power_setting(dpstProbeFails(SupportTests::PowerSetting{}.set_source(0)))
                 .add_power_setting(dpstProbeFails(SupportTests::PowerSetting{}.set_source(1)));
         }),
         {"power", "caps"},
         {"IsBkltOrOpstSupported failed with 0x40000001 (VKL_RESULT_ERROR_NOT_LOADED): " +
              FailureLines::TextOf(FailureLines::WalkDpstInfoFails) + " (display 7)",
          FailureLines::TextOf(FailureLines::WalkDpstInfoFails) + " (display 8)"}},
        {"a set refused by both",
         TwoDisplays([](SupportTests::Display display) {
             return display.set_supported_features(1).add_power_setting(
                 SupportTests::PowerSetting{}.set_feature(1).set_set_result(kFailed));
         }),
         {"power", "set", "--feature", "fbc", "--enable", "on"},
         {FailureLines::TextOf(FailureLines::PowerSettingWriteFails, 7),
          FailureLines::TextOf(FailureLines::PowerSettingWriteFails, 8)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TempFolder folder;
        std::vector<std::string> arguments = {"--json", "--sim", ToolsTests::WriteScenario(folder, row.machine)};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        const ToolRun run = RunVorkalctl(folder, arguments);
        EXPECT_EQ(run.status, 1) << run.err;
        ASSERT_TRUE(nlohmann::json::accept(run.out)) << run.out;
        const nlohmann::json error = nlohmann::json::parse(run.out).at("Error");
        EXPECT_EQ(error.at("Displays"), nlohmann::json::parse("[7, 8]")) << error.dump();
        EXPECT_EQ(error.at("Display"), nullptr); // the command names none
        for (const std::string& part : row.textParts) {
            EXPECT_TRUE(Contains(error.at("Text").get<std::string>(), part)) << error.at("Text");
        }
    }
}

// In table mode too, standard output holds the table alone: a script reading it never meets a
// log line, which comes on standard error before the tool's own account of the failure.
TEST(VorkalctlTest, WithoutJsonTheLogLinesGoToStandardErrorToo) {
    TempFolder folder;
    const std::string scenario = ToolsTests::WriteScenario(folder, FailingFirstDisplay());
    const ToolRun run = RunVorkalctl(folder, {"--sim", scenario, "displays"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_FALSE(Contains(run.out, "|Error|")) << run.out;
    ASSERT_EQ(NonLogLines(run.out).size(), 2u) << run.out; // headings and target 8
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2) << run.out;
    EXPECT_TRUE(Contains(NonLogLines(run.out)[1], "     8  ")) << run.out;
    const std::size_t logged = run.err.find(DisplayFailure());
    const std::size_t told =
        run.err.find("vorkalctl: GetAttachedDisplaysProperties failed with 0x40000001 (VKL_RESULT_ERROR_NOT_LOADED): " +
                     FailureLines::TextOf(FailureLines::DisplayPropertiesFail) + "\n");
    EXPECT_NE(logged, std::string::npos) << run.err;
    EXPECT_NE(told, std::string::npos) << run.err;
    EXPECT_LT(logged, told) << run.err;
}

TEST(VorkalctlTest, FileNamesOutsideTheAnsiCodePageAreFound) {
    // Cyrillic and CJK names: no Western code page holds them, so on Windows they reach the
    // tool only through its UTF-16 command line, and the simulator only through a wide path.
    TempFolder folder;
    const auto named = [&folder](std::u16string_view name) { return std::filesystem::path(folder.path()) / name; };
    const auto utf8 = [](const std::filesystem::path& path) { return Platform::Utf16ToUtf8(path.u16string()); };
    const std::filesystem::path scenario = named(u"\u0441\u0446\u0435\u043d\u0430\u0440\u0438\u0439.json");
    const std::filesystem::path logFile = named(u"\u65e5\u5fd7.txt");
    const std::filesystem::path output = named(u"\u0432\u044b\u0432\u043e\u0434.json");
    std::filesystem::copy_file(std::filesystem::path(Platform::Utf8ToUtf16(ExampleScenario())), scenario);

    const ToolRun run = RunVorkalctl(
        folder, {"--json", "-o", utf8(output), "--log-file", utf8(logFile), "--sim", utf8(scenario), "displays"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::ifstream in(output, std::ios::binary);
    const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(nlohmann::json::accept(document)) << document;
    EXPECT_EQ(nlohmann::json::parse(document)["Displays"].size(), 2u) << document;
    EXPECT_TRUE(std::filesystem::exists(logFile)) << run.err;

    // A name that does not exist is still refused, naming it.
    const ToolRun missing = RunVorkalctl(folder, {"--sim", utf8(named(u"\u043d\u0435\u0442.json")), "displays"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("\u043d\u0435\u0442.json: no such file"), std::string::npos) << missing.err;
}

TEST(VorkalctlTest, OutputFileTakesTheDocument) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
    };
    const Case cases[] = {{"table", {}}, {"json", {"--json"}}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        const std::string output = (folder / "document.txt").string();
        ToolsTests::WriteFile(folder, "document.txt", "left over from before\n");
        std::vector<std::string> arguments = row.options;
        arguments.insert(arguments.end(), {"-o", output, "--sim", ExampleScenario(), "adapters"});
        const ToolRun run = RunVorkalctl(folder, arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string document = SupportTests::ReadFileBytes(output);
        if (row.options.empty()) {
            const std::vector<std::string> lines = NonLogLines(document);
            ASSERT_EQ(lines.size(), 3u) << document;
            EXPECT_EQ(lines[0].rfind("Index  Name", 0), 0u) << document;
        } else {
            ASSERT_TRUE(nlohmann::json::accept(document)) << document;
            EXPECT_EQ(nlohmann::json::parse(document).at("Adapters").size(), 2u);
        }
        EXPECT_FALSE(Contains(document, "|Info|")) << document;
        // Standard output keeps only the library's log lines: none on this machine.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "vorkalctl: adapter 1: no attached displays\n");
    }
}

// The library's lines: on standard error in both modes, coloured as --color says, none with
// --quiet; the log file gets them all.
TEST(VorkalctlTest, TheLibraryLinesAreUnderTheUsersControl) {
    TempFolder folder;
    const std::string scenario =
        ToolsTests::WriteScenario(folder, FailingFirstDisplay().add_adapter(SupportTests::Adapter{}));
    const std::string logFile = (folder / "vorkalctl.log").string();
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool lineShown;
        bool colored;
        bool noticeShown;
    };
    const Case cases[] = {
        {"default", {}, true, false, true},
        {"quiet", {"-q"}, false, false, false},
        {"--quiet", {"--quiet"}, false, false, false},
        {"always", {"--color=always"}, true, true, true},
        {"never", {"--color", "never"}, true, false, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(logFile);
        std::vector<std::string> arguments = row.options;
        arguments.insert(arguments.end(), {"--log-file", logFile, "--sim", scenario, "adapters"});
        const ToolRun run = RunVorkalctl(folder, arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(NonLogLines(run.out).size(), 3u) << run.out; // headings and two adapters
        EXPECT_FALSE(Contains(run.out, "|")) << run.out;
        const std::size_t line = run.err.find(DisplayFailure());
        EXPECT_EQ(line != std::string::npos, row.lineShown) << run.err;
        EXPECT_EQ(Contains(run.err, "\x1B[91m"), row.colored) << run.err;
        if (row.colored) {
            EXPECT_TRUE(Contains(run.err, DisplayFailure() + "\x1B[0m")) << run.err;
        }
        EXPECT_FALSE(Contains(run.err, "No Displays found")) << run.err;
        std::string uncolored = run.err;
        for (const std::string sgr : {"\x1B[91m", "\x1B[0m"}) {
            for (std::size_t at = uncolored.find(sgr); at != std::string::npos; at = uncolored.find(sgr)) {
                uncolored.erase(at, sgr.size());
            }
        }
        EXPECT_EQ(NonLogLines(uncolored), row.noticeShown
                                              ? std::vector<std::string>{"vorkalctl: adapter 1: no attached displays"}
                                              : std::vector<std::string>{});
        const std::string logged = SupportTests::ReadFileBytes(logFile);
        EXPECT_TRUE(Contains(logged, DisplayFailure()));
        EXPECT_TRUE(Contains(logged, "|Info| GetDisplaysInfo. No Displays found"));
    }
    // NO_COLOR and TERM=dumb are honoured by auto, which colours nothing but a terminal anyway.
    const ToolRun plain =
        RunVorkalctl(folder, {"--color=auto", "--sim", scenario, "adapters"}, {{"NO_COLOR", "1"}, {"TERM", "dumb"}});
    EXPECT_FALSE(Contains(plain.out + plain.err, "\x1B[")) << plain.err;
    EXPECT_EQ(RunVorkalctl(folder, {"--color=sometimes", "--sim", scenario, "adapters"}).status, 2);
}

// The tool's own failures and warnings follow --color as the library's lines do: red, yellow.
TEST(VorkalctlTest, TheToolsOwnErrorsAndWarningsAreColouredToo) {
    TempFolder folder;
    const std::vector<std::string> failing = {"--sim", ExampleScenario(), "scaling", "get", "--display", "9"};
    const std::vector<std::string> warned = {"--log-file", (folder / "absent" / "x.log").string(), "--sim",
                                             ExampleScenario(), "adapters"};
    for (const char* choice : {"always", "never"}) {
        SCOPED_TRACE(choice);
        const bool colored = std::string_view(choice) == "always";
        std::vector<std::string> arguments = {"--color", choice};
        arguments.insert(arguments.end(), failing.begin(), failing.end());
        const ToolRun failure = RunVorkalctl(folder, arguments);
        EXPECT_EQ(failure.status, 2);
        const std::string text = "vorkalctl: adapter 0 has no attached display 9 (see vorkalctl displays)";
        EXPECT_TRUE(Contains(failure.err, colored ? "\x1B[91m" + text + "\x1B[0m\n" : text + "\n")) << failure.err;
        EXPECT_EQ(Contains(failure.err, "\x1B["), colored) << failure.err;
        arguments = {"--color", choice};
        arguments.insert(arguments.end(), warned.begin(), warned.end());
        const ToolRun warning = RunVorkalctl(folder, arguments);
        EXPECT_EQ(warning.status, 0);
        EXPECT_TRUE(Contains(warning.err, colored ? "\x1B[93mvorkalctl: warning: --log-file " : "vorkalctl: warning: "))
            << warning.err;
        EXPECT_EQ(Contains(warning.err, "\x1B["), colored) << warning.err;
        EXPECT_FALSE(Contains(failure.out + warning.out, "\x1B[")) << failure.out << warning.out;
    }
    // A failure of the command line itself, once --color is read.
    const ToolRun usage = RunVorkalctl(folder, {"--color", "always", "powr"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err.rfind("\x1B[91mvorkalctl: 'powr' is not a command", 0), 0u) << usage.err;
}

// A fact is told once: the adapter a command works on has no displays, so its failure says so
// and the notice about that adapter is left out; another adapter's notice stays.
TEST(VorkalctlTest, AnAdapterWithoutDisplaysIsToldOnce) {
    TempFolder folder;
    const ToolRun named = RunVorkalctl(folder, {"--sim", ExampleScenario(), "dpst", "get", "--adapter", "1"});
    EXPECT_EQ(named.status, 1);
    EXPECT_EQ(named.err, "vorkalctl: adapter 1 has no attached display\n");
    const ToolRun other = RunVorkalctl(folder, {"--sim", ExampleScenario(), "dpst", "get", "--adapter", "0"});
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(other.err, "vorkalctl: adapter 1: no attached displays\n");
}

// The library drops, for the file only, a line its --log-file cannot take; the tool warns.
TEST(VorkalctlTest, ALogFileThatCannotBeWrittenIsAWarning) {
    TempFolder folder;
    std::filesystem::create_directories(folder / "a folder");
    struct Case {
        const char* name;
        std::string logFile;
        std::string reason;
    };
    std::vector<Case> cases = {
        {"folder", (folder / "a folder").string(), "it is a folder"},
        {"missing folder", (folder / "absent" / "x.log").string(),
         "the folder " + (folder / "absent").string() + " does not exist"},
    };
#if !defined(_WIN32)
    std::filesystem::create_symlink(folder / "target.log", folder / "link.log");
    cases.push_back({"link", (folder / "link.log").string(), "it is a link"});
    ToolsTests::WriteFile(folder, "twice.log", "");
    std::filesystem::create_hard_link(folder / "twice.log", folder / "twice-too.log");
    cases.push_back({"second hard link", (folder / "twice.log").string(), "it has more than one hard link"});
    // The tool's own check of a FIFO without a reader must not wait for one.
    const std::string fifo = (folder / "fifo.log").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({"FIFO", fifo, "it is a FIFO, and the library appends to regular files only"});
    for (const char* device : {"/dev/null", "/dev/full", "/dev/zero"}) {
        cases.push_back({device, device, "it is a device, not a file that keeps lines"});
    }
    cases.push_back({"name that is not UTF-8", (folder / "log-\xFF.log").string(), "the name is not valid UTF-8"});
#endif
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const ToolRun run =
            RunVorkalctl(folder, {"--log-file", row.logFile, "--sim", ExampleScenario(), "adapters"}, {}, 30);
        EXPECT_EQ(run.status, 0) << run.err;
        // The tool shows a byte that is not UTF-8 as an escape.
        std::string shown = row.logFile;
        if (const std::size_t at = shown.find('\xFF'); at != std::string::npos) {
            shown.replace(at, 1, "\\xFF");
        }
        EXPECT_TRUE(Contains(run.err, "vorkalctl: warning: --log-file " + shown + " cannot be written (" + row.reason))
            << run.err;
        EXPECT_EQ(NonLogLines(run.out).size(), 3u) << run.out;
    }
    // A writable one gets no warning.
    const ToolRun fine =
        RunVorkalctl(folder, {"--log-file", (folder / "fine.log").string(), "--sim", ExampleScenario(), "adapters"});
    EXPECT_FALSE(Contains(fine.err, "warning")) << fine.err;
}

#if !defined(_WIN32) // the all-users folder can be pointed elsewhere on POSIX only
TEST(VorkalctlTest, ServiceLogsToTheServiceFile) {
    TempFolder folder;
    const std::filesystem::path logFolder = folder.path() / "all-users" / "Orvanta" / "Lumbra";
    std::filesystem::create_directories(logFolder);
    const std::string noAdapter = ToolsTests::WriteScenario(
        folder, SupportTests::Scenario{}.set_device_count_result(0x40000001), "no-adapter.json");
    const ToolRun run = RunVorkalctl(folder, {"--service", "--sim", noAdapter, "adapters"},
                                     {{"XDG_DATA_DIRS", (folder.path() / "all-users").string()}});
    EXPECT_EQ(run.status, 1);
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(logFolder)) {
        files.push_back(entry.path());
    }
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string().rfind("lumbra_svc_lace_log_", 0), 0u) << files[0];
    EXPECT_TRUE(
        Contains(SupportTests::ReadFileBytes(files[0]), FailureLines::TextOf(FailureLines::AdapterCountFails, {}, 1)));
}
#endif

// The journal is off in a host unless VORKAL_SIM_JOURNAL names a file, which gets the vendor
// calls one JSON entry a line when the process ends, the newest VORKAL_SIM_JOURNAL_LIMIT of them.
TEST(VorkalctlTest, VorkalSimJournalWritesTheVendorCallsAtExit) {
    TempFolder folder;
    const auto journalLines = [&](const std::string& name, const std::string& limit) {
        const std::string file = (folder / name).string();
        std::vector<std::pair<std::string, std::string>> environment = {{"VORKAL_SIM_JOURNAL", file}};
        if (!limit.empty()) {
            environment.emplace_back("VORKAL_SIM_JOURNAL_LIMIT", limit);
        }
        const ToolRun run = RunVorkalctl(folder, {"--sim", ExampleScenario(), "adapters"}, environment);
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<nlohmann::json> lines;
        std::istringstream text(SupportTests::ReadFileBytes(file));
        for (std::string line; std::getline(text, line);) {
            lines.push_back(nlohmann::json::parse(line));
        }
        return lines;
    };
    const std::vector<nlohmann::json> whole = journalLines("whole.jsonl", "");
    ASSERT_GT(whole.size(), 3u);
    EXPECT_EQ(whole.front().at("function"), "vklSetRuntimePath");
    EXPECT_EQ(whole[1].at("function"), "vklInit");
    EXPECT_EQ(whole.back().at("function"), "vklClose");
    EXPECT_EQ(whole[2].at("function"), "vklEnumerateDevices");
    EXPECT_EQ(whole[2].at("records").at(0).at("path"), "pCount");

    const std::vector<nlohmann::json> bounded = journalLines("bounded.jsonl", "2");
    ASSERT_EQ(bounded.size(), 3u);
    EXPECT_EQ(bounded[0], (nlohmann::json{{"dropped", whole.size() - 2}}));
    EXPECT_EQ(bounded[1].at("function"), whole[whole.size() - 2].at("function"));
    EXPECT_EQ(bounded[2].at("function"), "vklClose");
}

} // namespace
