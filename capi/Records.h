// The C records beside the public C++ records they mirror, field for field. Each pair is one
// row: its field list, read by In (C to C++) and Out (C++ to C). Every field converts with a
// static_cast (booleans, enumerations and numbers alike), so a row names fields only.
#pragma once

#include <cstdint>

#include "capi/vorkal.h"
#include "wrapper/Wrapper.h"

namespace VorkalC {

// Record<C>::Cpp, In and Out for each C record a call exchanges; CRecord<Cpp> the other way.
template <class C>
struct Record;
// Left undefined on purpose of the lookup: only VORKAL_C_RECORD specialises it, so an operation
// whose C++ record has no row fails to compile. One C++ type can stand in one such row only, since
// a second would define the same specialisation twice.
template <class Cpp>
struct CRecordOf;
// Lets the operation macros derive the C parameter type from the C++ record named in the table:
// CRecord<VorkalApi::LaceSettingRequest> is vorkal_lace_setting_request.
template <class Cpp>
using CRecord = typename CRecordOf<Cpp>::type;

// The parameter names are replaced inside the member accesses, so F(enable, Enable) becomes
// to.Enable = static_cast<decltype(to.Enable)>(from.enable). The target's own type decides the
// conversion: a bool target turns any nonzero number into true, and a number can become a scoped
// enumeration, which plain assignment would refuse.
#define VORKAL_C_FIELD_IN(c, cpp) to.cpp = static_cast<decltype(to.cpp)>(from.c);
// The C++ side is only read here, so it may also be an expression such as Name.has_value(). A row
// that uses one works outwards only.
#define VORKAL_C_FIELD_OUT(c, cpp) to.c = static_cast<decltype(to.c)>(from.cpp);
// FIELDS is the name of a field-list macro, called once with the inward and once with the outward
// field macro, so both directions cover the same fields. Each field macro ends in its own
// semicolon, which is why the lists have no separators. A field missing from a list is silently
// skipped: the operation sees its default, and the caller's value stays as it was.
#define VORKAL_C_RECORD(CType, CppType, FIELDS)                                                                        \
    template <>                                                                                                        \
    struct Record<CType> {                                                                                             \
        using Cpp = CppType;                                                                                           \
        static void In(const CType& from, Cpp& to) { FIELDS(VORKAL_C_FIELD_IN) }                                       \
        static void Out(const Cpp& from, CType& to) { FIELDS(VORKAL_C_FIELD_OUT) }                                     \
    };                                                                                                                 \
    template <>                                                                                                        \
    struct CRecordOf<CppType> {                                                                                        \
        using type = CType;                                                                                            \
    };

// The texts themselves do not fit a fixed record, so only their presence is told here;
// vorkal_adapter_name and vorkal_adapter_driver_version deliver them. The has_value() entries
// cannot be assigned to, which is why this list is used for Out alone.
#define VORKAL_C_ADAPTER_FIELDS(F)                                                                                     \
    F(adapter_index, AdapterIndex)                                                                                     \
    F(adapter_id.low_part, AdapterId.LowPart)                                                                          \
    F(adapter_id.high_part, AdapterId.HighPart)                                                                        \
    F(device_id, DeviceId)                                                                                             \
    F(vendor_id, VendorId)                                                                                             \
    F(revision_id, RevisionId)                                                                                         \
    F(has_driver_version, DriverVersion.has_value())                                                                   \
    F(has_name, Name.has_value())                                                                                      \
    F(is_graphics_device, IsGraphicsDevice)                                                                            \
    F(supported_subfunction_flags, SupportedSubfunctionFlags)

// Carries adapter_index and both halves of adapter_id under the same names as the adapter list, so
// that a caller can match a display to its adapter.
#define VORKAL_C_DISPLAY_FIELDS(F)                                                                                     \
    F(adapter_index, AdapterIndex)                                                                                     \
    F(adapter_id.low_part, AdapterId.LowPart)                                                                          \
    F(adapter_id.high_part, AdapterId.HighPart)                                                                        \
    F(target_id, TargetId)                                                                                             \
    F(display_output_type, DisplayOutputType)                                                                          \
    F(protocol_converter_output, ProtocolConverterOutput)                                                              \
    F(protocol_converter_type, ProtocolConverterType)                                                                  \
    F(attached_display_mux_type, AttachedDisplayMuxType)                                                               \
    F(is_display_active, IsDisplayActive)                                                                              \
    F(is_display_attached, IsDisplayAttached)

// The pairing is by hand: a slip such as F(psr, Fbc) could still compile, because the cast accepts
// it, and would put one value into the wrong field.
#define VORKAL_C_POWER_CAPS_FIELDS(F) F(fbc, Fbc) F(psr, Psr) F(dpst, Dpst) F(lrr, Lrr) F(drrs, Drrs) F(lace, Lace)

// The fields that describe the request are copied back along with `enable`, so after the call the
// caller sees whatever the operation left in them.
#define VORKAL_C_POWER_REQUEST_FIELDS(F)                                                                               \
    F(is_set, IsSet) F(setting, Setting) F(power_source, PowerSource) F(power_plan, PowerPlan) F(enable, Enable)

// Members of the nested dpst_info are listed one by one through dotted paths, because the C and
// C++ structs are separate types and the field cast works on single values. A member added to the
// nested struct needs its own entry here.
#define VORKAL_C_DPST_FIELDS(F)                                                                                        \
    F(request_type, RequestType)                                                                                       \
    F(power_source, PowerSource)                                                                                       \
    F(power_plan, PowerPlan)                                                                                           \
    F(dpst_enable, DpstEnable)                                                                                         \
    F(dpst_info.min_level, DpstInfo.MinLevel)                                                                          \
    F(dpst_info.max_level, DpstInfo.MaxLevel)                                                                          \
    F(dpst_info.level, DpstInfo.Level)                                                                                 \
    F(dpst_info.epsm_supported, DpstInfo.EpsmSupported)                                                                \
    F(dpst_info.epsm_enable, DpstInfo.EpsmEnable)                                                                      \
    F(dpst_info.opst_supported, DpstInfo.OpstSupported)

// The shortest list shows the whole path: In sets IsSet and Enable from is_set and enable, the
// operation works on the C++ record, and Out writes the two back.
#define VORKAL_C_LACE_FIELDS(F) F(is_set, IsSet) F(enable, Enable)

// hardware_mode_set also travels inwards, so the operation starts with the caller's value in it
// and not with a cleared one.
#define VORKAL_C_SCALING_FIELDS(F)                                                                                     \
    F(scaling_type, ScalingType)                                                                                       \
    F(enable, Enable)                                                                                                  \
    F(custom_scaling_x, CustomScalingX)                                                                                \
    F(custom_scaling_y, CustomScalingY)                                                                                \
    F(hardware_mode_set, HardwareModeSet)

// Both the supported and the output fields go in and come back. What the caller left in the
// supported ones therefore reaches the operation as well.
#define VORKAL_C_OUTPUT_FORMAT_FIELDS(F)                                                                               \
    F(supported_bpc, SupportedBPC)                                                                                     \
    F(supported_encoding, SupportedEncoding) F(output_bpc, OutputBPC) F(output_encoding, OutputEncoding)

// Every feature's block is copied both ways whatever `setting` says; choosing among them is left
// to the operation. Blocks that the operation does not touch come back with the values they went
// in with, after conversion to the C++ types and back. `setting` is also what Feature reads from
// the C record, to name the feature in a range error.
#define VORKAL_C_VIDEO_FIELDS(F)                                                                                       \
    F(is_set, IsSet)                                                                                                   \
    F(setting, Setting)                                                                                                \
    F(film_mode_detection.enable, FilmModeDetection.Enable)                                                            \
    F(noise_reduction.enable, NoiseReduction.Enable)                                                                   \
    F(noise_reduction.auto_detect, NoiseReduction.AutoDetect)                                                          \
    F(noise_reduction.level, NoiseReduction.Level)                                                                     \
    F(sharpness.enable, Sharpness.Enable)                                                                              \
    F(sharpness.value, Sharpness.Value)                                                                                \
    F(adaptive_contrast_enhancement.enable, AdaptiveContrastEnhancement.Enable)                                        \
    F(adaptive_contrast_enhancement.coexistence, AdaptiveContrastEnhancement.Coexistence)                              \
    F(adaptive_contrast_enhancement.value, AdaptiveContrastEnhancement.Value)                                          \
    F(standard_color_correction.enable, StandardColorCorrection.Enable)                                                \
    F(standard_color_correction.brightness, StandardColorCorrection.Brightness)                                        \
    F(standard_color_correction.contrast, StandardColorCorrection.Contrast)                                            \
    F(standard_color_correction.hue, StandardColorCorrection.Hue)                                                      \
    F(standard_color_correction.saturation, StandardColorCorrection.Saturation)                                        \
    F(total_color_correction.enable, TotalColorCorrection.Enable)                                                      \
    F(total_color_correction.red, TotalColorCorrection.Red)                                                            \
    F(total_color_correction.green, TotalColorCorrection.Green)                                                        \
    F(total_color_correction.blue, TotalColorCorrection.Blue)                                                          \
    F(total_color_correction.cyan, TotalColorCorrection.Cyan)                                                          \
    F(total_color_correction.magenta, TotalColorCorrection.Magenta)                                                    \
    F(total_color_correction.yellow, TotalColorCorrection.Yellow)                                                      \
    F(skin_tone_enhancement.enable, SkinToneEnhancement.Enable)                                                        \
    F(skin_tone_enhancement.value, SkinToneEnhancement.Value)

// The inventory records only go out: a list has no In.
#define VORKAL_C_LIST_RECORD(CType, CppType, FIELDS)                                                                   \
    template <>                                                                                                        \
    struct Record<CType> {                                                                                             \
        using Cpp = CppType;                                                                                           \
        static void Out(const Cpp& from, CType& to) { FIELDS(VORKAL_C_FIELD_OUT) }                                     \
    };

// A new record needs a field list above and one line here, and the line must come before the first
// use of its Record or CRecord. The two list records get neither In nor a CRecord, so passing one
// to ExchangeRecord does not compile.
VORKAL_C_LIST_RECORD(vorkal_adapter, VorkalApi::GfxAdapter, VORKAL_C_ADAPTER_FIELDS)
VORKAL_C_LIST_RECORD(vorkal_display, VorkalApi::GfxDisplay, VORKAL_C_DISPLAY_FIELDS)
VORKAL_C_RECORD(vorkal_power_optimization_settings, VorkalApi::PowerOptimizationSettings, VORKAL_C_POWER_CAPS_FIELDS)
VORKAL_C_RECORD(vorkal_power_settings_request, VorkalApi::PowerSettingsRequest, VORKAL_C_POWER_REQUEST_FIELDS)
VORKAL_C_RECORD(vorkal_dpst_setting_request, VorkalApi::DpstSettingRequest, VORKAL_C_DPST_FIELDS)
VORKAL_C_RECORD(vorkal_lace_setting_request, VorkalApi::LaceSettingRequest, VORKAL_C_LACE_FIELDS)
VORKAL_C_RECORD(vorkal_display_scaling_values, VorkalApi::DisplayScalingValues, VORKAL_C_SCALING_FIELDS)
VORKAL_C_RECORD(vorkal_override_output_format_values, VorkalApi::OverrideOutputFormatValues,
                VORKAL_C_OUTPUT_FORMAT_FIELDS)
VORKAL_C_RECORD(vorkal_video_settings_request, VorkalApi::VideoSettingsRequest, VORKAL_C_VIDEO_FIELDS)

// A record the caller hands over must hold at least this version's fields.
template <class C>
bool ValidRecord(const C* record) {
    // `size` is in bytes and counts the whole record. If C took 24 bytes, 20 would be refused,
    // while 24 and 32 would pass; the bytes beyond C are neither read nor written. A caller has to
    // set `size` before each first use, and a null pointer is ruled out before it is read.
    return record != nullptr && record->size >= sizeof(C);
}

} // namespace VorkalC
