// Noticing displays plugged in or removed, and adapters coming and going, by polling: each
// Poll takes a fresh adapter and display inventory through the watch's Wrapper and tells what
// changed since the last one, so a settings application refreshes what it shows with current
// data. Built on the public operations of Wrapper alone.
//
// Poll calls GetAdaptersInfo and GetDisplaysInfo, which rebuild that Wrapper's handle tables:
// handles and display indexes the host kept from before a poll are stale after it. A watch on
// another thread uses a Wrapper of its own (one Wrapper is used by one thread at a time).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "shared/Export.h"
#include "wrapper/Wrapper.h"

namespace VorkalApi {

struct TopologyChange {
    enum class Kind : std::uint8_t {
        AdapterAdded,    // Adapter
        AdapterRemoved,  // Adapter, as the last poll listed it
        DisplayAttached, // Display
        DisplayRemoved,  // Display, as the last poll listed it
        DisplayChanged,  // Display now, Previous as the last poll listed it
    };
    Kind ChangeKind = Kind::AdapterAdded;
    GfxAdapter Adapter; // the adapter the change is about (for a display: its adapter)
    GfxDisplay Display;
    GfxDisplay Previous;
};

class VORKAL_API TopologyWatch final {
public:
    // `wrapper` must have an open context and outlive the watch.
    explicit TopologyWatch(Wrapper& wrapper);

    // The changes since the last poll; the first poll reports every adapter as added and
    // every display as attached. In each poll: displays removed, adapters removed, adapters
    // added, displays attached, displays changed, each in inventory order. Adapters are told
    // apart by their adapter id (which holds within a session), displays by their adapter's
    // id and target id; a display's record changes when any field but AdapterIndex does (its
    // type, its active flag...). A machine without adapters is an answer (every adapter
    // removed; 0x40000007, "no adapter", is such an answer, not a failure); nullopt when the
    // adapter inventory failed otherwise: the last failure says why, and the next poll compares
    // with the last good one. An adapter whose display listing logged a failure
    // (Diagnostics::DisplayListingFailures, read after the poll, tells which) keeps the
    // displays the last good inventory had for it, so it reports no change, while the other
    // adapters' displays are compared; it is compared again at the next poll that lists it.
    std::optional<std::vector<TopologyChange>> Poll();

private:
    Wrapper& wrapper_;
    std::vector<GfxAdapter> adapters_;
    std::vector<GfxDisplay> displays_;
};

} // namespace VorkalApi
