// The -o file: replaced whole or not at all.
#include "tools/Commands.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/Platform.h"

namespace Vorkalctl {

namespace {

namespace fs = std::filesystem;

constexpr char kStandardOutput[] = "-";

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
    if (fs::exists(a, error) && fs::exists(b, error)) {
        return fs::equivalent(a, b, error) && !error;
    }
    // One of them is not made yet: the same name then makes the same file.
    return Resolved(a).lexically_normal() == Resolved(b).lexically_normal();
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

} // namespace Vorkalctl
