/*
 * Builds the scenario the per-display benchmarks run on, and repeats straight against the vendor
 * interface the calls that reading the details costs. The constructor takes the display handles
 * from a machine that is already open and prepares the records; the call operator then overwrites
 * those same records on each run and grows no vector. The handles belong to the machine, so it
 * must outlive the floor.
 */
#include "DetailsFloor.h"

#include "wrapper/Records.h"

namespace Bench {

using namespace VorkalApi; // the power enumerations

namespace {

// The bits add up to 31 and include kDpst, so the capability test in the floor passes and both
// DPST reads run.
constexpr std::uint32_t kEveryPowerFeature = 1 | 2 | 4 | 8 | 16;
constexpr std::uint32_t kDpst = 4;
constexpr std::uint32_t kDpstBacklightAndOpst = 1 | 4;

_vkl_power_optimization_settings_t DpstQuery(vkl_power_source_t source) {
    auto settings = VorkalApi::MakeRecord<_vkl_power_optimization_settings_t>();
    settings.OptimizationPlan = VKL_POWER_OPTIMIZATION_PLAN_BALANCED;
    settings.OptimizationFeature = VKL_POWER_OPTIMIZATION_FLAG_DPST;
    settings.OptimizationPowerSource = source;
    return settings;
}

} // namespace

Sim::Scenario AttachedDisplays(std::uint32_t displays) {
    Sim::Adapter adapter;
    adapter.set_name("Simulated Graphics");
    for (std::uint32_t d = 0; d < displays; ++d) {
        Sim::Lace lace;
        lace.set_trigger(1).set_max_map_entries(4);
        // Gives (0, 0), (100, 10), (200, 20) and (300, 30), which fills the map up to its limit of
        // 4.
        for (std::uint32_t e = 0; e < 4; ++e) {
            lace.add_entry({100 * e, static_cast<std::uint8_t>(10 * e)});
        }
        Sim::WireFormatState wire;
        wire.set_current(Sim::WireFormat{}.set_color_model(0).set_color_depth(2));
        for (std::uint32_t model = 0; model < 4; ++model) {
            wire.add_supported(Sim::WireFormat{}.set_color_model(model).set_color_depth(2 | 4));
        }
        adapter.add_display(Sim::Display{}
                                .set_target_id(kFirstTargetId + d)
                                .set_supported_features(kEveryPowerFeature)
                                .add_power_setting(Sim::PowerSetting{}
                                                       .set_feature(kDpst)
                                                       .set_dpst_max_level(100)
                                                       .set_dpst_level(50)
                                                       .set_dpst_supported_features(kDpstBacklightAndOpst | 16))
                                .add_power_setting(Sim::PowerSetting{}.set_feature(1).set_enable(true))
                                .set_lace(lace)
                                .set_scaling(Sim::Scaling{}.set_supported_types(31).set_current(
                                    Sim::ScalingSettings{}.set_type(4).set_enable(true)))
                                .set_wire_format(wire));
    }
    return Sim::Scenario{}.add_adapter(adapter);
}

std::string DisplaysLabel(std::uint32_t displays) {
    return std::to_string(displays) + (displays == 1 ? " display" : " displays");
}

DetailsFloor::DetailsFloor(Machine& machine)
    : properties_(machine.DisplayCount(0), VorkalApi::MakeRecord<_vkl_display_properties_t>()),
      caps_(machine.DisplayCount(0), VorkalApi::MakeRecord<_vkl_power_optimization_caps_t>()) {
    // Each display adds two neighbouring queries, AC at 2 * d and DC at 2 * d + 1, so display 3
    // owns 6 and 7; the call operator relies on this order.
    for (std::uint32_t d = 0; d < machine.DisplayCount(0); ++d) {
        row_.push_back(machine.Display(0, d));
        dpst_.push_back(DpstQuery(VKL_POWER_SOURCE_AC));
        dpst_.push_back(DpstQuery(VKL_POWER_SOURCE_DC));
    }
}

void DetailsFloor::operator()() {
    for (std::size_t d = 0; d < row_.size(); ++d) {
        vklGetDisplayProperties(row_[d], &properties_[d]);
    }
    // The capabilities must be read before the test that depends on them. With DPST on every
    // display a run makes four calls per display: 4 for one display, 64 for sixteen.
    for (std::size_t d = 0; d < row_.size(); ++d) {
        vklGetPowerOptimizationCaps(row_[d], &caps_[d]);
        if ((caps_[d].SupportedFeatures & kDpst) != 0) {
            vklGetPowerOptimizationSetting(row_[d], &dpst_[2 * d]);
            vklGetPowerOptimizationSetting(row_[d], &dpst_[2 * d + 1]);
        }
    }
}

} // namespace Bench
