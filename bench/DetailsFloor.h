// The floor of every per-display operation's first step: the vendor calls that building the
// attached display details of adapter 0 makes (each display's properties, the capabilities of
// each attached one, and two DPST reads where the capabilities name DPST), into records made
// ready once. The per-display benchmarks run on one adapter of 1, 4 or 16 displays that
// support every power feature, so every call of the details is made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Machine.h"

namespace Bench {

inline constexpr std::uint32_t kDisplayCounts[] = {1, 4, 16};
inline constexpr std::uint32_t kFirstTargetId = 10;

// One adapter with `displays` attached displays (target ids 10, 11, ...), each supporting FBC,
// PSR, DPST (backlight and OPST on AC), LRR and LACE, with a LACE map of four entries, every
// scaling type (stretched current) and four wire formats.
Sim::Scenario AttachedDisplays(std::uint32_t displays);

// "1 display", "4 displays".
std::string DisplaysLabel(std::uint32_t displays);

class DetailsFloor {
public:
    explicit DetailsFloor(Machine& machine);

    void operator()();

    _vkl_display_output_handle_t* Display(std::size_t index) const { return row_[index]; }
    std::size_t Count() const { return row_.size(); }

private:
    std::vector<_vkl_display_output_handle_t*> row_;
    std::vector<_vkl_display_properties_t> properties_;
    std::vector<_vkl_power_optimization_caps_t> caps_;
    std::vector<_vkl_power_optimization_settings_t> dpst_; // AC and DC per display
};

} // namespace Bench
