// Public power-feature types shared by the display details and the power operations. The
// enumerations carry the vendor's own values and go into vendor records unchanged.
#pragma once

#include <cstdint>

namespace VorkalApi {

// One power feature, as a power request names it; the same bits as a capabilities set.
enum vkl_power_optimization_flag_t : std::uint32_t {
    VKL_POWER_OPTIMIZATION_FLAG_FBC = 1,
    VKL_POWER_OPTIMIZATION_FLAG_PSR = 2,
    VKL_POWER_OPTIMIZATION_FLAG_DPST = 4,
    VKL_POWER_OPTIMIZATION_FLAG_LRR = 8,
    VKL_POWER_OPTIMIZATION_FLAG_LACE = 16,
    VKL_POWER_OPTIMIZATION_FLAG_MAX = 0x80000000u,
};

// The power source a setting applies to: mains (AC) or battery (DC).
enum vkl_power_source_t : std::int32_t {
    VKL_POWER_SOURCE_AC = 0,
    VKL_POWER_SOURCE_DC = 1,
    VKL_POWER_SOURCE_MAX = 2,
};

// The power plan a setting applies to.
enum vkl_power_optimization_plan_t : std::int32_t {
    VKL_POWER_OPTIMIZATION_PLAN_BALANCED = 0,
    VKL_POWER_OPTIMIZATION_PLAN_HIGH_PERFORMANCE = 1,
    VKL_POWER_OPTIMIZATION_PLAN_POWER_SAVER = 2,
    VKL_POWER_OPTIMIZATION_PLAN_MAX = 3,
};

// Which power features are supported (per display, or for an adapter's displays together).
// Drrs comes from the display's own feature flags, not from the power capabilities.
struct PowerOptimizationSettings {
    bool Fbc = false;
    bool Psr = false;
    bool Dpst = false;
    bool Lrr = false;
    bool Drrs = false;
    bool Lace = false;
};

} // namespace VorkalApi
