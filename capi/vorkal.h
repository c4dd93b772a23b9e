/* vorkal.h: the C interface of the Vorkal display settings library, for hosts built with any
 * compiler or written in another language (the Python and C# bindings sit on it).
 *
 * Valid C99 and C++. Every function is exported by the library VorkalC (libVorkalC.so,
 * VorkalC.dll) under the prefix vorkal_; no C++ exception ever leaves one.
 *
 * Rules (docs/C.md says more):
 * - Results: every operation returns a vorkal_result (VORKAL_OK or a VORKAL_ERROR_*). The
 *   caller's record holds what the operation left in it (a failed one leaves it as it was, but
 *   for the all-features video call); after a range error or out of memory it is untouched.
 *   Every function but the log, version and last-error ones first forgets the thread's last
 *   failure, so vorkal_last_error tells what the thread's last call met.
 * - Records: plain structs of 32-bit fields. A record passed by address starts with its byte
 *   size, which the caller sets (sizeof the struct, or VORKAL_INIT(record)); a later version
 *   may grow a record at its end and still accepts the smaller sizes of earlier ones.
 * - Lists: one enumeration per call. The list is kept in the vorkal_wrapper; a call returns its
 *   length in *count and copies it when `capacity` records fit, else answers
 *   VORKAL_ERROR_NO_ROOM; the next call with room copies the kept list without enumerating
 *   again. The records of a list buffer are laid out at the stride records[0].size.
 * - Texts: UTF-8, zero-terminated, into a buffer of the caller: *needed gets the bytes the text
 *   takes with its terminating zero; a buffer of fewer bytes is left untouched and the call
 *   answers VORKAL_ERROR_NO_ROOM. `buffer` may be null when `capacity` is 0.
 * - Threads: one vorkal_wrapper is used by one thread at a time. vorkal_last_error is per
 *   thread. The vendor library is loaded once per process and shared by every wrapper.
 *
 * The lines between BEGIN GENERATED and END GENERATED are written from the library's tables of
 * records, operations and video features by its generator (scripts/generate-bindings.py); edit
 * the tables, not them.
 */
#ifndef VORKAL_H
#define VORKAL_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(VORKAL_C_BUILDING)
#define VORKAL_C_API __declspec(dllexport)
#else
#define VORKAL_C_API __declspec(dllimport)
#endif
#else
#define VORKAL_C_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Version ------------------------------------------------------------------------------ */

/* The major version is the library's soname (libVorkalC.so.2): it changes when a record's layout
 * does, and the build and vorkal-c.pc take the version from here. */
#define VORKAL_C_VERSION_MAJOR 2
#define VORKAL_C_VERSION_MINOR 0
#define VORKAL_C_VERSION_PATCH 0
#define VORKAL_C_VERSION "2.0.0"

/* The version of the loaded C library, as VORKAL_C_VERSION spells it; static text. */
VORKAL_C_API const char* vorkal_version(void);

/* ---- Results ------------------------------------------------------------------------------ */

typedef int32_t vorkal_result;
enum vorkal_result_code {
    VORKAL_OK = 0,
    VORKAL_ERROR_FAILED = 1,           /* the operation failed; the library logged why, but for an
                                        * adapter index or display id it does not know */
    VORKAL_ERROR_RANGE = 2,            /* a video range whose maximum is below its minimum */
    VORKAL_ERROR_NO_ROOM = 3,          /* the list or text did not fit; *count or *needed says */
    VORKAL_ERROR_OUT_OF_MEMORY = 4,    /* an allocation failed; nothing was kept */
    VORKAL_ERROR_INVALID_ARGUMENT = 5, /* a null address, a record size below the smallest, a list
                                        * position past the kept list, a setting of no known kind
                                        * or whose adapter_name lacks its zero */
    VORKAL_ERROR_DOCUMENT = 6          /* a profile document that cannot be read or written, or is
                                        * not one; vorkal_last_error_message says why */
};

/* Sets a record's size field: VORKAL_INIT(request) for a struct variable `request`. */
#define VORKAL_INIT(record) ((record).size = (uint32_t)sizeof(record))

/* BEGIN GENERATED: records "Results" (scripts/generate-bindings.py) */
/* The calling thread's last failure: the range error or the refused profile document of its
 * last call when that call ended in one, else the last failure the library logged on this
 * thread during its last call (the library's own step that failed, e.g. "IsBkltOrOpstSupported"
 * inside a DPST read). */
typedef struct vorkal_error {
    uint32_t size;
    vorkal_result result; /* VORKAL_ERROR_RANGE, _DOCUMENT or _FAILED; VORKAL_OK: none */
    uint32_t code;        /* the vendor result code of a logged failure; 0 for a range error */
    int32_t feature;      /* a range error of vorkal_get_set_video_setting: the feature asked
                             for (vorkal_video_feature); -1 otherwise */
} vorkal_error;
/* END GENERATED */

/* Fills *error; VORKAL_OK also when there is no failure (error->result is VORKAL_OK then). */
VORKAL_C_API vorkal_result vorkal_last_error(vorkal_error* error);
/* The failure's operation ("GetSetDpst") and message, as texts (see Texts above). */
VORKAL_C_API vorkal_result vorkal_last_error_operation(char* buffer, uint32_t capacity, uint32_t* needed);
VORKAL_C_API vorkal_result vorkal_last_error_message(char* buffer, uint32_t capacity, uint32_t* needed);
/* Forgets the calling thread's last failure. */
VORKAL_C_API void vorkal_clear_last_error(void);

/* ---- Lifecycle ---------------------------------------------------------------------------- */

typedef struct vorkal_wrapper vorkal_wrapper;

/* A new wrapper into *wrapper. `run_in_service` nonzero: the host is the background service,
 * and the process's log file moves to the all-users folder. */
VORKAL_C_API vorkal_result vorkal_wrapper_create(int32_t run_in_service, vorkal_wrapper** wrapper);
/* Loads the vendor library on first use and opens a vendor context. */
VORKAL_C_API vorkal_result vorkal_wrapper_open(vorkal_wrapper* wrapper);
/* Closes the context; afterwards none is held, whatever happened. */
VORKAL_C_API vorkal_result vorkal_wrapper_close(vorkal_wrapper* wrapper);
/* Frees the wrapper (closing first is the host's business); null is ignored. */
VORKAL_C_API void vorkal_wrapper_destroy(vorkal_wrapper* wrapper);

/* The full path of the vendor library file the next load takes, in UTF-8. The C library keeps
 * the loader's record and its text alive for as long as the loader may read them. */
VORKAL_C_API vorkal_result vorkal_set_runtime_path(const char* path);

/* ---- Inventory ---------------------------------------------------------------------------- */

/* Bits of vorkal_adapter.supported_subfunction_flags. */
enum vorkal_supported_functions_flag {
    VORKAL_SUPPORTED_FUNCTIONS_DISPLAY = 1,
    VORKAL_SUPPORTED_FUNCTIONS_3D = 2,
    VORKAL_SUPPORTED_FUNCTIONS_MEDIA = 4
};

/* BEGIN GENERATED: records "Inventory" (scripts/generate-bindings.py) */
typedef struct vorkal_luid {
    uint32_t low_part;
    uint32_t high_part;
} vorkal_luid;

/* One graphics adapter. Its texts come from vorkal_adapter_name and
 * vorkal_adapter_driver_version, by its position in the kept list. */
typedef struct vorkal_adapter {
    uint32_t size;
    uint32_t adapter_index;
    vorkal_luid adapter_id;
    uint32_t device_id;
    uint32_t vendor_id;
    uint32_t revision_id;
    int32_t has_driver_version;
    int32_t has_name;
    int32_t is_graphics_device;
    uint32_t supported_subfunction_flags;
} vorkal_adapter;

typedef struct vorkal_display {
    uint32_t size;
    uint32_t adapter_index;
    vorkal_luid adapter_id;
    uint32_t target_id; /* the id by which every per-display operation names the display */
    uint32_t display_output_type;
    uint32_t protocol_converter_output;
    uint32_t protocol_converter_type;
    uint32_t attached_display_mux_type;
    int32_t is_display_active;
    int32_t is_display_attached;
} vorkal_display;
/* END GENERATED */

/* The graphics adapters (see Lists above); an empty list is VORKAL_ERROR_FAILED. Rebuilds the
 * adapter table, so vorkal_get_displays_info must follow. */
VORKAL_C_API vorkal_result vorkal_get_adapters_info(vorkal_wrapper* wrapper, vorkal_adapter* adapters,
                                                    uint32_t capacity, uint32_t* count);
/* The texts of the adapter at `position` of the kept list ("" when absent). */
VORKAL_C_API vorkal_result vorkal_adapter_name(vorkal_wrapper* wrapper, uint32_t position, char* buffer,
                                               uint32_t capacity, uint32_t* needed);
VORKAL_C_API vorkal_result vorkal_adapter_driver_version(vorkal_wrapper* wrapper, uint32_t position, char* buffer,
                                                         uint32_t capacity, uint32_t* needed);

/* The attached displays of every adapter (see Lists above); an empty list is VORKAL_OK. */
VORKAL_C_API vorkal_result vorkal_get_displays_info(vorkal_wrapper* wrapper, vorkal_display* displays,
                                                    uint32_t capacity, uint32_t* count);

/* ---- Power features ----------------------------------------------------------------------- */

enum vorkal_power_feature {
    VORKAL_POWER_FBC = 1,
    VORKAL_POWER_PSR = 2,
    VORKAL_POWER_DPST = 4,
    VORKAL_POWER_LRR = 8,
    VORKAL_POWER_LACE = 16
};
enum vorkal_power_source { VORKAL_POWER_SOURCE_AC = 0, VORKAL_POWER_SOURCE_DC = 1 };
enum vorkal_power_plan {
    VORKAL_POWER_PLAN_BALANCED = 0,
    VORKAL_POWER_PLAN_HIGH_PERFORMANCE = 1,
    VORKAL_POWER_PLAN_POWER_SAVER = 2
};

enum vorkal_dpst_request_type {
    VORKAL_DPST_GET_ALL = 0,
    VORKAL_DPST_SET_DPST = 1,
    VORKAL_DPST_SET_EPSM = 2,
    VORKAL_DPST_SET_LEVEL = 3
};

/* BEGIN GENERATED: records "Power features" (scripts/generate-bindings.py) */
typedef struct vorkal_power_optimization_settings {
    uint32_t size;
    int32_t fbc;
    int32_t psr;
    int32_t dpst;
    int32_t lrr;
    int32_t drrs;
    int32_t lace;
} vorkal_power_optimization_settings;

typedef struct vorkal_power_settings_request {
    uint32_t size;
    int32_t is_set;
    uint32_t setting; /* VORKAL_POWER_FBC, _PSR or _LRR */
    int32_t power_source;
    int32_t power_plan;
    int32_t enable; /* in for a change; a read ORs into it */
} vorkal_power_settings_request;

typedef struct vorkal_dpst_info {
    uint32_t min_level;
    uint32_t max_level;
    uint32_t level;
    int32_t epsm_supported;
    int32_t epsm_enable;
    int32_t opst_supported;
} vorkal_dpst_info;

typedef struct vorkal_dpst_setting_request {
    uint32_t size;
    int32_t request_type; /* vorkal_dpst_request_type */
    int32_t power_source;
    int32_t power_plan;
    int32_t dpst_enable;
    vorkal_dpst_info dpst_info;
} vorkal_dpst_setting_request;

typedef struct vorkal_lace_setting_request {
    uint32_t size;
    int32_t is_set;
    int32_t enable; /* in for a change; a read ORs into it */
} vorkal_lace_setting_request;
/* END GENERATED */

/* BEGIN GENERATED: operations "Power features" (scripts/generate-bindings.py) */
/* Always VORKAL_OK for a valid record: all zero for an adapter without such displays. */
VORKAL_C_API vorkal_result vorkal_get_power_optimization_caps(vorkal_wrapper* wrapper, uint32_t adapter_index,
                                                              vorkal_power_optimization_settings* caps);
VORKAL_C_API vorkal_result vorkal_get_set_power_optimization_setting(vorkal_wrapper* wrapper, uint32_t adapter_index,
                                                                     vorkal_power_settings_request* request);
VORKAL_C_API vorkal_result vorkal_get_set_dpst(vorkal_wrapper* wrapper, uint32_t adapter_index,
                                               vorkal_dpst_setting_request* request);
/* VORKAL_ERROR_OUT_OF_MEMORY when the display's map buffer cannot be allocated. */
VORKAL_C_API vorkal_result vorkal_get_set_lace(vorkal_wrapper* wrapper, uint32_t adapter_index,
                                               vorkal_lace_setting_request* request);
/* END GENERATED */

/* ---- Scaling and output format ------------------------------------------------------------ */

enum vorkal_scaling_type {
    VORKAL_SCALING_IDENTITY = 1,
    VORKAL_SCALING_CENTERED = 2,
    VORKAL_SCALING_STRETCHED = 4,
    VORKAL_SCALING_ASPECT_RATIO_CENTERED_MAX = 8,
    VORKAL_SCALING_CUSTOM = 16
};

/* Bits per colour and colour encoding, as flags; a "supported" field holds several. */
enum vorkal_output_bpc {
    VORKAL_OUTPUT_BPC_NONE = 0,
    VORKAL_OUTPUT_BPC_COLOR_DEPTH_FLAG1 = 2,
    VORKAL_OUTPUT_BPC_COLOR_DEPTH_FLAG2 = 4,
    VORKAL_OUTPUT_BPC_COLOR_DEPTH_FLAG4 = 8,
    VORKAL_OUTPUT_BPC_COLOR_DEPTH_FLAG8 = 16
};
enum vorkal_output_encoding {
    VORKAL_OUTPUT_ENCODING_NONE = 0,
    VORKAL_OUTPUT_ENCODING_COLOR_MODEL0 = 2,
    VORKAL_OUTPUT_ENCODING_COLOR_MODEL1 = 4,
    VORKAL_OUTPUT_ENCODING_COLOR_MODEL2 = 8,
    VORKAL_OUTPUT_ENCODING_COLOR_MODEL3 = 16
};

/* BEGIN GENERATED: records "Scaling and output format" (scripts/generate-bindings.py) */
typedef struct vorkal_display_scaling_values {
    uint32_t size;
    uint32_t scaling_type; /* a set of vorkal_scaling_type bits (capability), or one */
    int32_t enable;
    uint32_t custom_scaling_x;
    uint32_t custom_scaling_y;
    int32_t hardware_mode_set;
} vorkal_display_scaling_values;

typedef struct vorkal_override_output_format_values {
    uint32_t size;
    int32_t supported_bpc;
    int32_t supported_encoding;
    int32_t output_bpc;
    int32_t output_encoding;
} vorkal_override_output_format_values;
/* END GENERATED */

/* BEGIN GENERATED: operations "Scaling and output format" (scripts/generate-bindings.py) */
VORKAL_C_API vorkal_result vorkal_get_supported_scaling_capability(vorkal_wrapper* wrapper, uint32_t adapter_index,
                                                                   uint32_t display_id,
                                                                   vorkal_display_scaling_values* scaling);
VORKAL_C_API vorkal_result vorkal_get_current_scaling(vorkal_wrapper* wrapper, uint32_t adapter_index,
                                                      uint32_t display_id, vorkal_display_scaling_values* scaling);
VORKAL_C_API vorkal_result vorkal_set_current_scaling(vorkal_wrapper* wrapper, uint32_t adapter_index,
                                                      uint32_t display_id, vorkal_display_scaling_values* scaling);
VORKAL_C_API vorkal_result vorkal_get_override_output_format(vorkal_wrapper* wrapper, uint32_t adapter_index,
                                                             uint32_t display_id,
                                                             vorkal_override_output_format_values* format);
VORKAL_C_API vorkal_result vorkal_set_override_output_format(vorkal_wrapper* wrapper, uint32_t adapter_index,
                                                             uint32_t display_id,
                                                             vorkal_override_output_format_values* values);
VORKAL_C_API vorkal_result vorkal_reset_override_output_format(vorkal_wrapper* wrapper, uint32_t adapter_index,
                                                               uint32_t display_id);
/* END GENERATED */

/* ---- Video processing --------------------------------------------------------------------- */

/* BEGIN GENERATED: features (scripts/generate-bindings.py) */
enum vorkal_video_feature {
    VORKAL_VIDEO_FILM_MODE_DETECTION = 0,
    VORKAL_VIDEO_NOISE_REDUCTION = 1,
    VORKAL_VIDEO_SHARPNESS = 2,
    VORKAL_VIDEO_ADAPTIVE_CONTRAST_ENHANCEMENT = 3,
    VORKAL_VIDEO_SUPER_RESOLUTION = 4,
    VORKAL_VIDEO_STANDARD_COLOR_CORRECTION = 5,
    VORKAL_VIDEO_TOTAL_COLOR_CORRECTION = 6,
    VORKAL_VIDEO_SKIN_TONE_ENHANCEMENT = 7
};
/* END GENERATED */

/* BEGIN GENERATED: records "Video processing" (scripts/generate-bindings.py) */
typedef struct vorkal_film_mode_detection_values {
    int32_t enable;
} vorkal_film_mode_detection_values;

typedef struct vorkal_noise_reduction_values {
    int32_t enable;
    int32_t auto_detect;
    uint32_t level;
} vorkal_noise_reduction_values;

typedef struct vorkal_sharpness_values {
    int32_t enable;
    uint32_t value;
} vorkal_sharpness_values;

typedef struct vorkal_adaptive_contrast_enhancement_values {
    int32_t enable;
    int32_t coexistence;
    uint32_t value;
} vorkal_adaptive_contrast_enhancement_values;

typedef struct vorkal_standard_color_correction_values {
    int32_t enable;
    float brightness;
    float contrast;
    float hue;
    float saturation;
} vorkal_standard_color_correction_values;

typedef struct vorkal_total_color_correction_values {
    int32_t enable;
    uint32_t red;
    uint32_t green;
    uint32_t blue;
    uint32_t cyan;
    uint32_t magenta;
    uint32_t yellow;
} vorkal_total_color_correction_values;

typedef struct vorkal_skin_tone_enhancement_values {
    int32_t enable;
    uint32_t value;
} vorkal_skin_tone_enhancement_values;

typedef struct vorkal_video_settings_request {
    uint32_t size;
    int32_t is_set;
    int32_t setting; /* vorkal_video_feature; vorkal_get_set_video_setting only */
    vorkal_film_mode_detection_values film_mode_detection;
    vorkal_noise_reduction_values noise_reduction;
    vorkal_sharpness_values sharpness;
    vorkal_adaptive_contrast_enhancement_values adaptive_contrast_enhancement;
    vorkal_standard_color_correction_values standard_color_correction;
    vorkal_total_color_correction_values total_color_correction;
    vorkal_skin_tone_enhancement_values skin_tone_enhancement;
} vorkal_video_settings_request;
/* END GENERATED */

/* BEGIN GENERATED: operations "Video processing" (scripts/generate-bindings.py) */
/* VORKAL_ERROR_RANGE: a set met a range whose maximum is below its minimum (see
 * vorkal_last_error); the record is then left as it was. */
VORKAL_C_API vorkal_result vorkal_get_set_video_setting(vorkal_wrapper* wrapper, uint32_t adapter_index,
                                                        vorkal_video_settings_request* request);
VORKAL_C_API vorkal_result vorkal_get_set_all_video_settings(vorkal_wrapper* wrapper, uint32_t adapter_index,
                                                             vorkal_video_settings_request* request);
/* END GENERATED */

/* ---- Settings profiles (VorkalApi::SettingsProfile) --------------------------------------- */

/* A machine's settings, kept by the C library: captured from a wrapper, compared, applied. */
typedef struct vorkal_profile vorkal_profile;

enum vorkal_setting_kind {
    VORKAL_SETTING_POWER_FEATURE = 0, /* adapter: `feature` (FBC, PSR, LRR) on or off for plan and source */
    VORKAL_SETTING_DPST_ENABLE = 1,   /* adapter: display power saving on or off, for plan and source */
    VORKAL_SETTING_DPST_LEVEL = 2,    /* adapter: its level (`level`) */
    VORKAL_SETTING_DPST_EPSM = 3,     /* adapter: its EPSM sub-mode */
    VORKAL_SETTING_LACE = 4,          /* adapter: local adaptive contrast */
    VORKAL_SETTING_VIDEO = 5,         /* adapter: `video_feature`'s record of `video` */
    VORKAL_SETTING_SCALING = 6,       /* display: `scaling` (type, enable, custom values) */
    VORKAL_SETTING_OUTPUT_FORMAT = 7  /* display: `output_format` (output_bpc, output_encoding) */
};

/* How a wanted adapter found the machine's: by vendor and device id first, then revision and
 * name, then order; when no adapter of the profile with those ids has the revision and name of
 * one of the machine's (a driver update), the i-th of those ids matches the i-th. */
enum vorkal_adapter_match {
    VORKAL_MATCH_NONE = 0,  /* no adapter matches (ADAPTER_NOT_PRESENT) */
    VORKAL_MATCH_EXACT = 1, /* ids, revision, name and order alike */
    VORKAL_MATCH_BY_IDS = 2 /* the same ids and place among them; match_differences says what differs */
};

enum vorkal_setting_state {
    VORKAL_SETTING_DIFFERS = 0,             /* diff: the current value is another */
    VORKAL_SETTING_APPLIED = 1,             /* apply: set, read back as expected and as wanted */
    VORKAL_SETTING_ADJUSTED = 2,            /* apply: set, read back as expected but not as wanted (clamped,
                                               the vendor's default), or as another value (`value`) */
    VORKAL_SETTING_FAILED = 3,              /* apply: the operation answered false, one of its set calls
                                               failed, or the value could not be read back: failure_* */
    VORKAL_SETTING_NOT_SUPPORTED = 4,       /* the matched adapter or display has no such setting */
    VORKAL_SETTING_ADAPTER_NOT_PRESENT = 5, /* nothing was set */
    VORKAL_SETTING_DISPLAY_NOT_PRESENT = 6, /* nothing was set */
    VORKAL_SETTING_NOT_TAKEN = 7,           /* apply: set without a failure, read back as before, not as
                                               expected */
    VORKAL_SETTING_DISPLAYS_UNKNOWN = 8     /* nothing was set: the adapter's display listing failed
                                               (failure_*), and did not list the display */
};

/* BEGIN GENERATED: records "Settings profiles" (scripts/generate-bindings.py) */
/* One setting with its adapter's identity (by which adapters are matched: vorkal_adapter_match)
 * and, for a display's, the target id. */
typedef struct vorkal_setting {
    uint32_t size;
    uint32_t vendor_id;
    uint32_t device_id;
    uint32_t revision_id;
    uint32_t ordinal;
    /* UTF-8, zero-terminated, never cut: the vendor's 232 bytes, each at most one character of up
     * to three bytes (a byte that is no UTF-8 reads as U+FFFD), and the zero. */
    char adapter_name[697];
    int32_t has_display; /* a display's setting */
    uint32_t target_id;
    int32_t kind;       /* vorkal_setting_kind */
    uint32_t feature;   /* POWER_FEATURE: VORKAL_POWER_FBC, _PSR or _LRR */
    int32_t power_plan; /* POWER_FEATURE and DPST_* */
    int32_t power_source;
    int32_t video_feature; /* VIDEO: vorkal_video_feature */
    int32_t enable;        /* POWER_FEATURE, DPST_ENABLE, DPST_EPSM, LACE */
    uint32_t level;        /* DPST_LEVEL */
    vorkal_video_settings_request video;
    vorkal_display_scaling_values scaling;
    vorkal_override_output_format_values output_format;
    /* The fields the setting names, one bit each in the order of its kind's fields: VIDEO the
     * feature's record in its order (enable first), SCALING scaling_type 1, enable 2, custom_scaling_x
     * 4, custom_scaling_y 8, OUTPUT_FORMAT output_bpc 1, output_encoding 2, the others their one
     * value, 1. A profile changes only what it names; what it leaves out keeps the machine's value.
     * 0 in vorkal_profile_add names every field a capture names (a scaling's custom values for
     * CUSTOM only, its enable only when on); the library's records give the bits. */
    uint32_t named;
} vorkal_setting;

/* A difference (diff) or the outcome of its set (apply), as the library judges it; `value`
 * the current value or the one read back, when has_value; `expected` what the set sends by its
 * operation's rules, when has_expected; the library's failure when has_failure; how the wanted
 * adapter was matched (adapter_match, and match_differences for BY_IDS). */
typedef struct vorkal_setting_result {
    uint32_t size;
    int32_t state; /* vorkal_setting_state */
    vorkal_setting wanted;
    int32_t has_value; /* `value` holds the current value (diff) or the one read back (apply) */
    vorkal_setting value;
    uint32_t failure_code; /* FAILED, DISPLAYS_UNKNOWN: the code logged, 0 for a range error or none */
    int32_t has_expected;  /* apply: `expected` holds what the set sends by its operation's rules */
    vorkal_setting expected;
    int32_t has_failure;           /* the failure_* fields hold the library's failure */
    char failure_operation[64];    /* UTF-8, zero-terminated, cut to fit */
    char failure_description[256]; /* likewise */
    uint32_t warning_count;        /* failures of preparatory reads and of the display walk, which
                                      did not make the set fail (logged; not listed here) */
    /* How the wanted adapter was matched (vorkal_adapter_match), and for BY_IDS what differs, UTF-8,
     * zero-terminated, cut to fit: "revision 12 is now 13", "name \"A\" is now \"B\"", by "; ". */
    int32_t adapter_match;
    char match_differences[256];
} vorkal_setting_result;
/* END GENERATED */

VORKAL_C_API vorkal_result vorkal_profile_create(vorkal_profile** profile); /* empty */
VORKAL_C_API void vorkal_profile_destroy(vorkal_profile* profile);          /* null is ignored */
/* Replaces the profile's settings by every setting the machine answers; takes a fresh
 * inventory, so vorkal_get_displays_info's handles are rebuilt. VORKAL_ERROR_FAILED when the
 * adapter listing failed (vorkal_last_error; the profile is left as it was); a machine with no
 * adapter gives an empty profile. */
VORKAL_C_API vorkal_result vorkal_profile_capture(vorkal_wrapper* wrapper, vorkal_profile* profile);
/* The profile's settings (see Lists above; the list is the profile's, so no call enumerates). */
VORKAL_C_API vorkal_result vorkal_profile_settings(const vorkal_profile* profile, vorkal_setting* settings,
                                                   uint32_t capacity, uint32_t* count);
/* Adds a setting, or replaces the one of the same adapter, display and key; forgets the results
 * vorkal_profile_apply kept. An adapter_name without its zero is INVALID_ARGUMENT. */
VORKAL_C_API vorkal_result vorkal_profile_add(vorkal_profile* profile, const vorkal_setting* setting);
/* The settings of `wanted` that `current` lacks or holds otherwise (state DIFFERS or one of the
 * NOT_* states or DISPLAYS_UNKNOWN; `value` the current value). */
VORKAL_C_API vorkal_result vorkal_profile_diff(const vorkal_profile* wanted, const vorkal_profile* current,
                                               vorkal_setting_result* results, uint32_t capacity, uint32_t* count);
/* Captures the machine, sets only what differs from `wanted` and reads each back: one result per
 * difference, judged as the library judges every set. The results are kept in `wanted`: a call
 * without room answers NO_ROOM and the next call with room copies them without applying again,
 * unless `wanted` changed in between (vorkal_profile_add, vorkal_profile_capture): then it applies
 * the profile as it is now. VORKAL_ERROR_FAILED, with nothing set, when the capture's adapter
 * listing failed (vorkal_last_error). What the apply replaced is kept in `wanted` as well
 * (vorkal_profile_undo). */
VORKAL_C_API vorkal_result vorkal_profile_apply(vorkal_wrapper* wrapper, vorkal_profile* wanted,
                                                vorkal_setting_result* results, uint32_t capacity, uint32_t* count);
/* Replaces the settings of `undo` by the values the last apply (or revert) of `applied` replaced,
 * as the capture before it read them, in the order they were set; empty before any. */
VORKAL_C_API vorkal_result vorkal_profile_undo(const vorkal_profile* applied, vorkal_profile* undo);
/* Sets back the values of `undo` (a vorkal_profile_undo) in the reverse of their order, each only
 * when the machine holds it otherwise now, each with its own result; kept in `undo` as apply keeps
 * its results, with VORKAL_ERROR_FAILED as apply. */
VORKAL_C_API vorkal_result vorkal_profile_revert(vorkal_wrapper* wrapper, vorkal_profile* undo,
                                                 vorkal_setting_result* results, uint32_t capacity, uint32_t* count);

/* ---- Profile files (the profile library, VorkalProfile) ------------------------------------ */

/* The profile document vorkalctl save writes and diff and apply read (docs/profile.schema.json),
 * the same in every language. Reading is bounded: at most 16 MiB and 64 levels of nesting, a
 * regular file only (a folder, a FIFO or a device is refused before it is opened). A refusal
 * answers VORKAL_ERROR_DOCUMENT, and vorkal_last_error_message says why, naming the file and
 * the place ("cannot read office.json: it is a folder", "office.json: line 3, column 14: not
 * JSON: unexpected ','"); the profile is then left as it was. A setting holding a float that is
 * NaN or an infinity is left out, when read and when written (the library could not set it
 * back). Paths are UTF-8. */
/* Replaces the profile's settings by those of the file at `path`, or of `size` bytes at `text`. */
VORKAL_C_API vorkal_result vorkal_profile_read_file(vorkal_profile* profile, const char* path);
VORKAL_C_API vorkal_result vorkal_profile_read_buffer(vorkal_profile* profile, const char* text, size_t size);
/* Replaces the file whole (a new file renamed over it), or leaves it as it was. */
VORKAL_C_API vorkal_result vorkal_profile_write_file(const vorkal_profile* profile, const char* path);
/* The document as a text (see Texts above). */
VORKAL_C_API vorkal_result vorkal_profile_write_buffer(const vorkal_profile* profile, char* buffer, uint32_t capacity,
                                                       uint32_t* needed);
/* One setting on its own, as JSON: {"Adapter": {"VendorId", "DeviceId", "RevisionId", "Name",
 * "Ordinal"}, "TargetId" (a display's), "Setting": its name, "Value": as a profile holds it}. */
VORKAL_C_API vorkal_result vorkal_setting_write_buffer(const vorkal_setting* setting, char* buffer, uint32_t capacity,
                                                       uint32_t* needed);
/* Fills *setting (its size set by the caller) from such a text, or leaves it as it was. */
VORKAL_C_API vorkal_result vorkal_setting_read_buffer(vorkal_setting* setting, const char* text, size_t size);

/* ---- Watching the displays (VorkalApi::TopologyWatch) ------------------------------------- */

typedef struct vorkal_topology_watch vorkal_topology_watch;

enum vorkal_topology_change_kind {
    VORKAL_ADAPTER_ADDED = 0,
    VORKAL_ADAPTER_REMOVED = 1,
    VORKAL_DISPLAY_ATTACHED = 2,
    VORKAL_DISPLAY_REMOVED = 3,
    VORKAL_DISPLAY_CHANGED = 4 /* `display` now, `previous` as the last poll listed it */
};

/* BEGIN GENERATED: records "Watching the displays" (scripts/generate-bindings.py) */
typedef struct vorkal_topology_change {
    uint32_t size;
    int32_t kind; /* vorkal_topology_change_kind */
    vorkal_adapter adapter;
    vorkal_display display;
    vorkal_display previous;
} vorkal_topology_change;
/* END GENERATED */

/* A watch polling through `wrapper`, which must outlive it. */
VORKAL_C_API vorkal_result vorkal_topology_watch_create(vorkal_wrapper* wrapper, vorkal_topology_watch** watch);
VORKAL_C_API void vorkal_topology_watch_destroy(vorkal_topology_watch* watch);
/* Takes a fresh inventory (rebuilding the wrapper's tables) and gives the changes since the last
 * poll, the first poll everything as added (see Lists above: a call without room keeps the
 * changes for the next). VORKAL_ERROR_FAILED when the inventory failed (vorkal_last_error). */
VORKAL_C_API vorkal_result vorkal_topology_watch_poll(vorkal_topology_watch* watch, vorkal_topology_change* changes,
                                                      uint32_t capacity, uint32_t* count);

/* ---- Log ---------------------------------------------------------------------------------- */

/* Each line the library logs, whole ("yyyy-MM-dd HH:mm:ss |Kind| message"), in UTF-8 without a
 * line end, on the thread that logged it, after standard output and the file got it. */
typedef void (*vorkal_log_callback)(void* context, const char* line);

VORKAL_C_API vorkal_result vorkal_log_info(const char* message);
VORKAL_C_API vorkal_result vorkal_log_error(const char* message);
VORKAL_C_API vorkal_result vorkal_set_log_file_path(const char* path);
/* One callback for the process; null removes it. Set it while no other thread logs. */
VORKAL_C_API vorkal_result vorkal_set_log_callback(vorkal_log_callback callback, void* context);

/* ---- Diagnostics -------------------------------------------------------------------------- */

enum vorkal_vendor_library_source {
    VORKAL_VENDOR_LIBRARY_NOT_LOADED = 0,
    VORKAL_VENDOR_LIBRARY_DEFAULT_NAME = 1, /* the default file, found by the system loader */
    VORKAL_VENDOR_LIBRARY_RUNTIME_PATH = 2  /* the path vorkal_set_runtime_path gave */
};

/* The library's version ("0.1.0") and the system it was built for ("Linux x86-64"). */
VORKAL_C_API vorkal_result vorkal_library_version(char* buffer, uint32_t capacity, uint32_t* needed);
VORKAL_C_API vorkal_result vorkal_platform_name(char* buffer, uint32_t capacity, uint32_t* needed);
/* How the vendor library now loaded was found (vorkal_vendor_library_source). */
VORKAL_C_API vorkal_result vorkal_vendor_library_source(int32_t* source);
/* The file name or path handed to the system loader, and the file the system loaded. */
VORKAL_C_API vorkal_result vorkal_vendor_library_requested_path(char* buffer, uint32_t capacity, uint32_t* needed);
VORKAL_C_API vorkal_result vorkal_vendor_library_loaded_file(char* buffer, uint32_t capacity, uint32_t* needed);
/* The last failed load of the vendor library, until the next attempt ("" for both when the last
 * load succeeded or none was made): the file name or path handed to the system loader, and the
 * reason it gave. */
VORKAL_C_API vorkal_result vorkal_load_failure_path(char* buffer, uint32_t capacity, uint32_t* needed);
VORKAL_C_API vorkal_result vorkal_load_failure_reason(char* buffer, uint32_t capacity, uint32_t* needed);
/* The vendor entries the loaded library lacks, one name per line ("\n" between names; "" when
 * it lacks none; every entry while none is loaded). */
VORKAL_C_API vorkal_result vorkal_missing_entries(char* buffer, uint32_t capacity, uint32_t* needed);

#ifdef __cplusplus
}
#endif

#endif /* VORKAL_H */
