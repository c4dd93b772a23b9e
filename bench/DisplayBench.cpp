// Scaling and output format on one adapter of 1, 4 and 16 attached displays, always on the last
// display, so the walk passes every other display first. Custom scaling reads the current
// scaling through its own public operation first (fresh details included). Each floor makes its
// records afresh and fills in the caller's record as ours does.
#include "DetailsFloor.h"
#include "Pairs.h"
#include "support/WrapperTestAccess.h"
#include "wrapper/Records.h"

namespace Bench {
namespace {

using VorkalApi::DisplayScalingValues;
using VorkalApi::MakeRecord;
using VorkalApi::OverrideOutputFormatValues;
using VorkalApi::ScalingRequestType;
using VorkalApi::WrapperTestAccess;

// Passed to MakeRecord for the scaling settings records only; the scaling capability and wire
// format records are made without it.
constexpr std::uint8_t kScalingVersion = 1;
constexpr std::uint32_t kCustom = 16;
// Sent for both axes when custom scaling is switched on and the current scaling reports zero for
// both.
constexpr std::uint32_t kFirstCustomScaling = 100;

// The details, then one exchange on the display of `target`, which fills in `values` as ours
// fills the caller's record.
template <class Values, class Exchange>
struct OnDisplay {
    // Owned by the step, so its lists keep their storage from one call to the next.
    DetailsFloor details;
    std::uint32_t target;
    // Lives as long as the step and is handed to the exchange by reference, so what one call
    // writes is still there at the next.
    Values values;
    Exchange exchange;
    OnDisplay(Machine& machine, std::uint32_t target, Values values, Exchange exchange)
        : details(machine), target(target), values(values), exchange(exchange) {}
    // When no attached display has the target id, the exchange is skipped and the values stay as
    // they were.
    void operator()() {
        details();
        if (_vkl_display_output_handle_t* const display = details.Find(target)) {
            exchange(display, values);
        }
    }
};

// Deduces both types from the arguments, since the exchanges are lambdas whose types a caller
// cannot name. The exchange is then stored under its own type and called directly, without a
// std::function around it inside the step.
template <class Values, class Exchange>
Step Floor(Machine& machine, std::uint32_t target, Values values, Exchange exchange) {
    return Shared<OnDisplay<Values, Exchange>>(machine, target, values, exchange);
}

// On failure this returns false with the record untouched. The two custom factors are written only
// when the current type is custom; otherwise they keep whatever the caller's record held, which
// the custom scaling floor below depends on.
bool ReadCurrentScaling(_vkl_display_output_handle_t* display, DisplayScalingValues& values) {
    auto current = MakeRecord<_vkl_scaling_settings_t>(kScalingVersion);
    if (vklGetCurrentScaling(display, &current) != VKL_RESULT_SUCCESS) {
        return false;
    }
    values.ScalingType = static_cast<ScalingRequestType>(current.ScalingTypeValue);
    if (current.ScalingTypeValue == kCustom) {
        values.CustomScalingX = current.CustomScalingXValue;
        values.CustomScalingY = current.CustomScalingYValue;
    }
    values.Enable = VorkalApi::VendorBool(current.ScalingEnable);
    return true;
}

// Custom scaling: the set's details, then inside its walk the full current-scaling read
// (details, walk and read), then the set.
struct CustomScalingFloor {
    // One object serves both detail builds of a call; the second overwrites the lists of the
    // first.
    DetailsFloor details;
    std::uint32_t target;
    DisplayScalingValues values;
    CustomScalingFloor(Machine& machine, std::uint32_t target, DisplayScalingValues values)
        : details(machine), target(target), values(values) {}
    void operator()() {
        details();
        _vkl_display_output_handle_t* const display = details.Find(target);
        if (display == nullptr) {
            return;
        }
        // The request is filled in completely before the current scaling is read, so the read
        // below can only adjust it. If that read fails, the requested factors are sent as they are
        // and HardwareModeSetFlag keeps the value MakeRecord gave it.
        auto settings = MakeRecord<_vkl_scaling_settings_t>(kScalingVersion);
        settings.ScalingEnable = VorkalApi::VendorByte(true);
        settings.ScalingTypeValue = static_cast<std::uint32_t>(values.ScalingType);
        settings.CustomScalingXValue = values.CustomScalingX;
        settings.CustomScalingYValue = values.CustomScalingY;
        // The display found above stays usable across this rebuild, because its handle comes from
        // the row copied at construction and not from the lists being cleared.
        details();
        // Made anew for each call, so factors from an earlier call cannot decide the test for zero
        // below.
        DisplayScalingValues current;
        if (_vkl_display_output_handle_t* const again = details.Find(target);
            again != nullptr && ReadCurrentScaling(again, current)) {
            // The flag is set only when the display changes over to custom scaling from another
            // type; a change of factors within custom scaling leaves it off.
            const bool switching = current.ScalingType != ScalingRequestType::Custom;
            settings.HardwareModeSetFlag = VorkalApi::VendorByte(switching);
            // When switching, the read has not written the factors, so this tests the initial
            // values of the fresh record. If those are zero, a request for 80 by 90 on a stretched
            // display goes out as 100 by 100; once the display reports custom scaling, the same
            // request goes out as 80 by 90.
            if (switching && current.CustomScalingX == 0 && current.CustomScalingY == 0) {
                settings.CustomScalingXValue = kFirstCustomScaling;
                settings.CustomScalingYValue = kFirstCustomScaling;
            }
        }
        vklSetCurrentScaling(display, &settings);
    }
};

// One record is both input and output. The callers here pass 0 where they go on to use what was
// read, 1 to send the edited record back, and 2 in the reset pair. The cast goes through decltype
// so that it follows the type of the field.
_vkl_result_t ExchangeWireFormat(_vkl_display_output_handle_t* display, _vkl_get_set_wire_format_config_t& config,
                                 std::uint32_t operation) {
    config.WireFormatOperation = static_cast<decltype(config.WireFormatOperation)>(operation);
    return vklGetSetWireFormat(display, &config);
}

using ScalingCall = bool (VorkalApi::Wrapper::*)(std::uint32_t, std::uint32_t, VorkalApi::DisplayScalingValues&);
using FormatCall = bool (VorkalApi::Wrapper::*)(std::uint32_t, std::uint32_t, VorkalApi::OverrideOutputFormatValues&);

// Returns a factory that binds the call to the machine of a run. The display is whatever `target`
// names; it is the last one only because the registrations below pass that id. The values are
// copied into a mutable lambda, so each check has its own record, which persists between its
// calls. The machine is held by reference and must outlive the check.
template <class Values, class Call>
std::function<Check(Machine&)> OnLastDisplay(Values values, Call call, std::uint32_t target) {
    return [values, call, target](Machine& machine) -> Check {
        return [&machine, values, call, target]() mutable { return (machine.wrapper.*call)(0, target, values); };
    };
}

// Initialising this constant runs the lambda before main, which is what registers the pairs; the
// value itself carries nothing. Each pass of the loop registers seven pairs for one display count,
// so three counts give 21.
const bool registered = [] {
    for (const std::uint32_t displays : kDisplayCounts) {
        const std::string label = DisplaysLabel(displays);
        const SupportTests::Scenario scenario = AttachedDisplays(displays);
        // Target ids are consecutive, so 16 displays end at 10 + 16 - 1 = 25.
        const std::uint32_t target = kFirstTargetId + displays - 1;

        // This record is changed between the registrations below. Each one captures a copy, so an
        // edit reaches only the pairs registered after it.
        DisplayScalingValues scaling;
        Register({"GetSupportedScalingCapability", label, scenario,
                  OnLastDisplay(scaling, ScalingCall{&VorkalApi::Wrapper::GetSupportedScalingCapability}, target),
                  [target, scaling](Machine& machine) -> Step {
                      return Floor(machine, target, scaling,
                                   [](_vkl_display_output_handle_t* display, DisplayScalingValues& values) {
                                       auto caps = MakeRecord<_vkl_scaling_caps_t>();
                                       // ScalingType carries a mask of all supported types here,
                                       // not a single type; the scenario sets it to 31. A failed
                                       // read leaves the field alone.
                                       if (vklGetSupportedScalingCapability(display, &caps) == VKL_RESULT_SUCCESS) {
                                           values.ScalingType =
                                               static_cast<ScalingRequestType>(caps.SupportedScalingTypes);
                                       }
                                   });
                  }});
        Register({"GetCurrentScaling", label, scenario,
                  OnLastDisplay(scaling, ScalingCall{&VorkalApi::Wrapper::GetCurrentScaling}, target),
                  [target, scaling](Machine& machine) -> Step {
                      return Floor(machine, target, scaling,
                                   [](_vkl_display_output_handle_t* display, DisplayScalingValues& values) {
                                       ReadCurrentScaling(display, values);
                                   });
                  }});
        // From here on the record is a request. The two reading pairs above have already copied it
        // in its initial state.
        scaling.ScalingType = ScalingRequestType::Stretched;
        Register({"SetCurrentScaling Stretched", label, scenario,
                  OnLastDisplay(scaling, ScalingCall{&VorkalApi::Wrapper::SetCurrentScaling}, target),
                  [target, scaling](Machine& machine) -> Step {
                      return Floor(machine, target, scaling,
                                   [](_vkl_display_output_handle_t* display, DisplayScalingValues& values) {
                                       auto settings = MakeRecord<_vkl_scaling_settings_t>(kScalingVersion);
                                       settings.ScalingEnable = VorkalApi::VendorByte(true);
                                       settings.ScalingTypeValue = static_cast<std::uint32_t>(values.ScalingType);
                                       vklSetCurrentScaling(display, &settings);
                                   });
                  }});
        // Must stay after the stretched pair, whose copies are to hold the stretched type and no
        // custom factors.
        scaling.ScalingType = ScalingRequestType::Custom;
        scaling.CustomScalingX = 80;
        scaling.CustomScalingY = 90;
        Register({"SetCurrentScaling Custom", label, scenario,
                  OnLastDisplay(scaling, ScalingCall{&VorkalApi::Wrapper::SetCurrentScaling}, target),
                  [target, scaling](Machine& machine) -> Step {
                      return Shared<CustomScalingFloor>(machine, target, scaling);
                  }});

        OverrideOutputFormatValues format;
        Register({"GetOverrideOutputFormat", label, scenario,
                  OnLastDisplay(format, FormatCall{&VorkalApi::Wrapper::GetOverrideOutputFormat}, target),
                  [target, format](Machine& machine) -> Step {
                      return Floor(machine, target, format,
                                   [](_vkl_display_output_handle_t* display, OverrideOutputFormatValues& values) {
                                       auto config = MakeRecord<_vkl_get_set_wire_format_config_t>();
                                       if (ExchangeWireFormat(display, config, 0) != VKL_RESULT_SUCCESS) {
                                           return;
                                       }
                                       // The supported masks are gathered with |=, so they need a
                                       // fresh record: added straight into the values, which
                                       // persist, they would keep bits from earlier calls. The
                                       // caller's record is replaced as a whole at the end, and
                                       // only after a successful read.
                                       OverrideOutputFormatValues read;
                                       read.OutputBPC =
                                           WrapperTestAccess::ColorDepthToBPC(config.WireFormat.ColorDepth);
                                       read.OutputEncoding =
                                           WrapperTestAccess::ColorModelToEncoding(config.WireFormat.ColorModel);
                                       // Every slot of the array is converted, whether or not it
                                       // was filled, as no count is consulted. An entry's depth
                                       // can itself be a mask, as in this scenario, where each
                                       // supported model has two depths.
                                       for (const _vkl_supported_wire_format_t& entry : config.SupportedWireFormats) {
                                           read.SupportedBPC |= WrapperTestAccess::ColorDepthToBPC(entry.ColorDepth);
                                           read.SupportedEncoding |=
                                               WrapperTestAccess::ColorModelToEncoding(entry.ColorModel);
                                       }
                                       values = read;
                                   });
                  }});
        // A depth other than None leads the floor below into its else branch: only the depth
        // changes, and the colour model that was read goes back as it came.
        format.OutputBPC = VorkalApi::OverrideOutputBPCValues::ColorDepthFlag4;
        Register({"SetOverrideOutputFormat", label, scenario,
                  OnLastDisplay(format, FormatCall{&VorkalApi::Wrapper::SetOverrideOutputFormat}, target),
                  [target, format](Machine& machine) -> Step {
                      return Floor(machine, target, format,
                                   [](_vkl_display_output_handle_t* display, OverrideOutputFormatValues& values) {
                                       // The current format is read first because the write sends
                                       // the whole record back, including the fields that are not
                                       // being changed.
                                       auto config = MakeRecord<_vkl_get_set_wire_format_config_t>();
                                       if (ExchangeWireFormat(display, config, 0) != VKL_RESULT_SUCCESS) {
                                           return;
                                       }
                                       // The record has been through the read, which may have
                                       // changed Size. It is cut back to the record's real size so
                                       // that the second exchange is not told of more bytes than
                                       // there are.
                                       if (config.Size > sizeof config) {
                                           config.Size = sizeof config;
                                       }
                                       if (values.OutputBPC == VorkalApi::OverrideOutputBPCValues::None) {
                                           // The order matters: the default depth is worked out
                                           // while ColorModel still holds the model that was read,
                                           // and only then is the model overwritten.
                                           config.WireFormat.ColorDepth = WrapperTestAccess::GetDefaultColorDepth(
                                               config, config.WireFormat.ColorModel);
                                           config.WireFormat.ColorModel =
                                               WrapperTestAccess::EncodingToColorModel(values.OutputEncoding);
                                       } else {
                                           config.WireFormat.ColorDepth =
                                               WrapperTestAccess::BPCToColorDepth(values.OutputBPC);
                                       }
                                       ExchangeWireFormat(display, config, 1);
                                   });
                  }});
        // The reset takes no values record, so its check is written out here instead of going
        // through OnLastDisplay.
        Register({"ResetOverrideOutputFormat", label, scenario,
                  [target](Machine& machine) -> Check {
                      return [&machine, target] { return machine.wrapper.ResetOverrideOutputFormat(0, target); };
                  },
                  [target, format](Machine& machine) -> Step {
                      // The format is passed only because Floor needs a values record; the
                      // exchange ignores it.
                      return Floor(machine, target, format,
                                   [](_vkl_display_output_handle_t* display, OverrideOutputFormatValues&) {
                                       // Nothing is read beforehand: a fresh record and one
                                       // exchange are the whole reset.
                                       auto config = MakeRecord<_vkl_get_set_wire_format_config_t>();
                                       ExchangeWireFormat(display, config, 2);
                                   });
                  }});
    }
    return true;
}();

} // namespace
} // namespace Bench
