// The files the tool hands on to be read (a scenario, a vendor library), checked, and the -o
// file: replaced whole or not at all; for a command that reports as it goes, written line by
// line.
#include "tools/Commands.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "platform/Platform.h"

namespace Vorkalctl {

namespace {

namespace fs = std::filesystem;

// As a path this means standard output: CheckOutputFile then has nothing to check, and
// WriteOutputFile makes no temporary file.
constexpr char kStandardOutput[] = "-";

// Goes through UTF-16 because Windows would read a narrow string in its active code page and open
// another name for non-ASCII text.
fs::path PathOf(const std::string& utf8) {
    return fs::path(Platform::Utf8ToUtf16(utf8));
}

std::string Utf8(const fs::path& path) {
    return Platform::Utf16ToUtf8(path.u16string());
}

[[noreturn]] void Refuse(const std::string& path, const std::string& reason) {
    throw UsageError("cannot write " + path + ": " + reason);
}

fs::path Resolved(const fs::path& path) {
    return fs::path(Platform::ResolvedPath(path.u16string()));
}

bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    // Two files that exist are compared by identity, so a link and its target count as one; an
    // error in comparing them counts as different.
    if (fs::exists(a, error) && fs::exists(b, error)) {
        return fs::equivalent(a, b, error) && !error;
    }
    // One of them is not made yet: the same name then makes the same file.
    return Resolved(a).lexically_normal() == Resolved(b).lexically_normal();
}

} // namespace

bool IsUtf8(std::string_view text) {
    return Platform::Utf16ToUtf8(Platform::Utf8ToUtf16(text)) == text;
}

std::string InputFileProblem(const std::string& path, std::uintmax_t maxBytes) {
    if (path.empty()) {
        return "no file named";
    }
    if (!IsUtf8(path)) {
        return "the name is not valid UTF-8, so the tool cannot open it";
    }
    std::error_code error;
    const fs::path file = PathOf(path);
    const fs::file_status status = fs::status(file, error);
    if (!fs::exists(status)) {
        return "no such file";
    }
    if (fs::is_directory(status)) {
        return "it is a folder";
    }
    if (!fs::is_regular_file(status)) {
        // A FIFO would keep the tool waiting for a writer, a device could never end.
        return "it is not a regular file (a FIFO, a device or a socket)";
    }
    if (maxBytes != 0) {
        const std::uintmax_t size = fs::file_size(file, error);
        if (!error && size > maxBytes) {
            return "it holds " + std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) +
                   " the tool reads";
        }
    }
    return {};
}

void CheckOutputFile(const std::string& path, const std::string& logFile) {
    if (path == kStandardOutput) {
        return;
    }
    if (path.empty()) {
        Refuse("\"\"", "no file named");
    }
    if (!IsUtf8(path)) {
        Refuse(path, "the name is not valid UTF-8, so the tool cannot create it");
    }
    const fs::path target = PathOf(path);
    std::error_code error;
    const fs::file_status status = fs::status(target, error);
    if (fs::is_directory(status)) {
        Refuse(path, "it is a folder");
    }
    if (!fs::exists(status)) {
        const fs::path folder = fs::absolute(Resolved(target), error).parent_path();
        if (!fs::is_directory(folder, error)) {
            Refuse(path, "the folder " + Utf8(folder) + " does not exist");
        }
    }
    if (!logFile.empty() && SameFile(target, PathOf(logFile))) {
        Refuse(path, "it is the --log-file too");
    }
}

void WriteOutputFile(const std::string& path, std::string_view text) {
    if (path == kStandardOutput) {
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
            throw UsageError("cannot write the document to standard output");
        }
        return;
    }
    if (const std::optional<std::string> reason = Platform::ReplaceFile(PathOf(path).u16string(), text)) {
        Refuse(path, *reason);
    }
}

namespace {

// The system's reason for the last failed call of this thread, by errno.
std::string LastSystemReason() {
    const int number = errno;
    return number != 0 ? std::error_code(number, std::generic_category()).message()
                       : std::string("the system refused the write");
}

} // namespace

LineOutputFile::LineOutputFile(std::string path) : path_(std::move(path)) {}

LineOutputFile::~LineOutputFile() = default;

void LineOutputFile::Write(std::string_view text) {
    if (!stream_) {
        // A FIFO that no process reads would hold the open until one came: tried first without
        // waiting (nothing is written).
        std::error_code error;
        const fs::file_status status = fs::status(PathOf(path_), error);
        if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status)) {
            if (const std::string reason = Platform::WriteToExistingFile(PathOf(path_).u16string(), "");
                !reason.empty()) {
                Refuse(path_, "cannot open it (" + reason + ")");
            }
        }
        errno = 0;
        stream_ = std::make_unique<std::ofstream>(PathOf(path_), std::ios::binary | std::ios::trunc);
        if (!*stream_) {
            Refuse(path_, "cannot open it (" + LastSystemReason() + ")");
        }
    }
    errno = 0;
    stream_->write(text.data(), static_cast<std::streamsize>(text.size()));
    stream_->flush();
    if (!*stream_) {
        Refuse(path_, "the write failed (" + LastSystemReason() + ")");
    }
}

} // namespace Vorkalctl
