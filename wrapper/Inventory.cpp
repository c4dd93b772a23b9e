#include "wrapper/Inventory.h"

namespace VorkalApi {
namespace {

constexpr std::u16string_view kAdaptersInfo = u"GetAdaptersInfo";

} // namespace

Inventory Inventory::Take(Wrapper& wrapper) {
    Inventory inventory;
    {
        const FailureCollection collection;
        inventory.Adapters = wrapper.GetAdaptersInfo();
        // GetAdaptersInfo's own line ends a failed listing, after the enumeration's lines; "no
        // adapter" comes the same way, with its own code.
        for (LoggedFailure& failure : collection.Failures()) {
            if (failure.Operation != kAdaptersInfo) {
                continue;
            }
            if (failure.Code != VKL_RESULT_ERROR_NO_ADAPTER) {
                inventory.Failure = std::move(failure);
            }
            // Either way the handle tables are those of an earlier listing: no display is read.
            inventory.Adapters.clear();
            return inventory;
        }
    }
    inventory.Displays = wrapper.GetDisplaysInfo();
    inventory.DisplayFailures = Diagnostics::DisplayListingFailures(wrapper);
    return inventory;
}

const LoggedFailure* Inventory::DisplaysFailureOf(std::uint32_t adapterIndex) const {
    for (const DisplayListingFailure& failure : DisplayFailures) {
        if (failure.AdapterIndex == adapterIndex) {
            return &failure.Failure;
        }
    }
    return nullptr;
}

} // namespace VorkalApi
