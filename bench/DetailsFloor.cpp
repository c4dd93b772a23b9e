/*
 * Builds the simulated adapter the per-display measurements run on, and rebuilds a list of its
 * attached displays with direct vkl calls. A DetailsFloor copies the display handles of adapter 0
 * once, when it is constructed. Each call of the object then makes two passes: the first reads
 * every display's properties and keeps the attached ones, the second reads the capabilities of
 * those and fills the list that Find walks. Find therefore answers from the latest call and finds
 * nothing before the first one. The handles belong to the Machine, which must stay open as long as
 * they are used.
 */
#include "DetailsFloor.h"

#include "wrapper/Records.h"

namespace Bench {

using namespace VorkalApi; // the power enumerations

namespace {

constexpr std::uint32_t kEveryPowerFeature = 1 | 2 | 4 | 8 | 16;
constexpr std::uint32_t kDpst = 4;
// The same two bits under two names: this one is a value the scenario sets, the next one a mask of
// which either bit is enough.
constexpr std::uint32_t kDpstBacklightAndOpst = 1 | 4;
constexpr std::uint32_t kDpstBacklightOrOpst = 1 | 4;
constexpr std::uint32_t kAttached = 2; // DisplayStateFlags
constexpr std::uint32_t kDrrs = 4;     // DisplayFeatureFlags

// The power source is an input of the read and the answer comes back in the same record, so AC and
// DC each need a record of their own.
_vkl_power_optimization_settings_t DpstQuery(vkl_power_source_t source) {
    auto settings = VorkalApi::MakeRecord<_vkl_power_optimization_settings_t>();
    settings.OptimizationPlan = VKL_POWER_OPTIMIZATION_PLAN_BALANCED;
    settings.OptimizationFeature = VKL_POWER_OPTIMIZATION_FLAG_DPST;
    settings.OptimizationPowerSource = source;
    return settings;
}

} // namespace

SupportTests::Scenario AttachedDisplays(std::uint32_t displays) {
    SupportTests::Adapter adapter;
    adapter.set_name("Simulated Graphics");
    for (std::uint32_t d = 0; d < displays; ++d) {
        SupportTests::Lace lace;
        lace.set_trigger(1).set_max_map_entries(4);
        // The entries are (0, 0), (100, 10), (200, 20) and (300, 30), as many as the maximum set
        // above.
        for (std::uint32_t e = 0; e < 4; ++e) {
            lace.add_entry({100 * e, static_cast<std::uint8_t>(10 * e)});
        }
        SupportTests::WireFormatState wire;
        wire.set_current(SupportTests::WireFormat{}.set_color_model(0).set_color_depth(2));
        // Each of the models 0 to 3 offers both depths as a mask, while the current format above
        // holds a single depth.
        for (std::uint32_t model = 0; model < 4; ++model) {
            wire.add_supported(SupportTests::WireFormat{}.set_color_model(model).set_color_depth(2 | 4));
        }
        adapter.add_display(SupportTests::Display{}
                                .set_target_id(kFirstTargetId + d)
                                .set_supported_features(kEveryPowerFeature)
                                .add_power_setting(SupportTests::PowerSetting{}
                                                       .set_feature(kDpst)
                                                       .set_dpst_max_level(100)
                                                       .set_dpst_level(50)
                                                       .set_dpst_supported_features(kDpstBacklightAndOpst | 16))
                                .add_power_setting(SupportTests::PowerSetting{}.set_feature(1).set_enable(true))
                                .set_lace(lace)
                                .set_scaling(SupportTests::Scaling{}.set_supported_types(31).set_current(
                                    SupportTests::ScalingSettings{}.set_type(4).set_enable(true)))
                                .set_wire_format(wire));
    }
    return SupportTests::Scenario{}.add_adapter(adapter);
}

std::string DisplaysLabel(std::uint32_t displays) {
    return std::to_string(displays) + (displays == 1 ? " display" : " displays");
}

DetailsFloor::DetailsFloor(Machine& machine) {
    // A handle's position in row_ is its display index on adapter 0; displayIndex in the details
    // relies on that.
    for (std::uint32_t d = 0; d < machine.DisplayCount(0); ++d) {
        row_.push_back(machine.Display(0, d));
    }
    // Neither list can hold more than one entry per handle, so with this capacity no later call
    // has to grow them.
    attached_.reserve(row_.size());
    details_.reserve(row_.size());
}

void DetailsFloor::operator()() {
    attached_.clear();
    for (std::uint32_t d = 0; d < row_.size(); ++d) {
        // The pair is built in place, value-initialised and so zero-filled, and is taken off again
        // below if the display is not wanted.
        auto& [index, properties] = attached_.emplace_back();
        index = d;
        VorkalApi::StampRecord(properties);
        // The flags are looked at only after a successful read.
        if (vklGetDisplayProperties(row_[d], &properties) != VKL_RESULT_SUCCESS ||
            (properties.DisplayStateFlags & kAttached) == 0) {
            attached_.pop_back();
        }
    }
    details_.clear();
    // The index is carried along because positions shift: with display 1 of three detached,
    // attached_ holds the indexes 0 and 2.
    for (const auto& [index, properties] : attached_) {
        auto caps = VorkalApi::MakeRecord<_vkl_power_optimization_caps_t>();
        // A display whose capabilities cannot be read is left out altogether, so Find does not
        // return it.
        if (vklGetPowerOptimizationCaps(row_[index], &caps) != VKL_RESULT_SUCCESS) {
            continue;
        }
        const std::uint32_t features = caps.SupportedFeatures;
        PowerOptimizationSettings powerCaps;
        powerCaps.Fbc = (features & VKL_POWER_OPTIMIZATION_FLAG_FBC) != 0;
        powerCaps.Psr = (features & VKL_POWER_OPTIMIZATION_FLAG_PSR) != 0;
        if ((features & VKL_POWER_OPTIMIZATION_FLAG_DPST) != 0) {
            _vkl_power_optimization_settings_t ac = DpstQuery(VKL_POWER_SOURCE_AC);
            _vkl_power_optimization_settings_t dc = DpstQuery(VKL_POWER_SOURCE_DC);
            // Both reads are separate statements on purpose of the count of calls: DC is read even
            // when AC has already answered yes, which a single || expression would skip.
            const bool onAc = vklGetPowerOptimizationSetting(row_[index], &ac) == VKL_RESULT_SUCCESS &&
                              (ac.DpstSupportedFeatures & kDpstBacklightOrOpst) != 0;
            const bool onDc = vklGetPowerOptimizationSetting(row_[index], &dc) == VKL_RESULT_SUCCESS &&
                              (dc.DpstSupportedFeatures & kDpstBacklightOrOpst) != 0;
            powerCaps.Dpst = onAc || onDc;
        }
        powerCaps.Lrr = (features & VKL_POWER_OPTIMIZATION_FLAG_LRR) != 0;
        powerCaps.Lace = (features & VKL_POWER_OPTIMIZATION_FLAG_LACE) != 0;
        // Unlike the other flags, this one comes from the properties record of the first pass.
        powerCaps.Drrs = (properties.DisplayFeatureFlags & kDrrs) != 0;
        details_.push_back({properties.DisplayTargetId, index, powerCaps});
    }
}

// A linear walk that stops at the first match; the last of 16 displays is reached after 15 misses.
_vkl_display_output_handle_t* DetailsFloor::Find(std::uint32_t targetId) const {
    for (const FloorDetails& details : details_) {
        if (details.targetId == targetId) {
            return row_[details.displayIndex];
        }
    }
    return nullptr;
}

} // namespace Bench
