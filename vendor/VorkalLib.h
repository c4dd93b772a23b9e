/* VorkalLib's C interface as this library exports and uses it: the result codes, the layouts
 * of the records whose fields the library reads or writes, and every exported function.
 * Written for this library, like the rest of vendor/ (the loader and the forwarders), not
 * copied from the vendor.
 *
 * Every record begins with Size (offset 0) and Version (offset 4). The fields named here sit
 * at the vendor's offsets; the bytes between them are explicit reserved arrays, and every size
 * and named offset is checked at compile time. Vendor booleans are single bytes: any nonzero
 * byte reads as true, and this library writes 1 or 0. Records the library only passes along
 * stay incomplete types (see VorkalTypes.h).
 *
 * Usable from C and C++. Every function may be called from any thread at any time; the loader
 * and the forwarders say what holds when calls meet (vendor/Loader.h).
 */
#ifndef VORKAL_VENDOR_VORKALLIB_H
#define VORKAL_VENDOR_VORKALLIB_H

#include <stddef.h>
#include <stdint.h>

#include "VorkalTypes.h"
#include "shared/Export.h"

#ifdef __cplusplus
#define VKL_STATIC_ASSERT(condition) static_assert(condition, #condition)
#define VKL_ALIGNAS(n) alignas(n)
#define VKL_ALIGNOF(type) alignof(type)
typedef char16_t vkl_char16_t;
extern "C" {
#else
#define VKL_STATIC_ASSERT(condition) _Static_assert(condition, #condition)
#define VKL_ALIGNAS(n) _Alignas(n)
#define VKL_ALIGNOF(type) _Alignof(type)
typedef uint16_t vkl_char16_t;
#endif

#define VKL_CHECK_SIZE(type, size) VKL_STATIC_ASSERT(sizeof(type) == (size))
#define VKL_CHECK_OFFSET(type, field, offset) VKL_STATIC_ASSERT(offsetof(type, field) == (offset))
#define VKL_CHECK_ALIGN(type, n) VKL_STATIC_ASSERT(VKL_ALIGNOF(type) == (n))

/* Result codes this library returns, logs or tests. Any nonzero code is a failure. Out of memory
 * covers the path buffer, a load record, the handle tables and the display rows. */
#define VKL_RESULT_SUCCESS ((_vkl_result_t)0x00000000u)
#define VKL_RESULT_ERROR_NOT_LOADED ((_vkl_result_t)0x40000001u)          /* library not loaded, or entry missing */
#define VKL_RESULT_ERROR_OUT_OF_MEMORY ((_vkl_result_t)0x40000005u)       /* memory could not be had */
#define VKL_RESULT_ERROR_NO_ADAPTER ((_vkl_result_t)0x40000007u)          /* no adapter found */
#define VKL_RESULT_ERROR_UNSUPPORTED_VERSION ((_vkl_result_t)0x40000009u) /* version not supported */
#define VKL_RESULT_ERROR_NULL_API_HANDLE ((_vkl_result_t)0x4000000Du)     /* no API handle */
#define VKL_RESULT_ERROR_LOAD_FAILED ((_vkl_result_t)0x40000026u)         /* library file failed to load */
#define VKL_RESULT_ERROR_UNKNOWN ((_vkl_result_t)0x4000FFFFu)             /* result not yet known */
#define VKL_RESULT_ERROR_INVALID_REQUEST ((_vkl_result_t)0x48010000u)     /* invalid request */

/* Enumerations of the vendor whose values this library passes through untouched. */
typedef uint32_t _vkl_display_output_types_t;
typedef uint32_t _vkl_attached_display_mux_type_t;

/* ---- Loader ---------------------------------------------------------------------------- */

/* Names the full path of the library file to load instead of the default. */
struct _vkl_runtime_path_args_t {
    uint32_t Size;
    uint8_t Version;
    uint8_t reserved5_[19];
    const vkl_char16_t* RuntimePath; /* zero-terminated UTF-16 */
    uint8_t reserved32_[8];
};
VKL_CHECK_SIZE(_vkl_runtime_path_args_t, 40);
VKL_CHECK_OFFSET(_vkl_runtime_path_args_t, RuntimePath, 24);

/* A GUID in its usual memory layout. */
typedef struct _vkl_application_id_t {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} _vkl_application_id_t;
VKL_CHECK_SIZE(_vkl_application_id_t, 16);

struct _vkl_init_args_t {
    uint32_t Size;
    uint8_t Version;
    uint8_t reserved5_[3];
    uint32_t CallerApiVersion; /* major version in the upper 16 bits, minor in the lower */
    uint32_t InitFlags;
    uint8_t reserved16_[4];
    _vkl_application_id_t ApplicationId;
};
VKL_CHECK_SIZE(_vkl_init_args_t, 36);
VKL_CHECK_OFFSET(_vkl_init_args_t, Version, 4);
VKL_CHECK_OFFSET(_vkl_init_args_t, CallerApiVersion, 8);
VKL_CHECK_OFFSET(_vkl_init_args_t, InitFlags, 12);
VKL_CHECK_OFFSET(_vkl_init_args_t, ApplicationId, 20);

/* ---- Adapters and displays ------------------------------------------------------------- */

struct _vkl_device_adapter_properties_t {
    uint32_t Size;
    uint8_t Version;
    uint8_t reserved5_[3];
    void* AdapterIdBuffer; /* caller's buffer receiving the adapter's locally unique id */
    uint32_t AdapterIdSize;
    uint32_t DeviceType; /* 1 = graphics device */
    uint32_t SupportedSubfunctionMask;
    uint8_t reserved28_[4];
    uint64_t PackedDriverVersion; /* four 16-bit parts, most significant first */
    uint8_t reserved40_[24];
    uint32_t PciVendorId;
    uint32_t PciDeviceId;
    uint32_t PciRevisionId;
    uint8_t reserved76_[12];
    char AdapterName[232]; /* 8-bit text; the vendor may leave it unterminated */
};
VKL_CHECK_SIZE(struct _vkl_device_adapter_properties_t, 320);
VKL_CHECK_OFFSET(struct _vkl_device_adapter_properties_t, Version, 4);
VKL_CHECK_OFFSET(struct _vkl_device_adapter_properties_t, AdapterIdBuffer, 8);
VKL_CHECK_OFFSET(struct _vkl_device_adapter_properties_t, AdapterIdSize, 16);
VKL_CHECK_OFFSET(struct _vkl_device_adapter_properties_t, DeviceType, 20);
VKL_CHECK_OFFSET(struct _vkl_device_adapter_properties_t, SupportedSubfunctionMask, 24);
VKL_CHECK_OFFSET(struct _vkl_device_adapter_properties_t, PackedDriverVersion, 32);
VKL_CHECK_OFFSET(struct _vkl_device_adapter_properties_t, PciVendorId, 64);
VKL_CHECK_OFFSET(struct _vkl_device_adapter_properties_t, PciDeviceId, 68);
VKL_CHECK_OFFSET(struct _vkl_device_adapter_properties_t, PciRevisionId, 72);
VKL_CHECK_OFFSET(struct _vkl_device_adapter_properties_t, AdapterName, 88);

struct _vkl_display_properties_t {
    VKL_ALIGNAS(8) uint32_t Size;
    uint8_t Version;
    uint8_t reserved5_[3];
    uint32_t DisplayTargetId;
    uint8_t reserved12_[12];
    _vkl_display_output_types_t OutputType;
    _vkl_attached_display_mux_type_t MuxType;
    _vkl_display_output_types_t ConverterOutputType;
    uint8_t reserved36_[8];
    uint32_t ConverterType;
    uint32_t DisplayStateFlags; /* bit 0 active, bit 1 attached */
    uint8_t reserved52_[12];
    uint32_t DisplayFeatureFlags; /* bit 2 DRRS supported */
    uint8_t reserved68_[132];
};
VKL_CHECK_SIZE(struct _vkl_display_properties_t, 200);
VKL_CHECK_ALIGN(struct _vkl_display_properties_t, 8);
VKL_CHECK_OFFSET(struct _vkl_display_properties_t, DisplayTargetId, 8);
VKL_CHECK_OFFSET(struct _vkl_display_properties_t, OutputType, 24);
VKL_CHECK_OFFSET(struct _vkl_display_properties_t, MuxType, 28);
VKL_CHECK_OFFSET(struct _vkl_display_properties_t, ConverterOutputType, 32);
VKL_CHECK_OFFSET(struct _vkl_display_properties_t, ConverterType, 44);
VKL_CHECK_OFFSET(struct _vkl_display_properties_t, DisplayStateFlags, 48);
VKL_CHECK_OFFSET(struct _vkl_display_properties_t, DisplayFeatureFlags, 64);

/* ---- Power features -------------------------------------------------------------------- */

struct _vkl_power_optimization_caps_t {
    uint32_t Size;
    uint8_t Version;
    uint8_t reserved5_[3];
    uint32_t SupportedFeatures; /* power optimization flags: 1 FBC, 2 PSR, 4 DPST, 8 LRR, 16 LACE */
};
VKL_CHECK_SIZE(struct _vkl_power_optimization_caps_t, 12);
VKL_CHECK_OFFSET(struct _vkl_power_optimization_caps_t, SupportedFeatures, 8);

struct _vkl_power_optimization_settings_t {
    uint32_t Size;
    uint8_t Version;
    uint8_t reserved5_[3];
    int32_t OptimizationPlan;     /* power optimization plan */
    uint32_t OptimizationFeature; /* the one power optimization flag the record is about */
    uint8_t OptimizationEnable;
    uint8_t reserved17_[8];
    uint8_t DpstMinLevel;
    uint8_t DpstMaxLevel;
    uint8_t DpstLevel;
    uint32_t DpstSupportedFeatures; /* 1 backlight, 4 OPST, 16 EPSM */
    uint32_t DpstEnabledFeatures;   /* 16 EPSM */
    uint8_t reserved36_[4];
    int32_t OptimizationPowerSource; /* power source */
};
VKL_CHECK_SIZE(struct _vkl_power_optimization_settings_t, 44);
VKL_CHECK_OFFSET(struct _vkl_power_optimization_settings_t, OptimizationPlan, 8);
VKL_CHECK_OFFSET(struct _vkl_power_optimization_settings_t, OptimizationFeature, 12);
VKL_CHECK_OFFSET(struct _vkl_power_optimization_settings_t, OptimizationEnable, 16);
VKL_CHECK_OFFSET(struct _vkl_power_optimization_settings_t, DpstMinLevel, 25);
VKL_CHECK_OFFSET(struct _vkl_power_optimization_settings_t, DpstMaxLevel, 26);
VKL_CHECK_OFFSET(struct _vkl_power_optimization_settings_t, DpstLevel, 27);
VKL_CHECK_OFFSET(struct _vkl_power_optimization_settings_t, DpstSupportedFeatures, 28);
VKL_CHECK_OFFSET(struct _vkl_power_optimization_settings_t, DpstEnabledFeatures, 32);
VKL_CHECK_OFFSET(struct _vkl_power_optimization_settings_t, OptimizationPowerSource, 40);

typedef struct _vkl_lace_lux_aggr_map_entry_t {
    uint32_t Lux;
    uint8_t Aggressiveness;
    uint8_t reserved5_[3];
} _vkl_lace_lux_aggr_map_entry_t;
VKL_CHECK_SIZE(_vkl_lace_lux_aggr_map_entry_t, 8);
VKL_CHECK_OFFSET(_vkl_lace_lux_aggr_map_entry_t, Aggressiveness, 4);

struct _vkl_lace_config_t {
    uint32_t Size;
    uint8_t Version;
    uint8_t LaceEnabled;
    uint8_t reserved6_[2];
    uint32_t LaceGetOperation; /* 4: report MaxMapEntries; 1: current values */
    uint32_t LaceSetOperation; /* 1: apply the record */
    uint32_t LaceTrigger;      /* trigger flags, never interpreted here */
    uint8_t reserved20_[4];
    uint32_t MaxMapEntries;
    uint32_t MapEntryCount;
    _vkl_lace_lux_aggr_map_entry_t* MapEntries;
};
VKL_CHECK_SIZE(struct _vkl_lace_config_t, 40);
VKL_CHECK_ALIGN(struct _vkl_lace_config_t, 8);
VKL_CHECK_OFFSET(struct _vkl_lace_config_t, LaceEnabled, 5);
VKL_CHECK_OFFSET(struct _vkl_lace_config_t, LaceGetOperation, 8);
VKL_CHECK_OFFSET(struct _vkl_lace_config_t, LaceSetOperation, 12);
VKL_CHECK_OFFSET(struct _vkl_lace_config_t, LaceTrigger, 16);
VKL_CHECK_OFFSET(struct _vkl_lace_config_t, MaxMapEntries, 24);
VKL_CHECK_OFFSET(struct _vkl_lace_config_t, MapEntryCount, 28);
VKL_CHECK_OFFSET(struct _vkl_lace_config_t, MapEntries, 32);

/* ---- Scaling and output format --------------------------------------------------------- */

struct _vkl_scaling_caps_t {
    uint32_t Size;
    uint8_t Version;
    uint8_t reserved5_[3];
    uint32_t SupportedScalingTypes;
};
VKL_CHECK_SIZE(struct _vkl_scaling_caps_t, 12);
VKL_CHECK_OFFSET(struct _vkl_scaling_caps_t, SupportedScalingTypes, 8);

struct _vkl_scaling_settings_t {
    uint32_t Size;
    uint8_t Version;
    uint8_t ScalingEnable;
    uint8_t reserved6_[2];
    uint32_t ScalingTypeValue;
    uint32_t CustomScalingXValue;
    uint32_t CustomScalingYValue;
    uint8_t HardwareModeSetFlag;
    uint8_t reserved21_[7];
};
VKL_CHECK_SIZE(struct _vkl_scaling_settings_t, 28);
VKL_CHECK_OFFSET(struct _vkl_scaling_settings_t, ScalingEnable, 5);
VKL_CHECK_OFFSET(struct _vkl_scaling_settings_t, ScalingTypeValue, 8);
VKL_CHECK_OFFSET(struct _vkl_scaling_settings_t, CustomScalingXValue, 12);
VKL_CHECK_OFFSET(struct _vkl_scaling_settings_t, CustomScalingYValue, 16);
VKL_CHECK_OFFSET(struct _vkl_scaling_settings_t, HardwareModeSetFlag, 20);

/* A colour model (0 to 3) with a set of colour-depth flags (1, 2, 4, 8). */
typedef struct _vkl_wire_format_t {
    uint32_t ColorModel;
    uint32_t ColorDepth;
} _vkl_wire_format_t;
VKL_CHECK_SIZE(_vkl_wire_format_t, 8);
VKL_CHECK_OFFSET(_vkl_wire_format_t, ColorDepth, 4);

typedef struct _vkl_supported_wire_format_t {
    uint32_t ColorModel;
    uint32_t ColorDepth;
    uint8_t reserved8_[8];
} _vkl_supported_wire_format_t;
VKL_CHECK_SIZE(_vkl_supported_wire_format_t, 16);
VKL_CHECK_OFFSET(_vkl_supported_wire_format_t, ColorDepth, 4);

struct _vkl_get_set_wire_format_config_t {
    uint32_t Size;
    uint8_t Version;
    uint8_t reserved5_[3];
    uint32_t WireFormatOperation; /* 0 get, 1 set, 2 restore default */
    uint8_t reserved12_[8];
    _vkl_supported_wire_format_t SupportedWireFormats[4];
    _vkl_wire_format_t WireFormat;
};
VKL_CHECK_SIZE(struct _vkl_get_set_wire_format_config_t, 92);
VKL_CHECK_OFFSET(struct _vkl_get_set_wire_format_config_t, WireFormatOperation, 8);
VKL_CHECK_OFFSET(struct _vkl_get_set_wire_format_config_t, SupportedWireFormats, 20);
VKL_CHECK_OFFSET(struct _vkl_get_set_wire_format_config_t, SupportedWireFormats[3].ColorDepth, 72);
VKL_CHECK_OFFSET(struct _vkl_get_set_wire_format_config_t, WireFormat, 84);
VKL_CHECK_OFFSET(struct _vkl_get_set_wire_format_config_t, WireFormat.ColorDepth, 88);

/* ---- Video processing ------------------------------------------------------------------ */

typedef int32_t _vkl_video_processing_feature_t;
typedef uint32_t _vkl_property_value_type_t; /* 0 boolean, 3 32-bit unsigned, 5 feature record */

typedef struct _vkl_video_processing_feature_details_t {
    VKL_ALIGNAS(8) uint32_t Size;
    uint8_t Version;
    uint8_t reserved5_[3];
    _vkl_video_processing_feature_t Feature;
    uint8_t reserved12_[28];
    uint32_t FeatureRecordSize;
    uint8_t reserved44_[4];
    void* FeatureRecord; /* the feature's info record, filled by the vendor */
    uint8_t reserved56_[64];
} _vkl_video_processing_feature_details_t;
VKL_CHECK_SIZE(_vkl_video_processing_feature_details_t, 120);
VKL_CHECK_OFFSET(_vkl_video_processing_feature_details_t, Feature, 8);
VKL_CHECK_OFFSET(_vkl_video_processing_feature_details_t, FeatureRecordSize, 40);
VKL_CHECK_OFFSET(_vkl_video_processing_feature_details_t, FeatureRecord, 48);

struct _vkl_video_processing_feature_caps_t {
    VKL_ALIGNAS(8) uint32_t Size;
    uint8_t Version;
    uint8_t reserved5_[3];
    uint32_t FeatureDetailsCount;
    uint8_t reserved12_[4];
    _vkl_video_processing_feature_details_t* FeatureDetails;
    uint8_t reserved24_[64];
};
VKL_CHECK_SIZE(struct _vkl_video_processing_feature_caps_t, 88);
VKL_CHECK_OFFSET(struct _vkl_video_processing_feature_caps_t, FeatureDetailsCount, 8);
VKL_CHECK_OFFSET(struct _vkl_video_processing_feature_caps_t, FeatureDetails, 16);

struct _vkl_video_processing_feature_getset_t {
    VKL_ALIGNAS(8) uint32_t Size;
    uint8_t Version;
    uint8_t reserved5_[3];
    _vkl_video_processing_feature_t Feature;
    uint8_t reserved12_[13];
    uint8_t IsSetRequest;
    uint8_t reserved26_[2];
    _vkl_property_value_type_t ValueKind;
    uint8_t InlineEnable;
    uint8_t reserved33_[3];
    uint32_t InlineValue;
    uint32_t FeatureRecordSize;
    uint8_t reserved44_[4];
    void* FeatureRecord; /* the feature's value record, for ValueKind 5 */
    uint8_t reserved56_[64];
};
VKL_CHECK_SIZE(struct _vkl_video_processing_feature_getset_t, 120);
VKL_CHECK_OFFSET(struct _vkl_video_processing_feature_getset_t, Feature, 8);
VKL_CHECK_OFFSET(struct _vkl_video_processing_feature_getset_t, IsSetRequest, 25);
VKL_CHECK_OFFSET(struct _vkl_video_processing_feature_getset_t, ValueKind, 28);
VKL_CHECK_OFFSET(struct _vkl_video_processing_feature_getset_t, InlineEnable, 32);
VKL_CHECK_OFFSET(struct _vkl_video_processing_feature_getset_t, InlineValue, 36);
VKL_CHECK_OFFSET(struct _vkl_video_processing_feature_getset_t, FeatureRecordSize, 40);
VKL_CHECK_OFFSET(struct _vkl_video_processing_feature_getset_t, FeatureRecord, 48);

/* A value range inside an info record; the fields at +8 and +16 are not read. */
typedef struct _vkl_property_range_uint_t {
    uint32_t MinValue;
    uint32_t MaxValue;
    uint32_t reserved8_;
    uint32_t DefaultValue;
    uint32_t reserved16_;
} _vkl_property_range_uint_t;
VKL_CHECK_SIZE(_vkl_property_range_uint_t, 20);
VKL_CHECK_OFFSET(_vkl_property_range_uint_t, MaxValue, 4);
VKL_CHECK_OFFSET(_vkl_property_range_uint_t, DefaultValue, 12);

typedef struct _vkl_property_range_float_t {
    float MinValue;
    float MaxValue;
    float reserved8_;
    float DefaultValue;
    float reserved16_;
} _vkl_property_range_float_t;
VKL_CHECK_SIZE(_vkl_property_range_float_t, 20);
VKL_CHECK_OFFSET(_vkl_property_range_float_t, MaxValue, 4);
VKL_CHECK_OFFSET(_vkl_property_range_float_t, DefaultValue, 12);

/* Info and value records of the four features that carry their values in a record of their
 * own. Their Size and Version stay 0: the vendor learns their size from FeatureRecordSize. */
typedef struct _vkl_video_processing_noise_reduction_info_t {
    uint32_t Size;
    uint8_t Version;
    uint8_t reserved5_[7];
    _vkl_property_range_uint_t LevelRange;
    uint8_t reserved32_[64];
} _vkl_video_processing_noise_reduction_info_t;
VKL_CHECK_SIZE(_vkl_video_processing_noise_reduction_info_t, 96);
VKL_CHECK_OFFSET(_vkl_video_processing_noise_reduction_info_t, LevelRange, 12);

typedef struct _vkl_video_processing_noise_reduction_t {
    uint32_t Size;
    uint8_t Version;
    uint8_t reserved5_[3];
    uint8_t NoiseReductionEnable;
    uint8_t reserved9_[3];
    uint32_t NoiseReductionLevel;
    uint8_t NoiseReductionAutoDetect;
    uint8_t reserved17_[67];
} _vkl_video_processing_noise_reduction_t;
VKL_CHECK_SIZE(_vkl_video_processing_noise_reduction_t, 84);
VKL_CHECK_OFFSET(_vkl_video_processing_noise_reduction_t, NoiseReductionEnable, 8);
VKL_CHECK_OFFSET(_vkl_video_processing_noise_reduction_t, NoiseReductionLevel, 12);
VKL_CHECK_OFFSET(_vkl_video_processing_noise_reduction_t, NoiseReductionAutoDetect, 16);

typedef struct _vkl_video_processing_adaptive_contrast_enhancement_info_t {
    uint32_t Size;
    uint8_t Version;
    uint8_t reserved5_[23];
    uint8_t CoexistenceSupported;
    uint8_t reserved29_[67];
} _vkl_video_processing_adaptive_contrast_enhancement_info_t;
VKL_CHECK_SIZE(_vkl_video_processing_adaptive_contrast_enhancement_info_t, 96);
VKL_CHECK_OFFSET(_vkl_video_processing_adaptive_contrast_enhancement_info_t, CoexistenceSupported, 28);

typedef struct _vkl_video_processing_adaptive_contrast_enhancement_t {
    uint32_t Size;
    uint8_t Version;
    uint8_t reserved5_[3];
    uint8_t AdaptiveContrastEnable;
    uint8_t reserved9_[3];
    uint32_t AdaptiveContrastLevel;
    uint8_t AdaptiveContrastCoexistence;
    uint8_t reserved17_[67];
} _vkl_video_processing_adaptive_contrast_enhancement_t;
VKL_CHECK_SIZE(_vkl_video_processing_adaptive_contrast_enhancement_t, 84);
VKL_CHECK_OFFSET(_vkl_video_processing_adaptive_contrast_enhancement_t, AdaptiveContrastEnable, 8);
VKL_CHECK_OFFSET(_vkl_video_processing_adaptive_contrast_enhancement_t, AdaptiveContrastLevel, 12);
VKL_CHECK_OFFSET(_vkl_video_processing_adaptive_contrast_enhancement_t, AdaptiveContrastCoexistence, 16);

typedef struct _vkl_video_processing_standard_color_correction_info_t {
    uint32_t Size;
    uint8_t Version;
    uint8_t reserved5_[7];
    _vkl_property_range_float_t BrightnessRange;
    _vkl_property_range_float_t ContrastRange;
    _vkl_property_range_float_t HueRange;
    _vkl_property_range_float_t SaturationRange;
    uint8_t reserved92_[60];
} _vkl_video_processing_standard_color_correction_info_t;
VKL_CHECK_SIZE(_vkl_video_processing_standard_color_correction_info_t, 152);
VKL_CHECK_OFFSET(_vkl_video_processing_standard_color_correction_info_t, BrightnessRange, 12);
VKL_CHECK_OFFSET(_vkl_video_processing_standard_color_correction_info_t, ContrastRange, 32);
VKL_CHECK_OFFSET(_vkl_video_processing_standard_color_correction_info_t, HueRange, 52);
VKL_CHECK_OFFSET(_vkl_video_processing_standard_color_correction_info_t, SaturationRange, 72);

typedef struct _vkl_video_processing_standard_color_correction_t {
    uint32_t Size;
    uint8_t Version;
    uint8_t StandardColorCorrectionEnable;
    uint8_t reserved6_[2];
    float BrightnessValue;
    float ContrastValue;
    float HueValue;
    float SaturationValue;
    uint8_t reserved24_[64];
} _vkl_video_processing_standard_color_correction_t;
VKL_CHECK_SIZE(_vkl_video_processing_standard_color_correction_t, 88);
VKL_CHECK_OFFSET(_vkl_video_processing_standard_color_correction_t, StandardColorCorrectionEnable, 5);
VKL_CHECK_OFFSET(_vkl_video_processing_standard_color_correction_t, BrightnessValue, 8);
VKL_CHECK_OFFSET(_vkl_video_processing_standard_color_correction_t, ContrastValue, 12);
VKL_CHECK_OFFSET(_vkl_video_processing_standard_color_correction_t, HueValue, 16);
VKL_CHECK_OFFSET(_vkl_video_processing_standard_color_correction_t, SaturationValue, 20);

/* The vendor's channel order is red, green, blue, yellow, cyan, magenta. */
typedef struct _vkl_video_processing_total_color_correction_info_t {
    uint32_t Size;
    uint8_t Version;
    uint8_t reserved5_[7];
    _vkl_property_range_uint_t RedRange;
    _vkl_property_range_uint_t GreenRange;
    _vkl_property_range_uint_t BlueRange;
    _vkl_property_range_uint_t YellowRange;
    _vkl_property_range_uint_t CyanRange;
    _vkl_property_range_uint_t MagentaRange;
    uint8_t reserved132_[60];
} _vkl_video_processing_total_color_correction_info_t;
VKL_CHECK_SIZE(_vkl_video_processing_total_color_correction_info_t, 192);
VKL_CHECK_OFFSET(_vkl_video_processing_total_color_correction_info_t, RedRange, 12);
VKL_CHECK_OFFSET(_vkl_video_processing_total_color_correction_info_t, GreenRange, 32);
VKL_CHECK_OFFSET(_vkl_video_processing_total_color_correction_info_t, BlueRange, 52);
VKL_CHECK_OFFSET(_vkl_video_processing_total_color_correction_info_t, YellowRange, 72);
VKL_CHECK_OFFSET(_vkl_video_processing_total_color_correction_info_t, CyanRange, 92);
VKL_CHECK_OFFSET(_vkl_video_processing_total_color_correction_info_t, MagentaRange, 112);

typedef struct _vkl_video_processing_total_color_correction_t {
    uint32_t Size;
    uint8_t Version;
    uint8_t TotalColorCorrectionEnable;
    uint8_t reserved6_[2];
    uint32_t RedValue;
    uint32_t GreenValue;
    uint32_t BlueValue;
    uint32_t YellowValue;
    uint32_t CyanValue;
    uint32_t MagentaValue;
    uint8_t reserved32_[64];
} _vkl_video_processing_total_color_correction_t;
VKL_CHECK_SIZE(_vkl_video_processing_total_color_correction_t, 96);
VKL_CHECK_OFFSET(_vkl_video_processing_total_color_correction_t, TotalColorCorrectionEnable, 5);
VKL_CHECK_OFFSET(_vkl_video_processing_total_color_correction_t, RedValue, 8);
VKL_CHECK_OFFSET(_vkl_video_processing_total_color_correction_t, GreenValue, 12);
VKL_CHECK_OFFSET(_vkl_video_processing_total_color_correction_t, BlueValue, 16);
VKL_CHECK_OFFSET(_vkl_video_processing_total_color_correction_t, YellowValue, 20);
VKL_CHECK_OFFSET(_vkl_video_processing_total_color_correction_t, CyanValue, 24);
VKL_CHECK_OFFSET(_vkl_video_processing_total_color_correction_t, MagentaValue, 28);

/* ---- Functions ------------------------------------------------------------------------- */

/* The loader's entries (see Functions.inc for each), and the forwarding entry points: each of
 * those calls the vendor function of the same name, or answers VKL_RESULT_ERROR_NOT_LOADED when
 * the library is not loaded or lacks that entry. */
#define VKL_LOADER_FUNCTION(name, params, args) VORKAL_API _vkl_result_t name params;
#define VKL_FUNCTION(name, params, args) VORKAL_API _vkl_result_t name params;
#include "Functions.inc"
#undef VKL_FUNCTION
#undef VKL_LOADER_FUNCTION

#ifdef __cplusplus
}
#endif

#endif
