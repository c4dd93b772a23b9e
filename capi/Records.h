// The C records beside the public C++ records they mirror, field for field: In (C to C++) and Out
// (C++ to C), written from the records table (capi/Records.inc) by scripts/generate-bindings.py;
// a nested record's fields convert in its place.
#pragma once

#include <cstdint>

#include "capi/vorkal.h"
#include "wrapper/Wrapper.h"

namespace VorkalC {

// Record<C>::Cpp, In and Out for each C record a call exchanges; CRecord<Cpp> the other way.
template <class C>
struct Record;
// Declared without a definition, so asking for the C record of an unmapped C++ type fails to
// compile. The adapter and display records have no specialization: they leave the library through
// Out alone, and nothing here maps their C++ types back.
template <class Cpp>
struct CRecordOf;
// Lets a template that knows just the C++ type name the C record. Code can then reach the
// conversions as Record<CRecord<Cpp>>, going from the C++ type to the C type and on to its In and
// Out.
template <class Cpp>
using CRecord = typename CRecordOf<Cpp>::type;

// Every number converts with a static_cast: booleans, enumerations and numbers alike.
template <class To, class From>
void Convert(To& to, const From& from) {
    // The explicit cast also permits conversions that C++ refuses implicitly, such as an integer
    // to a scoped enumeration. Nothing is range-checked: an integer with no matching enumerator
    // still becomes a value of the enumeration, and a narrower target loses high bits, so 300 put
    // into an 8-bit unsigned field becomes 44. A bool target takes any nonzero number as true, so
    // a 2 passed in through a bool comes back out as 1.
    to = static_cast<To>(from);
}

// BEGIN GENERATED: records (scripts/generate-bindings.py)
template <>
struct Record<vorkal_adapter> {
    using Cpp = VorkalApi::GfxAdapter;
    // Writes the listed fields and nothing else; any other member of `to` keeps what it held
    // before the call. There is no In, as an adapter is a result and not something the caller
    // submits.
    static void Out(const Cpp& from, vorkal_adapter& to) {
        Convert(to.adapter_index, from.AdapterIndex);
        // The identifier is a structure on both sides, and a static_cast cannot turn one unrelated
        // structure into another, so its two halves convert one by one. Both are needed to compare
        // identifiers.
        Convert(to.adapter_id.low_part, from.AdapterId.LowPart);
        Convert(to.adapter_id.high_part, from.AdapterId.HighPart);
        Convert(to.device_id, from.DeviceId);
        Convert(to.vendor_id, from.VendorId);
        Convert(to.revision_id, from.RevisionId);
        // Just the presence of the optional is passed on, not its content. An adapter without a
        // driver version gives false here, which lets a C caller tell a missing text from an empty
        // one. The temporary from has_value() is accepted because Convert takes its source by
        // const reference.
        Convert(to.has_driver_version, from.DriverVersion.has_value());
        // As with the driver version, the name itself is not copied into the record; the adapter
        // list held in vorkal_wrapper is what keeps the texts available after the enumeration.
        Convert(to.has_name, from.Name.has_value());
        Convert(to.is_graphics_device, from.IsGraphicsDevice);
        Convert(to.supported_subfunction_flags, from.SupportedSubfunctionFlags);
    }
};
template <>
struct Record<vorkal_display> {
    using Cpp = VorkalApi::GfxDisplay;
    // Out only, like the adapter record. The adapter index and both halves of the adapter
    // identifier are repeated in each display, so a caller can match a display to its adapter
    // without another lookup.
    static void Out(const Cpp& from, vorkal_display& to) {
        Convert(to.adapter_index, from.AdapterIndex);
        Convert(to.adapter_id.low_part, from.AdapterId.LowPart);
        Convert(to.adapter_id.high_part, from.AdapterId.HighPart);
        Convert(to.target_id, from.TargetId);
        // Enumerations cross as their numeric values, so the C and C++ constants must have equal
        // numbers; a value renumbered on one side would change meaning here without a compile
        // error.
        Convert(to.display_output_type, from.DisplayOutputType);
        Convert(to.protocol_converter_output, from.ProtocolConverterOutput);
        Convert(to.protocol_converter_type, from.ProtocolConverterType);
        Convert(to.attached_display_mux_type, from.AttachedDisplayMuxType);
        Convert(to.is_display_active, from.IsDisplayActive);
        Convert(to.is_display_attached, from.IsDisplayAttached);
    }
};
template <>
struct Record<vorkal_power_optimization_settings> {
    using Cpp = VorkalApi::PowerOptimizationSettings;
    // Overwrites each listed field of `to`, whatever it held. There is no marker for a field the
    // caller left alone, so a zero in the C record arrives as a zero or false, not as "unchanged".
    static void In(const vorkal_power_optimization_settings& from, Cpp& to) {
        Convert(to.Fbc, from.fbc);
        Convert(to.Psr, from.psr);
        Convert(to.Dpst, from.dpst);
        Convert(to.Lrr, from.lrr);
        Convert(to.Drrs, from.drrs);
        Convert(to.Lace, from.lace);
    }
    // The mirror of In: the same fields with the sides swapped. A field present in one direction
    // only would be lost when a caller reads a record, edits it and hands it back.
    static void Out(const Cpp& from, vorkal_power_optimization_settings& to) {
        Convert(to.fbc, from.Fbc);
        Convert(to.psr, from.Psr);
        Convert(to.dpst, from.Dpst);
        Convert(to.lrr, from.Lrr);
        Convert(to.drrs, from.Drrs);
        Convert(to.lace, from.Lace);
    }
};
// The reverse entry that makes CRecord<VorkalApi::PowerOptimizationSettings> resolve; it must name
// the same pair as Record<vorkal_power_optimization_settings>::Cpp.
template <>
struct CRecordOf<VorkalApi::PowerOptimizationSettings> {
    using type = vorkal_power_optimization_settings;
};
template <>
struct Record<vorkal_power_settings_request> {
    using Cpp = VorkalApi::PowerSettingsRequest;
    // The is_set field is copied as plain data and steers nothing here: the remaining fields
    // convert whether it is zero or not.
    static void In(const vorkal_power_settings_request& from, Cpp& to) {
        Convert(to.IsSet, from.is_set);
        Convert(to.Setting, from.setting);
        Convert(to.PowerSource, from.power_source);
        Convert(to.PowerPlan, from.power_plan);
        Convert(to.Enable, from.enable);
    }
    static void Out(const Cpp& from, vorkal_power_settings_request& to) {
        Convert(to.is_set, from.IsSet);
        Convert(to.setting, from.Setting);
        Convert(to.power_source, from.PowerSource);
        Convert(to.power_plan, from.PowerPlan);
        Convert(to.enable, from.Enable);
    }
};
template <>
struct CRecordOf<VorkalApi::PowerSettingsRequest> {
    using type = vorkal_power_settings_request;
};
template <>
struct Record<vorkal_dpst_setting_request> {
    using Cpp = VorkalApi::DpstSettingRequest;
    // Both directions exist because one record carries the request in and the answer out.
    static void In(const vorkal_dpst_setting_request& from, Cpp& to) {
        Convert(to.RequestType, from.request_type);
        Convert(to.PowerSource, from.power_source);
        Convert(to.PowerPlan, from.power_plan);
        Convert(to.DpstEnable, from.dpst_enable);
        // The nested structure is flattened into member-by-member conversions, so it needs no
        // Record specialization of its own. A member added to it is not carried over until it has
        // a line in both In and Out.
        Convert(to.DpstInfo.MinLevel, from.dpst_info.min_level);
        Convert(to.DpstInfo.MaxLevel, from.dpst_info.max_level);
        Convert(to.DpstInfo.Level, from.dpst_info.level);
        // The supported flags are taken from the caller like the other fields, so after In they
        // hold what the caller wrote, not something the driver reported.
        Convert(to.DpstInfo.EpsmSupported, from.dpst_info.epsm_supported);
        Convert(to.DpstInfo.EpsmEnable, from.dpst_info.epsm_enable);
        Convert(to.DpstInfo.OpstSupported, from.dpst_info.opst_supported);
    }
    static void Out(const Cpp& from, vorkal_dpst_setting_request& to) {
        Convert(to.request_type, from.RequestType);
        Convert(to.power_source, from.PowerSource);
        Convert(to.power_plan, from.PowerPlan);
        Convert(to.dpst_enable, from.DpstEnable);
        Convert(to.dpst_info.min_level, from.DpstInfo.MinLevel);
        Convert(to.dpst_info.max_level, from.DpstInfo.MaxLevel);
        Convert(to.dpst_info.level, from.DpstInfo.Level);
        Convert(to.dpst_info.epsm_supported, from.DpstInfo.EpsmSupported);
        Convert(to.dpst_info.epsm_enable, from.DpstInfo.EpsmEnable);
        Convert(to.dpst_info.opst_supported, from.DpstInfo.OpstSupported);
    }
};
template <>
struct CRecordOf<VorkalApi::DpstSettingRequest> {
    using type = vorkal_dpst_setting_request;
};
template <>
struct Record<vorkal_lace_setting_request> {
    using Cpp = VorkalApi::LaceSettingRequest;
    // Two independent fields: enable is carried over even when is_set is zero.
    static void In(const vorkal_lace_setting_request& from, Cpp& to) {
        Convert(to.IsSet, from.is_set);
        Convert(to.Enable, from.enable);
    }
    static void Out(const Cpp& from, vorkal_lace_setting_request& to) {
        Convert(to.is_set, from.IsSet);
        Convert(to.enable, from.Enable);
    }
};
template <>
struct CRecordOf<VorkalApi::LaceSettingRequest> {
    using type = vorkal_lace_setting_request;
};
template <>
struct Record<vorkal_display_scaling_values> {
    using Cpp = VorkalApi::DisplayScalingValues;
    static void In(const vorkal_display_scaling_values& from, Cpp& to) {
        Convert(to.ScalingType, from.scaling_type);
        Convert(to.Enable, from.enable);
        // The custom scaling numbers pass regardless of scaling_type, and no bounds are applied to
        // them here.
        Convert(to.CustomScalingX, from.custom_scaling_x);
        Convert(to.CustomScalingY, from.custom_scaling_y);
        Convert(to.HardwareModeSet, from.hardware_mode_set);
    }
    static void Out(const Cpp& from, vorkal_display_scaling_values& to) {
        Convert(to.scaling_type, from.ScalingType);
        Convert(to.enable, from.Enable);
        Convert(to.custom_scaling_x, from.CustomScalingX);
        Convert(to.custom_scaling_y, from.CustomScalingY);
        Convert(to.hardware_mode_set, from.HardwareModeSet);
    }
};
template <>
struct CRecordOf<VorkalApi::DisplayScalingValues> {
    using type = vorkal_display_scaling_values;
};
template <>
struct Record<vorkal_override_output_format_values> {
    using Cpp = VorkalApi::OverrideOutputFormatValues;
    // Takes the supported values as well as the chosen output values, without checking that the
    // chosen ones are among the supported ones.
    static void In(const vorkal_override_output_format_values& from, Cpp& to) {
        Convert(to.SupportedBPC, from.supported_bpc);
        Convert(to.SupportedEncoding, from.supported_encoding);
        Convert(to.OutputBPC, from.output_bpc);
        Convert(to.OutputEncoding, from.output_encoding);
    }
    static void Out(const Cpp& from, vorkal_override_output_format_values& to) {
        Convert(to.supported_bpc, from.SupportedBPC);
        Convert(to.supported_encoding, from.SupportedEncoding);
        Convert(to.output_bpc, from.OutputBPC);
        Convert(to.output_encoding, from.OutputEncoding);
    }
};
template <>
struct CRecordOf<VorkalApi::OverrideOutputFormatValues> {
    using type = vorkal_override_output_format_values;
};
template <>
struct Record<vorkal_video_settings_request> {
    using Cpp = VorkalApi::VideoSettingsRequest;
    // Converts each feature's group whatever `setting` selects, so the caller's unused groups are
    // read too and should hold initialized values. No level or color value is checked against a
    // range here; a VideoRangeException raised later in the same guarded call is what Guard
    // reports as VORKAL_ERROR_RANGE.
    static void In(const vorkal_video_settings_request& from, Cpp& to) {
        Convert(to.IsSet, from.is_set);
        Convert(to.Setting, from.setting);
        Convert(to.FilmModeDetection.Enable, from.film_mode_detection.enable);
        Convert(to.NoiseReduction.Enable, from.noise_reduction.enable);
        Convert(to.NoiseReduction.AutoDetect, from.noise_reduction.auto_detect);
        Convert(to.NoiseReduction.Level, from.noise_reduction.level);
        Convert(to.Sharpness.Enable, from.sharpness.enable);
        Convert(to.Sharpness.Value, from.sharpness.value);
        Convert(to.AdaptiveContrastEnhancement.Enable, from.adaptive_contrast_enhancement.enable);
        Convert(to.AdaptiveContrastEnhancement.Coexistence, from.adaptive_contrast_enhancement.coexistence);
        Convert(to.AdaptiveContrastEnhancement.Value, from.adaptive_contrast_enhancement.value);
        Convert(to.StandardColorCorrection.Enable, from.standard_color_correction.enable);
        Convert(to.StandardColorCorrection.Brightness, from.standard_color_correction.brightness);
        Convert(to.StandardColorCorrection.Contrast, from.standard_color_correction.contrast);
        Convert(to.StandardColorCorrection.Hue, from.standard_color_correction.hue);
        Convert(to.StandardColorCorrection.Saturation, from.standard_color_correction.saturation);
        Convert(to.TotalColorCorrection.Enable, from.total_color_correction.enable);
        Convert(to.TotalColorCorrection.Red, from.total_color_correction.red);
        Convert(to.TotalColorCorrection.Green, from.total_color_correction.green);
        Convert(to.TotalColorCorrection.Blue, from.total_color_correction.blue);
        Convert(to.TotalColorCorrection.Cyan, from.total_color_correction.cyan);
        Convert(to.TotalColorCorrection.Magenta, from.total_color_correction.magenta);
        Convert(to.TotalColorCorrection.Yellow, from.total_color_correction.yellow);
        Convert(to.SkinToneEnhancement.Enable, from.skin_tone_enhancement.enable);
        Convert(to.SkinToneEnhancement.Value, from.skin_tone_enhancement.value);
    }
    // Fills each group, not just the one `setting` names, so the groups that were not asked for
    // show whatever the C++ request held.
    static void Out(const Cpp& from, vorkal_video_settings_request& to) {
        Convert(to.is_set, from.IsSet);
        Convert(to.setting, from.Setting);
        Convert(to.film_mode_detection.enable, from.FilmModeDetection.Enable);
        Convert(to.noise_reduction.enable, from.NoiseReduction.Enable);
        Convert(to.noise_reduction.auto_detect, from.NoiseReduction.AutoDetect);
        Convert(to.noise_reduction.level, from.NoiseReduction.Level);
        Convert(to.sharpness.enable, from.Sharpness.Enable);
        Convert(to.sharpness.value, from.Sharpness.Value);
        Convert(to.adaptive_contrast_enhancement.enable, from.AdaptiveContrastEnhancement.Enable);
        Convert(to.adaptive_contrast_enhancement.coexistence, from.AdaptiveContrastEnhancement.Coexistence);
        Convert(to.adaptive_contrast_enhancement.value, from.AdaptiveContrastEnhancement.Value);
        Convert(to.standard_color_correction.enable, from.StandardColorCorrection.Enable);
        Convert(to.standard_color_correction.brightness, from.StandardColorCorrection.Brightness);
        Convert(to.standard_color_correction.contrast, from.StandardColorCorrection.Contrast);
        Convert(to.standard_color_correction.hue, from.StandardColorCorrection.Hue);
        Convert(to.standard_color_correction.saturation, from.StandardColorCorrection.Saturation);
        Convert(to.total_color_correction.enable, from.TotalColorCorrection.Enable);
        Convert(to.total_color_correction.red, from.TotalColorCorrection.Red);
        Convert(to.total_color_correction.green, from.TotalColorCorrection.Green);
        Convert(to.total_color_correction.blue, from.TotalColorCorrection.Blue);
        Convert(to.total_color_correction.cyan, from.TotalColorCorrection.Cyan);
        Convert(to.total_color_correction.magenta, from.TotalColorCorrection.Magenta);
        Convert(to.total_color_correction.yellow, from.TotalColorCorrection.Yellow);
        Convert(to.skin_tone_enhancement.enable, from.SkinToneEnhancement.Enable);
        Convert(to.skin_tone_enhancement.value, from.SkinToneEnhancement.Value);
    }
};
template <>
struct CRecordOf<VorkalApi::VideoSettingsRequest> {
    using type = vorkal_video_settings_request;
};
// END GENERATED

// A record the caller hands over must hold at least this version's fields.
template <class C>
bool ValidRecord(const C* record) {
    // The null test must come first, since the size is read through the pointer. The caller has to
    // set size before the call. A larger value passes, which admits a caller built with a longer
    // record: if sizeof(C) were 24, sizes 24 and 32 would pass and 20 would fail. The check relies
    // on the size the caller states and cannot measure the memory behind it.
    return record != nullptr && record->size >= sizeof(C);
}

} // namespace VorkalC
