// Writes the system refuses halfway or with a signal: a log line never hurts the host. On a
// file at its size limit the short append leaves a fragment, and the next line still stands
// whole after it; a closed pipe as standard output and the file-size limit raise no signal.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/Platform.h"
#include "shared/Logger.h"
#include "support/LogCapture.h"
#include "wrapper/Diagnostics.h"

#if !defined(_WIN32)
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include <csignal>
#endif

namespace {

using Shared::Logger;
using SupportTests::LogCapture;
using SupportTests::ReadFileBytes;

#if !defined(_WIN32)

// Lowers the process's file-size limit for its lifetime (the hard limit stays, so the soft one
// can be raised again by anyone). Standard output, a file of the capture, would meet the limit
// too: it goes to the null device meanwhile, which has none.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : savedOutput_(Platform::RedirectStandardOutputToFile(u"/dev/null")) {
        EXPECT_GE(savedOutput_, 0);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        Platform::RestoreStandardOutput(savedOutput_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    int savedOutput_;
    rlimit saved_{};
};

bool IsPending(int signalNumber) {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    return sigismember(&pending, signalNumber) == 1;
}

// The default action of both signals ends the process: a signal that got through fails the
// test by ending it.
void DefaultActions() {
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGXFSZ, SIG_DFL);
}

TEST(LoggerWriteFailure, AShortAppendLeavesAFragmentAndTheNextLineStandsWhole) {
    DefaultActions();
    LogCapture log;
    VorkalApi::Diagnostics diagnostics(log.LogFile().generic_u16string());
    Logger::Instance().Info(u"first");
    const std::string before = ReadFileBytes(log.LogFile());
    {
        FileSizeLimit limit(before.size() + 6); // room for "yyyy-M" of the next line
        Logger::Instance().Error(u"Lost. Failed with error code: 0x1. ErrorMessage: cut");
        EXPECT_EQ(ReadFileBytes(log.LogFile()).size(), before.size() + 6);
        Logger::Instance().Error(u"Also lost. Failed with error code: 0x2. ErrorMessage: none stored");
    }
    Logger::Instance().Error(u"Op. Failed with error code: 0x40000001. ErrorMessage: after");
    const std::string after = ReadFileBytes(log.LogFile());
    ASSERT_EQ(after.substr(0, before.size()), before);
    const std::string rest = after.substr(before.size());
    // The fragment ("yyyy-M"), its line end, then the whole line.
    EXPECT_TRUE(std::regex_match(rest, std::regex("[0-9]{4}-[0-9]\n"
                                                  "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} \\|Error\\| "
                                                  "Op\\. Failed with error code: 0x40000001\\. ErrorMessage: after\n")))
        << rest;
    const std::vector<VorkalApi::LoggedFailure> failures = diagnostics.NewFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].Code, 0x40000001u);
    EXPECT_EQ(failures[0].Description, u"after");
    EXPECT_EQ(log.Lines().size(), 2u); // the first and the last; the others went to the null device
    EXPECT_FALSE(IsPending(SIGXFSZ));
}

// Logs until an append comes out short: the log file's last page fills and no other is free.
// Returns whether one did.
bool LogUntilALineIsCut(const std::filesystem::path& file) {
    for (int i = 0; i < 200 && ReadFileBytes(file).back() == '\n'; ++i) {
        Logger::Instance().Info(u"filling the last page of the file system");
    }
    return ReadFileBytes(file).back() != '\n';
}

// The same on a full file system: a 16 KiB tmpfs in a mount namespace of a child's own (root
// only; skipped where the system refuses the namespace or the mount). The child fills the file
// system with a filler file, logs until an append comes out short (itself, or in a process of
// its own whose logger is not the one that logs next), frees the space and logs once more; it
// tells the parent what it found by its exit status.
TEST(LoggerWriteFailure, AShortAppendOnAFullFileSystemLeavesTheNextLineWhole) {
    for (const bool cutByAnotherProcess : {false, true}) {
        SCOPED_TRACE(cutByAnotherProcess ? "cut by another process" : "cut by this process");
        LogCapture log;
        const std::filesystem::path mountPoint = log.Folder() / "small";
        std::filesystem::create_directory(mountPoint);
        constexpr int kSkip = 77;
        const pid_t pid = fork();
        if (pid == 0) {
            if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", "", MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=16k") != 0) {
                _exit(kSkip);
            }
            const std::filesystem::path file = mountPoint / "log.txt";
            const std::filesystem::path filler = mountPoint / "filler";
            Logger::Instance().SetLogFilePath(file.generic_u16string());
            Logger::Instance().Info(u"first");
            {
                std::ofstream fill(filler, std::ios::binary);
                const std::string block(512, 'f');
                while (fill.write(block.data(), static_cast<std::streamsize>(block.size())).flush()) {
                }
            }
            if (cutByAnotherProcess) {
                const pid_t writer = fork();
                if (writer == 0) {
                    _exit(LogUntilALineIsCut(file) ? 0 : 2);
                }
                int writerStatus = 0;
                if (writer < 0 || waitpid(writer, &writerStatus, 0) != writer || !WIFEXITED(writerStatus) ||
                    WEXITSTATUS(writerStatus) != 0) {
                    _exit(2);
                }
            } else if (!LogUntilALineIsCut(file)) {
                _exit(2); // never cut
            }
            const std::string cut = ReadFileBytes(file);
            std::filesystem::remove(filler);
            Logger::Instance().Error(u"Op. Failed with error code: 0x40000001. ErrorMessage: after");
            const std::string after = ReadFileBytes(file);
            const std::string fragment = cut.substr(cut.rfind('\n') + 1);
            const std::string expectedStart = cut + "\n";
            if (after.compare(0, expectedStart.size(), expectedStart) != 0) {
                _exit(3); // the next line was glued to the fragment
            }
            const std::string last = after.substr(expectedStart.size());
            const bool whole =
                std::regex_match(last, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} \\|Error\\| Op\\. "
                                                  "Failed with error code: 0x40000001\\. ErrorMessage: after\n"));
            _exit(whole && !fragment.empty() ? 0 : 4);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        if (WEXITSTATUS(status) == kSkip) {
            GTEST_SKIP() << "no mount namespace with a tmpfs here (needs root)";
        }
        EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no append was cut; 3: the next line was glued to the fragment; 4: "
                                             "it was not whole";
    }
}

TEST(LoggerWriteFailure, TheFileSizeLimitRaisesNoSignal) {
    DefaultActions();
    LogCapture log;
    Logger::Instance().Info(u"first");
    const std::string before = ReadFileBytes(log.LogFile());
    {
        FileSizeLimit limit(before.size()); // the file is at its limit: the next write fails
        Logger::Instance().Info(u"dropped for the file");
    }
    EXPECT_FALSE(IsPending(SIGXFSZ));
    EXPECT_EQ(ReadFileBytes(log.LogFile()), before);
}

TEST(LoggerWriteFailure, StandardOutputAClosedPipeRaisesNoSignal) {
    DefaultActions();
    LogCapture log;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]); // nobody reads
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(ends[1], STDOUT_FILENO);
    close(ends[1]);
    Logger::Instance().Info(u"into a closed pipe");
    Logger::Instance().Error(u"and another");
    const bool pending = IsPending(SIGPIPE);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_FALSE(pending);
    // The file still got both lines.
    EXPECT_EQ(log.FileLines().size(), 2u);
}

// A SIGPIPE the host had pending before, blocked by itself, is the host's: it stays.
TEST(LoggerWriteFailure, AHostsOwnPendingSignalStays) {
    DefaultActions();
    LogCapture log;
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t previous;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous), 0);
    raise(SIGPIPE);
    ASSERT_TRUE(IsPending(SIGPIPE));
    Logger::Instance().Info(u"a line");
    EXPECT_TRUE(IsPending(SIGPIPE));
    int taken = 0;
    sigwait(&pipeOnly, &taken);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    EXPECT_EQ(log.FileLines().size(), 1u);
}

#endif

} // namespace
