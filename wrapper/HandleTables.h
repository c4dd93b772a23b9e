// Lookups in Wrapper's two handle tables, with the checks every user of a table makes. Wrapper's
// own steps and its friends pass the table they read. Inline, as every per-display operation
// asks for its handles on each call.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "vendor/VorkalLib.h"

namespace VorkalApi {

// The adapter's handle, or null when the index is out of range or the entry is null.
inline _vkl_device_adapter_handle_t* AdapterHandleAt(const std::vector<_vkl_device_adapter_handle_t*>& adapterHandles,
                                                     std::uint32_t adapterIndex) {
    return adapterIndex < adapterHandles.size() ? adapterHandles[adapterIndex] : nullptr;
}

// The handle at `displayIndex` of the adapter's display row, or null when there is none (an
// adapter index out of range, a row not yet filled, an index past its end, a null entry).
inline _vkl_display_output_handle_t*
DisplayHandleAt(const std::vector<std::optional<std::vector<_vkl_display_output_handle_t*>>>& displayHandles,
                std::uint32_t adapterIndex, std::uint32_t displayIndex) {
    if (adapterIndex >= displayHandles.size() || !displayHandles[adapterIndex].has_value()) {
        return nullptr;
    }
    const std::vector<_vkl_display_output_handle_t*>& row = *displayHandles[adapterIndex];
    return displayIndex < row.size() ? row[displayIndex] : nullptr;
}

} // namespace VorkalApi
