// The display inventory: GetDisplaysInfo, the only operation that fills the display handle
// table, and the read of every attached display's properties record.
#include <algorithm>
#include <new>

#include "shared/FailureMessage.h"
#include "wrapper/DeviceProperties.h"
#include "wrapper/DisplayDetails.h"
#include "wrapper/Records.h"
#include "wrapper/ScratchMemory.h"
#include "wrapper/Wrapper.h"
#include "vendor/Loader.h"

namespace VorkalApi {

namespace {

constexpr std::u16string_view kDisplaysInfo = u"GetDisplaysInfo";
constexpr std::u16string_view kAttachedProperties = u"GetAttachedDisplaysProperties";

constexpr std::uint32_t kDisplayActive = 1;
constexpr std::uint32_t kDisplayAttached = 2;

GfxDisplay MakeDisplay(std::uint32_t adapterIndex, const LUID& adapterId, const _vkl_display_properties_t& properties) {
    GfxDisplay display;
    display.AdapterIndex = adapterIndex;
    display.AdapterId = adapterId;
    display.TargetId = properties.DisplayTargetId;
    display.DisplayOutputType = properties.OutputType;
    display.ProtocolConverterOutput = properties.ConverterOutputType;
    display.ProtocolConverterType = properties.ConverterType;
    display.AttachedDisplayMuxType = properties.MuxType;
    display.IsDisplayActive = (properties.DisplayStateFlags & kDisplayActive) != 0;
    display.IsDisplayAttached = (properties.DisplayStateFlags & kDisplayAttached) != 0;
    return display;
}

} // namespace

// GetDisplaysInfo's step for one adapter, a friend of Wrapper: appends the adapter's attached
// displays to `displays` and fills its row of the display handle table. Each failure is logged
// and ends this adapter's part of the inventory.
struct DisplayInventory {
    static void AppendAdapterDisplays(Wrapper& wrapper, std::uint32_t adapterIndex, std::vector<GfxDisplay>& displays) {
        _vkl_device_adapter_handle_t* const adapter = wrapper.adapterHandles_[adapterIndex];
        if (adapter == nullptr) {
            Shared::LogNotice(kDisplaysInfo, u"Adapter at index: " + Shared::ToDecimal(adapterIndex) + u" is null.");
            return;
        }
        std::uint32_t count = 0;
        _vkl_result_t result = vklEnumerateDisplayOutputs(adapter, &count, nullptr);
        if (result != VKL_RESULT_SUCCESS) {
            Shared::LogFailure(kDisplaysInfo, result, u"Failed to Get Display_count");
            return;
        }
        if (count == 0) {
            Shared::LogNotice(kDisplaysInfo, u"No Displays found");
            return;
        }
        // The row keeps the first count, whatever the second call writes back into it. A row
        // from an earlier inventory is refilled with nulls in its own storage when it has room;
        // a count that cannot be allocated leaves the adapter's row as it was.
        std::optional<Wrapper::DisplayRow>& slot = wrapper.displayHandles_[adapterIndex];
        if (!slot.has_value() || slot->capacity() < count) {
            try {
                Wrapper::DisplayRow fresh(count, nullptr);
                slot = std::move(fresh);
            } catch (const std::bad_alloc&) {
                Shared::LogFailure(kDisplaysInfo, VKL_RESULT_ERROR_OUT_OF_MEMORY,
                                   u"Failed to allocate hDisplayOutput for " + Shared::ToDecimal(count) + u" displays");
                return;
            }
        }
        Wrapper::DisplayRow& row = *slot;
        row.assign(count, nullptr);
        std::uint32_t written = count;
        result = vklEnumerateDisplayOutputs(adapter, &written, row.data());
        if (result != VKL_RESULT_SUCCESS) {
            Shared::LogFailure(kDisplaysInfo, result, u"Failed to Get hDisplayOutput");
            return;
        }
        AdapterLuid idBuffer;
        _vkl_device_adapter_properties_t properties;
        result = ReadDeviceProperties(adapter, properties, idBuffer);
        if (result != VKL_RESULT_SUCCESS) {
            Shared::LogFailure(kDisplaysInfo, result, u"Failed to Get Device Properties for Adapter");
            return;
        }
        const LUID adapterId = properties.DeviceType == kGraphicsDeviceType ? Wrapper::Convert(idBuffer) : LUID{};
        AttachedDisplaysMemory memory;
        const Wrapper::AttachedDisplayList attached =
            wrapper.GetAttachedDisplaysProperties(adapterIndex, memory.Resource());
        if (displays.capacity() - displays.size() < attached.size()) {
            // Room for as many displays on each adapter still to come, so that a machine of
            // alike adapters fills one block; at least doubled, so others copy the list rarely.
            const std::size_t adaptersLeft = wrapper.adapterHandles_.size() - adapterIndex;
            ReserveIfPossible(displays,
                              std::max(2 * displays.capacity(), displays.size() + attached.size() * adaptersLeft));
        }
        for (const auto& [displayIndex, displayProperties] : attached) {
            displays.push_back(MakeDisplay(adapterIndex, adapterId, displayProperties));
        }
    }
};

// Also keeps, in displayListingFailures_, the adapters whose listing logged a failure this time
// and that failure, for Diagnostics to tell.
std::vector<GfxDisplay> Wrapper::GetDisplaysInfo() {
    const Vendor::LoadScope scope(load_);
    std::vector<GfxDisplay> displays;
    displayListingFailures_.clear();
    for (std::uint32_t i = 0; i < adapterHandles_.size(); ++i) {
        const std::uint64_t failuresBefore = Shared::FailuresLogged();
        DisplayInventory::AppendAdapterDisplays(*this, i, displays);
        if (Shared::FailuresLogged() == failuresBefore) {
            continue;
        }
        try {
            if (std::optional<LoggedFailure> failure = Diagnostics::LastFailure()) {
                displayListingFailures_.push_back({i, std::move(*failure)});
            }
        } catch (const std::bad_alloc&) {
            // The listing itself stands; only the account of which adapter failed is lost.
        }
    }
    return displays;
}

// Display index and properties of each attached display of the adapter's row, in ascending
// display index (the order the row is read in): a list kept in one block, read into in place,
// from the memory the caller gives (scratch memory on its stack; the heap by default).
Wrapper::AttachedDisplayList Wrapper::GetAttachedDisplaysProperties(std::uint32_t adapterIndex,
                                                                    std::pmr::memory_resource* memory) {
    AttachedDisplayList attached(memory);
    // A row that was never filled counts as empty.
    if (adapterIndex >= displayHandles_.size() || !displayHandles_[adapterIndex].has_value()) {
        return attached;
    }
    const DisplayRow& row = *displayHandles_[adapterIndex];
    ReserveIfPossible(attached, row.size());
    for (std::uint32_t j = 0; j < row.size(); ++j) {
        // A handle the vendor never wrote is skipped without asking it.
        if (row[j] == nullptr) {
            continue;
        }
        // Read straight into the map's next slot (value-initialised, so zero-filled in place),
        // which is given back unless the display is attached.
        auto& [displayIndex, properties] = attached.emplace_back();
        displayIndex = j;
        StampRecord(properties);
        const _vkl_result_t result = vklGetDisplayProperties(row[j], &properties);
        if (result != VKL_RESULT_SUCCESS) {
            attached.pop_back();
            Shared::LogFailure(kAttachedProperties, result, u"Failed to Get Display Properties");
            continue;
        }
        if ((properties.DisplayStateFlags & kDisplayAttached) == 0) {
            attached.pop_back();
        }
    }
    return attached;
}

} // namespace VorkalApi
