// Appending a line to a file: the platform's line end, the file created but never its folder,
// and no writing through a link.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>

#include "platform/Platform.h"
#include "support/LogCapture.h" // ReadFileBytes
#include "support/TempFolder.h"

#include "support/WindowsHeaders.h"

namespace {

using TestSupport::ReadFileBytes;
using TestSupport::TempFolder;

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
