// Text helpers of the example host: the library speaks UTF-16, the console wants UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ExampleHost {

// UTF-16 of UTF-8 text (a command-line argument); bytes that are not UTF-8 become U+FFFD.
std::u16string FromUtf8(const std::string& text);

// UTF-8 of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(const std::u16string& text);

// The text, or "(none)" when the library reports it absent.
std::string OrNone(const std::optional<std::u16string>& text);

// "0x" and upper-case hexadecimal digits.
std::string Hex(std::uint32_t value);

const char* YesNo(bool value);

} // namespace ExampleHost
