// The logger from many threads at once: lines logged while other threads log and move the log
// file each stand whole, on standard output and in whichever file they went to, and a fork in
// the middle of it leaves the child a logger that works.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "shared/Logger.h"
#include "support/LogCapture.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#endif

namespace {

using Shared::Logger;
using SupportTests::LogCapture;
using SupportTests::LogLine;
using SupportTests::ReadFileBytes;

constexpr int kThreads = 6;
constexpr int kLinesPerThread = 150;

// A message long enough that a line split between two writes would show, and naming its
// thread and number so that each line can be found once.
std::string Message(int thread, int line) {
    return "thread " + std::to_string(thread) + " line " + std::to_string(line) + " " + std::string(300, 'x');
}

std::u16string Utf16(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// How often each message occurs among the lines; every line must be one of ours, whole.
std::map<std::string, int> Count(const std::vector<LogLine>& lines) {
    std::map<std::string, int> counts;
    for (const LogLine& line : lines) {
        EXPECT_EQ(line.kind, line.message.rfind("thread 0 ", 0) == 0 ? "Error" : "Info");
        ++counts[line.message];
    }
    return counts;
}

TEST(LoggerThreads, EveryLineStandsWholeWhileOtherThreadsLogAndMoveTheFile) {
    LogCapture log;
    const std::u16string first = log.LogFile().generic_u16string();
    const std::u16string second = (log.Folder() / "second.txt").generic_u16string();
    std::atomic<bool> done{false};
    std::thread mover([&] {
        for (bool toSecond = true; !done.load(); toSecond = !toSecond) {
            Logger::Instance().SetLogFilePath(toSecond ? second : first);
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < kLinesPerThread; ++i) {
                // Thread 0 writes Error lines, which switch the console colour around them.
                if (t == 0) {
                    Logger::Instance().Error(Utf16(Message(t, i)));
                } else {
                    Logger::Instance().Info(Utf16(Message(t, i)));
                }
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    done = true;
    mover.join();
    Logger::Instance().SetLogFilePath(first);

    std::map<std::string, int> expected;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kLinesPerThread; ++i) {
            expected[Message(t, i)] = 1;
        }
    }
    EXPECT_EQ(Count(log.Lines()), expected);
    std::vector<LogLine> inFiles = log.FileLines();
    const std::vector<LogLine> inSecond = SupportTests::ParseLog(ReadFileBytes(log.Folder() / "second.txt"));
    inFiles.insert(inFiles.end(), inSecond.begin(), inSecond.end());
    EXPECT_EQ(Count(inFiles), expected);
}

#if !defined(_WIN32)
// Forks while other threads log and move the file; each child logs a line of its own and sets
// a path, which needs both of the logger's locks free in the child.
TEST(LoggerThreads, AChildForkedWhileOthersLogCanLog) {
    LogCapture log;
    const std::u16string path = log.LogFile().generic_u16string();
    std::atomic<bool> done{false};
    std::vector<std::thread> busy;
    for (int t = 0; t < 3; ++t) {
        busy.emplace_back([&, t] {
            for (int i = 0; !done.load(); ++i) {
                Logger::Instance().Info(Utf16(Message(t + 1, i)));
                Logger::Instance().SetLogFilePath(path);
            }
        });
    }
    for (int child = 0; child < 20; ++child) {
        const pid_t pid = fork();
        if (pid == 0) {
            alarm(10); // a child that hangs on a lock ends by the alarm's signal
            Logger::Instance().SetLogFilePath(path);
            Logger::Instance().Info(Utf16(Message(0, child)));
            _exit(0);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << child << " status " << status;
    }
    done = true;
    for (std::thread& thread : busy) {
        thread.join();
    }
    int fromChildren = 0;
    for (const LogLine& line : log.FileLines()) {
        fromChildren += line.message.rfind("thread 0 ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(fromChildren, 20);
}
#endif

} // namespace
