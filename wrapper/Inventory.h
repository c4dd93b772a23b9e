// A machine's adapters and displays, taken together through a Wrapper, with what failed in the
// taking. The one place that tells a failed adapter listing from a machine without adapters
// (which the vendor answers with its own "no adapter" code), and an adapter whose display
// listing logged a failure from one that has no such display: what is missing from a failed
// listing is unknown, never absent.
//
// Threads: as Wrapper's; the Wrapper passed in is used by the calling thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "shared/Export.h"
#include "wrapper/Diagnostics.h"
#include "wrapper/Wrapper.h"

namespace VorkalApi {

struct VORKAL_API Inventory {
    // GetAdaptersInfo, then GetDisplaysInfo (the Wrapper's tables are rebuilt), with
    // Diagnostics::DisplayListingFailures. When the adapter listing failed, Failure holds the
    // failure it logged and the lists are empty; "no adapter" is no failure: an empty machine.
    // REQUIRES: an open context.
    static Inventory Take(Wrapper& wrapper);

    std::optional<LoggedFailure> Failure;
    std::vector<GfxAdapter> Adapters;
    std::vector<GfxDisplay> Displays;
    std::vector<DisplayListingFailure> DisplayFailures; // in ascending AdapterIndex

    // The failure of that adapter's display listing, or null when it listed every display.
    const LoggedFailure* DisplaysFailureOf(std::uint32_t adapterIndex) const;
};

} // namespace VorkalApi
