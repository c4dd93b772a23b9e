/* The opaque part of VorkalLib's C interface: the result type, the handle types and the names
 * of every record its functions take. Enough to declare, forward or answer every function
 * without knowing a record's layout. The layouts this library relies on are in VorkalLib.h;
 * the simulated VorkalLib includes only this header, so it decodes records by its own offsets.
 */
#ifndef VORKAL_VENDOR_VORKALTYPES_H
#define VORKAL_VENDOR_VORKALTYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Names the vendor's C types so that signatures can be written against them. Each handle and
   record has a struct tag of its own, so the compiler rejects one kind of pointer where another is
   expected. Except for _vkl_oc_vf_pair_t, the structs stay incomplete here: code that sees only
   this header can pass their addresses on but cannot take their size, copy them or reach a field.
   Results travel as plain unsigned 32-bit numbers, which the wrapper's video operations compare
   with VKL_RESULT_SUCCESS. */
typedef uint32_t _vkl_result_t;

/* Handles: addresses the vendor hands out and takes back, never dereferenced by callers. */
typedef struct _vkl_api_handle_t _vkl_api_handle_t;
/* The video operations get this handle from AdapterHandleAt while a LoadScope is held, and stop on
   null before any vendor call. It belongs to the wrapper's load, so it must not be kept for use
   after that load ends. */
typedef struct _vkl_device_adapter_handle_t _vkl_device_adapter_handle_t;
typedef struct _vkl_display_output_handle_t _vkl_display_output_handle_t;
typedef struct _vkl_i2c_pin_pair_handle_t _vkl_i2c_pin_pair_handle_t;
typedef struct _vkl_mux_output_handle_t _vkl_mux_output_handle_t;
typedef struct _vkl_engine_handle_t _vkl_engine_handle_t;
typedef struct _vkl_fan_handle_t _vkl_fan_handle_t;
typedef struct _vkl_freq_handle_t _vkl_freq_handle_t;
typedef struct _vkl_mem_handle_t _vkl_mem_handle_t;
typedef struct _vkl_pwr_handle_t _vkl_pwr_handle_t;
typedef struct _vkl_temp_handle_t _vkl_temp_handle_t;

/* Records, by name. */
typedef struct _vkl_3d_feature_caps_t _vkl_3d_feature_caps_t;
typedef struct _vkl_3d_feature_getset_t _vkl_3d_feature_getset_t;
typedef struct _vkl_adapter_display_encoder_properties_t _vkl_adapter_display_encoder_properties_t;
typedef struct _vkl_aux_access_args_t _vkl_aux_access_args_t;
typedef struct _vkl_combined_display_args_t _vkl_combined_display_args_t;
typedef struct _vkl_dce_args_t _vkl_dce_args_t;
typedef struct _vkl_device_adapter_properties_t _vkl_device_adapter_properties_t;
typedef struct _vkl_display_properties_t _vkl_display_properties_t;
typedef struct _vkl_display_settings_t _vkl_display_settings_t;
typedef struct _vkl_edid_management_args_t _vkl_edid_management_args_t;
typedef struct _vkl_engine_properties_t _vkl_engine_properties_t;
typedef struct _vkl_engine_stats_t _vkl_engine_stats_t;
typedef struct _vkl_fan_config_t _vkl_fan_config_t;
typedef struct _vkl_fan_properties_t _vkl_fan_properties_t;
typedef struct _vkl_fan_speed_t _vkl_fan_speed_t;
typedef struct _vkl_fan_speed_table_t _vkl_fan_speed_table_t;
typedef struct _vkl_freq_properties_t _vkl_freq_properties_t;
typedef struct _vkl_freq_range_t _vkl_freq_range_t;
typedef struct _vkl_freq_state_t _vkl_freq_state_t;
typedef struct _vkl_freq_throttle_time_t _vkl_freq_throttle_time_t;
typedef struct _vkl_genlock_args_t _vkl_genlock_args_t;
typedef struct _vkl_get_brightness_t _vkl_get_brightness_t;
typedef struct _vkl_get_set_custom_mode_args_t _vkl_get_set_custom_mode_args_t;
typedef struct _vkl_get_set_wire_format_config_t _vkl_get_set_wire_format_config_t;
typedef struct _vkl_i2c_access_args_t _vkl_i2c_access_args_t;
typedef struct _vkl_i2c_access_pinpair_args_t _vkl_i2c_access_pinpair_args_t;
typedef struct _vkl_init_args_t _vkl_init_args_t;
typedef struct _vkl_lace_config_t _vkl_lace_config_t;
typedef struct _vkl_lda_args_t _vkl_lda_args_t;
typedef struct _vkl_mem_bandwidth_t _vkl_mem_bandwidth_t;
typedef struct _vkl_mem_properties_t _vkl_mem_properties_t;
typedef struct _vkl_mem_state_t _vkl_mem_state_t;
typedef struct _vkl_mux_properties_t _vkl_mux_properties_t;
typedef struct _vkl_oc_properties_t _vkl_oc_properties_t;
/* The one name in this list that is completed below. A pointer parameter manages with the
   incomplete type, but calling or defining a function that takes the struct by value needs its
   full layout. */
typedef struct _vkl_oc_vf_pair_t _vkl_oc_vf_pair_t;
typedef struct _vkl_orvanta_zenth_sync_monitor_params_t _vkl_orvanta_zenth_sync_monitor_params_t;
typedef struct _vkl_orvanta_zenth_sync_profile_params_t _vkl_orvanta_zenth_sync_profile_params_t;
typedef struct _vkl_panel_descriptor_access_args_t _vkl_panel_descriptor_access_args_t;
typedef struct _vkl_pci_properties_t _vkl_pci_properties_t;
typedef struct _vkl_pci_state_t _vkl_pci_state_t;
typedef struct _vkl_pixtx_pipe_get_config_t _vkl_pixtx_pipe_get_config_t;
typedef struct _vkl_pixtx_pipe_set_config_t _vkl_pixtx_pipe_set_config_t;
typedef struct _vkl_power_energy_counter_t _vkl_power_energy_counter_t;
typedef struct _vkl_power_limits_t _vkl_power_limits_t;
typedef struct _vkl_power_optimization_caps_t _vkl_power_optimization_caps_t;
typedef struct _vkl_power_optimization_settings_t _vkl_power_optimization_settings_t;
typedef struct _vkl_power_properties_t _vkl_power_properties_t;
typedef struct _vkl_power_telemetry_t _vkl_power_telemetry_t;
typedef struct _vkl_reserved_args_t _vkl_reserved_args_t;
typedef struct _vkl_retro_scaling_caps_t _vkl_retro_scaling_caps_t;
typedef struct _vkl_retro_scaling_settings_t _vkl_retro_scaling_settings_t;
typedef struct _vkl_runtime_path_args_t _vkl_runtime_path_args_t;
typedef struct _vkl_scaling_caps_t _vkl_scaling_caps_t;
typedef struct _vkl_scaling_settings_t _vkl_scaling_settings_t;
typedef struct _vkl_set_brightness_t _vkl_set_brightness_t;
typedef struct _vkl_sharpness_caps_t _vkl_sharpness_caps_t;
typedef struct _vkl_sharpness_settings_t _vkl_sharpness_settings_t;
typedef struct _vkl_sw_psr_settings_t _vkl_sw_psr_settings_t;
typedef struct _vkl_temp_properties_t _vkl_temp_properties_t;
typedef struct _vkl_vblank_ts_args_t _vkl_vblank_ts_args_t;
/* Serves two kinds of query: the settings dispatcher sends it without details, just to see whether
   the adapter answers, while QueryVideoInfo attaches one details record, through which the vendor
   reaches the info record it fills. */
typedef struct _vkl_video_processing_feature_caps_t _vkl_video_processing_feature_caps_t;
/* One record for both directions, chosen by IsSetRequest. Film mode, sharpness and skin tone carry
   their values inside it; the other four features set FeatureRecord to a separate value record,
   which must stay alive until the call returns. */
typedef struct _vkl_video_processing_feature_getset_t _vkl_video_processing_feature_getset_t;
typedef struct _vkl_wait_property_change_args_t _vkl_wait_property_change_args_t;

/* A fan speed unit, passed by value. */
typedef int32_t _vkl_fan_speed_units_t;

/* The one record passed by value (vklOverclockGpuLockSet), so its size is part of the call. */
struct _vkl_oc_vf_pair_t {
    /* The fields lie at offsets 0, 4, 5, 8 and 16, which makes 24 bytes in all. Adding, reordering
       or resizing one changes what a by-value call hands over. */
    uint32_t Size;
    uint8_t Version;
    /* Spells out the gap before the doubles: 4 bytes of Size, 1 of Version and these 3 put
       VfVoltage at offset 8, even where a double needs only 4-byte alignment. */
    uint8_t reserved5_[3];
    double VfVoltage;
    double VfFrequency;
};

#ifdef __cplusplus
}
#endif

#endif
