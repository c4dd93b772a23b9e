// The failure message, the notice and the decimal numbers every Part logs with.
#include "shared/FailureMessage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/Platform.h"
#include "support/LogCapture.h"

namespace {

using SupportTests::LogCapture;
using SupportTests::LogLine;

// Compares the texts built for the log with literal expected strings, mostly through tables of
// inputs and results. The table cases call the builders directly and write nothing to a log; the
// last case sends one failure and one notice through the logger and reads them back from a
// LogCapture, on standard output and in the file. Utf8 turns the expected UTF-16 text of a row
// into the trace that names the row when its comparison fails.
std::string Utf8(std::u16string_view text) {
    return Platform::Utf16ToUtf8(text);
}

// Only leading zeros are dropped: 0x00ABCDEF prints as 0xABCDEF, while zero itself keeps one digit
// and prints as 0x0.
TEST(FailureMessage, CodeIsUpperCaseHexadecimalWithoutLeadingZeros) {
    const struct {
        std::uint32_t code;
        const char16_t* expected;
    } rows[] = {
        {0x4000000D, u"Op. Failed with error code: 0x4000000D. ErrorMessage: Text"},
        {0x0, u"Op. Failed with error code: 0x0. ErrorMessage: Text"},
        {0xA, u"Op. Failed with error code: 0xA. ErrorMessage: Text"},
        {0x00ABCDEF, u"Op. Failed with error code: 0xABCDEF. ErrorMessage: Text"},
        {0xFFFFFFFF, u"Op. Failed with error code: 0xFFFFFFFF. ErrorMessage: Text"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Utf8(row.expected));
        EXPECT_EQ(Shared::FailureMessage(u"Op", row.code, u"Text"), row.expected);
    }
}

TEST(FailureMessage, OperationAndDescriptionAreTakenAsGiven) {
    EXPECT_EQ(Shared::FailureMessage(u"GetAdaptersHandles", 0x4000000D,
                                     u"NULL pointer Exception. Failed to Get Vorkal Library Handle"),
              u"GetAdaptersHandles. Failed with error code: 0x4000000D. ErrorMessage: NULL pointer Exception. "
              u"Failed to Get Vorkal Library Handle");
    // Empty arguments leave the fixed text whole, so the result starts with ". Failed" and ends
    // with the space after "ErrorMessage:".
    EXPECT_EQ(Shared::FailureMessage(u"", 1, u""), u". Failed with error code: 0x1. ErrorMessage: ");
}

// The braced types choose the signed or the unsigned conversion. The smallest int32 is a case of
// its own because its magnitude, 2147483648, does not fit in an int32, so negating it in that type
// would overflow.
TEST(FailureMessage, DecimalNumbers) {
    const struct {
        std::u16string actual;
        const char16_t* expected;
    } rows[] = {
        {Shared::ToDecimal(std::uint32_t{0}), u"0"},
        {Shared::ToDecimal(std::uint32_t{42}), u"42"},
        {Shared::ToDecimal(std::numeric_limits<std::uint32_t>::max()), u"4294967295"},
        {Shared::ToDecimal(std::int32_t{0}), u"0"},
        {Shared::ToDecimal(std::int32_t{-1}), u"-1"},
        {Shared::ToDecimal(std::int32_t{1000}), u"1000"},
        {Shared::ToDecimal(std::numeric_limits<std::int32_t>::max()), u"2147483647"},
        {Shared::ToDecimal(std::numeric_limits<std::int32_t>::min()), u"-2147483648"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Utf8(row.expected));
        EXPECT_EQ(row.actual, row.expected);
    }
}

TEST(FailureMessage, LogFailureWritesAnErrorAndLogNoticeAnInfo) {
    LogCapture log;
    Shared::LogFailure(u"GetAdaptersHandles", 0x4000000D,
                       u"NULL pointer Exception. Failed to Get Vorkal Library Handle");
    Shared::LogNotice(u"GetAdaptersHandles", u"No Adapters found");
    const std::vector<LogLine> expected{
        {"Error", "GetAdaptersHandles. Failed with error code: 0x4000000D. ErrorMessage: NULL pointer Exception. "
                  "Failed to Get Vorkal Library Handle"},
        {"Info", "GetAdaptersHandles. No Adapters found"},
    };
    // The order counts as well: the failure comes first and the notice second, in both sinks.
    EXPECT_EQ(log.Lines(), expected);
    EXPECT_EQ(log.FileLines(), expected);
}

} // namespace
