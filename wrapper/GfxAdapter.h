// Public records of the adapter inventory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "shared/Export.h"

namespace VorkalApi {

// An adapter's locally unique id.
struct VORKAL_API LUID {
    std::uint32_t LowPart = 0;
    std::uint32_t HighPart = 0;

    bool operator==(const LUID& other) const;
    bool operator!=(const LUID& other) const;
};

// Bits of GfxAdapter::SupportedSubfunctionFlags, for the host; the library never tests them.
enum vkl_supported_functions_flag_t : std::uint32_t {
    VKL_SUPPORTED_FUNCTIONS_FLAG_DISPLAY = 1,
    VKL_SUPPORTED_FUNCTIONS_FLAG_3D = 2,
    VKL_SUPPORTED_FUNCTIONS_FLAG_MEDIA = 4,
    VKL_SUPPORTED_FUNCTIONS_FLAG_MAX = 0x80000000u,
};

// One graphics adapter as GetAdaptersInfo lists it. Only AdapterIndex and AdapterId are filled
// for an adapter of another vendor than the one the library serves.
struct VORKAL_API GfxAdapter {
    std::uint32_t AdapterIndex = 0; // position in the adapter handle table
    LUID AdapterId;
    std::uint32_t DeviceId = 0;
    std::uint32_t VendorId = 0;
    std::uint32_t RevisionId = 0;
    std::optional<std::u16string> DriverVersion; // "a.b.c.d"
    std::optional<std::u16string> Name;
    bool IsGraphicsDevice = false;
    std::uint32_t SupportedSubfunctionFlags = 0; // vkl_supported_functions_flag_t bits
};

} // namespace VorkalApi
