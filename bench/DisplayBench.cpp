// Scaling and output format on one adapter of 1, 4 and 16 attached displays, always on the last
// display, so the walk passes every other display first. Custom scaling reads the current
// scaling through its own public operation first (fresh details included).
#include "DetailsFloor.h"
#include "Pairs.h"
#include "wrapper/Records.h"

namespace Bench {
namespace {

using VorkalApi::MakeRecord;
using VorkalApi::ScalingRequestType;

constexpr std::uint8_t kScalingVersion = 1;

// The details, then one call on the last display with each of `records` in order.
template <class Record, _vkl_result_t (*Call)(_vkl_display_output_handle_t*, Record*)>
struct LastDisplay {
    DetailsFloor details;
    std::vector<Record> records;
    // In the initializer the name outside the parentheses is the member and the one inside is the
    // parameter, which is moved so that the records are not copied again.
    LastDisplay(Machine& machine, std::vector<Record> records) : details(machine), records(std::move(records)) {}
    void operator()() {
        details();
        // The records are reused from run to run and are not reset in between. At least one
        // display is required, as Count() - 1 would wrap around at zero; the scenarios here start
        // at one.
        for (Record& record : records) {
            Call(details.Display(details.Count() - 1), &record);
        }
    }
};

// Custom scaling: the set's details, then inside its walk the full current-scaling read
// (details and read), then the set.
struct CustomScalingFloor {
    DetailsFloor details;
    _vkl_scaling_settings_t current = MakeRecord<_vkl_scaling_settings_t>(kScalingVersion);
    _vkl_scaling_settings_t set = MakeRecord<_vkl_scaling_settings_t>(kScalingVersion);
    explicit CustomScalingFloor(Machine& machine) : details(machine) {
        set.ScalingEnable = 1;
        // Type 16 with 80 and 90 is the vendor form of the Custom request registered below; the
        // two must change together for the pair to compare equal work.
        set.ScalingTypeValue = 16;
        set.CustomScalingXValue = 80;
        set.CustomScalingYValue = 90;
    }
    void operator()() {
        // With one display this is 4 + 4 calls for the two passes over the details and 2 for the
        // scaling, 10 in all; with sixteen it is 64 + 64 + 2, or 130.
        details();
        details();
        vklGetCurrentScaling(details.Display(details.Count() - 1), &current);
        vklSetCurrentScaling(details.Display(details.Count() - 1), &set);
    }
};

// The registrations below pass 0 to read, 1 to set and 2 to reset. The cast goes to whatever type
// the vendor record gives the field.
_vkl_get_set_wire_format_config_t WireFormat(std::uint32_t operation) {
    auto record = MakeRecord<_vkl_get_set_wire_format_config_t>();
    record.WireFormatOperation = static_cast<decltype(record.WireFormatOperation)>(operation);
    return record;
}

using ScalingCall = bool (VorkalApi::Wrapper::*)(std::uint32_t, std::uint32_t, VorkalApi::DisplayScalingValues&);
using FormatCall = bool (VorkalApi::Wrapper::*)(std::uint32_t, std::uint32_t, VorkalApi::OverrideOutputFormatValues&);

// Delays the call until a machine exists. The values are copied into each check, and mutable lets
// the operation write into that copy, which then carries over to the next iteration. The machine
// is held by reference and must outlive the check.
template <class Values, class Call>
std::function<Check(Machine&)> OnLastDisplay(Values values, Call call, std::uint32_t target) {
    return [values, call, target](Machine& machine) -> Check {
        return [&machine, values, call, target]() mutable { return (machine.wrapper.*call)(0, target, values); };
    };
}

// Runs during static initialization, so the benchmarks are registered before main starts them; the
// bool is there to give the lambda a place to run.
const bool registered = [] {
    for (const std::uint32_t displays : kDisplayCounts) {
        const std::string label = DisplaysLabel(displays);
        const Sim::Scenario scenario = AttachedDisplays(displays);
        // Target ids count up from 10, so 16 displays give 25, the same display the floor reaches
        // through Count() - 1.
        const std::uint32_t target = kFirstTargetId + displays - 1;

        VorkalApi::DisplayScalingValues scaling;
        Register({"GetSupportedScalingCapability", label, scenario,
                  OnLastDisplay(scaling, ScalingCall{&VorkalApi::Wrapper::GetSupportedScalingCapability}, target),
                  [](Machine& machine) -> Step {
                      return Shared<LastDisplay<_vkl_scaling_caps_t, vklGetSupportedScalingCapability>>(
                          machine, std::vector{MakeRecord<_vkl_scaling_caps_t>()});
                  }});
        Register({"GetCurrentScaling", label, scenario,
                  OnLastDisplay(scaling, ScalingCall{&VorkalApi::Wrapper::GetCurrentScaling}, target),
                  [](Machine& machine) -> Step {
                      return Shared<LastDisplay<_vkl_scaling_settings_t, vklGetCurrentScaling>>(
                          machine, std::vector{MakeRecord<_vkl_scaling_settings_t>(kScalingVersion)});
                  }});
        // OnLastDisplay took copies, so changing scaling here leaves the two reads registered
        // above with the default values.
        scaling.ScalingType = ScalingRequestType::Stretched;
        Register({"SetCurrentScaling Stretched", label, scenario,
                  OnLastDisplay(scaling, ScalingCall{&VorkalApi::Wrapper::SetCurrentScaling}, target),
                  [](Machine& machine) -> Step {
                      // Type 4, enabled, is what the scenario already has as current, so this set
                      // asks for the state in place.
                      auto set = MakeRecord<_vkl_scaling_settings_t>(kScalingVersion);
                      set.ScalingEnable = 1;
                      set.ScalingTypeValue = 4;
                      return Shared<LastDisplay<_vkl_scaling_settings_t, vklSetCurrentScaling>>(machine,
                                                                                                std::vector{set});
                  }});
        scaling.ScalingType = ScalingRequestType::Custom;
        scaling.CustomScalingX = 80;
        scaling.CustomScalingY = 90;
        Register({"SetCurrentScaling Custom", label, scenario,
                  OnLastDisplay(scaling, ScalingCall{&VorkalApi::Wrapper::SetCurrentScaling}, target),
                  [](Machine& machine) -> Step { return Shared<CustomScalingFloor>(machine); }});

        VorkalApi::OverrideOutputFormatValues format;
        Register({"GetOverrideOutputFormat", label, scenario,
                  OnLastDisplay(format, FormatCall{&VorkalApi::Wrapper::GetOverrideOutputFormat}, target),
                  [](Machine& machine) -> Step {
                      return Shared<LastDisplay<_vkl_get_set_wire_format_config_t, vklGetSetWireFormat>>(
                          machine, std::vector{WireFormat(0)});
                  }});
        format.OutputBPC = VorkalApi::OverrideOutputBPCValues::ColorDepthFlag4;
        Register({"SetOverrideOutputFormat", label, scenario,
                  OnLastDisplay(format, FormatCall{&VorkalApi::Wrapper::SetOverrideOutputFormat}, target),
                  [](Machine& machine) -> Step {
                      // Two records, because the floor reads the format before it sets it. The
                      // answer to the read is not carried into the second record.
                      return Shared<LastDisplay<_vkl_get_set_wire_format_config_t, vklGetSetWireFormat>>(
                          machine, std::vector{WireFormat(0), WireFormat(1)});
                  }});
        // This operation takes no values, so it cannot go through OnLastDisplay, and its floor is
        // a single format call after the details.
        Register({"ResetOverrideOutputFormat", label, scenario,
                  [target](Machine& machine) -> Check {
                      return [&machine, target] { return machine.wrapper.ResetOverrideOutputFormat(0, target); };
                  },
                  [](Machine& machine) -> Step {
                      return Shared<LastDisplay<_vkl_get_set_wire_format_config_t, vklGetSetWireFormat>>(
                          machine, std::vector{WireFormat(2)});
                  }});
    }
    return true;
}();

} // namespace
} // namespace Bench
