/*
 * Turns bit sets into names for the tables and the JSON output. FlagsCell builds on FlagsText for
 * its text and lists the names again as an array for JSON.
 */
#include "tools/Names.h"

#include <cstdio>

namespace Vorkalctl::Names {

const FlagName kSubfunctionFlags[3] = {
    {VorkalApi::VKL_SUPPORTED_FUNCTIONS_FLAG_DISPLAY, "display"},
    {VorkalApi::VKL_SUPPORTED_FUNCTIONS_FLAG_3D, "3d"},
    {VorkalApi::VKL_SUPPORTED_FUNCTIONS_FLAG_MEDIA, "media"},
};

std::string FlagsText(std::uint32_t flags, std::span<const FlagName> names, std::string_view separator) {
    std::string text;
    // Each named bit found is cleared here, and what is left is written last as one number: flags
    // 0x9 with only 0x1 named "a" give "a,0x8".
    std::uint32_t unnamed = flags;
    for (const FlagName& name : names) {
        if ((flags & name.bit) != 0) {
            text += (text.empty() ? "" : std::string(separator)) + name.name;
            unnamed &= ~name.bit;
        }
    }
    if (unnamed != 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(unnamed));
        text += (text.empty() ? "" : std::string(separator)) + hex;
    }
    return text.empty() ? "-" : text;
}

Cell FlagsCell(std::uint32_t flags, std::span<const FlagName> names) {
    nlohmann::ordered_json named = nlohmann::ordered_json::array();
    for (const FlagName& name : names) {
        if ((flags & name.bit) != 0) {
            named.push_back(name.name);
        }
    }
    // The number goes in whole, as the names alone would lose the bits without one.
    return Cell::Json({{"Value", flags}, {"Names", std::move(named)}}, FlagsText(flags, names));
}

} // namespace Vorkalctl::Names
