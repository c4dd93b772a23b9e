/*
 * Finds topology changes by comparing two inventories: the one kept from the last successful poll
 * and a new one read through the Wrapper. Poll searches each list for entries missing from the
 * other, compares the records of displays found in both, then keeps the new lists for next time.
 * Displays are matched by adapter id and target id, resolved through the adapter list of the same
 * poll, because an adapter index has meaning only within its own inventory.
 */
#include "wrapper/TopologyWatch.h"

#include <algorithm>

#include "wrapper/Diagnostics.h"

namespace VorkalApi {
namespace {

// The result points into `adapters`, so it holds only while that vector is unchanged; null when no
// id matches.
const GfxAdapter* FindAdapter(const std::vector<GfxAdapter>& adapters, const LUID& id) {
    const auto found = std::find_if(adapters.begin(), adapters.end(),
                                    [&id](const GfxAdapter& adapter) { return adapter.AdapterId == id; });
    return found != adapters.end() ? &*found : nullptr;
}

// A display by its adapter's id and its target id: the display's own AdapterId is zero for an
// adapter that does not report itself a graphics device, so the adapter is found by index.
struct DisplayPlace {
    LUID adapterId;
    std::uint32_t targetId;
};

// Falls back to the display's own adapter id when no listed adapter has its index.
DisplayPlace PlaceOf(const std::vector<GfxAdapter>& adapters, const GfxDisplay& display) {
    for (const GfxAdapter& adapter : adapters) {
        if (adapter.AdapterIndex == display.AdapterIndex) {
            return {adapter.AdapterId, display.TargetId};
        }
    }
    return {display.AdapterId, display.TargetId};
}

const GfxDisplay* FindDisplay(const std::vector<GfxAdapter>& adapters, const std::vector<GfxDisplay>& displays,
                              const DisplayPlace& place) {
    for (const GfxDisplay& display : displays) {
        const DisplayPlace other = PlaceOf(adapters, display);
        if (other.adapterId == place.adapterId && other.targetId == place.targetId) {
            return &display;
        }
    }
    return nullptr;
}

// AdapterIndex is left out so that an adapter moving from index 1 to 0 does not mark its displays
// as changed.
bool SameRecord(const GfxDisplay& a, const GfxDisplay& b) {
    return a.AdapterId == b.AdapterId && a.TargetId == b.TargetId && a.DisplayOutputType == b.DisplayOutputType &&
           a.ProtocolConverterOutput == b.ProtocolConverterOutput &&
           a.ProtocolConverterType == b.ProtocolConverterType && a.AttachedDisplayMuxType == b.AttachedDisplayMuxType &&
           a.IsDisplayActive == b.IsDisplayActive && a.IsDisplayAttached == b.IsDisplayAttached;
}

GfxAdapter AdapterOf(const std::vector<GfxAdapter>& adapters, const GfxDisplay& display) {
    for (const GfxAdapter& adapter : adapters) {
        if (adapter.AdapterIndex == display.AdapterIndex) {
            return adapter;
        }
    }
    return {};
}

} // namespace

TopologyWatch::TopologyWatch(Wrapper& wrapper) : wrapper_(wrapper) {}

std::optional<std::vector<TopologyChange>> TopologyWatch::Poll() {
    using Kind = TopologyChange::Kind;
    // Cleared first, so that a failure found after the call belongs to this inventory and not to
    // earlier work.
    Diagnostics::ClearLastFailure();
    std::vector<GfxAdapter> adapters = wrapper_.GetAdaptersInfo();
    // No adapter at all is a machine, not a failure: the library logs it with its own code.
    const std::optional<LoggedFailure> failure = Diagnostics::LastFailure();
    // Returns before the kept lists are touched. An empty list with the no-adapter code goes on
    // and yields removals.
    if (adapters.empty() && failure && failure->Code != VKL_RESULT_ERROR_NO_ADAPTER) {
        return std::nullopt;
    }
    std::vector<GfxDisplay> displays = wrapper_.GetDisplaysInfo();

    std::vector<TopologyChange> changes;
    const auto add = [&changes](Kind kind, GfxAdapter adapter, GfxDisplay display, GfxDisplay previous) {
        changes.push_back({kind, std::move(adapter), display, previous});
    };
    // Old displays resolve through `adapters_`, new ones through `adapters`: target 5 on adapter X
    // matches even if X changed index. A vanished adapter also yields a removal for each of its
    // displays.
    for (const GfxDisplay& old : displays_) {
        if (FindDisplay(adapters, displays, PlaceOf(adapters_, old)) == nullptr) {
            add(Kind::DisplayRemoved, AdapterOf(adapters_, old), old, {});
        }
    }
    for (const GfxAdapter& old : adapters_) {
        if (FindAdapter(adapters, old.AdapterId) == nullptr) {
            add(Kind::AdapterRemoved, old, {}, {});
        }
    }
    for (const GfxAdapter& adapter : adapters) {
        if (FindAdapter(adapters_, adapter.AdapterId) == nullptr) {
            add(Kind::AdapterAdded, adapter, {}, {});
        }
    }
    for (const GfxDisplay& display : displays) {
        if (FindDisplay(adapters_, displays_, PlaceOf(adapters, display)) == nullptr) {
            add(Kind::DisplayAttached, AdapterOf(adapters, display), display, {});
        }
    }
    for (const GfxDisplay& display : displays) {
        const GfxDisplay* old = FindDisplay(adapters_, displays_, PlaceOf(adapters, display));
        // A null `old` was already reported as attached by the loop above.
        if (old != nullptr && !SameRecord(*old, display)) {
            add(Kind::DisplayChanged, AdapterOf(adapters, display), display, *old);
        }
    }
    // Replaced last, since the comparisons read the old lists, and together, since `displays_`
    // holds indexes into `adapters_`.
    adapters_ = std::move(adapters);
    displays_ = std::move(displays);
    return changes;
}

} // namespace VorkalApi
