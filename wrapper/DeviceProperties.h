// Reading an adapter's device-adapter properties record, shared by the adapter and the display
// inventories.
#pragma once

#include <cstdint>

#include "vendor/VorkalLib.h"

namespace VorkalApi {

// The adapter id buffer handed to the vendor: the platform's locally-unique-id layout.
struct AdapterLuid {
    std::uint32_t LowPart;
    std::int32_t HighPart;
};
static_assert(sizeof(AdapterLuid) == 8);

// PCI vendor id of the adapters whose details are filled in; a build setting.
inline constexpr std::uint32_t GfxVendorId = VORKAL_GFX_VENDOR_ID;

inline constexpr std::uint32_t kGraphicsDeviceType = 1;

// Fills `properties` for the adapter (version 2, then once more with version 0 when the vendor
// does not support version 2), pointing it at `idBuffer`, and returns the deciding result.
_vkl_result_t ReadDeviceProperties(_vkl_device_adapter_handle_t* adapter, _vkl_device_adapter_properties_t& properties,
                                   AdapterLuid& idBuffer);

} // namespace VorkalApi
