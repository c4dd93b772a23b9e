// Shared::Logger: the line form, both sinks, the colour switches of Error, the file path rules
// and the refusal of links. Every case runs in a process of its own.
#include "shared/Logger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "support/LogCapture.h"
#include "support/LoggerTestAccess.h"

namespace {

namespace fs = std::filesystem;
using Shared::Logger;
using Shared::LoggerTestAccess;
using SupportTests::LogCapture;
using SupportTests::LogLine;
using SupportTests::ReadFileBytes;

#ifdef _WIN32
// Drives the one Logger instance through its public calls and compares what reaches standard
// output and the log file, down to exact bytes where the form matters. The LoggerTest fixture
// pairs the instance with a LogCapture, which gives each case its own log file and reads both
// sinks back. The colour cases swap the console calls for recording functions, and the default
// path cases reset the instance to make it work out its path again. Because the instance is
// shared, the order of reset, path change and capture matters in those cases.
constexpr const char* kFileLineEnd = "\r\n";
#else
constexpr const char* kFileLineEnd = "\n";
#endif

// The generic form uses forward slashes on each platform, so a path set on the logger can be
// compared with the text it reports.
std::u16string PathText(const fs::path& path) {
    return path.generic_u16string();
}

// Binary mode keeps "\n" and "\r\n" as given. The stream is a temporary, so the file is closed by
// the end of the statement and can be read or appended to straight after.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class LoggerTest : public testing::Test {
protected:
    // Members are built in this order, so the instance exists before the capture starts. The
    // colour fixture goes on using this reference after ResetInstance, so a reset must leave the
    // object at the same address.
    Logger& logger = Logger::Instance();
    LogCapture log;
};

TEST_F(LoggerTest, WritesOneDatedLineToStandardOutputAndTheFile) {
    logger.Info(u"GetAdaptersHandles. No Adapters found");
    // Covers two, three and four byte UTF-8 in one message: U+00E9 gives C3 A9, U+4E2D gives E4 B8
    // AD, and U+1F600, a surrogate pair in UTF-16, gives the single sequence F0 9F 98 80.
    logger.Error(u"Caf\u00e9 \u4e2d\u6587 \U0001F600");
    const std::vector<LogLine> expected{
        {"Info", "GetAdaptersHandles. No Adapters found"},
        {"Error", "Caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80"},
    };
    const std::vector<LogLine> lines = log.Lines();
    // Stops the test here on a mismatch, because lines[0] and lines[1] are indexed below.
    ASSERT_EQ(lines, expected);
    EXPECT_EQ(log.FileLines(), expected);

    // Exact bytes: UTF-8 without a byte-order mark, the platform's line end, no colour escape
    // (standard output is a file here, not a terminal).
    const std::string first = lines[0].time + " |Info| " + expected[0].message;
    // The time is taken from the captured line, so the byte comparison does not depend on the
    // clock.
    const std::string second = lines[1].time + " |Error| " + expected[1].message;
    EXPECT_EQ(ReadFileBytes(log.LogFile()), first + kFileLineEnd + second + kFileLineEnd);
#ifndef _WIN32
    EXPECT_EQ(log.StandardOutput(), first + "\n" + second + "\n");
#endif
}

TEST_F(LoggerTest, AppendsToAnExistingFile) {
    WriteFile(log.LogFile(), std::string("earlier entry") + kFileLineEnd);
    logger.Info(u"one");
    logger.Info(u"two");
    const std::string bytes = ReadFileBytes(log.LogFile());
    const std::string earlier = std::string("earlier entry") + kFileLineEnd;
    // Has to stop the test on failure: the substr below throws when the file is shorter than the
    // earlier entry.
    ASSERT_EQ(bytes.substr(0, earlier.size()), earlier);
    EXPECT_EQ(SupportTests::ParseLog(bytes.substr(earlier.size())),
              (std::vector<LogLine>{{"Info", "one"}, {"Info", "two"}}));
}

// Blank covers more than ASCII white space: the last row holds only U+00A0, U+3000 and U+2003 and
// must be dropped too.
TEST_F(LoggerTest, BlankMessagesWriteNothing) {
    const struct {
        const char* name;
        std::u16string message;
    } rows[] = {
        {"empty", u""},
        {"spaces", u"   "},
        {"tab", u"\t"},
        {"line ends", u"\r\n\n"},
        {"no-break and ideographic spaces", u"\u00a0\u3000\u2003"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        logger.Info(row.message);
        logger.Error(row.message);
        EXPECT_EQ(log.StandardOutput(), "");
        // A blank message must not even create an empty file. Checking inside the loop ties a
        // stray write to the row that caused it.
        EXPECT_FALSE(fs::exists(log.LogFile()));
    }
    // The entry Exception builds is never blank, whatever the method name.
    logger.Exception(u"\t", std::runtime_error("kept"));
    EXPECT_EQ(log.Lines(), (std::vector<LogLine>{{"Error", "\t. Exception: kept; "}}));
}

TEST_F(LoggerTest, InnerLineBreaksAreWrittenUnchanged) {
    logger.Info(u"first line\nsecond line\r\nthird");
    const std::vector<LogLine> lines = log.Lines();
    // The two inner breaks must not split the entry: the capture has to return one line, whose
    // time is then used to build the expected bytes.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(ReadFileBytes(log.LogFile()), lines[0].time + " |Info| first line\nsecond line\r\nthird" + kFileLineEnd);
#ifndef _WIN32
    EXPECT_EQ(log.StandardOutput(), lines[0].time + " |Info| first line\nsecond line\r\nthird\n");
#endif
}

TEST_F(LoggerTest, LinesLongerThanTheStackRoomAreWrittenWhole) {
    // The line is built on the stack up to 512 bytes, on the heap beyond.
    std::u16string message;
    std::string expected;
    // 300 letters of two bytes each, plus "|end", make 604 bytes of UTF-8 from only 304 UTF-16
    // units. The message therefore passes the 512 byte limit in bytes but not in units, and a size
    // check that counted units would cut it.
    for (int i = 0; i < 300; ++i) {
        message += u"\u00e9";
        expected += "\xC3\xA9";
    }
    message += u"|end";
    expected += "|end";
    logger.Info(message);
    // A short line after the long one shows that the long line was ended properly and left nothing
    // behind.
    logger.Info(u"short");
    const std::vector<LogLine> lines{{"Info", expected}, {"Info", "short"}};
    EXPECT_EQ(log.Lines(), lines);
    EXPECT_EQ(log.FileLines(), lines);
}

#ifndef _WIN32
TEST_F(LoggerTest, LinesKeepTheirPlaceAmongTheHostsBufferedOutput) {
    // This text has no line end and may still sit in the C library's buffer when the logger
    // writes. The logger's line must nevertheless come after it, and the host's next text after
    // the logger's line.
    std::printf("host, before: ");
    logger.Info(u"our line");
    std::printf("host, after\n");
    std::fflush(stdout);
    const std::string output = log.StandardOutput();
    ASSERT_EQ(output.rfind("host, before: ", 0), 0u) << output;
    // Skips the 14 characters of "host, before: " and the 19 of the time, which differs from run
    // to run, and so starts at the space before "|Info|".
    EXPECT_EQ(output.substr(14 + 19), " |Info| our line\nhost, after\n") << output;
}
#endif

TEST_F(LoggerTest, MissingLogFolderKeepsStandardOutputAndCreatesNothing) {
    const fs::path missing = log.Folder() / "missing" / "deeper";
    logger.SetLogFilePath(PathText(missing / "log.txt"));
    logger.Error(u"nowhere to store");
    EXPECT_EQ(log.Lines(), (std::vector<LogLine>{{"Error", "nowhere to store"}}));
    // Looks at the outer of the two missing folders, so creating either level would be noticed.
    EXPECT_FALSE(fs::exists(log.Folder() / "missing"));
}

TEST_F(LoggerTest, SetLogFilePathMovesLaterLines) {
    const fs::path first = log.Folder() / "first.txt";
    const fs::path second = log.Folder() / "second.txt";
    logger.SetLogFilePath(PathText(first));
    EXPECT_EQ(LoggerTestAccess::LogFilePath(), PathText(first));
    logger.Info(u"one");
    logger.SetLogFilePath(PathText(second));
    logger.Info(u"two");
    // Going back to the first file must append to it: "one" has to be still there when "three"
    // arrives.
    logger.SetLogFilePath(PathText(first));
    logger.Info(u"three");

    EXPECT_EQ(SupportTests::ParseLog(ReadFileBytes(first)), (std::vector<LogLine>{{"Info", "one"}, {"Info", "three"}}));
    EXPECT_EQ(SupportTests::ParseLog(ReadFileBytes(second)), (std::vector<LogLine>{{"Info", "two"}}));
    EXPECT_EQ(log.Lines(), (std::vector<LogLine>{{"Info", "one"}, {"Info", "two"}, {"Info", "three"}}));
    EXPECT_FALSE(fs::exists(log.LogFile())); // the path taken over from the capture is left untouched
}

// ---- Exception --------------------------------------------------------------------------

template <typename Outer, typename Inner>
std::exception_ptr Nested(const char* outer, Inner inner) {
    // throw_with_nested stores the exception being handled at that moment, so the inner one must
    // really be thrown and the outer one raised inside its handler. The returned pointer keeps the
    // outer exception, and through it the inner one, alive after both handlers end.
    try {
        throw inner;
    } catch (...) {
        try {
            std::throw_with_nested(Outer(outer));
        } catch (...) {
            return std::current_exception();
        }
    }
}

// The text after "; " belongs to the inner cause. Without one it is empty, which is why such
// entries end in "; " with the space kept. A cause of another type, here the int 42, is reported
// as "unknown exception".
TEST_F(LoggerTest, ExceptionWritesMessageAndInnerCause) {
    const struct {
        const char* name;
        std::exception_ptr error;
        const char* expected;
    } rows[] = {
        {"no inner cause", std::make_exception_ptr(std::runtime_error("disk full")), "Open. Exception: disk full; "},
        {"inner cause", Nested<std::logic_error>("outer", std::runtime_error("inner")),
         "Open. Exception: outer; inner"},
        {"inner cause that is no std::exception", Nested<std::runtime_error>("outer", 42),
         "Open. Exception: outer; unknown exception"},
        {"UTF-8 message", std::make_exception_ptr(std::runtime_error("caf\xC3\xA9")), "Open. Exception: caf\xC3\xA9; "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            // Rethrowing and catching by reference keeps the exception's full type, including the
            // nested part that the logger needs to find the cause. Catching by value would slice
            // that part off.
            std::rethrow_exception(row.error);
        } catch (const std::exception& e) {
            logger.Exception(u"Open", e);
        }
    }
    std::vector<LogLine> expected;
    for (const auto& row : rows) {
        expected.push_back({"Error", row.expected});
    }
    EXPECT_EQ(log.Lines(), expected);
    EXPECT_EQ(log.FileLines(), expected);
}

// The chain is written from the outermost exception inwards, so "index 9", thrown first, comes
// last. The first cause follows "; " alone, and the deeper one is introduced by "caused by: ".
TEST_F(LoggerTest, ExceptionFollowsTheWholeChainOfCauses) {
    try {
        try {
            try {
                throw std::out_of_range("index 9");
            } catch (...) {
                std::throw_with_nested(std::runtime_error("reading record"));
            }
        } catch (...) {
            std::throw_with_nested(std::logic_error("loading scenario"));
        }
    } catch (const std::exception& e) {
        logger.Exception(u"Load", e);
    }
    EXPECT_EQ(log.Lines(), (std::vector<LogLine>{
                               {"Error", "Load. Exception: loading scenario; reading record; caused by: index 9"}}));
}

// ---- Singleton ----------------------------------------------------------------------------

TEST(Logger, CopyConstructionIsRefused) {
    EXPECT_EQ(&Logger::Instance(), &Logger::Instance());
    try {
        // This call must leave by an exception; reaching the next statement means that a second
        // logger could be made.
        LoggerTestAccess::CopyInstance();
        FAIL() << "the copy constructor returned";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "singleton cannot be copy-constructed");
    }
}

// ---- Console colour -------------------------------------------------------------------------

// Watches the colour calls and where they fall between the lines on standard output.
struct ColorCall {
    int color;
    // Number of line ends already on standard output when the colour was set. It shows whether a
    // switch came before or after the logged line.
    std::size_t linesBefore;
    bool operator==(const ColorCall&) const = default;
};
// These variables stand outside the fixture because ReadColor and SetColor are handed over as
// plain function pointers and cannot carry a reference to it.
std::vector<ColorCall> colorCalls;
int consoleColor = 3;
// Must point to a live capture whenever SetColor can run, since SetColor uses it without a check.
// SetUp sets it before the calls are replaced, and TearDown clears it after they are restored.
const LogCapture* watchedCapture = nullptr;

int ReadColor() {
    return consoleColor;
}

void SetColor(int color) {
    // Reads the output at the moment of the call, so a line counts only if the logger has already
    // passed it on to standard output, not if it is still buffered.
    const std::string output = watchedCapture->StandardOutput();
    colorCalls.push_back({color, static_cast<std::size_t>(std::count(output.begin(), output.end(), '\n'))});
}

class LoggerColorTest : public LoggerTest {
protected:
    // The calls must be replaced before the reset, because the reset reads the colour through
    // them. The reset also puts the default log path back, so the capture's file has to be set
    // again afterwards.
    void SetUp() override {
        colorCalls.clear();
        consoleColor = 3;
        watchedCapture = &log;
        LoggerTestAccess::ReplaceConsoleColorCalls(&ReadColor, &SetColor);
        LoggerTestAccess::ResetInstance(); // captures colour 3
        logger.SetLogFilePath(PathText(log.LogFile()));
        // Differs from the captured 3, so the tests can tell restoring the colour from set-up
        // apart from restoring the colour in force when Error was called.
        consoleColor = 5; // the host changes the colour after set-up
    }
    // Runs before the fixture's members are destroyed, so the capture still exists while the
    // original calls are put back.
    void TearDown() override {
        LoggerTestAccess::RestoreConsoleColorCalls();
        watchedCapture = nullptr;
    }
};

TEST_F(LoggerColorTest, ErrorIsBrightRedAndRestoresTheColourFromSetUp) {
    ASSERT_EQ(LoggerTestAccess::CapturedConsoleColor(), 3);
    logger.Error(u"failed");
    // With one line logged, red is set at count 0 and colour 3 at count 1: the switch encloses the
    // line, and the restore waits until the line is out.
    EXPECT_EQ(colorCalls, (std::vector<ColorCall>{{Platform::kBrightRed, 0}, {3, 1}}));
    EXPECT_EQ(log.Lines(), (std::vector<LogLine>{{"Error", "failed"}}));
}

TEST_F(LoggerColorTest, BlankErrorStillSwitchesTheColour) {
    logger.Error(u"\t");
    // Both calls see count 0 because nothing was written between them.
    EXPECT_EQ(colorCalls, (std::vector<ColorCall>{{Platform::kBrightRed, 0}, {3, 0}}));
    EXPECT_EQ(log.StandardOutput(), "");
    EXPECT_FALSE(fs::exists(log.LogFile()));
}

TEST_F(LoggerColorTest, InfoAndExceptionColours) {
    logger.Info(u"plain");
    EXPECT_TRUE(colorCalls.empty());
    logger.Exception(u"Run", std::runtime_error("bad"));
    // The earlier Info line switches no colour but is counted, so the Exception entry is enclosed
    // by counts 1 and 2 instead of 0 and 1.
    EXPECT_EQ(colorCalls, (std::vector<ColorCall>{{Platform::kBrightRed, 1}, {3, 2}}));
}

#ifndef _WIN32
TEST(Logger, PosixCapturesTheTerminalDefaultColour) {
    // A terminal cannot be asked for its colour; Error then restores the default foreground.
    EXPECT_EQ(LoggerTestAccess::CapturedConsoleColor(), Platform::kDefaultConsoleColor);
}
#endif

// ---- Default path ---------------------------------------------------------------------------

std::u16string DateText(const Platform::LocalDateTime& now) {
    char text[16];
    // The remainders limit the width of each field, so the text fits in 16 characters for any int
    // values: at most 5 + 1 + 3 + 1 + 3 = 13, signs included, and the terminator. Ordinary dates
    // pass through unchanged.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", now.year % 10000, now.month % 100, now.day % 100);
    return Platform::Utf8ToUtf16(text);
}

// True when `path` is `folder` + the default file name of the day before or after the reset
// (a reset that crosses midnight may take either).
testing::AssertionResult IsDefaultPath(const std::u16string& path, const std::u16string& folder,
                                       const Platform::LocalDateTime& before, const Platform::LocalDateTime& after) {
    for (const auto& day : {before, after}) {
        if (path == folder + u"/Orvanta/Lumbra/lumbra_pexa_wrapper_log_" + DateText(day) + u".txt") {
            return testing::AssertionSuccess();
        }
    }
    return testing::AssertionFailure() << Platform::Utf16ToUtf8(path) << " is not the default path under "
                                       << Platform::Utf16ToUtf8(folder);
}

TEST(LoggerDefaultPath, LiesUnderTheLocalApplicationDataFolder) {
    const Platform::LocalDateTime before = Platform::GetLocalDateTime();
    // The reset makes the logger work out its default path anew; otherwise a path set earlier
    // would be read back.
    LoggerTestAccess::ResetInstance();
    const Platform::LocalDateTime after = Platform::GetLocalDateTime();
    EXPECT_TRUE(IsDefaultPath(LoggerTestAccess::LogFilePath(),
                              Platform::GetKnownFolder(Platform::KnownFolder::LocalApplicationData), before, after));
}

#ifndef _WIN32
// Sets an environment variable (or removes it, for nullopt) for the scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied into a string at once, since the pointer from getenv may become invalid when
            // Apply changes the environment.
            old_ = old;
        }
        Apply(value);
    }
    // If the variable did not exist before, old_ is still empty and Apply removes the variable
    // again instead of leaving it set to nothing.
    ~ScopedEnvironment() { Apply(old_); }
    // A copy would put the old value back a second time, at the end of its own scope.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void Apply(const std::optional<std::string>& value) {
        // An empty string and nullopt are different here: the first sets the variable to an empty
        // value, the second removes it. The path test below has a row for each.
        if (value) {
            setenv(name_, value->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(LoggerDefaultPath, FollowsXdgDataHomeElseHome) {
    const fs::path root = SupportTests::MakeTemporaryFolder("vorkal-logger-home");
    const std::string rootText = root.generic_string();
    const struct {
        const char* name;
        std::optional<std::string> dataHome;
        std::string expectedFolder;
    } rows[] = {
        {"XDG_DATA_HOME", rootText + "/data", rootText + "/data"},
        {"XDG_DATA_HOME with a trailing slash", rootText + "/data/", rootText + "/data"},
        {"empty XDG_DATA_HOME", std::string(), rootText + "/.local/share"},
        {"no XDG_DATA_HOME", std::nullopt, rootText + "/.local/share"},
    };
    // HOME points to the temporary folder for all rows, so the two rows without a usable
    // XDG_DATA_HOME must end in its .local/share.
    ScopedEnvironment home("HOME", rootText);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Lives for one pass of the loop, so each row starts from the original value. It must be
        // set before the reset, which is when the path is worked out.
        ScopedEnvironment dataHome("XDG_DATA_HOME", row.dataHome);
        const Platform::LocalDateTime before = Platform::GetLocalDateTime();
        LoggerTestAccess::ResetInstance();
        const Platform::LocalDateTime after = Platform::GetLocalDateTime();
        EXPECT_TRUE(
            IsDefaultPath(LoggerTestAccess::LogFilePath(), Platform::Utf8ToUtf16(row.expectedFolder), before, after));
    }
    fs::remove_all(root);
}

TEST(LoggerDefaultPath, LinesLandInTheDefaultFileOnceItsFolderExists) {
    const fs::path root = SupportTests::MakeTemporaryFolder("vorkal-logger-data");
    ScopedEnvironment dataHome("XDG_DATA_HOME", root.generic_string());
    LoggerTestAccess::ResetInstance();
    // Read before the capture below is created, because the capture gives the logger another path.
    const fs::path file = fs::path(LoggerTestAccess::LogFilePath());
    {
        LogCapture log;
        Logger::Instance().SetLogFilePath(file.generic_u16string()); // the capture moved it away
        Logger::Instance().Info(u"before the folder");
        EXPECT_FALSE(fs::exists(root / "Orvanta")); // folders are never created
        fs::create_directories(root / "Orvanta" / "Lumbra");
        // The same path is used again without being set anew, so a line that could not be stored
        // must not keep later lines out of the file.
        Logger::Instance().Info(u"after the folder");
        EXPECT_EQ(log.Lines(), (std::vector<LogLine>{{"Info", "before the folder"}, {"Info", "after the folder"}}));
    }
    EXPECT_EQ(file.parent_path(), root / "Orvanta" / "Lumbra");
    // Only the second line is expected: the one logged before the folder existed went to standard
    // output and is not written to the file later.
    EXPECT_EQ(SupportTests::ParseLog(ReadFileBytes(file)), (std::vector<LogLine>{{"Info", "after the folder"}}));
    fs::remove_all(root);
}

// ---- Links ----------------------------------------------------------------------------------

// A privileged writer must not be steered to another file: a link in the log file's place is
// refused and the file outside the log folder stays as it was.
TEST_F(LoggerTest, LinksInPlaceOfTheLogFileAreRefused) {
    const fs::path outside = SupportTests::MakeTemporaryFolder("vorkal-logger-outside");
    const fs::path victim = outside / "victim.txt";
    const struct {
        const char* name;
        // The lambdas capture nothing and so convert to this plain pointer. The target comes first
        // and the link second, as in the filesystem calls they wrap.
        void (*link)(const fs::path& target, const fs::path& link);
        bool targetExists;
    } rows[] = {
        {"symbolic link", [](const fs::path& t, const fs::path& l) { fs::create_symlink(t, l); }, true},
        {"dangling symbolic link", [](const fs::path& t, const fs::path& l) { fs::create_symlink(t, l); }, false},
        {"hard link", [](const fs::path& t, const fs::path& l) { fs::create_hard_link(t, l); }, true},
    };
    // Counts the lines logged so far and also numbers the links. Earlier links stay in the folder,
    // so each row needs a new name.
    std::size_t written = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears what the previous row left, so that the dangling link really has no target.
        // Removing a missing file is not an error.
        fs::remove(victim);
        if (row.targetExists) {
            WriteFile(victim, "keep me\n");
        }
        const fs::path link = log.Folder() / (std::string("link-") + std::to_string(written) + ".txt");
        row.link(victim, link);
        logger.SetLogFilePath(PathText(link));
        logger.Error(u"must not reach the victim");
        ++written;

        // The capture spans all rows, so the expected total grows to 1, 2 and 3.
        EXPECT_EQ(log.Lines().size(), written); // standard output still gets the line
        if (row.targetExists) {
            EXPECT_EQ(ReadFileBytes(victim), "keep me\n");
        } else {
            // Opening the dangling link for writing and following it would create the target, so
            // its absence shows that the link was not followed.
            EXPECT_FALSE(fs::exists(victim));
        }
    }
    fs::remove_all(outside);
}
#endif

} // namespace
