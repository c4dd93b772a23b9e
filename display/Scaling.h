// Public records of the display scaling operations: the scaling types a display may support,
// and the one in/out record that carries a display's supported, current or requested scaling.
#pragma once

#include <cstdint>

#include "display/Flags.h"

namespace VorkalApi {

// Single bits, so that the capability query can answer a set of them in one word. Only Custom
// changes what the library does; the other values go to and from the vendor library unchanged.
enum class ScalingRequestType : std::uint32_t {
    Identity = 1,
    Centered = 2,
    Stretched = 4,
    AspectRatioCenteredMax = 8,
    Custom = 16,
    Max = 0x80000000u,
};
template <>
struct FlagEnumeration<ScalingRequestType> : std::true_type {};

struct DisplayScalingValues {
    // The supported set (capability query), or one type (current and requested scaling).
    ScalingRequestType ScalingType{};
    bool Enable = false;              // as the current-scaling read reports it
    std::uint32_t CustomScalingX = 0; // horizontal, for Custom
    std::uint32_t CustomScalingY = 0; // vertical, for Custom
    bool HardwareModeSet = false;     // carried only: no operation reads or writes it
};

// The Version of every scaling settings record.
inline constexpr std::uint8_t ScalingAPIVersion = 1;

} // namespace VorkalApi
