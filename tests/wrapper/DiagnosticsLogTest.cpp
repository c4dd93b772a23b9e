// Diagnostics::NewFailures reading the log file: only a regular file of its own, never
// blocking, a bounded amount per call, and a file rotated, cut or replaced under it read anew
// from its start.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "platform/Platform.h"
#include "shared/Logger.h"
#include "support/LogCapture.h"
#include "wrapper/Diagnostics.h"

#if defined(_WIN32)
#include "support/WindowsHeaders.h"
#else
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;
using Shared::Logger;
using SupportTests::LogCapture;
using VorkalApi::Diagnostics;

void LogFailure(const std::string& description) {
    const std::string text = "Op. Failed with error code: 0x40000001. ErrorMessage: " + description;
    Logger::Instance().Error(std::u16string(text.begin(), text.end()));
}

std::u16string Path(const fs::path& path) {
    return path.generic_u16string();
}

// A path that is no regular file gives no failure and comes back at once: opening a FIFO or a
// pipe never waits for a writer, and a device that never ends is not read.
void ExpectNothingAndNoWait(const std::u16string& path) {
    Diagnostics diagnostics(path); // a wait would hang the case until its timeout
    EXPECT_TRUE(diagnostics.NewFailures().empty());
    EXPECT_TRUE(diagnostics.NewFailures().empty());
}

TEST(DiagnosticsLog, AFifoOrADeviceIsNeverReadNorWaitedFor) {
#if defined(_WIN32)
    const wchar_t* pipeName = L"\\\\.\\pipe\\vorkal-diagnostics-test";
    const HANDLE pipe =
        CreateNamedPipeW(pipeName, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 4, 4096, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    ExpectNothingAndNoWait(u"\\\\.\\pipe\\vorkal-diagnostics-test");
    CloseHandle(pipe);
    ExpectNothingAndNoWait(u"Z:\\dev\\zero");
#else
    LogCapture log;
    const fs::path fifo = log.Folder() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ExpectNothingAndNoWait(Path(fifo));
    ExpectNothingAndNoWait(u"/dev/zero");
#endif
}

TEST(DiagnosticsLog, ARotatedFileIsReadFromItsStart) {
    LogCapture log;
    LogFailure("before");
    Diagnostics diagnostics(Path(log.LogFile()));
    LogFailure("one");
    ASSERT_EQ(diagnostics.NewFailures().size(), 1u);

    // Rotated: the file moves away and the logger starts a new one, longer than what was read
    // of the old, so only its identity tells it apart.
    fs::rename(log.LogFile(), log.Folder() / "log.1.txt");
    for (int i = 0; i < 5; ++i) {
        LogFailure("rotated " + std::to_string(i));
    }
    const std::vector<VorkalApi::LoggedFailure> failures = diagnostics.NewFailures();
    ASSERT_EQ(failures.size(), 5u);
    EXPECT_EQ(failures[0].Description, u"rotated 0");
    EXPECT_TRUE(diagnostics.NewFailures().empty());
}

TEST(DiagnosticsLog, ACutFileIsReadFromItsStart) {
    LogCapture log;
    LogFailure("one");
    LogFailure("two");
    Diagnostics diagnostics(Path(log.LogFile()));
    std::ofstream(log.LogFile(), std::ios::binary | std::ios::trunc).close(); // the same file, emptied
    LogFailure("after the cut");
    const std::vector<VorkalApi::LoggedFailure> failures = diagnostics.NewFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].Description, u"after the cut");
}

void LogFailures(const std::string& prefix, int count) {
    for (int i = 0; i < count; ++i) {
        LogFailure(prefix + " " + std::to_string(i));
    }
}

std::pair<std::uint64_t, std::uint64_t> IdentityOf(const fs::path& file) {
    const std::optional<Platform::FileRead> read = Platform::ReadFromFile(Path(file), 0, 0);
    return read ? std::pair(read->volume, read->id) : std::pair<std::uint64_t, std::uint64_t>();
}

// The file read so far is replaced by `replace` at the same path, and the new one grows past
// what was read of the old before the next read. Where the new file has the old one's identity
// (its volume and number) neither that nor its size gives it away, only its first line: every
// line of the new file must be read, from its start. False, with nothing checked, when the new
// file got another identity (which tells it apart alone).
bool ReadsTheReplacedFileWhole(void (*replace)(const fs::path& file)) {
    LogCapture log;
    LogFailures("old", 5);
    Diagnostics diagnostics(Path(log.LogFile()));
    const auto before = IdentityOf(log.LogFile());
    replace(log.LogFile());
    if (IdentityOf(log.LogFile()) != before) {
        return false;
    }
    LogFailures("new", 10); // twice what was read of the old file
    const std::vector<VorkalApi::LoggedFailure> failures = diagnostics.NewFailures();
    EXPECT_EQ(failures.size(), 10u);
    for (std::size_t i = 0; i < failures.size(); ++i) {
        EXPECT_EQ(failures[i].Description, u"new " + std::u16string(1, static_cast<char16_t>(u'0' + i)));
    }
    EXPECT_TRUE(diagnostics.NewFailures().empty());
    return true;
}

TEST(DiagnosticsLog, AFileCutInPlaceAndGrownIsReadFromItsStart) {
    // copytruncate: the same file, emptied.
    EXPECT_TRUE(ReadsTheReplacedFileWhole([](const fs::path& file) { fs::resize_file(file, 0); }));
}

TEST(DiagnosticsLog, AFileDeletedAndCreatedUnderTheSameIdentityIsReadFromItsStart) {
    // The system gives the freed number to the next file most times, not every time.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (ReadsTheReplacedFileWhole([](const fs::path& file) {
                fs::remove(file);
                std::ofstream(file, std::ios::binary).close();
            })) {
            return;
        }
    }
    GTEST_SKIP() << "this file system gave every new file another identity";
}

TEST(DiagnosticsLog, EachCallReadsABoundedAmountAndTheRestWaits) {
    LogCapture log;
    std::ofstream(log.LogFile(), std::ios::binary).close();
    Diagnostics diagnostics(Path(log.LogFile()));
    const std::string line =
        "2026-12-24 12:00:00 |Error| Op. Failed with error code: 0x1. ErrorMessage: " + std::string(200, 'd') + "\n";
    const std::size_t count = Diagnostics::kMaxReadPerCall / line.size() * 3 / 2;
    {
        std::ofstream file(log.LogFile(), std::ios::binary | std::ios::app);
        for (std::size_t i = 0; i < count; ++i) {
            file << line;
        }
    }
    const std::size_t first = diagnostics.NewFailures().size();
    EXPECT_EQ(first, Diagnostics::kMaxReadPerCall / line.size());
    EXPECT_EQ(diagnostics.NewFailures().size(), count - first);
    EXPECT_TRUE(diagnostics.NewFailures().empty());
}

} // namespace
