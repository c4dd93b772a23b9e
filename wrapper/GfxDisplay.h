// Public record of the display inventory.
#pragma once

#include <cstdint>

#include "vendor/VorkalLib.h"
#include "wrapper/GfxAdapter.h"

namespace VorkalApi {

// One attached display as GetDisplaysInfo lists it. The enumerated fields carry the vendor's
// values unchanged.
struct VORKAL_API GfxDisplay {
    std::uint32_t AdapterIndex = 0;
    LUID AdapterId;             // zero unless the adapter reports itself a graphics device
    std::uint32_t TargetId = 0; // the id by which every per-display operation names the display
    _vkl_display_output_types_t DisplayOutputType = 0;
    _vkl_display_output_types_t ProtocolConverterOutput = 0;
    std::uint32_t ProtocolConverterType = 0;
    _vkl_attached_display_mux_type_t AttachedDisplayMuxType = 0;
    bool IsDisplayActive = false;
    bool IsDisplayAttached = false;
};

} // namespace VorkalApi
