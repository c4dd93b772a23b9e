/*
 * Turns the logger's output into comparable entries by way of files. The constructor makes the
 * folder, moves the log path and redirects standard output; the destructor undoes this. Lines and
 * FileLines read one file each and hand the bytes to ParseLog, which lets SplitEntry decide where
 * an entry begins. Problems are reported with ADD_FAILURE, so the running test fails but
 * continues.
 */
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "platform/Platform.h"
#include "shared/Logger.h"
#include "support/LoggerTestAccess.h"

namespace SupportTests {

namespace {

// "yyyy-MM-dd HH:mm:ss" at the start of `text`.
bool StartsWithLogTime(std::string_view text) {
    // Only the shape is checked: a month of 99 passes.
    constexpr std::string_view kForm = "dddd-dd-dd dd:dd:dd";
    if (text.size() < kForm.size()) {
        return false;
    }
    for (std::size_t i = 0; i < kForm.size(); ++i) {
        const bool ok = kForm[i] == 'd' ? (text[i] >= '0' && text[i] <= '9') : text[i] == kForm[i];
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Splits "yyyy-MM-dd HH:mm:ss |Kind| message"; false when `line` is not of that form.
bool SplitEntry(std::string_view line, LogLine& entry) {
    constexpr std::size_t kTimeLength = 19;
    // The time check comes first because it guarantees 19 characters; substr would throw on a
    // start beyond the end.
    if (!StartsWithLogTime(line) || line.substr(kTimeLength, 2) != " |") {
        return false;
    }
    // For the kind "Error" the bars stand at 20 and 26, so the kind is characters 21 to 25 and the
    // message starts at 28. An empty kind is refused, an empty message is not.
    const std::size_t kindEnd = line.find('|', kTimeLength + 2);
    if (kindEnd == std::string_view::npos || kindEnd == kTimeLength + 2 || line.substr(kindEnd, 2) != "| ") {
        return false;
    }
    entry.time = std::string(line.substr(0, kTimeLength));
    entry.kind = std::string(line.substr(kTimeLength + 2, kindEnd - kTimeLength - 2));
    entry.message = std::string(line.substr(kindEnd + 2));
    return true;
}

} // namespace

bool operator==(const LogLine& a, const LogLine& b) {
    return a.kind == b.kind && a.message == b.message;
}

void PrintTo(const LogLine& line, std::ostream* out) {
    *out << "{" << testing::PrintToString(line.kind) << ", " << testing::PrintToString(line.message);
    if (!line.time.empty()) {
        *out << " at " << line.time;
    }
    *out << "}";
}

std::vector<LogLine> ParseLog(std::string_view text) {
    std::vector<LogLine> entries;
    if (!text.empty() && text.back() != '\n') {
        ADD_FAILURE() << "log text does not end with a line end: " << testing::PrintToString(std::string(text));
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // An unterminated last line is still parsed; start then becomes size + 1, which ends the
        // loop.
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        start = end + 1;

        LogLine entry;
        if (SplitEntry(line, entry)) {
            entries.push_back(std::move(entry));
        } else if (!entries.empty()) {
            // Empty lines also land here, so blank lines inside a message survive.
            entries.back().message.append("\n").append(line);
        } else {
            ADD_FAILURE() << "not a log line: " << testing::PrintToString(std::string(line));
        }
    }
    return entries;
}

std::string ReadFileBytes(const std::filesystem::path& path) {
    // Binary mode keeps CR LF pairs as written, where Windows text mode would turn them into LF.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::filesystem::path MakeTemporaryFolder(std::string_view prefix) {
    // The counter separates folders made within this process, the random number those of different
    // processes.
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::ostringstream name;
        name << prefix << '-' << std::hex << random() << '-' << counter++;
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / name.str();
        std::error_code error;
        // False also when the folder already exists, so an existing one is never reused; the next
        // attempt takes a new name.
        if (std::filesystem::create_directory(folder, error)) {
            return folder;
        }
    }
    ADD_FAILURE() << "cannot create a temporary folder";
    return {};
}

// The member order matters: folder_ is declared first because both file paths are built from it,
// and the previous log path is read before the body replaces it.
LogCapture::LogCapture()
    : folder_(MakeTemporaryFolder("vorkal-log")),
      logFile_(folder_ / "log.txt"),
      outputFile_(folder_ / "stdout.txt"),
      previousLogFilePath_(Shared::LoggerTestAccess::LogFilePath()) {
    Shared::Logger::Instance().SetLogFilePath(logFile_.generic_u16string());
    savedStandardOutput_ = Platform::RedirectStandardOutputToFile(outputFile_.generic_u16string());
    if (savedStandardOutput_ < 0) {
        ADD_FAILURE() << "cannot redirect standard output to " << outputFile_;
    }
}

LogCapture::~LogCapture() {
    // Restored before the echo below, which would otherwise go back into the capture file. The
    // text must be read before the folder is removed.
    Platform::RestoreStandardOutput(savedStandardOutput_);
    Shared::Logger::Instance().SetLogFilePath(previousLogFilePath_);
    const std::string captured = StandardOutput();
    std::fwrite(captured.data(), 1, captured.size(), stdout);
    std::fflush(stdout);
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
}

std::vector<LogLine> LogCapture::Lines() const {
    return ParseLog(StandardOutput());
}

std::vector<LogLine> LogCapture::FileLines() const {
    return ParseLog(ReadFileBytes(logFile_));
}

std::string LogCapture::StandardOutput() const {
    // Text still in the stdio buffer is not in the file yet.
    std::fflush(stdout);
    return ReadFileBytes(outputFile_);
}

} // namespace SupportTests
