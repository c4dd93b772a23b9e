/*
 * Polls an adapter and display inventory and compares it with the one kept from the last
 * successful poll, turning the differences into a list of changes. Displays refer to their adapter
 * by index, which may shift between polls, so the helpers first turn each display into an adapter
 * id and target id, using the adapter list of the same inventory. Displays of an adapter whose
 * listing failed are carried over before the comparison. The kept inventory is replaced only at
 * the end, so a poll that gives up early leaves it as it was.
 */
#include "wrapper/TopologyWatch.h"

#include <algorithm>

#include "wrapper/Diagnostics.h"

namespace VorkalApi {
namespace {

const GfxAdapter* FindAdapter(const std::vector<GfxAdapter>& adapters, const LUID& id) {
    const auto found = std::find_if(adapters.begin(), adapters.end(),
                                    [&id](const GfxAdapter& adapter) { return adapter.AdapterId == id; });
    // The pointer leads into the caller's vector and holds only while that vector is unchanged.
    return found != adapters.end() ? &*found : nullptr;
}

// A display by its adapter's id and its target id: the display's own AdapterId is zero for an
// adapter that does not report itself a graphics device, so the adapter is found by index.
struct DisplayPlace {
    LUID adapterId;
    std::uint32_t targetId;
};

// `adapters` must come from the same poll as `display`. With A at index 0 and B at 1, then A gone
// and B at 0, B's display has index 1 in the old list and 0 in the new, yet both resolve to B's
// id.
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

// AdapterIndex is left out, so a display whose adapter merely moved from index 1 to 0 does not
// count as changed.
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
    // A display whose index matches no listed adapter is still reported, with a default adapter
    // record.
    return {};
}

bool HasAdapterAt(const std::vector<GfxAdapter>& adapters, std::uint32_t adapterIndex) {
    return std::any_of(adapters.begin(), adapters.end(),
                       [adapterIndex](const GfxAdapter& adapter) { return adapter.AdapterIndex == adapterIndex; });
}

// The display listing with each adapter whose own listing logged a failure given the displays
// the last good inventory had for it (none for an adapter it did not have), in their place: a
// failed listing tells nothing of what is attached, so nothing of that adapter changes.
std::vector<GfxDisplay> WithLastGoodDisplays(const std::vector<GfxAdapter>& adapters,
                                             const std::vector<GfxDisplay>& displays,
                                             const std::vector<GfxAdapter>& lastAdapters,
                                             const std::vector<GfxDisplay>& lastDisplays,
                                             const std::vector<DisplayListingFailure>& failures) {
    const auto failed = [&failures](std::uint32_t adapterIndex) {
        return std::any_of(failures.begin(), failures.end(), [adapterIndex](const DisplayListingFailure& failure) {
            return failure.AdapterIndex == adapterIndex;
        });
    };
    std::vector<GfxDisplay> merged;
    // Even the displays a failed adapter did list are dropped here; kept beside the old ones added
    // below, they would appear twice.
    for (const GfxDisplay& display : displays) {
        if (!failed(display.AdapterIndex)) {
            merged.push_back(display);
        }
    }
    for (const DisplayListingFailure& failure : failures) {
        const auto adapter = std::find_if(adapters.begin(), adapters.end(), [&failure](const GfxAdapter& candidate) {
            return candidate.AdapterIndex == failure.AdapterIndex;
        });
        // Inserting before the first higher index keeps the list in adapter order: with displays
        // at 0, 0, 2 and a failure at 1, two old displays give 0, 0, 1, 1, 2.
        auto at = std::find_if(merged.begin(), merged.end(), [&failure](const GfxDisplay& display) {
            return display.AdapterIndex > failure.AdapterIndex;
        });
        // A listed adapter is matched by id, since its index may have moved. For an unlisted one,
        // the old index must also have had no listed adapter, or the displays of a graphics
        // adapter that held that index before would be taken over.
        for (const GfxDisplay& old : lastDisplays) {
            // An adapter that is no graphics device has no id of its own: its displays are
            // known by its index alone.
            const bool same = adapter != adapters.end() ? PlaceOf(lastAdapters, old).adapterId == adapter->AdapterId
                                                        : old.AdapterIndex == failure.AdapterIndex &&
                                                              !HasAdapterAt(lastAdapters, old.AdapterIndex);
            if (same) {
                GfxDisplay kept = old;
                // The copy takes the current index so that PlaceOf resolves it against the new
                // adapter list.
                kept.AdapterIndex = failure.AdapterIndex;
                // Insertion invalidates iterators, so `at` is renewed from the result; stepping
                // past the new element keeps the old displays in their order.
                at = std::next(merged.insert(at, kept));
            }
        }
    }
    return merged;
}

} // namespace

// Both kept inventories start empty, which is what makes the first Poll report everything as new;
// there is no separate first-time flag.
TopologyWatch::TopologyWatch(Wrapper& wrapper) : wrapper_(wrapper) {}

std::optional<std::vector<TopologyChange>> TopologyWatch::Poll() {
    using Kind = TopologyChange::Kind;
    // Without this, a failure logged before the poll could be mistaken for one of the adapter
    // listing below.
    Diagnostics::ClearLastFailure();
    std::vector<GfxAdapter> adapters = wrapper_.GetAdaptersInfo();
    // No adapter at all is a machine, not a failure: the library logs it with its own code.
    const std::optional<LoggedFailure> failure = Diagnostics::LastFailure();
    if (adapters.empty() && failure && failure->Code != VKL_RESULT_ERROR_NO_ADAPTER) {
        return std::nullopt;
    }
    // Runs after the failure check because it can log failures of its own, and before
    // DisplayListingFailures is read, since that describes this listing.
    const std::vector<GfxDisplay> listed = wrapper_.GetDisplaysInfo();
    const std::vector<GfxDisplay> displays =
        WithLastGoodDisplays(adapters, listed, adapters_, displays_, Diagnostics::DisplayListingFailures(wrapper_));

    std::vector<TopologyChange> changes;
    const auto add = [&changes](Kind kind, GfxAdapter adapter, GfxDisplay display, GfxDisplay previous) {
        changes.push_back({kind, std::move(adapter), display, previous});
    };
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
    // A display with no old record was already reported as attached, so it is skipped here.
    for (const GfxDisplay& display : displays) {
        const GfxDisplay* old = FindDisplay(adapters_, displays_, PlaceOf(adapters, display));
        if (old != nullptr && !SameRecord(*old, display)) {
            add(Kind::DisplayChanged, AdapterOf(adapters, display), display, *old);
        }
    }
    // The old pointers found above lead into displays_, so both members are replaced only after
    // the last comparison.
    adapters_ = std::move(adapters);
    // The merged list is stored, not the raw one, so an adapter that fails several polls in a row
    // keeps its displays throughout and is compared with them once it lists again.
    displays_ = displays;
    return changes;
}

} // namespace VorkalApi
