// The attached display details of one adapter, from which every per-display operation starts,
// and the one walk over them that those operations share.
#pragma once

#include <cstdint>
#include <utility>

#include "shared/FailureCollector.h"
#include "vendor/Loader.h"
#include "wrapper/HandleTables.h"
#include "wrapper/ScratchMemory.h"
#include "wrapper/Wrapper.h"

namespace VorkalApi {

struct DisplayDetails {
    DisplayDetails(std::uint32_t displayId, std::uint32_t displayIndex, PowerOptimizationSettings powerCaps)
        : displayId(displayId), displayIndex(displayIndex), powerCaps(powerCaps) {}

    std::uint32_t displayId;    // the display's target id
    std::uint32_t displayIndex; // position of its handle in the adapter's display row
    PowerOptimizationSettings powerCaps;
};

// Scratch memory for one adapter's attached display map and details: on the stack up to this
// many displays, which covers every machine we know of; more spill to the heap.
inline constexpr std::size_t kAttachedDisplaysOnStack = 16;
using AttachedDisplaysMemory =
    ScratchMemory<kAttachedDisplaysOnStack*(sizeof(std::pair<std::uint32_t, _vkl_display_properties_t>) +
                                            sizeof(DisplayDetails)) +
                  64>;

// What a visitor of the walk tells it to do next.
enum class WalkStep { Next, Stop };

// The one walk over an adapter's attached display details that the per-display operations
// share. A friend of Wrapper: it reads the handle tables, the load and the details.
struct DisplayWalk {
    // Walks the adapter's attached display details in order (fetched afresh) and calls
    // `visit(details, handle)` with each display's vendor handle until a visit returns
    // WalkStep::Stop. Returns true when the walk was stopped by a visitor. An adapter index out
    // of range, a null adapter handle or no attached display gives false with nothing logged.
    template <class Visit>
    static bool Walk(Wrapper& wrapper, std::uint32_t adapterIndex, Visit&& visit) {
        const Vendor::LoadScope scope(wrapper.load_); // the visits' vendor calls too
        if (AdapterHandleAt(wrapper.adapterHandles_, adapterIndex) == nullptr) {
            return false;
        }
        AttachedDisplaysMemory memory;
        for (const DisplayDetails& details : wrapper.GetAttachedDisplaysDetails(adapterIndex, memory.Resource())) {
            const Shared::FailureDisplay concerned(details.displayId);
            if (visit(details, DisplayHandleAt(wrapper.displayHandles_, adapterIndex, details.displayIndex)) ==
                WalkStep::Stop) {
                return true;
            }
        }
        return false;
    }

    // Calls `exchange(details, handle)` on each attached display whose target id is `displayID`,
    // in order, until one returns true; returns whether one did. Only the entries with that id
    // are tried, and the first exchange that succeeds ends the walk. A failing one does not: a
    // later entry with the same id is tried too.
    template <class Exchange>
    static bool TryWithTargetId(Wrapper& wrapper, std::uint32_t adapterIndex, std::uint32_t displayID,
                                Exchange&& exchange) {
        return Walk(wrapper, adapterIndex, [&](const DisplayDetails& details, _vkl_display_output_handle_t* display) {
            if (details.displayId != displayID) {
                return WalkStep::Next;
            }
            return exchange(details, display) ? WalkStep::Stop : WalkStep::Next;
        });
    }
};

} // namespace VorkalApi
