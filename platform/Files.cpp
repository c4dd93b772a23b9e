// Replacing a file whole: the same on every system, through the standard library's files.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "platform/Platform.h"

namespace Platform {

namespace {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& path) {
    return Utf16ToUtf8(path.u16string());
}

fs::path Resolved(const fs::path& path) {
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(path, error);
    return error ? fs::absolute(path, error) : resolved;
}

// Writes `bytes` into the open stream and flushes it; false on any error.
bool WriteAll(std::ofstream& stream, std::string_view bytes) {
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    stream.flush();
    return static_cast<bool>(stream);
}

std::string SystemReason(std::error_code error) {
    return error ? error.message() : std::string("the system refused the write");
}

std::string ErrnoReason(int number) {
    return SystemReason(std::error_code(number, std::generic_category()));
}

} // namespace

std::u16string ResolvedPath(std::u16string_view path) {
    return Resolved(fs::path(path)).u16string();
}

std::optional<std::string> ReplaceFile(std::u16string_view path, std::string_view bytes) {
    const fs::path given(path);
    std::error_code error;
    const fs::file_status status = fs::status(given, error);
    if (fs::is_directory(status)) {
        return "it is a folder";
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        // A device or a pipe cannot be replaced; its own write errors are the ones to tell.
        if (const std::string reason = WriteToExistingFile(path, bytes); !reason.empty()) {
            return "the write failed (" + reason + ")";
        }
        return std::nullopt;
    }

    const fs::path target = fs::exists(status) ? Resolved(given) : given;
    std::random_device random;
    // Appended in place: GCC 12 at -O3 misreads the chain of `"." + name + ...` temporaries as
    // an overlapping copy (-Wrestrict).
    std::string name = ".";
    name += Utf8(target.filename());
    name += ".vorkal-" + std::to_string(random()) + ".tmp";
    const fs::path temporary = target.parent_path() / name;
    const auto fail = [&](const std::string& reason) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return reason;
    };
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            return fail("cannot create a file beside it (" + ErrnoReason(errno) + ")");
        }
        const bool written = WriteAll(out, bytes);
        const int writeErrno = errno;
        out.close();
        if (!written || !out) {
            return fail("the write failed (" + ErrnoReason(writeErrno) + ")");
        }
    }
    if (fs::exists(status)) {
        fs::permissions(temporary, fs::status(target, error).permissions(), error);
        if (error) {
            return fail("cannot give the new file the mode of the old one (" + SystemReason(error) + ")");
        }
    }
    fs::rename(temporary, target, error);
    if (error) {
        return fail("cannot replace it (" + SystemReason(error) + ")");
    }
    return std::nullopt;
}

} // namespace Platform
