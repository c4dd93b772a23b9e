/*
 * Converts text between UTF-8 and UTF-16 and turns numbers, flags and optional text into something
 * printf can show. Both converters work one code point at a time and put U+FFFD in place of
 * malformed input, so they have no error result to check. OrNone goes through ToUtf8. The
 * functions that return std::string hand over an owned value: a c_str() taken from the temporary
 * lasts just until the end of the printf statement.
 */
#include "Text.h"

#include <cstdio>

namespace ExampleHost {

std::u16string FromUtf8(const std::string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start
        // one, such as a stray continuation byte.
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        std::uint32_t code = length == 1   ? lead
                             : length == 2 ? (lead & 0x1F)
                             : length == 3 ? (lead & 0x0F)
                                           : (lead & 0x07);
        // The length is checked against the end of the text before any continuation byte is read.
        // E2 82 AC starts with code 0x2, then becomes 0x82, then 0x20AC.
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid) {
            out += u'\uFFFD';
            // Skips one byte, not the whole sequence, so E2 41 yields U+FFFD and then "A".
            ++i;
            continue;
        }
        // U+1F600 leaves 0xF600 after the subtraction: the upper bits give 0xD83D, the low ten
        // 0xDE00.
        if (code >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        i += length;
    }
    return out;
}

std::string ToUtf8(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // The ++i consumes the low surrogate, so the loop doesn't meet it again as an unpaired
            // one.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

std::string OrNone(const std::optional<std::u16string>& text) {
    return text ? ToUtf8(*text) : std::string("(none)");
}

std::string Hex(std::uint32_t value) {
    // The longest result, "0xFFFFFFFF", takes 11 characters with its terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, "0x%X", static_cast<unsigned>(value));
    return digits;
}

const char* YesNo(bool value) {
    return value ? "yes" : "no";
}

} // namespace ExampleHost
