// Standard output lines and the console colour, with standard output sent to a file: no
// console, so the colour calls change nothing and fail nowhere.
#include <gtest/gtest.h>

#include <string>

#include "platform/Platform.h"
#include "support/LogCapture.h" // ReadFileBytes
#include "support/TempFolder.h"

namespace {

using SupportTests::ReadFileBytes;
using SupportTests::TempFolder;

#if defined(_WIN32)
// Redirects standard output to a file in a temporary folder, writes lines through the platform
// layer, restores the output and compares the file byte for byte. The redirect call returns a
// value of zero or more that must be handed back to RestoreStandardOutput, or -1 when it fails and
// there is nothing to restore. The line end differs by system, so the expected bytes are built
// from this constant.
constexpr const char* kLineEnd = "\r\n";
#else
constexpr const char* kLineEnd = "\n";
#endif

TEST(StandardOutput, LinesReachTheFileAsWrittenWithoutColourCodes) {
    TempFolder folder;
    const auto file = folder / "stdout.txt";
    const int saved = Platform::RedirectStandardOutputToFile(file.generic_u16string());
    ASSERT_GE(saved, 0);
    // Until the restore below, nothing is checked, only collected: GoogleTest prints failures to
    // standard output, and they would land in the file under test.
    const Platform::ConsoleColor before = Platform::GetConsoleTextColor();
    Platform::SetConsoleTextColor(Platform::kBrightRed);
    Platform::WriteStandardOutputLine("in red \xC3\xA9");
    const Platform::ConsoleColor during = Platform::GetConsoleTextColor();
    Platform::SetConsoleTextColor(before);
    Platform::WriteStandardOutputLine("two\nlines");
    Platform::WriteStandardOutputLine("");
    Platform::RestoreStandardOutput(saved);

    EXPECT_EQ(before, Platform::kDefaultConsoleColor);
    EXPECT_EQ(during, Platform::kDefaultConsoleColor);
    // Only the line end that closes each call is the system's own. The "\n" inside "two\nlines"
    // stays a single byte on Windows too, and the empty line adds nothing but its line end.
    EXPECT_EQ(ReadFileBytes(file), std::string("in red \xC3\xA9") + kLineEnd + "two\nlines" + kLineEnd + kLineEnd);
}

TEST(StandardOutput, RestoringEndsTheRedirection) {
    TempFolder folder;
    const auto file = folder / "stdout.txt";
    const int saved = Platform::RedirectStandardOutputToFile(file.generic_u16string());
    ASSERT_GE(saved, 0);
    Platform::WriteStandardOutputLine("captured");
    Platform::RestoreStandardOutput(saved);
    // Written after the restore, so it must go to the real output and leave the file at its one
    // line.
    Platform::WriteStandardOutputLine("not captured");
    EXPECT_EQ(ReadFileBytes(file), std::string("captured") + kLineEnd);
}

TEST(StandardOutput, ARedirectionToAMissingFolderOrACutPathFails) {
    TempFolder folder;
    EXPECT_EQ(Platform::RedirectStandardOutputToFile((folder / "missing" / "stdout.txt").generic_u16string()), -1);
    EXPECT_EQ(Platform::RedirectStandardOutputToFile(u""), -1);
    // A zero inside would make the system open the file named by the part before it.
    const std::u16string cut = (folder / "before").generic_u16string() + u'\0' + u"after";
    // The path is passed with its full length, zero and tail included, and must be refused as a
    // whole.
    EXPECT_EQ(Platform::RedirectStandardOutputToFile(cut), -1);
    // The -1 alone would not show that no file was created under the shortened name.
    EXPECT_FALSE(std::filesystem::exists(folder / "before"));
}

} // namespace
