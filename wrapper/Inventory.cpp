#include "wrapper/Inventory.h"

#include "shared/FailureCollector.h"

namespace VorkalApi {
namespace {

constexpr std::u16string_view kAdaptersInfo = u"GetAdaptersInfo";

LoggedFailure ToLogged(const Shared::ThreadFailure& failure) {
    return {failure.operation, failure.code, failure.description};
}

} // namespace

Inventory Inventory::Take(Wrapper& wrapper) {
    Inventory inventory;
    {
        const Shared::FailureCollector collector;
        inventory.Adapters = wrapper.GetAdaptersInfo();
        // GetAdaptersInfo's own line ends a failed listing, after the enumeration's lines; "no
        // adapter" comes the same way, with its own code.
        for (const Shared::ThreadFailure& failure : collector.Failures()) {
            if (failure.operation != kAdaptersInfo) {
                continue;
            }
            if (failure.code != VKL_RESULT_ERROR_NO_ADAPTER) {
                inventory.Failure = ToLogged(failure);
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
