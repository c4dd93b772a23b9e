// The one home of the log texts the library builds: the failure message of a failed vendor
// call, the notice, and the decimal numbers that some descriptions end with. Callers never
// format these texts themselves. Exported so that tests and hosts build the same texts.
#pragma once

#include <cstdint>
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
};
// Null when the calling thread has logged no failure since it started or last cleared. The
// record stays valid until the thread's next LogFailure or ClearLastFailure.
VORKAL_API const ThreadFailure* LastFailure() noexcept;
VORKAL_API void ClearLastFailure() noexcept;

// Decimal digits, with a leading '-' for negative values ("-2147483648").
VORKAL_API std::u16string ToDecimal(std::uint32_t value);
VORKAL_API std::u16string ToDecimal(std::int32_t value);

} // namespace Shared
