// The level a DPST level set sends, beside the set that sends it: shared with the settings
// profile, which tells what a set should read back. Internal to the library.
#pragma once

#include <cstdint>

namespace VorkalApi {

// The caller's full 32-bit level moved into the display's range, then narrowed: narrowing
// first would wrap 256 to 0 and 300 to 44. Above the maximum wins over below the minimum when
// a display reports a range upside down.
inline std::uint8_t ClampedDpstLevel(std::uint32_t level, std::uint8_t minLevel, std::uint8_t maxLevel) {
    if (level > maxLevel) {
        return maxLevel;
    }
    if (level < minLevel) {
        return minLevel;
    }
    return static_cast<std::uint8_t>(level);
}

} // namespace VorkalApi
