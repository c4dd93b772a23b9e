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

// Writes FailureMessage(...) as an Error entry.
VORKAL_API void LogFailure(std::u16string_view operation, std::uint32_t code, std::u16string_view description);

// Writes "operation. notice" as an Info entry.
VORKAL_API void LogNotice(std::u16string_view operation, std::u16string_view notice);

// Decimal digits, with a leading '-' for negative values ("-2147483648").
VORKAL_API std::u16string ToDecimal(std::uint32_t value);
VORKAL_API std::u16string ToDecimal(std::int32_t value);

} // namespace Shared
