// Log files that cannot be written: a missing folder, a path that is a folder or that runs
// through a regular file, a read-only file, a file another opener holds without sharing. The
// line still reaches standard output, nothing is created or changed on disk, the caller sees
// nothing of it, and a good path set afterwards gets the next lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "shared/Logger.h"
#include "support/FailureLines.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/WrapperFixture.h"
#include "wrapper/Wrapper.h"

#include "support/WindowsHeaders.h"

namespace {

namespace fs = std::filesystem;
namespace FailureLines = SupportTests::FailureLines;
using SupportTests::LogLine;
using SupportTests::ReadFileBytes;
using SupportTests::TempFolder;

class LogFileFault : public testing::Test {
protected:
    // Points the log at `path` and has a Wrapper without a context log its two lines.
    std::vector<LogLine> LogTo(const fs::path& path) { return LogTo(path.generic_u16string()); }
    std::vector<LogLine> LogTo(const std::u16string& path) {
        Shared::Logger::Instance().SetLogFilePath(path);
        const std::size_t mark = log.Lines().size();
        VorkalApi::Wrapper wrapper;
        EXPECT_TRUE(wrapper.GetAdaptersInfo().empty());
        std::vector<LogLine> lines = log.Lines();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(mark));
        return lines;
    }

    // A good path takes the lines again: nothing of the failure stayed behind.
    void ExpectAGoodPathWorks() {
        const fs::path good = folder / "good.txt";
        EXPECT_EQ(LogTo(good), lines_);
        EXPECT_EQ(SupportTests::ParseLog(ReadFileBytes(good)), lines_);
    }

    static void WriteFile(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    const std::vector<LogLine> lines_ = FailureLines::LinesOf(FailureLines::AdaptersWithoutContext, 0);
    SupportTests::LogCapture log; // restores the logger's path when it goes
    TempFolder folder;
};

// These fail for every user, root included: no permission enters into them. A path with a zero
// character inside is refused whole: the system would read it only up to the zero, which names
// another file.
TEST_F(LogFileFault, UnwritablePathsKeepStandardOutputAndTouchNothing) {
    struct Row {
        const char* name;
        std::function<std::u16string(const TempFolder&)> prepare; // returns the log path
        std::function<void(const TempFolder&)> check;             // what is on disk afterwards
    };
    const Row rows[] = {
        {"log folder missing", [](const TempFolder& f) { return (f / "missing" / "log.txt").generic_u16string(); },
         [](const TempFolder& f) { EXPECT_FALSE(fs::exists(f / "missing")); }},
        {"path is a folder",
         [](const TempFolder& f) {
             fs::create_directory(f / "folder");
             return (f / "folder").generic_u16string();
         },
         [](const TempFolder& f) {
             EXPECT_TRUE(fs::is_directory(f / "folder"));
             EXPECT_TRUE(fs::is_empty(f / "folder"));
         }},
        {"path runs through a regular file",
         [](const TempFolder& f) {
             WriteFile(f / "file.txt", "kept\n");
             return (f / "file.txt" / "log.txt").generic_u16string();
         },
         [](const TempFolder& f) {
             EXPECT_TRUE(fs::is_regular_file(f / "file.txt"));
             EXPECT_EQ(ReadFileBytes(f / "file.txt"), "kept\n");
         }},
        {"path with a zero character inside",
         [](const TempFolder& f) { return (f / "log.txt").generic_u16string() + u'\0' + u".old"; },
         [](const TempFolder& f) { EXPECT_FALSE(fs::exists(f / "log.txt")); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LogTo(row.prepare(folder)), lines_);
        row.check(folder);
    }
    ExpectAGoodPathWorks();
}

TEST_F(LogFileFault, AReadOnlyFileKeepsItsBytes) {
    const fs::path file = folder / "log.txt";
    WriteFile(file, "kept\n");
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // Asked of the system rather than of the user id: whoever may write a read-only file
    // (root, on POSIX) has nothing to test here.
    if (std::ofstream(file, std::ios::app).is_open()) {
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
        GTEST_SKIP() << "this process may write a read-only file (it runs as root): nothing to test";
    }
    EXPECT_EQ(LogTo(file), lines_);
    EXPECT_EQ(ReadFileBytes(file), "kept\n");
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add); // so the folder can go
    ExpectAGoodPathWorks();
}

TEST_F(LogFileFault, AFileHeldWithoutSharingDropsTheLineForTheFileOnly) {
#if !defined(_WIN32)
    GTEST_SKIP() << "POSIX has no share modes: another opener never keeps a writer out";
#else
    const fs::path file = folder / "log.txt";
    const HANDLE held = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0 /* no sharing */, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(LogTo(file), lines_);
    CloseHandle(held);
    EXPECT_EQ(ReadFileBytes(file), "");
    // Released, the same file takes the next lines.
    EXPECT_EQ(LogTo(file), lines_);
    EXPECT_EQ(SupportTests::ParseLog(ReadFileBytes(file)), lines_);
#endif
}

} // namespace
