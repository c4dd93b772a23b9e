// Dates as the log writes them, and the dated log file paths built from them.
#pragma once

#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace Shared {

// Writes `value` as exactly `width` decimal digits, keeping the lowest ones; returns the end.
template <typename Char>
Char* PutDigits(Char* out, int value, int width) {
    unsigned rest = value < 0 ? 0u : static_cast<unsigned>(value);
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<Char>('0' + rest % 10);
        rest /= 10;
    }
    return out + width;
}

// "yyyy-MM-dd" at `out`; returns the end.
template <typename Char>
Char* PutDate(Char* out, const Platform::LocalDateTime& when) {
    out = PutDigits(out, when.year, 4);
    *out++ = '-';
    out = PutDigits(out, when.month, 2);
    *out++ = '-';
    return PutDigits(out, when.day, 2);
}

// "/Orvanta/Lumbra/{fileNamePrefix}{yyyy-MM-dd}.txt" for today's local date: the part of a
// dated log file path below its known folder.
inline std::u16string DatedLogFileBelow(std::u16string_view fileNamePrefix) {
    char16_t date[10];
    PutDate(date, Platform::GetLocalDateTime());
    return u"/Orvanta/Lumbra/" + std::u16string(fileNamePrefix) + std::u16string(date, 10) + u".txt";
}

// "{folder}/Orvanta/Lumbra/{fileNamePrefix}{yyyy-MM-dd}.txt" for today's local date, with the
// separators after the folder written as forward slashes.
inline std::u16string DatedLogFilePath(Platform::KnownFolder folder, std::u16string_view fileNamePrefix) {
    return Platform::GetKnownFolder(folder) + DatedLogFileBelow(fileNamePrefix);
}

} // namespace Shared
