// The -o file: replaced whole or not at all.
#include "tools/Commands.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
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

// The file a path names once its links are followed; the path itself when it names nothing yet.
fs::path Resolved(const fs::path& path) {
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(path, error);
    return error ? fs::absolute(path, error) : resolved;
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

// Writes `text` into the open stream and flushes it; false on any error.
bool WriteAll(std::ofstream& stream, std::string_view text) {
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    stream.flush();
    return static_cast<bool>(stream);
}

// An errno of 0 carries no reason, so a general phrase stands in for it.
std::string SystemReason(std::error_code error) {
    return error ? error.message() : std::string("the system refused the write");
}

} // namespace

void CheckOutputFile(const std::string& path, const std::string& logFile) {
    if (path == kStandardOutput) {
        return;
    }
    if (path.empty()) {
        Refuse("\"\"", "no file named");
    }
    const fs::path target = PathOf(path);
    std::error_code error;
    const fs::file_status status = fs::status(target, error);
    if (fs::is_directory(status)) {
        Refuse(path, "it is a folder");
    }
    if (!fs::exists(status)) {
        // A bare name such as out.json has an empty parent until it is made absolute; then the
        // folder checked is the current one.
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
        // The flush is part of the check: buffered bytes can be accepted by fwrite and still fail
        // on their way out, as on a full disk.
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
            throw UsageError("cannot write the document to standard output");
        }
        return;
    }
    const fs::path given = PathOf(path);
    std::error_code error;
    const fs::file_status status = fs::status(given, error);
    if (fs::is_directory(status)) {
        Refuse(path, "it is a folder");
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        // A device or a pipe cannot be replaced; its own write errors are the ones to tell.
        std::ofstream direct(given, std::ios::binary | std::ios::out);
        if (!direct || !WriteAll(direct, text)) {
            Refuse(path, "the write failed (" + SystemReason(std::error_code(errno, std::generic_category())) + ")");
        }
        direct.close();
        return;
    }

    // An existing link is followed first, so that the rename below replaces the file it leads to
    // and leaves the link in place.
    const fs::path target = fs::exists(status) ? Resolved(given) : given;
    std::random_device random;
    // Kept in the target's own folder so that the rename stays on one file system. With a random
    // value of 42, /tmp/a.json is first written as /tmp/.a.json.vorkalctl-42.tmp.
    const fs::path temporary =
        target.parent_path() / ("." + Utf8(target.filename()) + ".vorkalctl-" + std::to_string(random()) + ".tmp");
    // Does not return, since Refuse throws. An error in removing the temporary file is dropped so
    // that the first failure is the one told.
    const auto fail = [&](const std::string& reason) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        Refuse(path, reason);
    };
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            fail("cannot create a file beside it (" + SystemReason(std::error_code(errno, std::generic_category())) +
                 ")");
        }
        const bool written = WriteAll(out, text);
        // Taken before close, which may set errno itself. The close also has to come before fail,
        // as Windows does not delete a file that is still open.
        const int writeErrno = errno;
        out.close();
        if (!written || !out) {
            fail("the write failed (" + SystemReason(std::error_code(writeErrno, std::generic_category())) + ")");
        }
    }
    // The rename brings the new file's mode along: without this step a file kept at 0600 could
    // come back as 0644.
    if (fs::exists(status)) {
        fs::permissions(temporary, fs::status(target, error).permissions(), error);
        if (error) {
            fail("cannot give the new file the mode of the old one (" + SystemReason(error) + ")");
        }
    }
    // Until this line the target still holds its old content, so a failure in an earlier step
    // loses nothing of it.
    fs::rename(temporary, target, error);
    if (error) {
        fail("cannot replace it (" + SystemReason(error) + ")");
    }
}

} // namespace Vorkalctl
