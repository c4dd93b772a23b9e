// Every command given what a user may pass by mistake, or anyone on purpose: words and file names
// that are not UTF-8, a FIFO nobody writes or reads, devices, a folder, an empty file and a huge
// one, wherever the command line takes a file or a value. Whatever it is given, the tool ends by
// itself with a status of the table (0, 1 or 2), tells a failure once, and with --json prints one
// JSON document that is valid UTF-8. The run's time limit is only a bound for a tool that hangs.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "EveryCommand.h"
#include "RunVorkalctl.h"
#include "support/LogCapture.h"

namespace {

using SupportTests::TempFolder;
using ToolsTests::Command;
using ToolsTests::kCommands;
using ToolsTests::RunVorkalctl;
using ToolsTests::ToolRun;

using Arguments = std::vector<std::string>;

constexpr int kBoundSeconds = 30;

// Each row with --json and without; under Wine, where a run takes ten times as long, with --json
// only, which the crashes were about.
#if defined(_WIN32)
constexpr bool kTextModeToo = false;
#else
constexpr bool kTextModeToo = true;
#endif

std::string Example(const std::string& name) {
    return VORKAL_EXAMPLE_SCENARIOS "/" + name;
}

// The hostile files, made once per test in its folder.
struct HostileFiles {
    explicit HostileFiles(const TempFolder& folder) {
        const std::filesystem::path root = folder.path();
        std::filesystem::create_directories(root / "a folder");
        folderPath = (root / "a folder").string();
        empty = ToolsTests::WriteFile(folder, "empty.json", "");
        huge = ToolsTests::WriteFile(folder, "huge.json", "{");
        std::filesystem::resize_file(huge, std::uintmax_t{1} << 30); // sparse: 1 GiB of nothing
        notUtf8Content = ToolsTests::WriteFile(folder, "not-utf8.json", "{\"adapters\": [{\"name\": \"\xD8\"}]}");
        // A profile of the machine whose first adapter's name holds a byte that is no UTF-8.
        profile = (root / "profile.json").string();
        EXPECT_EQ(RunVorkalctl(folder, {"--sim", Example("every-feature.json"), "save", "-o", profile}).status, 0);
        std::string text = SupportTests::ReadFileBytes(profile);
        const std::size_t name = text.find("\"Name\": \"");
        EXPECT_NE(name, std::string::npos) << text;
        text.insert(name + 9, "\xFF");
        notUtf8Profile = ToolsTests::WriteFile(folder, "profile-ff.json", text);
#if defined(_WIN32)
        devices = {"NUL"};
#else
        // The system reads names as bytes; the tool reaches files by UTF-16 names.
        notUtf8Name = ToolsTests::WriteFile(folder, "machine-\xFF.json", SupportTests::ReadFileBytes(profile));
        fifo = (root / "fifo").string();
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        devices = {"/dev/null", "/dev/full", "/dev/zero"};
#endif
    }

    // Files to read: every hostile one.
    std::vector<std::string> ToRead(const std::string& notUtf8) const {
        std::vector<std::string> files = {folderPath, empty, huge, notUtf8};
        files.insert(files.end(), devices.begin(), devices.end());
        for (const std::string* more : {&fifo, &notUtf8Name}) {
            if (!more->empty()) {
                files.push_back(*more);
            }
        }
        return files;
    }
    // Files to write: those that exist but cannot be replaced, and names the system cannot take.
    std::vector<std::string> ToWrite() const {
        std::vector<std::string> files = {folderPath};
        files.insert(files.end(), devices.begin(), devices.end());
        if (!fifo.empty()) {
            files.insert(files.end(), {fifo, notUtf8Name + ".new"});
        }
        return files;
    }

    std::string folderPath;
    std::string empty;
    std::string huge;
    std::string notUtf8Content;
    std::string profile;
    std::string notUtf8Profile;
    std::string notUtf8Name; // POSIX only
    std::string fifo;        // POSIX only
    std::vector<std::string> devices;
};

struct Row {
    std::string name;
    Arguments arguments; // the whole command line
};

// The command line of `command` with its placeholders filled in: the profile, and a file to
// write for "OUT".
Arguments Filled(const Command& command, const HostileFiles& files, const TempFolder& folder) {
    Arguments arguments = command.arguments;
    for (std::string& argument : arguments) {
        if (argument == "PROFILE") {
            argument = files.profile;
        } else if (argument == "OUT") {
            argument = (folder / "written.json").string();
        }
    }
    return arguments;
}

std::vector<Row> Rows(const Command& command, const HostileFiles& files, const TempFolder& folder) {
    const std::string machine = Example("every-feature.json");
    const Arguments plain = Filled(command, files, folder);
    std::vector<Row> rows;
    const auto add = [&rows](std::string name, Arguments global, Arguments arguments) {
        global.insert(global.end(), arguments.begin(), arguments.end());
        rows.push_back({std::move(name), std::move(global)});
    };
    for (const std::string& file : files.ToRead(files.notUtf8Content)) {
        add("--sim " + file, {"--sim", file}, plain);
        add("--vendor-lib " + file, {"--vendor-lib", file}, plain);
    }
    for (const std::string& file : files.ToWrite()) {
        add("--log-file " + file, {"--sim", machine, "--log-file", file}, plain);
        // The command's own -o when it has one, else the global one.
        Arguments written = plain;
        bool own = false;
        for (std::size_t i = 0; i + 1 < written.size(); ++i) {
            if (written[i] == "-o") {
                written[i + 1] = file;
                own = true;
            }
        }
        add("-o " + file, own ? Arguments{"--sim", machine} : Arguments{"--sim", machine, "-o", file}, written);
    }
    // Each value of the command line in turn, and words of its own, that are not UTF-8.
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (plain[i].front() == '-' && i + 1 < plain.size() && plain[i + 1].front() != '-') {
            Arguments changed = plain;
            changed[i + 1] = "\xFF";
            add(plain[i] + " \\xFF", {"--sim", machine}, changed);
        }
        if (plain[i] == files.profile) {
            for (const std::string& file : files.ToRead(files.notUtf8Profile)) {
                Arguments changed = plain;
                changed[i] = file;
                add("profile " + file, {"--sim", machine}, changed);
            }
        }
    }
    Arguments word = plain;
    word.push_back("\xD8");
    add("a word \\xD8", {"--sim", machine}, word);
    Arguments option = plain;
    option.push_back("--\xFF");
    add("an option --\\xFF", {"--sim", machine}, option);
    return rows;
}

// The lines of standard error that tell a failure: the tool's own, but for its warnings and its
// notice of an adapter without displays.
std::vector<std::string> FailureLines(const std::string& err) {
    std::vector<std::string> failures;
    for (const std::string& line : ToolsTests::NonLogLines(err)) {
        const bool notice =
            line.rfind("vorkalctl: adapter ", 0) == 0 && line.find(": no attached displays") != std::string::npos;
        if (line.rfind("vorkalctl: ", 0) == 0 && line.rfind("vorkalctl: warning: ", 0) != 0 && !notice) {
            failures.push_back(line);
        }
    }
    return failures;
}

class HostileInputTest : public testing::TestWithParam<Command> {};

TEST_P(HostileInputTest, EndsWithAStatusOfTheTableAndOneMessage) {
    const Command& command = GetParam();
    TempFolder folder;
    const HostileFiles files(folder);
    for (const Row& row : Rows(command, files, folder)) {
        for (const bool json : {true, false}) {
            if (!json && !kTextModeToo) {
                continue;
            }
            SCOPED_TRACE(row.name + (json ? " --json" : ""));
            Arguments arguments = row.arguments;
            if (json) {
                arguments.insert(arguments.begin(), "--json");
            }
            const ToolRun run = RunVorkalctl(folder, arguments, {}, kBoundSeconds);
            ASSERT_TRUE(run.status == 0 || run.status == 1 || run.status == 2) << run.status << "\n" << run.err;
            const std::vector<std::string> failures = FailureLines(run.err);
            EXPECT_EQ(failures.size(), run.status == 0 ? 0u : 1u) << run.err;
            // A document that went into an -o file leaves standard output empty.
            if (json && !command.streams && (run.status != 0 || !run.out.empty())) {
                // nlohmann-json refuses a document that is not valid UTF-8.
                ASSERT_TRUE(nlohmann::json::accept(run.out)) << run.status << "\n" << run.out << run.err;
                const nlohmann::json document = nlohmann::json::parse(run.out);
                if (run.status != 0) {
                    EXPECT_EQ(document["Error"]["ExitStatus"], run.status) << run.out;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, HostileInputTest, testing::ValuesIn(kCommands), ToolsTests::CommandTestName);

} // namespace
