// Conversions between UTF-16 and UTF-8, and the library file name from its pattern: the same on
// every system.
#include "platform/Platform.h"

namespace Platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

std::size_t Utf8Length(char32_t cp) {
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

char* PutUtf8(char* out, char32_t cp) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// Calls `put(codePoint)` for each code point of `text`, an unpaired surrogate giving U+FFFD.
template <class Put>
void ForEachCodePoint(std::u16string_view text, Put&& put) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            put(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            put(kReplacement); // unpaired surrogate
        } else {
            put(unit);
        }
    }
}

char16_t* PutUtf16(char16_t* out, char32_t cp) {
    if (cp < 0x10000) {
        *out++ = static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
        *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
    return out;
}

// Most texts (log lines, paths, names) are ASCII throughout; those are copied unit for byte.
// Both loops run to the end without a branch on the data, so the compiler can vectorise them.
bool IsAscii(std::u16string_view text) {
    char16_t any = 0;
    for (const char16_t unit : text) {
        any |= unit;
    }
    return any < 0x80;
}

bool IsAscii(std::string_view text) {
    unsigned char any = 0;
    for (const char byte : text) {
        any |= static_cast<unsigned char>(byte);
    }
    return any < 0x80;
}

void NarrowAscii(std::u16string_view text, char* out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        out[i] = static_cast<char>(text[i]);
    }
}

} // namespace

void AppendUtf8(std::string& out, std::u16string_view text) {
    const std::size_t start = out.size();
    if (IsAscii(text)) {
        out.resize(start + text.size());
        NarrowAscii(text, out.data() + start);
        return;
    }
    // Measured first, then written in place: at most one allocation.
    out.resize(start + Utf16ToUtf8(text, nullptr, 0));
    char* put = out.data() + start;
    ForEachCodePoint(text, [&put](char32_t cp) { put = PutUtf8(put, cp); });
}

std::size_t Utf16ToUtf8(std::u16string_view text, char* out, std::size_t capacity) {
    if (IsAscii(text)) {
        if (out != nullptr && text.size() <= capacity) {
            NarrowAscii(text, out);
        }
        return text.size();
    }
    std::size_t length = 0;
    ForEachCodePoint(text, [&length](char32_t cp) { length += Utf8Length(cp); });
    if (out != nullptr && length <= capacity) {
        ForEachCodePoint(text, [&out](char32_t cp) { out = PutUtf8(out, cp); });
    }
    return length;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    AppendUtf8(out, text);
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    if (IsAscii(text)) {
        return std::u16string(text.begin(), text.end());
    }
    // No sequence gives more UTF-16 units than it has bytes (four bytes give two, a bad byte
    // one replacement), so the text is written in place and cut to its length at the end.
    std::u16string out(text.size(), u'\0');
    char16_t* put = out.data();
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            *put++ = lead;
            ++i;
            continue;
        }
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            put = PutUtf16(put, kReplacement);
            ++i;
            continue;
        }
        char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not text.
        static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!valid || cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            put = PutUtf16(put, kReplacement);
            ++i;
            continue;
        }
        put = PutUtf16(put, cp);
        i += length;
    }
    out.resize(static_cast<size_t>(put - out.data()));
    return out;
}

std::u16string LibraryFileName(std::u16string_view baseName) {
    std::u16string name;
    const std::u16string_view pattern = LibraryFileNamePattern();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u's') {
            name += baseName;
            ++i;
        } else {
            name += pattern[i];
        }
    }
    return name;
}

} // namespace Platform
