// Text conversions: UTF-16 and UTF-8 both ways, and the system's 8-bit code page to UTF-16.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Platform.h"

#include "support/WindowsHeaders.h"

namespace {

// Checks the conversions against tables of exact code units and bytes. Valid text is listed once
// as pairs and run in both directions, and through the appending and caller-buffer forms as well.
// Malformed input has its own table, since it converts to replacement characters and cannot
// round-trip. Code page text is checked one way only, with rows that depend on the system.
struct Pair {
    const char* name;
    std::u16string utf16;
    std::string utf8;
};

const std::vector<Pair>& Pairs() {
    // Built on the first call and shared afterwards. The row with a zero inside passes the length
    // 3 explicitly, because a string made from the bare literal would end at the zero and hold
    // only "a".
    static const std::vector<Pair> pairs = {
        {"empty", u"", ""},
        {"ASCII", u"Adapter 0", "Adapter 0"},
        {"two bytes", u"\u00E9t\u00E9", "\xC3\xA9t\xC3\xA9"},
        {"three bytes", u"\u20AC\u3000", "\xE2\x82\xAC\xE3\x80\x80"},
        {"surrogate pair", u"\U0001F5A5", "\xF0\x9F\x96\xA5"},
        {"zero inside", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
        {"last ASCII unit", u"\u007F", "\x7F"},
        {"first unit past ASCII, last", u"abc\u0080", "abc\xC2\x80"},
    };
    return pairs;
}

TEST(Text, Utf16AndUtf8RoundTrip) {
    for (const Pair& pair : Pairs()) {
        SCOPED_TRACE(pair.name);
        EXPECT_EQ(Platform::Utf16ToUtf8(pair.utf16), pair.utf8);
        EXPECT_EQ(Platform::Utf8ToUtf16(pair.utf8), pair.utf16);

        // The appending and the non-allocating forms agree with it.
        std::string appended = "> ";
        Platform::AppendUtf8(appended, pair.utf16);
        EXPECT_EQ(appended, "> " + pair.utf8);
        // The extra '#' lies just past the size passed in. It must survive, which shows that
        // neither a terminator nor a stray byte is written there.
        std::string buffer(pair.utf8.size() + 1, '#');
        EXPECT_EQ(Platform::Utf16ToUtf8(pair.utf16, buffer.data(), pair.utf8.size()), pair.utf8.size());
        EXPECT_EQ(buffer, pair.utf8 + "#");
        // An empty text has no smaller buffer to try: size() - 1 would wrap around to the largest
        // size_t.
        if (!pair.utf8.empty()) {
            std::string tooSmall(pair.utf8.size(), '#');
            // The return value is the size needed, not the bytes written, so a caller can tell
            // from a result above its capacity that the text did not fit.
            EXPECT_EQ(Platform::Utf16ToUtf8(pair.utf16, tooSmall.data(), pair.utf8.size() - 1), pair.utf8.size());
            EXPECT_EQ(tooSmall, std::string(pair.utf8.size(), '#')) << "nothing is written when it does not fit";
        }
    }
}

TEST(Text, InvalidSequencesBecomeReplacementCharacters) {
    struct Row {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    };
    // In these rows each offending byte gives one U+FFFD: the cut-off E2 82 gives two, the encoded
    // surrogate ED A0 80 three, and F4 90 80 80 four. Merging a sequence into a single replacement
    // would fail here.
    const Row fromUtf8[] = {
        {"lone continuation byte", "a\x80z", u"a\uFFFDz"},
        {"truncated sequence", "a\xE2\x82", u"a\uFFFD\uFFFD"},
        {"overlong form", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Row& row : fromUtf8) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Platform::Utf8ToUtf16(row.utf8), row.utf16);
    }
    // Written as plain numbers because a string literal cannot name a lone surrogate. D800 is
    // followed by 'z' rather than a low surrogate, and DC00 has no high one before it, so each
    // becomes EF BF BD, the UTF-8 form of U+FFFD.
    const char16_t lone[] = {u'a', 0xD800, u'z', 0xDC00};
    EXPECT_EQ(Platform::Utf16ToUtf8(std::u16string(lone, 4)), "a\xEF\xBF\xBDz\xEF\xBF\xBD");
}

TEST(Text, CodePageTextBecomesUtf16) {
    struct Row {
        const char* name;
        std::string bytes;
        std::u16string expected;
    };
    // A vector, not an array, so that the row fitting the system can be appended below.
    std::vector<Row> rows = {
        {"empty", "", u""},
        {"ASCII", "Vorkal Graphics 770", u"Vorkal Graphics 770"},
    };
#if defined(_WIN32)
    // The system's default code page; Western European systems (and Wine's default) use 1252,
    // where 0x80 is the euro sign, unlike ISO 8859-1.
    if (GetACP() == 1252) {
        rows.push_back({"code page 1252", "caf\xE9 \x80\x92", u"caf\u00E9 \u20AC\u2019"});
    }
#else
    // Here the 8-bit text is read as UTF-8: the two bytes C3 A9 become one unit, and so do the
    // three bytes E2 82 AC.
    rows.push_back({"UTF-8", "caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"});
#endif
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Platform::CodePageToUtf16(row.bytes), row.expected);
    }
}

} // namespace
