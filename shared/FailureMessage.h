// The one home of the log texts the library builds: the failure message of a failed vendor
// call, the notice, and the decimal numbers that some descriptions end with. Callers never
// format these texts themselves. Exported so that tests and hosts build the same texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shared/Export.h"

namespace Shared {

// "operation. Failed with error code: 0xCODE. ErrorMessage: description", CODE in upper-case
// hexadecimal without leading zeros.
VORKAL_API std::u16string FailureMessage(std::u16string_view operation, std::uint32_t code,
                                         std::u16string_view description);

// Writes FailureMessage(...) as an Error entry, and keeps its parts as the calling thread's last
// failure.
VORKAL_API void LogFailure(std::u16string_view operation, std::uint32_t code, std::u16string_view description);

// Writes "operation. notice" as an Info entry.
VORKAL_API void LogNotice(std::u16string_view operation, std::u16string_view notice);

// The parts of the last failure LogFailure wrote on the calling thread, until the next one or a
// ClearLastFailure on that thread. Each thread has its own; no other thread's failure shows.
struct ThreadFailure {
    std::u16string operation;
    std::uint32_t code = 0;
    std::u16string description;
    // The target id of the display the thread worked on when it logged the failure
    // (FailureDisplay, FailureCollector.h); empty for a failure of no one display, and for one
    // read back from a log line, which does not carry it.
    std::optional<std::uint32_t> display;
};
// Null when the calling thread has logged no failure since it started or last cleared. The
// record stays valid until the thread's next LogFailure or ClearLastFailure.
VORKAL_API const ThreadFailure* LastFailure() noexcept;
VORKAL_API void ClearLastFailure() noexcept;

// How many failures LogFailure has written on the calling thread since it started; a
// ClearLastFailure leaves the count. A step's caller compares the counts before and after it to
// know whether the step logged a failure, without clearing the thread's last one for the host.
std::uint64_t FailuresLogged() noexcept;

// Writes the digits of `value` in `base` (2 to 16), most significant first, upper-case letters
// above 9, without leading zeros, and returns the end: the one digit writer, for a caller that
// builds its text in place. At most 32 characters.
inline char16_t* WriteDigits(char16_t* out, std::uint32_t value, std::uint32_t base) {
    char16_t reversed[32];
    int count = 0;
    do {
        const std::uint32_t digit = value % base;
        reversed[count++] = static_cast<char16_t>(digit < 10 ? u'0' + digit : u'A' + (digit - 10));
        value /= base;
    } while (value != 0);
    while (count > 0) {
        *out++ = reversed[--count];
    }
    return out;
}

// Decimal digits, with a leading '-' for negative values ("-2147483648").
VORKAL_API std::u16string ToDecimal(std::uint32_t value);
VORKAL_API std::u16string ToDecimal(std::int32_t value);

} // namespace Shared
