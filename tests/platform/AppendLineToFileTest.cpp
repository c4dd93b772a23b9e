// Appending a line to a file: the platform's line end, a line left open by another writer
// ended first, the file created but never its folder, and no writing through a link.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <system_error>
#include <thread>

#include "platform/Platform.h"
#include "support/LogCapture.h" // ReadFileBytes
#include "support/TempFolder.h"

#include "support/WindowsHeaders.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using SupportTests::ReadFileBytes;
using SupportTests::TempFolder;

#if defined(_WIN32)
constexpr const char* kLineEnd = "\r\n";
#else
constexpr const char* kLineEnd = "\n";
#endif

// Only Whole counts as success; every other outcome becomes false, so the refusal tests also
// compare the file's bytes. The path goes over as UTF-16 with forward slashes on each platform.
bool Append(const std::filesystem::path& path, std::string_view line) {
    return Platform::AppendLineToFile(path.generic_u16string(), line) == Platform::Appended::Whole;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // Binary mode keeps "\n" from turning into "\r\n" on Windows. The temporary stream closes at
    // the end of the statement, so the bytes are in the file before the next step.
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(AppendLineToFile, CreatesTheFileAndEndsEveryLine) {
    TempFolder folder;
    const auto file = folder / "log.txt";
    ASSERT_TRUE(Append(file, "first"));
    ASSERT_TRUE(Append(file, "second \xC3\xA9 line"));
    ASSERT_TRUE(Append(file, ""));
    // The two UTF-8 bytes C3 A9 must arrive unchanged, and the empty line adds a line end and
    // nothing else.
    EXPECT_EQ(ReadFileBytes(file), std::string("first") + kLineEnd + "second \xC3\xA9 line" + kLineEnd + kLineEnd);
}

TEST(AppendLineToFile, KeepsWhatTheFileHeld) {
    TempFolder folder;
    const auto file = folder / "log.txt";
    WriteFile(file, "earlier\n");
    ASSERT_TRUE(Append(file, "later"));
    // The old bare "\n" is not converted: on Windows the file ends up as "earlier\nlater\r\n".
    EXPECT_EQ(ReadFileBytes(file), std::string("earlier\nlater") + kLineEnd);
}

// A line another writer left without its end (a disk that filled under it) is ended before the
// next line goes in, whoever appends next; an empty file gets none (nor one that ends with a
// line end: above).
TEST(AppendLineToFile, EndsALineAnotherWriterLeftOpen) {
    const struct {
        const char* name;
        std::string held;
        std::string expected;
    } rows[] = {
        {"cut line", "earlier\nanother wri", std::string("earlier\nanother wri") + kLineEnd + "later" + kLineEnd},
        {"cut after the carriage return", "earlier\r", std::string("earlier\r") + kLineEnd + "later" + kLineEnd},
        {"empty file", "", std::string("later") + kLineEnd},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        const auto file = folder / "log.txt";
        WriteFile(file, row.held);
        ASSERT_TRUE(Append(file, "later"));
        EXPECT_EQ(ReadFileBytes(file), row.expected);
    }
}

#if !defined(_WIN32)
// A file this process may write but not read still takes the line, appended without the look
// at its end. Root may read any file: the case runs in a child that drops to user "nobody".
TEST(AppendLineToFile, AppendsToAFileItMayWriteButNotRead) {
    TempFolder folder;
    const auto file = folder / "log.txt";
    WriteFile(file, "earlier\n");
    ASSERT_EQ(chmod(file.c_str(), 0222), 0);
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0); // searched, not written
    const pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(2);
        }
        if (open(file.c_str(), O_RDONLY) >= 0) {
            _exit(3); // readable after all: nothing to show
        }
        _exit(Append(file, "later") ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2 || WEXITSTATUS(status) == 3) {
        GTEST_SKIP() << "no user here who may write the file but not read it";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFileBytes(file), "earlier\nlater\n");
}
#else
// A file another opener holds shared for writing only (a host's own writer) may not be opened
// for reading: it still takes the line, appended without the look at its end.
TEST(AppendLineToFile, AppendsToAFileSharedForWritingOnly) {
    TempFolder folder;
    const auto file = folder / "log.txt";
    WriteFile(file, "earlier\n");
    const HANDLE held = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const bool appended = Append(file, "later");
    CloseHandle(held);
    EXPECT_TRUE(appended);
    EXPECT_EQ(ReadFileBytes(file), "earlier\nlater\r\n");
}
#endif

// Each row prepares a path that must be refused; the file it leads to stays as it was.
TEST(AppendLineToFile, RefusesWhatIsNotAPlainFileOfItsOwn) {
    struct Row {
        const char* name;
        std::function<std::filesystem::path(const TempFolder&)> prepare;
    };
    const Row rows[] = {
        {"missing folder", [](const TempFolder& folder) { return folder / "missing" / "log.txt"; }},
        {"folder",
         [](const TempFolder& folder) {
             std::filesystem::create_directory(folder / "sub");
             return folder / "sub";
         }},
        {"empty path", [](const TempFolder&) { return std::filesystem::path(); }},
        {"second hard link",
         [](const TempFolder& folder) {
             std::filesystem::create_hard_link(folder / "target.txt", folder / "hard.txt");
             return folder / "hard.txt";
         }},
        {"first of two hard links",
         [](const TempFolder& folder) {
             // Both names lead to the same file, so the original name must be refused just like
             // the added one.
             std::filesystem::create_hard_link(folder / "target.txt", folder / "hard.txt");
             return folder / "target.txt";
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new folder for each row, or a hard link from one row would still count against
        // target.txt in the next.
        TempFolder folder;
        WriteFile(folder / "target.txt", "kept\n");
        EXPECT_FALSE(Append(row.prepare(folder), "refused"));
        EXPECT_EQ(ReadFileBytes(folder / "target.txt"), "kept\n");
        // Matters for the first row, where the refused append must not create the folder.
        EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    }
}

// Appends on a thread of its own and waits for it at most a few seconds: an open that waits
// for a FIFO's reader fails the case, and a reader opened then lets the thread go.
Platform::Appended AppendWithoutWaiting(const std::u16string& path, const std::function<void()>& release) {
    std::promise<Platform::Appended> done;
    std::future<Platform::Appended> result = done.get_future();
    std::thread writer([&] { done.set_value(Platform::AppendLineToFile(path, "refused")); });
    const bool waited = result.wait_for(std::chrono::seconds(10)) != std::future_status::ready;
    if (waited) {
        release();
    }
    writer.join();
    EXPECT_FALSE(waited) << "the open waited";
    return result.get();
}

// No FIFO, device, named pipe or console takes a line, and none makes the open wait (a FIFO
// without a reader would keep a writer's open waiting for good).
TEST(AppendLineToFile, RefusesWhatIsNoRegularFileWithoutWaiting) {
#if defined(_WIN32)
    const HANDLE pipe = CreateNamedPipeW(L"\\\\.\\pipe\\vorkal-append-test", PIPE_ACCESS_INBOUND,
                                         PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    const std::u16string paths[] = {u"\\\\.\\pipe\\vorkal-append-test", u"NUL", u"CON", u"\\\\.\\NUL"};
    const auto release = [] {};
#else
    TempFolder folder;
    const auto fifo = folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::u16string paths[] = {fifo.generic_u16string(), u"/dev/null", u"/dev/full"};
    // A reader lets a waiting open go on; no line is read, so the FIFO keeps what came in.
    int reader = -1;
    const auto release = [&] { reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK); };
#endif
    for (const std::u16string& path : paths) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        EXPECT_EQ(AppendWithoutWaiting(path, release), Platform::Appended::Nothing);
    }
#if defined(_WIN32)
    CloseHandle(pipe);
#else
    if (reader >= 0) {
        close(reader);
    }
#endif
}

TEST(AppendLineToFile, RefusesASymbolicLink) {
    TempFolder folder;
    WriteFile(folder / "target.txt", "kept\n");
    const auto link = folder / "link.txt";
#if defined(_WIN32)
    // Needs the privilege or developer mode (flag 0x2); Wine 8 answers success and makes nothing.
    CreateSymbolicLinkW(link.c_str(), (folder / "target.txt").c_str(), 0x2);
    // The attributes are those of the link itself, not of its target, so the reparse flag shows
    // whether a link was really made.
    const DWORD attributes = GetFileAttributesW(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        GTEST_SKIP() << "this system made no symbolic link";
    }
#else
    std::filesystem::create_symlink(folder / "target.txt", link);
#endif
    EXPECT_FALSE(Append(link, "refused"));
    // Read through the target's own name, where a line written through the link would appear.
    EXPECT_EQ(ReadFileBytes(folder / "target.txt"), "kept\n");
}

} // namespace
