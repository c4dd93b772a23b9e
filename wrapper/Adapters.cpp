// The adapter inventory: GetAdaptersInfo and its conversions.
#include <cstring>

#include "platform/Platform.h"
#include "shared/FailureMessage.h"
#include "wrapper/DeviceProperties.h"
#include "wrapper/ScratchMemory.h"
#include "wrapper/Wrapper.h"
#include "vendor/Loader.h"

namespace VorkalApi {

namespace {

// Lists the graphics adapters the vendor library reports and turns each one's properties record
// into a GfxAdapter. GetAdaptersInfo first calls GetAdaptersHandles, then walks adapterHandles_,
// the table GetDisplaysInfo walks too, and reads one record per non-null handle. A failed read
// empties the whole result, while null handles and other device types are merely skipped. The
// helpers convert the id, the packed driver version and the name.
constexpr std::u16string_view kAdaptersInfo = u"GetAdaptersInfo";

// The name is read only within its record, whether or not the vendor terminated it.
std::u16string AdapterName(const _vkl_device_adapter_properties_t& properties) {
    const char* name = properties.AdapterName;
    const std::size_t length = strnlen(name, sizeof properties.AdapterName);
    return Platform::CodePageToUtf16(std::string_view(name, length));
}

} // namespace

bool LUID::operator==(const LUID& other) const {
    return HighPart == other.HighPart && LowPart == other.LowPart;
}

bool LUID::operator!=(const LUID& other) const {
    return !(*this == other);
}

// The signed high half keeps its bit pattern: -1 becomes 0xFFFFFFFF.
LUID Wrapper::Convert(const AdapterLuid& luid) {
    return LUID{luid.LowPart, static_cast<std::uint32_t>(luid.HighPart)};
}

// The highest 16 bits come first: 0x001F0001000A0002 gives 31.1.10.2.
std::u16string Wrapper::GetDriverVersion(const _vkl_device_adapter_properties_t& properties) const {
    const std::uint64_t version = properties.PackedDriverVersion;
    // Four parts of at most five digits and three dots, built in place: one string, made once.
    char16_t text[23];
    char16_t* out = text;
    for (const int shift : {48, 32, 16, 0}) {
        if (shift != 48) {
            *out++ = u'.';
        }
        // The shift brings the wanted part to the bottom and the cast drops the parts above it;
        // without the cast the number could pass five digits and overrun `text`.
        out = Shared::WriteDigits(out, static_cast<std::uint16_t>(version >> shift), 10);
    }
    return std::u16string(text, out);
}

std::vector<GfxAdapter> Wrapper::GetAdaptersInfo() {
    const Vendor::LoadScope scope(load_);
    std::vector<GfxAdapter> adapters;
    displayListingFailures_.clear();
    const _vkl_result_t handlesResult = GetAdaptersHandles();
    if (handlesResult != VKL_RESULT_SUCCESS) {
        Shared::LogFailure(kAdaptersInfo, handlesResult, u"Failed to get display adapter handle");
        return adapters;
    }
    ReserveIfPossible(adapters, adapterHandles_.size());
    for (std::uint32_t i = 0; i < adapterHandles_.size(); ++i) {
        _vkl_device_adapter_handle_t* const adapter = adapterHandles_[i];
        if (adapter == nullptr) {
            continue;
        }
        AdapterLuid idBuffer;
        _vkl_device_adapter_properties_t properties;
        const _vkl_result_t result = ReadDeviceProperties(adapter, properties, idBuffer);
        if (result != VKL_RESULT_SUCCESS) {
            Shared::LogFailure(kAdaptersInfo, result, u"Failed to Get Device Properties for Adapter");
            return {}; // the adapters read before this one are discarded too
        }
        if (properties.DeviceType != kGraphicsDeviceType) {
            continue;
        }
        GfxAdapter& gfx = adapters.emplace_back();
        gfx.AdapterIndex = i;
        if (properties.AdapterIdBuffer != nullptr) {
            gfx.AdapterId = Convert(idBuffer);
        }
        if (properties.PciVendorId == GfxVendorId) {
            gfx.DriverVersion = GetDriverVersion(properties);
            gfx.DeviceId = properties.PciDeviceId;
            gfx.VendorId = properties.PciVendorId;
            gfx.RevisionId = properties.PciRevisionId;
            gfx.Name = AdapterName(properties);
            gfx.IsGraphicsDevice = properties.DeviceType == kGraphicsDeviceType;
            gfx.SupportedSubfunctionFlags = properties.SupportedSubfunctionMask;
        }
    }
    return adapters;
}

} // namespace VorkalApi
