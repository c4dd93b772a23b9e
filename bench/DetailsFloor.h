// The floor of every per-display operation's first step: the attached display details of
// adapter 0 built afresh as ours are on every call (each display's properties record
// zero-filled, stamped and read, the attached ones selected, their capability records and two
// DPST reads where the capabilities name DPST, and the list of target id, display index and
// capability flags), then the walk to a display by its target id. The per-display benchmarks
// run on one adapter of 1, 4 or 16 displays that support every power feature, so every call of
// the details is made.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Machine.h"
#include "wrapper/PowerTypes.h"

namespace Bench {

inline constexpr std::uint32_t kDisplayCounts[] = {1, 4, 16};
inline constexpr std::uint32_t kFirstTargetId = 10;

// One adapter with `displays` attached displays (target ids 10, 11, ...), each supporting FBC,
// PSR, DPST (backlight and OPST on AC), LRR and LACE, with a LACE map of four entries, every
// scaling type (stretched current) and four wire formats.
SupportTests::Scenario AttachedDisplays(std::uint32_t displays);

// "1 display", "4 displays".
std::string DisplaysLabel(std::uint32_t displays);

struct FloorDetails {
    std::uint32_t targetId;
    std::uint32_t displayIndex;
    VorkalApi::PowerOptimizationSettings powerCaps;
};

class DetailsFloor {
public:
    explicit DetailsFloor(Machine& machine);

    // Builds the details afresh (the lists keep their storage between calls, as ours keep
    // theirs on the stack).
    void operator()();

    const std::vector<FloorDetails>& Details() const { return details_; }
    _vkl_display_output_handle_t* Handle(const FloorDetails& details) const { return row_[details.displayIndex]; }
    // The handle of the first attached display with `targetId` (null when there is none).
    _vkl_display_output_handle_t* Find(std::uint32_t targetId) const;

private:
    std::vector<_vkl_display_output_handle_t*> row_;
    std::vector<std::pair<std::uint32_t, _vkl_display_properties_t>> attached_;
    std::vector<FloorDetails> details_;
};

} // namespace Bench
