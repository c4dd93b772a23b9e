// Captures what Shared::Logger writes during a test: standard output goes to a file in a fresh
// temporary folder, and the log file is pointed into the same folder. Both are read back as
// entries {kind, message, time}, messages in UTF-8 for readable test output.
//
//   LogCapture log;
//   ... call the library ...
//   EXPECT_EQ(log.Lines(), (std::vector<LogLine>{{"Error", "GetAdaptersHandles. Failed ..."}}));
//   EXPECT_EQ(log.FileLines(), log.Lines());
//
// Every entry read back must have the form "yyyy-MM-dd HH:mm:ss |Kind| message" and end with
// a line end; anything else fails the test. The destructor restores standard output and the
// logger's previous path, echoes what was captured (so gtest's own messages are not lost) and
// removes the folder. One capture at a time; not copyable.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace SupportTests {

struct LogLine {
    std::string kind;
    std::string message;
    std::string time = {}; // "yyyy-MM-dd HH:mm:ss", checked when read, not compared
};

// Compares kind and message; the time cannot be known in advance and its form is checked by
// the reading itself.
bool operator==(const LogLine& a, const LogLine& b);
void PrintTo(const LogLine& line, std::ostream* out);

// Splits log text into entries. A physical line that does not begin with a time and a kind
// continues the entry before it: a message with inner line breaks. A CR before each LF is
// dropped. Malformed text fails the calling test.
std::vector<LogLine> ParseLog(std::string_view text);

// The file's bytes, or empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The entries written to standard output so far, and to the log file set up here.
    std::vector<LogLine> Lines() const;
    std::vector<LogLine> FileLines() const;

    // Standard output as written, bytes unchanged.
    std::string StandardOutput() const;

    // The temporary folder (removed at the end) and the log file in it, which the capture
    // does not create.
    const std::filesystem::path& Folder() const { return folder_; }
    const std::filesystem::path& LogFile() const { return logFile_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path logFile_;
    std::filesystem::path outputFile_;
    std::u16string previousLogFilePath_;
    int savedStandardOutput_ = -1;
};

// A fresh, empty folder under the system's temporary folder; the caller removes it.
std::filesystem::path MakeTemporaryFolder(std::string_view prefix);

} // namespace SupportTests
