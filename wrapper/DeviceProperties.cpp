#include "wrapper/DeviceProperties.h"

#include "wrapper/Records.h"

namespace VorkalApi {

namespace {

constexpr std::uint8_t kPropertiesVersion = 2;
constexpr std::uint8_t kPropertiesFallbackVersion = 0;

void PointAtIdBuffer(_vkl_device_adapter_properties_t& properties, AdapterLuid& idBuffer) {
    properties.Size = sizeof properties;
    properties.AdapterIdBuffer = &idBuffer;
    properties.AdapterIdSize = sizeof idBuffer;
}

} // namespace

_vkl_result_t ReadDeviceProperties(_vkl_device_adapter_handle_t* adapter, _vkl_device_adapter_properties_t& properties,
                                   AdapterLuid& idBuffer) {
    idBuffer = AdapterLuid{};
    properties = MakeRecord<_vkl_device_adapter_properties_t>(kPropertiesVersion);
    PointAtIdBuffer(properties, idBuffer);
    _vkl_result_t result = vklGetDeviceProperties(adapter, &properties);
    if (result == VKL_RESULT_ERROR_UNSUPPORTED_VERSION) {
        // Every other byte stays as the first answer left it, but the vendor is never told the
        // record or the id buffer is larger than it is, nor handed a buffer that is not ours.
        properties.Version = kPropertiesFallbackVersion;
        PointAtIdBuffer(properties, idBuffer);
        result = vklGetDeviceProperties(adapter, &properties);
    }
    return result;
}

} // namespace VorkalApi
