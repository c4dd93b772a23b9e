// The -o file (and record's): replaced whole once the command has succeeded, or left as it was.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RunVorkalctl.h"
#include "support/LogCapture.h"

namespace {

namespace fs = std::filesystem;
using SupportTests::TempFolder;
using ToolsTests::RunVorkalctl;
using ToolsTests::ToolRun;

// The content of a file before a run, compared byte for byte afterwards. It is not JSON, so a file
// that parses later must have been replaced. The full-disk test also pastes it into a shell script
// as printf's format between single quotes, so it must hold no percent sign, backslash or single
// quote.
constexpr char kOld[] = "the file as it was\n";

std::string Machine() {
    return VORKAL_EXAMPLE_SCENARIOS "/every-feature.json";
}

// An empty `part` is found in every text, so a row that expects no particular message passes with
// "".
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The folder's entries but the test's own stdout.txt and stderr.txt, by name.
std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != "stdout.txt" && name != "stderr.txt") {
            names.push_back(name);
        }
    }
    // A directory iterator gives names in no set order. Sorting lets callers compare with a
    // literal list, which must be in sorted order too.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutputFileTest, AFailingCommandLeavesTheFileAsItWas) {
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "table");
        TempFolder folder;
        const std::string keep = ToolsTests::WriteFile(folder, "keep.txt", kOld);
        // The words form a valid command line, so the expected status is 1, a command that failed,
        // and not 2. That rests on the example scenario having no FBC setting to show for adapter
        // 1.
        std::vector<std::string> arguments = {"-o",  keep,        "--sim", Machine(),   "power",
                                              "get", "--adapter", "1",     "--feature", "fbc"};
        if (json) {
            arguments.insert(arguments.begin(), "--json");
        }
        const ToolRun run = RunVorkalctl(folder, arguments);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(SupportTests::ReadFileBytes(keep), kOld);
        // The exact listing also catches a temporary file left beside the target.
        EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"keep.txt"});
        if (json) {
            // The error document goes to standard output even though -o names a file, since that
            // file must stay untouched.
            ASSERT_TRUE(nlohmann::json::accept(run.out)) << run.out;
            EXPECT_EQ(nlohmann::json::parse(run.out).at("Error").at("ExitStatus"), 1);
        }
    }
}

TEST(OutputFileTest, ASucceedingCommandReplacesTheFileWhole) {
    TempFolder folder;
    // The old content is meant to be longer than the new document. If the tool wrote over it from
    // the start without cutting it, a tail of x would remain and the parser would refuse the file.
    const std::string output = ToolsTests::WriteFile(folder, "document.json", std::string(100000, 'x'));
    const ToolRun run = RunVorkalctl(folder, {"--json", "-o", output, "--sim", Machine(), "adapters"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string document = SupportTests::ReadFileBytes(output);
    ASSERT_TRUE(nlohmann::json::accept(document)) << document.substr(0, 200);
    EXPECT_EQ(nlohmann::json::parse(document).at("Adapters").size(), 2u);
    EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"document.json"}); // no temporary file left
}

TEST(OutputFileTest, TargetsThatAreNotARegularFile) {
    TempFolder folder;
    const std::string logFile = (folder / "vorkalctl.log").string();
    fs::create_directories(folder / "a folder");
    struct Case {
        const char* name;
        std::vector<std::string> output; // the -o option and its value, first
        int status;
        std::string err;
    };
    // The first three rows must be refused with status 2. In the last one "-" stands for standard
    // output, so the run succeeds and its document is read from there.
    const Case cases[] = {
        {"folder", {"-o", (folder / "a folder").string()}, 2, "it is a folder"},
        {"missing folder", {"-o", (folder / "absent" / "x.json").string()}, 2, "does not exist"},
        {"the log file", {"--log-file", logFile, "-o", logFile}, 2, "it is the --log-file too"},
        {"standard output", {"-o", "-"}, 0, ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> arguments = row.output;
        arguments.insert(arguments.end(), {"--json", "--sim", Machine(), "adapters"});
        const ToolRun run = RunVorkalctl(folder, arguments);
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_TRUE(Contains(run.err, row.err)) << run.err;
        // Checked for the refused rows and the successful one alike: the parser does not accept
        // empty text, so each run must print a document, and only a refused one may hold "Error".
        ASSERT_TRUE(nlohmann::json::accept(run.out)) << run.out;
        EXPECT_EQ(nlohmann::json::parse(run.out).contains("Error"), row.status != 0) << run.out;
    }
    EXPECT_FALSE(fs::exists(folder / "-"));
    // A missing parent folder is reported, not created.
    EXPECT_FALSE(fs::exists(folder / "absent"));
    EXPECT_EQ(Entries(folder / "a folder"), std::vector<std::string>{});

    // record's own -o the same way.
    const ToolRun record = RunVorkalctl(folder, {"--sim", Machine(), "record", "-o", (folder / "a folder").string()});
    // This run has no --json, so the message is looked for on standard error only, with the path
    // in it.
    EXPECT_EQ(record.status, 2);
    EXPECT_TRUE(Contains(record.err, "vorkalctl: cannot write " + (folder / "a folder").string() + ": it is a folder"))
        << record.err;
}

#if !defined(_WIN32)
TEST(OutputFileTest, ALinkIsFollowedAndItsTargetReplacedKeepingItsMode) {
    TempFolder folder;
    const std::string target = ToolsTests::WriteFile(folder, "target.json", kOld);
    // Mode 0640 differs from the 0600 or 0644 a new file commonly gets, so a replacement that did
    // not copy the mode would show.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(target, folder / "link.json");
    const ToolRun run =
        RunVorkalctl(folder, {"--json", "-o", (folder / "link.json").string(), "--sim", Machine(), "adapters"});
    EXPECT_EQ(run.status, 0) << run.err;
    // is_symlink looks at the link itself. A rename onto the link's own name would have turned it
    // into a regular file.
    EXPECT_TRUE(fs::is_symlink(folder / "link.json"));
    EXPECT_TRUE(nlohmann::json::accept(SupportTests::ReadFileBytes(target)));
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Entries(folder.path()), (std::vector<std::string>{"link.json", "target.json"}));
}

// A device is written directly: its write errors are told, and exit 2.
TEST(OutputFileTest, DevicesAreWrittenDirectlyAndTheirErrorsTold) {
    TempFolder folder;
    struct Case {
        const char* device;
        std::vector<std::string> command;
        int status;
    };
    // /dev/null takes every write and /dev/full fails each with "no space left". Each device is
    // tried through the global -o and through record's own.
    const Case cases[] = {
        {"/dev/null", {"adapters"}, 0},
        {"/dev/full", {"adapters"}, 2},
        {"/dev/null", {"record", "-o", "/dev/null"}, 0},
        {"/dev/full", {"record", "-o", "/dev/full"}, 2},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.device) + " " + row.command[0]);
        std::vector<std::string> arguments = {"--sim", Machine()};
        // The record rows already carry their -o after the command word, so the global one is
        // added only for the others.
        if (row.command[0] != "record") {
            arguments.insert(arguments.end(), {"-o", row.device});
        }
        arguments.insert(arguments.end(), row.command.begin(), row.command.end());
        const ToolRun run = RunVorkalctl(folder, arguments);
        EXPECT_EQ(run.status, row.status) << run.err;
        if (row.status != 0) {
            EXPECT_TRUE(Contains(run.err, std::string("vorkalctl: cannot write ") + row.device + ": the write failed"))
                << run.err;
        }
    }
}

// A small tmpfs, nearly full, mounted in a mount namespace of the test's own: the document does
// not fit, so the file stays as it was and no temporary file is left.
TEST(OutputFileTest, OnAFullFileSystemTheFileStaysAsItWas) {
    TempFolder folder;
    const fs::path mount = folder / "small";
    fs::create_directories(mount);
    for (const char* command : {"report", "record"}) {
        SCOPED_TRACE(command);
        const std::string out = command == std::string("record") ? "record -o '" + (mount / "keep.json").string() + "'"
                                                                 : "-o '" + (mount / "keep.json").string() + "' report";
        // With 4 KiB pages, 64k is 16 pages: keep.json takes one and the 60000 bytes of filler
        // take 15, so none is left for a new document. The tmpfs vanishes with its namespace, so
        // the status, the kept file and the listing are copied to the outer folder first. ls -A
        // shows dot files too, so a hidden temporary file would be seen.
        const std::string script = "mount -t tmpfs -o size=64k tmpfs '" + mount.string() + "' || exit 77; printf '" +
                                   kOld + "' > '" + (mount / "keep.json").string() + "'; head -c 60000 /dev/zero > '" +
                                   (mount / "filler").string() + "' 2>/dev/null; '" + VORKALCTL_PATH +
                                   "' --json --sim '" + Machine() + "' " + out + " > '" +
                                   (folder / "out.txt").string() + "' 2> '" + (folder / "err.txt").string() +
                                   "'; echo $? > '" + (folder / "status.txt").string() + "'; cp '" +
                                   (mount / "keep.json").string() + "' '" + (folder / "kept.json").string() +
                                   "'; ls -A '" + mount.string() + "' > '" + (folder / "entries.txt").string() + "'";
        // Run from a file, the script keeps its own single quotes without a second level of
        // quoting in the command below.
        const std::string scriptFile = ToolsTests::WriteFile(folder, "full.sh", script + "\n");
        const int result = std::system(("unshare -m sh '" + scriptFile + "'").c_str());
        // Status 77 is the script's sign that the mount was refused. When unshare itself fails,
        // the script never runs and status.txt is absent. The skip leaves the whole test, so
        // record is not tried either.
        if (!WIFEXITED(result) || WEXITSTATUS(result) == 77 || !fs::exists(folder / "status.txt")) {
            GTEST_SKIP() << "no private mount namespace with a tmpfs here";
        }
        const std::string err = SupportTests::ReadFileBytes(folder / "err.txt");
        EXPECT_EQ(SupportTests::ReadFileBytes(folder / "status.txt"), "2\n") << err;
        EXPECT_TRUE(Contains(err, "vorkalctl: cannot write " + (mount / "keep.json").string())) << err;
        EXPECT_EQ(SupportTests::ReadFileBytes(folder / "kept.json"), kOld);
        EXPECT_EQ(SupportTests::ReadFileBytes(folder / "entries.txt"), "filler\nkeep.json\n");
        // The next command uses the same folder. A status.txt left here would hide that its script
        // never ran.
        fs::remove(folder / "status.txt");
    }
}
#endif

} // namespace
