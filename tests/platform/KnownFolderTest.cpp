// The known folders come from the system: the shell folders on Windows, the XDG base
// directory variables on POSIX.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/Platform.h"

namespace {

using Platform::KnownFolder;

// Compares the folders Platform::GetKnownFolder returns with what the environment says. On Windows
// the expected path is read from a variable that is already set, and compared without regard to
// case. Elsewhere the test sets or clears the XDG variables and HOME itself, one table row at a
// time, and expects literal paths. The folders come back as UTF-16, so both variants pass them
// through this conversion before comparing.
std::string Utf8(const std::u16string& text) {
    return Platform::Utf16ToUtf8(text);
}

#if defined(_WIN32)

std::string Lower(std::string text) {
    for (char& c : text) {
        // std::tolower is defined only for EOF and values an unsigned char can hold. Without the
        // inner cast, a byte past 0x7F in a UTF-8 path would arrive negative where char is signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// The system also publishes both folders in the environment of every process.
TEST(KnownFolder, ShellFoldersAreTheSystemsOwn) {
    struct Row {
        KnownFolder folder;
        const char* variable;
    };
    for (const Row row : {Row{KnownFolder::LocalApplicationData, "LOCALAPPDATA"},
                          Row{KnownFolder::CommonApplicationData, "ProgramData"}}) {
        SCOPED_TRACE(row.variable);
        const char* expected = std::getenv(row.variable);
        // Stops the test here, because Lower(expected) would build a std::string from a null
        // pointer.
        ASSERT_NE(expected, nullptr);
        const std::string folder = Utf8(Platform::GetKnownFolder(row.folder));
        EXPECT_EQ(Lower(folder), Lower(expected));
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
        EXPECT_NE(folder.back(), '\\');
    }
}

#else

// Sets or clears an environment variable for the test's lifetime.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied into a string before the change below, since setenv or unsetenv may
            // invalidate the pointer getenv returned.
            old_ = old;
        }
        value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    }
    // An empty optional means the variable did not exist, so it is removed again; a variable that
    // was set but empty is put back as empty.
    ~EnvironmentOverride() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
    // A copy would restore the variable a second time, possibly over a newer override.
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(KnownFolder, FollowTheXdgVariables) {
    struct Row {
        const char* name;
        const char* dataHome;
        const char* dataDirs;
        const char* home;
        const char* local;
        const char* common;
    };
    // A null pointer means unset and "" means set but empty; both lead to the same defaults. Only
    // the first entry of the list variable counts: "/xdg/first/:/xdg/second" gives "/xdg/first",
    // while ":/xdg/second" has an empty first entry and gives the default, not the second entry.
    // Without a home there is no local folder, and the result is empty.
    const Row rows[] = {
        {"variables set", "/xdg/home", "/xdg/first:/xdg/second", "/home/user", "/xdg/home", "/xdg/first"},
        {"trailing separators dropped", "/xdg/home//", "/xdg/first/:/xdg/second", "/home/user", "/xdg/home",
         "/xdg/first"},
        {"variables unset", nullptr, nullptr, "/home/user", "/home/user/.local/share", "/usr/local/share"},
        {"variables empty", "", "", "/home/user", "/home/user/.local/share", "/usr/local/share"},
        {"no home either", nullptr, ":/xdg/second", nullptr, "", "/usr/local/share"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The three overrides end with the loop body, so each row starts from the process's
        // original environment.
        EnvironmentOverride dataHome("XDG_DATA_HOME", row.dataHome);
        EnvironmentOverride dataDirs("XDG_DATA_DIRS", row.dataDirs);
        EnvironmentOverride home("HOME", row.home);
        EXPECT_EQ(Utf8(Platform::GetKnownFolder(KnownFolder::LocalApplicationData)), row.local);
        EXPECT_EQ(Utf8(Platform::GetKnownFolder(KnownFolder::CommonApplicationData)), row.common);
    }
}

#endif

} // namespace
