/* The C interface from a C11 program, against the simulated VorkalLib.
 *
 *   c_interface_test report <simulator>   prints one JSON array of checks: each names the
 *       vorkalctl command that reads or changes the same thing and holds what the C interface
 *       answered (compare_with_vorkalctl.py runs both on the same scenario and compares)
 *   c_interface_test faults <simulator>   the failure paths, checked here: a range error,
 *       an allocation failure, texts and lists without room, invalid arguments, the thread's
 *       last error, the log callback and the diagnostics
 *   c_interface_test extensions <simulator>   settings profiles, their files and the topology
 *       watch, on a scenario whose timeline attaches a display and removes another
 *       (extensions.json)
 *   c_interface_test names <simulator>   profiles of adapters whose names fill the vendor's field
 *       (names.json)
 *   c_interface_test profile-copy <in> <out>   reads the profile file <in> and writes it as <out>
 *       (a step of the round trip of one profile through every language, dotnet/run-tests.sh)
 *   c_interface_test profile-records <in> <out>   likewise, through the profile's setting records: a new
 *       profile of each vorkal_profile_settings record added, so what each names crosses as `named`
 *   c_interface_test undo <simulator>   an apply taken back, on extensions.json
 *
 * The scenario comes from VORKAL_SIM_SCENARIO, as for any host of the simulator. */
#include "vorkal.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* AddressSanitizer's shadow memory needs far more address space than the bound allows. */
#if defined(__SANITIZE_ADDRESS__)
#define ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ADDRESS_SANITIZER 1
#endif
#endif
#if !defined(_WIN32) && !defined(ADDRESS_SANITIZER)
#include <sys/resource.h>
/* Address space can be bounded only where setrlimit exists. AddressSanitizer reserves far more
   address space than the bound allows, so its builds leave that check out. */
#define LIMIT_ADDRESS_SPACE 1
#endif

/* A failed check is counted and the run goes on, so one run shows as many failures as it can. The
   exit status comes from this count. */
static int failures = 0;

static void check(int condition, const char* what, int line) {
    if (!condition) {
        /* Goes to stderr, so that stdout holds nothing but the JSON that the report mode prints. */
        fprintf(stderr, "c_interface_test:%d: check failed: %s\n", line, what);
        ++failures;
    }
}
/* The comparison with 0 comes before the conversion to int, so a wide value such as 0x100000000
   counts as true instead of being cut to 0. */
#define CHECK(condition) check((condition) != 0, #condition, __LINE__)
/* A record all zero but its size. */
#define FRESH(record) (memset(&(record), 0, sizeof(record)), VORKAL_INIT(record))
/* The call is evaluated once and otherwise only turned into text, so calls with side effects can
   be checked. The answer received is not printed. */
#define CHECK_RESULT(call, expected) check((call) == (expected), #call " == " #expected, __LINE__)

/* ---- JSON output ------------------------------------------------------------------------- */

static int firstItem = 1;

/* Puts a comma before each item but the first of its container. One flag is enough for any
   nesting: opening a container sets it, and closing one clears it, because the closed container
   was itself an item of the one around it. */
static void separator(void) {
    if (!firstItem) {
        fputs(", ", stdout);
    }
    firstItem = 0;
}
static void key(const char* name) {
    separator();
    printf("\"%s\": ", name);
}
static void open_object(const char* name) {
    /* Elements of an array have no name and need only the comma. */
    if (name != NULL) {
        key(name);
    } else {
        separator();
    }
    fputs("{", stdout);
    firstItem = 1;
}
static void close_object(void) {
    fputs("}", stdout);
    firstItem = 0;
}
static void open_array(const char* name) {
    key(name);
    fputs("[", stdout);
    firstItem = 1;
}
static void close_array(void) {
    fputs("]", stdout);
    firstItem = 0;
}
/* long long holds both the unsigned 32-bit fields and the negative values of signed ones, so one
   function prints them all. */
static void number(const char* name, long long value) {
    key(name);
    printf("%lld", value);
}
static void flag(const char* name, int32_t value) {
    key(name);
    fputs(value ? "true" : "false", stdout);
}
static void real(const char* name, float value) {
    key(name);
    /* Nine significant digits are enough to give back the same float, so the comparison loses
       nothing to rounding. */
    printf("%.9g", (double)value);
}
static void text(const char* name, const char* value) {
    key(name);
    /* null stands for a text that the record does not have, which the comparison can tell from an
       empty one. */
    if (value == NULL) {
        fputs("null", stdout);
        return;
    }
    putchar('"');
    for (; *value != '\0'; ++value) {
        /* Only the quote and the backslash are escaped; other bytes, UTF-8 among them, go out as
           they are. Control characters are therefore not expected in a value. */
        if (*value == '"' || *value == '\\') {
            putchar('\\');
        }
        putchar(*value);
    }
    putchar('"');
}

/* One check: the vorkalctl command's words, then its result object is opened. */
static void begin_check(const char* command, ...) {
    va_list words;
    const char* word;
    /* An element of the array that report prints around all checks. */
    open_object(NULL);
    open_array("command");
    va_start(words, command);
    /* The words must end with NULL, as nothing else tells how many there are. With "adapters",
       NULL the array holds the one word. */
    for (word = command; word != NULL; word = va_arg(words, const char*)) {
        separator();
        printf("\"%s\"", word);
    }
    va_end(words);
    close_array();
    /* Two objects are now open, the check and its result. The caller prints the result's fields
       and then calls end_check. */
    open_object("result");
}
static void end_check(void) {
    /* The first call closes the result, the second the check that begin_check opened. */
    close_object();
    close_object();
}

/* ---- The session ------------------------------------------------------------------------- */

static vorkal_wrapper* open_session(const char* simulator) {
    vorkal_wrapper* wrapper = NULL;
    /* The path has to be set before the open, which loads the library from it. A failed step is
       only counted, and the wrapper is returned all the same. */
    CHECK_RESULT(vorkal_set_runtime_path(simulator), VORKAL_OK);
    CHECK_RESULT(vorkal_wrapper_create(0, &wrapper), VORKAL_OK);
    CHECK_RESULT(vorkal_wrapper_open(wrapper), VORKAL_OK);
    return wrapper;
}

static void close_session(vorkal_wrapper* wrapper) {
    CHECK_RESULT(vorkal_wrapper_close(wrapper), VORKAL_OK);
    vorkal_wrapper_destroy(wrapper);
}

/* kMaxItems is passed as the capacity of every list read by the two functions below, so their
   callers need arrays of at least that length. */
enum { kMaxItems = 16, kTextRoom = 256 };

static uint32_t list_adapters(vorkal_wrapper* wrapper, vorkal_adapter* adapters) {
    uint32_t count = 0;
    /* The size in the first record tells the library the layout of the whole array, so the other
       records may be left unset. */
    adapters[0].size = sizeof adapters[0];
    CHECK_RESULT(vorkal_get_adapters_info(wrapper, adapters, kMaxItems, &count), VORKAL_OK);
    return count;
}

static uint32_t list_displays(vorkal_wrapper* wrapper, vorkal_display* displays) {
    uint32_t count = 0;
    displays[0].size = sizeof displays[0];
    CHECK_RESULT(vorkal_get_displays_info(wrapper, displays, kMaxItems, &count), VORKAL_OK);
    return count;
}

/* Reads an adapter text by its position in the list, which is not the adapter_index field. The
   read has to succeed even for a text the adapter lacks; present then decides between the text and
   null. */
static void adapter_text(vorkal_wrapper* wrapper, uint32_t position, int32_t present, const char* name,
                         vorkal_result (*read)(vorkal_wrapper*, uint32_t, char*, uint32_t, uint32_t*)) {
    char buffer[kTextRoom];
    uint32_t needed = 0;
    CHECK_RESULT(read(wrapper, position, buffer, sizeof buffer, &needed), VORKAL_OK);
    text(name, present ? buffer : NULL);
}

static void print_luid(const vorkal_luid* luid) {
    open_object("adapter_id");
    number("low_part", luid->low_part);
    number("high_part", luid->high_part);
    close_object();
}

/* The texts are not part of the records. They are asked from the wrapper by position, so the
   records must come from that wrapper's current list. */
static void print_adapters(vorkal_wrapper* wrapper, const vorkal_adapter* adapters, uint32_t count) {
    uint32_t i;
    begin_check("adapters", NULL);
    open_array("adapters");
    for (i = 0; i < count; ++i) {
        const vorkal_adapter* a = &adapters[i];
        open_object(NULL);
        number("adapter_index", a->adapter_index);
        adapter_text(wrapper, i, a->has_name, "name", vorkal_adapter_name);
        number("vendor_id", a->vendor_id);
        number("device_id", a->device_id);
        number("revision_id", a->revision_id);
        adapter_text(wrapper, i, a->has_driver_version, "driver_version", vorkal_adapter_driver_version);
        print_luid(&a->adapter_id);
        flag("is_graphics_device", a->is_graphics_device);
        number("supported_subfunction_flags", a->supported_subfunction_flags);
        close_object();
    }
    close_array();
    end_check();
}

/* Needs no wrapper, because a display record holds all that is printed. */
static void print_displays(const vorkal_display* displays, uint32_t count) {
    uint32_t i;
    begin_check("displays", NULL);
    open_array("displays");
    for (i = 0; i < count; ++i) {
        const vorkal_display* d = &displays[i];
        open_object(NULL);
        number("adapter_index", d->adapter_index);
        number("target_id", d->target_id);
        number("display_output_type", d->display_output_type);
        number("protocol_converter_output", d->protocol_converter_output);
        number("protocol_converter_type", d->protocol_converter_type);
        number("attached_display_mux_type", d->attached_display_mux_type);
        flag("is_display_active", d->is_display_active);
        flag("is_display_attached", d->is_display_attached);
        print_luid(&d->adapter_id);
        close_object();
    }
    close_array();
    end_check();
}

/* The names and their nesting are what compare_with_vorkalctl.py compares, so a field renamed here
   no longer matches the command's output. This holds for all the printers below. */
static void print_power_setting(const vorkal_power_settings_request* r) {
    number("setting", r->setting);
    number("power_source", r->power_source);
    number("power_plan", r->power_plan);
    flag("enable", r->enable);
}

static void print_dpst(const vorkal_dpst_setting_request* r) {
    number("power_source", r->power_source);
    number("power_plan", r->power_plan);
    flag("dpst_enable", r->dpst_enable);
    /* The fields of dpst_info are printed at the same level as those of the request, without an
       object of their own. */
    number("level", r->dpst_info.level);
    number("min_level", r->dpst_info.min_level);
    number("max_level", r->dpst_info.max_level);
    flag("epsm_supported", r->dpst_info.epsm_supported);
    flag("epsm_enable", r->dpst_info.epsm_enable);
    flag("opst_supported", r->dpst_info.opst_supported);
}

static void print_scaling(const vorkal_display_scaling_values* s, int all) {
    number("scaling_type", s->scaling_type);
    /* all is 0 for the capability check, which shows scaling_type alone, and 1 where the current
       scaling is read. */
    if (all) {
        flag("enable", s->enable);
        number("custom_scaling_x", s->custom_scaling_x);
        number("custom_scaling_y", s->custom_scaling_y);
    }
}

static void print_format(const vorkal_override_output_format_values* f) {
    number("output_bpc", f->output_bpc);
    number("output_encoding", f->output_encoding);
    number("supported_bpc", f->supported_bpc);
    number("supported_encoding", f->supported_encoding);
}

/* The features of a video record, each an object under its own name; `only` one or -1 all. */
static void print_video(const vorkal_video_settings_request* v, int only) {
    /* The same test guards every feature. With only at -1 all seven objects are printed; with
       VORKAL_VIDEO_SHARPNESS only the sharpness object is. */
    if (only < 0 || only == VORKAL_VIDEO_FILM_MODE_DETECTION) {
        open_object("film_mode_detection");
        flag("enable", v->film_mode_detection.enable);
        close_object();
    }
    if (only < 0 || only == VORKAL_VIDEO_NOISE_REDUCTION) {
        open_object("noise_reduction");
        flag("enable", v->noise_reduction.enable);
        flag("auto_detect", v->noise_reduction.auto_detect);
        number("level", v->noise_reduction.level);
        close_object();
    }
    if (only < 0 || only == VORKAL_VIDEO_SHARPNESS) {
        open_object("sharpness");
        flag("enable", v->sharpness.enable);
        number("value", v->sharpness.value);
        close_object();
    }
    if (only < 0 || only == VORKAL_VIDEO_ADAPTIVE_CONTRAST_ENHANCEMENT) {
        open_object("adaptive_contrast_enhancement");
        flag("enable", v->adaptive_contrast_enhancement.enable);
        flag("coexistence", v->adaptive_contrast_enhancement.coexistence);
        number("value", v->adaptive_contrast_enhancement.value);
        close_object();
    }
    if (only < 0 || only == VORKAL_VIDEO_STANDARD_COLOR_CORRECTION) {
        open_object("standard_color_correction");
        flag("enable", v->standard_color_correction.enable);
        /* The four colour values here are floats; those of the total colour correction below go
           out as whole numbers. */
        real("brightness", v->standard_color_correction.brightness);
        real("contrast", v->standard_color_correction.contrast);
        real("hue", v->standard_color_correction.hue);
        real("saturation", v->standard_color_correction.saturation);
        close_object();
    }
    if (only < 0 || only == VORKAL_VIDEO_TOTAL_COLOR_CORRECTION) {
        const vorkal_total_color_correction_values* t = &v->total_color_correction;
        open_object("total_color_correction");
        flag("enable", t->enable);
        number("red", t->red);
        number("green", t->green);
        number("blue", t->blue);
        number("cyan", t->cyan);
        number("magenta", t->magenta);
        number("yellow", t->yellow);
        close_object();
    }
    if (only < 0 || only == VORKAL_VIDEO_SKIN_TONE_ENHANCEMENT) {
        open_object("skin_tone_enhancement");
        flag("enable", v->skin_tone_enhancement.enable);
        number("value", v->skin_tone_enhancement.value);
        close_object();
    }
}

/* Every operation on the first adapter and its first two displays; reads first, then one
 * change of each feature (each feature changed once, so every check matches a fresh run of
 * vorkalctl's command). */
/* One check of `report`: how the C interface is asked, and the vorkalctl command that reads or
 * changes the same thing: its two words, then `--adapter` with the first adapter, `--display`
 * with one of the first two displays where `display` says which, then the rest of `words`. */
typedef struct report_case report_case;
struct report_case {
    void (*run)(const report_case* step, vorkal_wrapper* wrapper, uint32_t display);
    const char* words[6];
    int display;       /* NO_DISPLAY, or 0 or 1: the first or the second display */
    int32_t parameter; /* the power or video feature a case asks for, else 0 */
};
enum { NO_DISPLAY = -1 };

static char reportAdapter[16];
static char reportDisplays[2][16];

static void begin_case(const report_case* step) {
    size_t i;
    open_object(NULL);
    open_array("command");
    for (i = 0; i < sizeof step->words / sizeof step->words[0] && step->words[i] != NULL; ++i) {
        separator();
        printf("\"%s\"", step->words[i]);
        if (i == 1) {
            separator();
            printf("\"--adapter\"");
            separator();
            printf("\"%s\"", reportAdapter);
            if (step->display != NO_DISPLAY) {
                separator();
                printf("\"--display\"");
                separator();
                printf("\"%s\"", reportDisplays[step->display]);
            }
        }
    }
    close_array();
    open_object("result");
}

/* ---- Reads ---- */

static void power_caps(const report_case* step, vorkal_wrapper* wrapper, uint32_t display) {
    vorkal_power_optimization_settings caps;
    (void)display;
    VORKAL_INIT(caps);
    CHECK_RESULT(vorkal_get_power_optimization_caps(wrapper, 0, &caps), VORKAL_OK);
    begin_case(step);
    flag("fbc", caps.fbc);
    flag("psr", caps.psr);
    flag("dpst", caps.dpst);
    flag("lrr", caps.lrr);
    flag("drrs", caps.drrs);
    flag("lace", caps.lace);
    end_check();
}

/* Shown only where the adapter answers it, as vorkalctl shows only a feature some display has. */
static void power_get(const report_case* step, vorkal_wrapper* wrapper, uint32_t display) {
    vorkal_power_settings_request request;
    (void)display;
    FRESH(request);
    request.setting = (uint32_t)step->parameter;
    if (vorkal_get_set_power_optimization_setting(wrapper, 0, &request) == VORKAL_OK) {
        begin_case(step);
        print_power_setting(&request);
        end_check();
    }
}

static void dpst_get(const report_case* step, vorkal_wrapper* wrapper, uint32_t display) {
    vorkal_dpst_setting_request request;
    (void)display;
    FRESH(request);
    CHECK_RESULT(vorkal_get_set_dpst(wrapper, 0, &request), VORKAL_OK);
    begin_case(step);
    print_dpst(&request);
    end_check();
}

static void lace_get(const report_case* step, vorkal_wrapper* wrapper, uint32_t display) {
    vorkal_lace_setting_request request;
    (void)display;
    FRESH(request);
    CHECK_RESULT(vorkal_get_set_lace(wrapper, 0, &request), VORKAL_OK);
    begin_case(step);
    flag("enable", request.enable);
    end_check();
}

static void scaling_caps(const report_case* step, vorkal_wrapper* wrapper, uint32_t display) {
    vorkal_display_scaling_values scaling;
    FRESH(scaling);
    CHECK_RESULT(vorkal_get_supported_scaling_capability(wrapper, 0, display, &scaling), VORKAL_OK);
    begin_case(step);
    print_scaling(&scaling, 0);
    end_check();
}

static void scaling_get(const report_case* step, vorkal_wrapper* wrapper, uint32_t display) {
    vorkal_display_scaling_values scaling;
    FRESH(scaling);
    CHECK_RESULT(vorkal_get_current_scaling(wrapper, 0, display, &scaling), VORKAL_OK);
    begin_case(step);
    print_scaling(&scaling, 1);
    end_check();
}

static void output_format_get(const report_case* step, vorkal_wrapper* wrapper, uint32_t display) {
    vorkal_override_output_format_values format;
    FRESH(format);
    CHECK_RESULT(vorkal_get_override_output_format(wrapper, 0, display, &format), VORKAL_OK);
    begin_case(step);
    print_format(&format);
    end_check();
}

static void video_get_all(const report_case* step, vorkal_wrapper* wrapper, uint32_t display) {
    vorkal_video_settings_request video;
    (void)display;
    FRESH(video);
    CHECK_RESULT(vorkal_get_set_all_video_settings(wrapper, 0, &video), VORKAL_OK);
    begin_case(step);
    print_video(&video, -1);
    end_check();
}

static void video_get(const report_case* step, vorkal_wrapper* wrapper, uint32_t display) {
    vorkal_video_settings_request video;
    (void)display;
    FRESH(video);
    video.setting = (uint32_t)step->parameter;
    CHECK_RESULT(vorkal_get_set_video_setting(wrapper, 0, &video), VORKAL_OK);
    begin_case(step);
    print_video(&video, step->parameter);
    end_check();
}

/* ---- Changes, each read back as vorkalctl's change commands show it ---- */

static void power_set_psr_on(const report_case* step, vorkal_wrapper* wrapper, uint32_t display) {
    vorkal_power_settings_request request;
    (void)display;
    FRESH(request);
    request.is_set = 1;
    request.setting = VORKAL_POWER_PSR;
    request.enable = 1;
    CHECK_RESULT(vorkal_get_set_power_optimization_setting(wrapper, 0, &request), VORKAL_OK);
    request.is_set = 0;
    request.enable = 0;
    CHECK_RESULT(vorkal_get_set_power_optimization_setting(wrapper, 0, &request), VORKAL_OK);
    begin_case(step);
    print_power_setting(&request);
    end_check();
}

static void dpst_set_level_5(const report_case* step, vorkal_wrapper* wrapper, uint32_t display) {
    vorkal_dpst_setting_request request;
    (void)display;
    FRESH(request);
    request.request_type = VORKAL_DPST_SET_LEVEL;
    request.dpst_info.level = 5;
    CHECK_RESULT(vorkal_get_set_dpst(wrapper, 0, &request), VORKAL_OK);
    FRESH(request);
    CHECK_RESULT(vorkal_get_set_dpst(wrapper, 0, &request), VORKAL_OK);
    begin_case(step);
    print_dpst(&request);
    end_check();
}

static void lace_set_off(const report_case* step, vorkal_wrapper* wrapper, uint32_t display) {
    vorkal_lace_setting_request request;
    (void)display;
    FRESH(request);
    request.is_set = 1;
    request.enable = 0;
    CHECK_RESULT(vorkal_get_set_lace(wrapper, 0, &request), VORKAL_OK);
    request.is_set = 0;
    CHECK_RESULT(vorkal_get_set_lace(wrapper, 0, &request), VORKAL_OK);
    begin_case(step);
    flag("enable", request.enable);
    end_check();
}

static void scaling_set_centered(const report_case* step, vorkal_wrapper* wrapper, uint32_t display) {
    vorkal_display_scaling_values scaling;
    FRESH(scaling);
    scaling.scaling_type = VORKAL_SCALING_CENTERED;
    CHECK_RESULT(vorkal_set_current_scaling(wrapper, 0, display, &scaling), VORKAL_OK);
    scaling_get(step, wrapper, display);
}

static void output_format_set_flag2(const report_case* step, vorkal_wrapper* wrapper, uint32_t display) {
    vorkal_override_output_format_values format;
    FRESH(format);
    format.output_bpc = VORKAL_OUTPUT_BPC_COLOR_DEPTH_FLAG2; /* one the display lists */
    CHECK_RESULT(vorkal_set_override_output_format(wrapper, 0, display, &format), VORKAL_OK);
    output_format_get(step, wrapper, display);
}

static void output_format_reset(const report_case* step, vorkal_wrapper* wrapper, uint32_t display) {
    CHECK_RESULT(vorkal_reset_override_output_format(wrapper, 0, display), VORKAL_OK);
    output_format_get(step, wrapper, display);
}

static void video_set_sharpness_7(const report_case* step, vorkal_wrapper* wrapper, uint32_t display) {
    vorkal_video_settings_request video;
    FRESH(video);
    video.setting = VORKAL_VIDEO_SHARPNESS;
    CHECK_RESULT(vorkal_get_set_video_setting(wrapper, 0, &video), VORKAL_OK);
    video.is_set = 1;
    video.sharpness.value = 7;
    CHECK_RESULT(vorkal_get_set_video_setting(wrapper, 0, &video), VORKAL_OK);
    video_get(step, wrapper, display);
}

/* In this order: the reads first, then each change with what it reads back. */
static const report_case reportCases[] = {
    {power_caps, {"power", "caps"}, NO_DISPLAY, 0},
    {power_get, {"power", "get", "--feature", "fbc"}, NO_DISPLAY, VORKAL_POWER_FBC},
    {power_get, {"power", "get", "--feature", "psr"}, NO_DISPLAY, VORKAL_POWER_PSR},
    {power_get, {"power", "get", "--feature", "lrr"}, NO_DISPLAY, VORKAL_POWER_LRR},
    {dpst_get, {"dpst", "get"}, NO_DISPLAY, 0},
    {lace_get, {"lace", "get"}, NO_DISPLAY, 0},
    {scaling_caps, {"scaling", "caps"}, 0, 0},
    {scaling_get, {"scaling", "get"}, 0, 0},
    {output_format_get, {"output-format", "get"}, 0, 0},
    {scaling_caps, {"scaling", "caps"}, 1, 0},
    {scaling_get, {"scaling", "get"}, 1, 0},
    {output_format_get, {"output-format", "get"}, 1, 0},
    {video_get_all, {"video", "get"}, NO_DISPLAY, 0},
    {video_get, {"video", "get", "--feature", "noise-reduction"}, NO_DISPLAY, VORKAL_VIDEO_NOISE_REDUCTION},
    {power_set_psr_on, {"power", "set", "--feature", "psr", "--enable", "on"}, NO_DISPLAY, 0},
    {dpst_set_level_5, {"dpst", "set", "--level", "5"}, NO_DISPLAY, 0},
    {lace_set_off, {"lace", "set", "--enable", "off"}, NO_DISPLAY, 0},
    {scaling_set_centered, {"scaling", "set", "--type", "centered"}, 0, 0},
    {output_format_set_flag2, {"output-format", "set", "--bpc", "color-depth-flag2"}, 1, 0},
    {output_format_reset, {"output-format", "reset"}, 0, 0},
    {video_set_sharpness_7, {"video", "set", "--feature", "sharpness", "Value=7"}, NO_DISPLAY, VORKAL_VIDEO_SHARPNESS},
};

static int report(const char* simulator) {
    vorkal_adapter adapters[kMaxItems];
    vorkal_display displays[kMaxItems];
    vorkal_wrapper* wrapper = open_session(simulator);
    const uint32_t adapterCount = list_adapters(wrapper, adapters);
    const uint32_t displayCount = list_displays(wrapper, displays);
    size_t i;

    CHECK(adapterCount > 0 && displayCount > 1);
    if (adapterCount == 0 || displayCount < 2) {
        return 1;
    }
    snprintf(reportAdapter, sizeof reportAdapter, "%u", (unsigned)adapters[0].adapter_index);
    snprintf(reportDisplays[0], sizeof reportDisplays[0], "%u", (unsigned)displays[0].target_id);
    snprintf(reportDisplays[1], sizeof reportDisplays[1], "%u", (unsigned)displays[1].target_id);

    fputs("[", stdout);
    print_adapters(wrapper, adapters, adapterCount);
    print_displays(displays, displayCount);
    for (i = 0; i < sizeof reportCases / sizeof reportCases[0]; ++i) {
        const report_case* step = &reportCases[i];
        step->run(step, wrapper, step->display == NO_DISPLAY ? 0 : displays[step->display].target_id);
    }
    fputs("]\n", stdout);
    close_session(wrapper);
    return failures == 0 ? 0 : 1;
}

/* ---- Failure paths ------------------------------------------------------------------------ */

typedef struct {
    /* Every line received, errors or not. */
    int lines;
    int errors;
    /* The newest line only, cut to 511 characters if it is longer. */
    char last[512];
} log_lines;

static void on_log_line(void* context, const char* line) {
    /* The context is the log_lines of faults, given when the callback was set. */
    log_lines* seen = (log_lines*)context;
    ++seen->lines;
    /* The comparison gives 1 or 0, so only lines with the error mark raise the count. */
    seen->errors += strstr(line, "|Error|") != NULL;
    /* Copied because the line is gone once the callback returns. It is passed as an argument to %s
       so that a percent sign in it is printed and not read as a format. */
    snprintf(seen->last, sizeof seen->last, "%s", line);
}

/* Compares the thread's last failure with what is expected. The operation must match exactly,
   while message need only occur in the text; an empty message therefore matches whatever is there. */
static void expect_last_error(vorkal_result result, uint32_t code, int32_t feature, const char* operation,
                              const char* message) {
    vorkal_error error;
    char buffer[kTextRoom];
    uint32_t needed = 0;
    VORKAL_INIT(error);
    CHECK_RESULT(vorkal_last_error(&error), VORKAL_OK);
    CHECK(error.result == result);
    CHECK(error.code == code);
    CHECK(error.feature == feature);
    /* The failure is read three times in a row, which works only because reading it does not clear
       it. */
    CHECK_RESULT(vorkal_last_error_operation(buffer, sizeof buffer, &needed), VORKAL_OK);
    CHECK(strcmp(buffer, operation) == 0);
    CHECK_RESULT(vorkal_last_error_message(buffer, sizeof buffer, &needed), VORKAL_OK);
    CHECK(strstr(buffer, message) != NULL);
}

/* What the steps of `faults` share: the session's wrapper (from the step that opens it on), the
 * log lines the callback saw, the simulator and the log file. */
typedef struct {
    vorkal_wrapper* wrapper;
    log_lines seen;
    const char* simulator;
    const char* logFile;
} fault_session;

static void before_any_load(fault_session* session) {
    uint32_t needed = 0;
    int32_t source = -1;
    CHECK(strcmp(vorkal_version(), VORKAL_C_VERSION) == 0);
    CHECK_RESULT(vorkal_set_log_callback(on_log_line, &session->seen), VORKAL_OK);
    CHECK_RESULT(vorkal_vendor_library_source(&source), VORKAL_OK);
    CHECK(source == VORKAL_VENDOR_LIBRARY_NOT_LOADED);
    CHECK_RESULT(vorkal_missing_entries(NULL, 0, &needed), VORKAL_ERROR_NO_ROOM);
    CHECK(needed > 1000); /* every entry's name while none is loaded */
}

/* A vendor library that cannot be loaded: the open fails, and the load failure names it. */
static void library_not_loaded(fault_session* session) {
    vorkal_wrapper* wrapper = NULL;
    char missing[kTextRoom];
    char buffer[kTextRoom];
    uint32_t needed = 0;
    snprintf(missing, sizeof missing, "%s.missing", session->simulator);
    CHECK_RESULT(vorkal_wrapper_create(0, &wrapper), VORKAL_OK);
    CHECK_RESULT(vorkal_set_runtime_path(missing), VORKAL_OK);
    CHECK_RESULT(vorkal_wrapper_open(wrapper), VORKAL_ERROR_FAILED);
    CHECK_RESULT(vorkal_load_failure_path(buffer, sizeof buffer, &needed), VORKAL_OK);
    CHECK(strcmp(buffer, missing) == 0);
    CHECK_RESULT(vorkal_load_failure_reason(buffer, sizeof buffer, &needed), VORKAL_OK);
    CHECK(needed > 1);
    vorkal_wrapper_destroy(wrapper);
}

/* The session every later step runs on, and what the diagnostics then tell of the library. */
static void library_loaded(fault_session* session) {
    char buffer[kTextRoom];
    uint32_t needed = 0;
    int32_t source = -1;
    session->wrapper = open_session(session->simulator);
    CHECK_RESULT(vorkal_load_failure_path(buffer, sizeof buffer, &needed), VORKAL_OK);
    CHECK(needed == 1); /* the load succeeded */
    CHECK_RESULT(vorkal_vendor_library_source(&source), VORKAL_OK);
    CHECK(source == VORKAL_VENDOR_LIBRARY_RUNTIME_PATH);
    CHECK_RESULT(vorkal_vendor_library_requested_path(buffer, sizeof buffer, &needed), VORKAL_OK);
    CHECK(strcmp(buffer, session->simulator) == 0);
    CHECK_RESULT(vorkal_vendor_library_loaded_file(buffer, sizeof buffer, &needed), VORKAL_OK);
    CHECK_RESULT(vorkal_missing_entries(buffer, sizeof buffer, &needed), VORKAL_OK);
    CHECK(needed == 1 && buffer[0] == '\0');
    CHECK_RESULT(vorkal_library_version(buffer, sizeof buffer, &needed), VORKAL_OK);
    CHECK(strlen(buffer) + 1 == needed && needed > 1);
    CHECK_RESULT(vorkal_platform_name(buffer, sizeof buffer, &needed), VORKAL_OK);
    CHECK(needed > 1);
}

/* A list asked for without room keeps its enumeration, and the call with room copies it without
 * enumerating again: an enumeration of the adapters would empty the display rows that the
 * displays' enumeration filled in between, and the adapter would show no power feature. */
static void lists_without_room(fault_session* session) {
    vorkal_wrapper* wrapper = session->wrapper;
    vorkal_adapter adapters[kMaxItems];
    vorkal_display displays[kMaxItems];
    vorkal_power_optimization_settings caps;
    uint32_t count = 0;
    CHECK_RESULT(vorkal_get_adapters_info(wrapper, NULL, 0, &count), VORKAL_ERROR_NO_ROOM);
    CHECK(count == 2);
    adapters[0].size = sizeof adapters[0];
    CHECK_RESULT(vorkal_get_adapters_info(wrapper, adapters, 1, &count), VORKAL_ERROR_NO_ROOM);
    CHECK(count == 2);
    displays[0].size = sizeof displays[0];
    CHECK_RESULT(vorkal_get_displays_info(wrapper, displays, kMaxItems, &count), VORKAL_OK);
    CHECK(count == 2);
    CHECK_RESULT(vorkal_get_adapters_info(wrapper, adapters, kMaxItems, &count), VORKAL_OK);
    CHECK(count == 2 && adapters[1].adapter_index == 1 && adapters[1].size == sizeof adapters[0]);
    VORKAL_INIT(caps);
    CHECK_RESULT(vorkal_get_power_optimization_caps(wrapper, 0, &caps), VORKAL_OK);
    CHECK(caps.lace && !caps.dpst);
}

/* A text without room is left alone and says what it needs. */
static void text_without_room(fault_session* session) {
    char buffer[kTextRoom];
    uint32_t needed = 0;
    strcpy(buffer, "untouched");
    CHECK_RESULT(vorkal_adapter_name(session->wrapper, 0, buffer, 4, &needed), VORKAL_ERROR_NO_ROOM);
    CHECK(needed == sizeof "Faulty Graphics" && strcmp(buffer, "untouched") == 0);
    CHECK_RESULT(vorkal_adapter_name(session->wrapper, 0, buffer, needed, &needed), VORKAL_OK);
    CHECK(strcmp(buffer, "Faulty Graphics") == 0);
    CHECK_RESULT(vorkal_adapter_name(session->wrapper, 2, buffer, sizeof buffer, &needed),
                 VORKAL_ERROR_INVALID_ARGUMENT);
}

static void invalid_arguments(fault_session* session) {
    vorkal_lace_setting_request small;
    memset(&small, 0, sizeof small);
    small.size = sizeof small - 1;
    CHECK_RESULT(vorkal_get_set_lace(session->wrapper, 0, &small), VORKAL_ERROR_INVALID_ARGUMENT);
    CHECK_RESULT(vorkal_get_set_lace(NULL, 0, &small), VORKAL_ERROR_INVALID_ARGUMENT);
    CHECK_RESULT(vorkal_get_set_lace(session->wrapper, 0, NULL), VORKAL_ERROR_INVALID_ARGUMENT);
    CHECK_RESULT(vorkal_wrapper_create(0, NULL), VORKAL_ERROR_INVALID_ARGUMENT);
    CHECK_RESULT(vorkal_set_runtime_path(NULL), VORKAL_ERROR_INVALID_ARGUMENT);
    CHECK_RESULT(vorkal_log_info(NULL), VORKAL_ERROR_INVALID_ARGUMENT);
}

/* A range error: the feature asked for and the exception's message, no log line. */
static void range_error(fault_session* session) {
    vorkal_wrapper* wrapper = session->wrapper;
    vorkal_video_settings_request video;
    const int linesBefore = session->seen.lines;
    FRESH(video);
    video.is_set = 1;
    video.setting = VORKAL_VIDEO_TOTAL_COLOR_CORRECTION;
    video.total_color_correction.magenta = 300;
    CHECK_RESULT(vorkal_get_set_video_setting(wrapper, 0, &video), VORKAL_ERROR_RANGE);
    CHECK(video.total_color_correction.magenta == 300); /* untouched after the exception */
    expect_last_error(VORKAL_ERROR_RANGE, 0, VORKAL_VIDEO_TOTAL_COLOR_CORRECTION, "GetSetVideoSetting",
                      "Max value is smaller than Min value");
    CHECK(session->seen.lines == linesBefore);
    CHECK_RESULT(vorkal_get_set_all_video_settings(wrapper, 0, &video), VORKAL_ERROR_RANGE);
    expect_last_error(VORKAL_ERROR_RANGE, 0, -1, "GetSetAllVideoSettings", "Max value is smaller than Min value");
    /* The next call forgets the range error. */
    video.is_set = 0;
    CHECK_RESULT(vorkal_get_set_video_setting(wrapper, 0, &video), VORKAL_OK);
    vorkal_clear_last_error();
    expect_last_error(VORKAL_OK, 0, -1, "", "");
}

/* A logged failure: its operation, code and message, through the log callback too. */
static void logged_failure(fault_session* session) {
    vorkal_dpst_setting_request dpst;
    FRESH(dpst);
    dpst.dpst_info.level = 77;
    CHECK_RESULT(vorkal_get_set_dpst(session->wrapper, 1, &dpst), VORKAL_ERROR_FAILED);
    CHECK(dpst.dpst_info.level == 77); /* a failed read leaves the record as it was */
    expect_last_error(VORKAL_ERROR_FAILED, 0x40000001u, -1, "IsBkltOrOpstSupported", "Failed to Get DPST Info");
    CHECK(session->seen.errors > 0 &&
          strstr(session->seen.last, "|Error| IsBkltOrOpstSupported. Failed with error code: 0x40000001") != NULL);
    /* A failure the library does not log leaves no last failure, not the earlier one. */
    CHECK_RESULT(vorkal_get_set_dpst(session->wrapper, 7, &dpst), VORKAL_ERROR_FAILED);
    expect_last_error(VORKAL_OK, 0, -1, "", "");
}

/* An adapter index past the list or a display id no display has: every operation answers FAILED
 * with no last failure, but the caps read, which answers OK with every cap off. */
static void no_such_adapter_or_display(fault_session* session) {
    vorkal_wrapper* wrapper = session->wrapper;
    vorkal_power_optimization_settings caps;
    vorkal_power_settings_request power;
    vorkal_lace_setting_request lace;
    vorkal_display_scaling_values scaling;
    vorkal_override_output_format_values format;
    vorkal_video_settings_request video;
    memset(&caps, 0x5A, sizeof caps);
    VORKAL_INIT(caps);
    CHECK_RESULT(vorkal_get_power_optimization_caps(wrapper, 7, &caps), VORKAL_OK);
    CHECK(!caps.fbc && !caps.psr && !caps.dpst && !caps.lrr && !caps.drrs && !caps.lace);
    FRESH(power);
    CHECK_RESULT(vorkal_get_set_power_optimization_setting(wrapper, 7, &power), VORKAL_ERROR_FAILED);
    FRESH(lace);
    CHECK_RESULT(vorkal_get_set_lace(wrapper, 7, &lace), VORKAL_ERROR_FAILED);
    FRESH(video);
    CHECK_RESULT(vorkal_get_set_video_setting(wrapper, 7, &video), VORKAL_ERROR_FAILED);
    CHECK_RESULT(vorkal_get_set_all_video_settings(wrapper, 7, &video), VORKAL_ERROR_FAILED);
    FRESH(scaling);
    CHECK_RESULT(vorkal_get_supported_scaling_capability(wrapper, 0, 999, &scaling), VORKAL_ERROR_FAILED);
    CHECK_RESULT(vorkal_get_current_scaling(wrapper, 0, 999, &scaling), VORKAL_ERROR_FAILED);
    CHECK_RESULT(vorkal_set_current_scaling(wrapper, 0, 999, &scaling), VORKAL_ERROR_FAILED);
    FRESH(format);
    CHECK_RESULT(vorkal_get_override_output_format(wrapper, 0, 999, &format), VORKAL_ERROR_FAILED);
    CHECK_RESULT(vorkal_set_override_output_format(wrapper, 0, 999, &format), VORKAL_ERROR_FAILED);
    CHECK_RESULT(vorkal_reset_override_output_format(wrapper, 0, 999), VORKAL_ERROR_FAILED);
    expect_last_error(VORKAL_OK, 0, -1, "", "");
}

/* The log in UTF-8, to the callback as written, and to the file set. */
static void log_in_utf8(fault_session* session) {
    char line[512] = "";
    FILE* file;
    remove(session->logFile);
    CHECK_RESULT(vorkal_set_log_file_path(session->logFile), VORKAL_OK);
    CHECK_RESULT(vorkal_log_info("C interface: gr\xc3\xbc\xc3\x9f"
                                 "e"),
                 VORKAL_OK);
    CHECK(strstr(session->seen.last, "|Info| C interface: gr\xc3\xbc\xc3\x9f"
                                     "e") != NULL);
    CHECK_RESULT(vorkal_log_error("C interface error"), VORKAL_OK);
    CHECK(strstr(session->seen.last, "|Error| C interface error") != NULL);
    file = fopen(session->logFile, "rb");
    CHECK(file != NULL);
    if (file != NULL) {
        const size_t length = fread(line, 1, sizeof line - 1, file);
        line[length] = '\0';
        fclose(file);
    }
    CHECK(strstr(line, "|Info| C interface: gr\xc3\xbc\xc3\x9f"
                       "e") != NULL);
    CHECK(strstr(line, "|Error| C interface error") != NULL);
}

/* The LACE map cannot be allocated: out of memory, the library unharmed. The address space is
 * bounded so that the allocation fails on any machine, however much it has. */
static void allocation_failure(fault_session* session) {
#if defined(LIMIT_ADDRESS_SPACE)
    vorkal_lace_setting_request lace;
    struct rlimit limit;
    struct rlimit saved;
    CHECK(getrlimit(RLIMIT_AS, &saved) == 0);
    limit = saved;
    limit.rlim_cur = (rlim_t)8 << 30;
    CHECK(setrlimit(RLIMIT_AS, &limit) == 0);
    FRESH(lace);
    CHECK_RESULT(vorkal_get_set_lace(session->wrapper, 0, &lace), VORKAL_ERROR_OUT_OF_MEMORY);
    CHECK(setrlimit(RLIMIT_AS, &saved) == 0);
    CHECK(vorkal_log_info("after the allocation failure") == VORKAL_OK);
#else
    (void)session;
#endif
}

static void library_closed(fault_session* session) {
    int32_t source = -1;
    CHECK_RESULT(vorkal_set_log_callback(NULL, NULL), VORKAL_OK);
    close_session(session->wrapper);
    CHECK_RESULT(vorkal_vendor_library_source(&source), VORKAL_OK);
    CHECK(source == VORKAL_VENDOR_LIBRARY_NOT_LOADED);
}

/* The steps of `faults`, in this order, on the scenario capi/tests/faults.json: adapter 0 with an
 * inverted total colour correction range and a LACE display whose map would need more memory
 * than a process gets; adapter 1 with a display whose DPST read fails with 0x40000001. */
static void (*const faultSteps[])(fault_session*) = {
    before_any_load,    library_not_loaded, library_loaded, lists_without_room,         text_without_room,
    invalid_arguments,  range_error,        logged_failure, no_such_adapter_or_display, log_in_utf8,
    allocation_failure, library_closed,
};

static int faults(const char* simulator, const char* logFile) {
    fault_session session;
    size_t i;
    memset(&session, 0, sizeof session);
    session.simulator = simulator;
    session.logFile = logFile;
    for (i = 0; i < sizeof faultSteps / sizeof faultSteps[0]; ++i) {
        faultSteps[i](&session);
    }
    if (failures == 0) {
        puts("c_interface_test: every check passed");
    }
    return failures == 0 ? 0 : 1;
}

/* ---- Settings profiles and the topology watch --------------------------------------------- */

static vorkal_setting settings[64];
/* Static, so these start all zero and only the size of the first record has to be set before a
   call. */
static vorkal_setting_result results[8];
static vorkal_topology_change changes[8];

/* Expects the thread's last failure to be a refused document of `operation` whose message
 * holds `message`. */
static void expect_document_error(const char* operation, const char* message) {
    expect_last_error(VORKAL_ERROR_DOCUMENT, 0, -1, operation, message);
}

static char documents[2][64 * 1024];

/* The profile files: a profile read back from its text and from its file is the same text; a
 * setting on its own likewise; refusals say why and leave the profile as it was. */
static void profile_files(vorkal_profile* captured, const vorkal_setting* scaling, const char* file) {
    vorkal_profile* copy = NULL;
    vorkal_setting read;
    static const char empty[] = "{\"Version\": 2, \"Machine\": {\"Adapters\": []}, \"Adapters\": []}";
    char deep[200];
    uint32_t needed = 0;
    uint32_t count = 0;
    size_t length;
    CHECK_RESULT(vorkal_profile_write_buffer(captured, NULL, 0, &needed), VORKAL_ERROR_NO_ROOM);
    CHECK(needed > 100 && needed <= sizeof documents[0]);
    CHECK_RESULT(vorkal_profile_write_buffer(captured, documents[0], sizeof documents[0], &needed), VORKAL_OK);
    CHECK(strstr(documents[0], "\"Version\": 2") != NULL && strstr(documents[0], "\"scaling\"") != NULL);
    length = strlen(documents[0]);
    CHECK(length + 1 == needed && documents[0][length - 1] == '\n');

    CHECK_RESULT(vorkal_profile_create(&copy), VORKAL_OK);
    CHECK_RESULT(vorkal_profile_read_buffer(copy, documents[0], length), VORKAL_OK);
    CHECK_RESULT(vorkal_profile_write_buffer(copy, documents[1], sizeof documents[1], &needed), VORKAL_OK);
    CHECK(strcmp(documents[0], documents[1]) == 0);
    CHECK_RESULT(vorkal_profile_write_file(captured, file), VORKAL_OK);
    CHECK_RESULT(vorkal_profile_read_buffer(copy, empty, strlen(empty)), VORKAL_OK);
    CHECK_RESULT(vorkal_profile_settings(copy, NULL, 0, &count), VORKAL_OK);
    CHECK(count == 0);
    CHECK_RESULT(vorkal_profile_read_file(copy, file), VORKAL_OK);
    CHECK_RESULT(vorkal_profile_write_buffer(copy, documents[1], sizeof documents[1], &needed), VORKAL_OK);
    CHECK(strcmp(documents[0], documents[1]) == 0);

    /* Refused, each with its reason; the profile keeps what it held. */
    CHECK_RESULT(vorkal_profile_read_file(copy, "."), VORKAL_ERROR_DOCUMENT);
    expect_document_error("vorkal_profile_read_file", "cannot read .: it is a folder");
    memset(deep, '[', 65);
    memset(deep + 65, ']', 65);
    CHECK_RESULT(vorkal_profile_read_buffer(copy, deep, 130), VORKAL_ERROR_DOCUMENT);
    expect_document_error("vorkal_profile_read_buffer", "(buffer): nested more than 64 levels deep");
    CHECK_RESULT(vorkal_profile_read_buffer(copy, "{\n x", strlen("{\n x")), VORKAL_ERROR_DOCUMENT);
    expect_document_error("vorkal_profile_read_buffer", "(buffer): line 2, column 2: not JSON: unexpected 'x'");
    CHECK_RESULT(vorkal_profile_write_file(copy, "."), VORKAL_ERROR_DOCUMENT);
    expect_document_error("vorkal_profile_write_file", "cannot write .: it is a folder");
    CHECK_RESULT(vorkal_profile_read_file(copy, "no-such-profile.json"), VORKAL_ERROR_DOCUMENT);
    expect_document_error("vorkal_profile_read_file", "cannot read no-such-profile.json: "); /* the system's reason */
#if !defined(_WIN32)
    CHECK_RESULT(vorkal_profile_read_file(copy, "/dev/zero"), VORKAL_ERROR_DOCUMENT);
    expect_document_error("vorkal_profile_read_file", "cannot read /dev/zero: it is a device, not a file");
#endif
    CHECK_RESULT(vorkal_profile_write_buffer(copy, documents[1], sizeof documents[1], &needed), VORKAL_OK);
    CHECK(strcmp(documents[0], documents[1]) == 0);
    {
        /* 16 MiB are read, one byte more is refused. */
        const size_t largest = (size_t)16 * 1024 * 1024;
        char* large = (char*)malloc(largest + 1);
        CHECK(large != NULL);
        if (large != NULL) {
            memset(large, ' ', largest + 1);
            memcpy(large, empty, strlen(empty));
            CHECK_RESULT(vorkal_profile_read_buffer(copy, large, largest + 1), VORKAL_ERROR_DOCUMENT);
            expect_document_error("vorkal_profile_read_buffer", "(buffer): larger than 16 MiB (16777217 bytes)");
            CHECK_RESULT(vorkal_profile_read_buffer(copy, large, largest), VORKAL_OK);
            free(large);
        }
    }
    CHECK_RESULT(vorkal_profile_read_file(NULL, file), VORKAL_ERROR_INVALID_ARGUMENT);
    CHECK_RESULT(vorkal_profile_read_buffer(copy, NULL, 1), VORKAL_ERROR_INVALID_ARGUMENT);

    /* One setting on its own. */
    CHECK_RESULT(vorkal_setting_write_buffer(scaling, documents[1], sizeof documents[1], &needed), VORKAL_OK);
    CHECK(strstr(documents[1], "\"TargetId\":7,\"Setting\":\"scaling\",\"Value\":{\"ScalingType\":\"stretched\"") !=
          NULL);
    FRESH(read);
    CHECK_RESULT(vorkal_setting_read_buffer(&read, documents[1], strlen(documents[1])), VORKAL_OK);
    CHECK(read.size == sizeof read && read.kind == VORKAL_SETTING_SCALING && read.has_display && read.target_id == 7);
    CHECK(strcmp(read.adapter_name, scaling->adapter_name) == 0 && read.device_id == scaling->device_id);
    CHECK(read.scaling.scaling_type == scaling->scaling.scaling_type && read.scaling.enable == scaling->scaling.enable);
    CHECK_RESULT(vorkal_setting_read_buffer(&read, "{\"Setting\": \"nope\"}", strlen("{\"Setting\": \"nope\"}")),
                 VORKAL_ERROR_DOCUMENT);
    expect_document_error("vorkal_setting_read_buffer", "(buffer): (document): expected an object with \"Adapter\"");
    CHECK(read.kind == VORKAL_SETTING_SCALING); /* left as it was */
    vorkal_profile_destroy(copy);
}

static int extensions(const char* simulator, const char* file) {
    vorkal_wrapper* wrapper = open_session(simulator);
    vorkal_profile* captured = NULL;
    vorkal_profile* wanted = NULL;
    vorkal_topology_watch* watch = NULL;
    vorkal_setting scaling;
    char text[64];
    uint32_t needed = 0;
    uint32_t count = 0;
    uint32_t i;
    int found = 0;

    /* Enumeration 1: the capture. */
    CHECK_RESULT(vorkal_profile_create(&captured), VORKAL_OK);
    CHECK_RESULT(vorkal_profile_capture(wrapper, captured), VORKAL_OK);
    CHECK_RESULT(vorkal_profile_settings(captured, NULL, 0, &count), VORKAL_ERROR_NO_ROOM);
    CHECK(count >= 2 && count <= 64);
    settings[0].size = sizeof settings[0];
    CHECK_RESULT(vorkal_profile_settings(captured, settings, 64, &count), VORKAL_OK);
    for (i = 0; i < count; ++i) {
        if (settings[i].kind == VORKAL_SETTING_SCALING && settings[i].has_display && settings[i].target_id == 7) {
            scaling = settings[i];
            found = 1;
        }
    }
    CHECK(found);
    if (!found) {
        return 1;
    }
    CHECK(strcmp(scaling.adapter_name, "Watched Graphics") == 0 && scaling.device_id == 0x46A6);
    CHECK(scaling.scaling.scaling_type == VORKAL_SCALING_STRETCHED && scaling.scaling.enable);
    profile_files(captured, &scaling, file);

    /* A profile that wants display 7 centred differs from the machine in that one setting. */
    CHECK_RESULT(vorkal_profile_create(&wanted), VORKAL_OK);
    for (i = 0; i < count; ++i) {
        CHECK_RESULT(vorkal_profile_add(wanted, &settings[i]), VORKAL_OK);
    }
    scaling.scaling.scaling_type = VORKAL_SCALING_CENTERED;
    CHECK_RESULT(vorkal_profile_add(wanted, &scaling), VORKAL_OK); /* replaces the captured one */
    results[0].size = sizeof results[0];
    CHECK_RESULT(vorkal_profile_diff(wanted, captured, results, 8, &count), VORKAL_OK);
    CHECK(count == 1 && results[0].state == VORKAL_SETTING_DIFFERS && results[0].has_value);
    CHECK(results[0].value.scaling.scaling_type == VORKAL_SCALING_STRETCHED);
    CHECK(results[0].adapter_match == VORKAL_MATCH_EXACT && results[0].match_differences[0] == '\0');
    {
        /* The setting kept before a driver update that changed the revision matches by the ids. */
        vorkal_profile* older = NULL;
        vorkal_setting before = scaling;
        char differences[64];
        before.revision_id = scaling.revision_id + 1;
        CHECK_RESULT(vorkal_profile_create(&older), VORKAL_OK);
        CHECK_RESULT(vorkal_profile_add(older, &before), VORKAL_OK);
        CHECK_RESULT(vorkal_profile_diff(older, captured, results, 8, &count), VORKAL_OK);
        snprintf(differences, sizeof differences, "revision %u is now %u", (unsigned)before.revision_id,
                 (unsigned)scaling.revision_id);
        CHECK(count == 1 && results[0].state == VORKAL_SETTING_DIFFERS);
        CHECK(results[0].adapter_match == VORKAL_MATCH_BY_IDS &&
              strcmp(results[0].match_differences, differences) == 0);
        vorkal_profile_destroy(older);
    }
    {
        /* A captured stretched scaling names its type and enable, no custom values; a setting the
         * library could not set as it names it is refused. */
        vorkal_setting refused = scaling;
        CHECK(scaling.named == 3);
        refused.scaling.enable = 0; /* the set always turns scaling on */
        CHECK_RESULT(vorkal_profile_add(wanted, &refused), VORKAL_ERROR_INVALID_ARGUMENT);
        refused = scaling;
        refused.named = 4; /* a custom value without the type custom */
        CHECK_RESULT(vorkal_profile_add(wanted, &refused), VORKAL_ERROR_INVALID_ARGUMENT);
        refused.named = 16; /* no such field */
        CHECK_RESULT(vorkal_profile_add(wanted, &refused), VORKAL_ERROR_INVALID_ARGUMENT);
    }
    scaling.kind = 99;
    CHECK_RESULT(vorkal_profile_add(wanted, &scaling), VORKAL_ERROR_INVALID_ARGUMENT);

    /* Enumeration 2: the apply's capture. Without room the results are kept, not made again. */
    CHECK_RESULT(vorkal_profile_apply(wrapper, wanted, NULL, 0, &count), VORKAL_ERROR_NO_ROOM);
    CHECK(count == 1);
    CHECK_RESULT(vorkal_profile_apply(wrapper, wanted, results, 8, &count), VORKAL_OK);
    CHECK(count == 1 && results[0].state == VORKAL_SETTING_APPLIED && results[0].has_value);
    CHECK(results[0].value.scaling.scaling_type == VORKAL_SCALING_CENTERED && results[0].wanted.target_id == 7);
    CHECK_RESULT(vorkal_profile_apply(wrapper, wanted, results, 8, &count), VORKAL_OK); /* enumeration 3 */
    CHECK(count == 0);

    /* Enumeration 4: the first poll, after the timeline attached display 8. */
    CHECK_RESULT(vorkal_topology_watch_create(wrapper, &watch), VORKAL_OK);
    CHECK_RESULT(vorkal_topology_watch_poll(watch, NULL, 0, &count), VORKAL_ERROR_NO_ROOM);
    CHECK(count == 3);
    changes[0].size = sizeof changes[0];
    CHECK_RESULT(vorkal_topology_watch_poll(watch, changes, 8, &count), VORKAL_OK);
    CHECK(count == 3 && changes[0].kind == VORKAL_ADAPTER_ADDED && changes[0].adapter.adapter_id.low_part == 4096);
    CHECK(changes[1].kind == VORKAL_DISPLAY_ATTACHED && changes[1].display.target_id == 7);
    CHECK(changes[2].kind == VORKAL_DISPLAY_ATTACHED && changes[2].display.target_id == 8);
    /* Enumeration 5: display 7 removed. */
    CHECK_RESULT(vorkal_topology_watch_poll(watch, changes, 8, &count), VORKAL_OK);
    CHECK(count == 1 && changes[0].kind == VORKAL_DISPLAY_REMOVED && changes[0].display.target_id == 7);
    CHECK_RESULT(vorkal_topology_watch_poll(watch, changes, 8, &count), VORKAL_OK);
    CHECK(count == 0);

    /* A closed wrapper's adapter listing fails: the capture fails (the profile kept as it was) and
     * the apply sets nothing, each with the listing's failure; once both answered OK, with an empty
     * profile and every setting "adapter not present". */
    CHECK_RESULT(vorkal_wrapper_close(wrapper), VORKAL_OK);
    CHECK_RESULT(vorkal_profile_capture(wrapper, captured), VORKAL_ERROR_FAILED);
    CHECK_RESULT(vorkal_last_error_operation(text, sizeof text, &needed), VORKAL_OK);
    CHECK(strcmp(text, "GetAdaptersInfo") == 0);
    CHECK_RESULT(vorkal_profile_settings(captured, NULL, 0, &count), VORKAL_ERROR_NO_ROOM);
    CHECK_RESULT(vorkal_profile_apply(wrapper, wanted, results, 8, &count), VORKAL_ERROR_FAILED);
    CHECK(count == 0);
    CHECK_RESULT(vorkal_last_error_operation(text, sizeof text, &needed), VORKAL_OK);
    CHECK(strcmp(text, "GetAdaptersInfo") == 0);

    vorkal_topology_watch_destroy(watch);
    vorkal_profile_destroy(wanted);
    vorkal_profile_destroy(captured);
    vorkal_wrapper_destroy(wrapper);
    return failures == 0 ? 0 : 1;
}

/* ---- Adapter names that fill the vendor's field (names.json) ------------------------------ */

/* Three adapters of the same ids: 232 'A' unterminated, 231 'A' (what a cut of the first would
 * read), and 200 bytes that are not UTF-8; each with display 7 at another scaling type. */
enum { kWholeName, kLookalike, kNotUtf8, kNoName };

static int name_of(const vorkal_setting* setting) {
    const size_t length = strlen(setting->adapter_name);
    if (length == 232 && strspn(setting->adapter_name, "A") == 232) {
        return kWholeName;
    }
    if (length == 231 && strspn(setting->adapter_name, "A") == 231) {
        return kLookalike;
    }
    /* every vendor byte one replacement character (or, under a code page, one character of it) */
    return (unsigned char)setting->adapter_name[0] >= 0x80 && length >= 400 ? kNotUtf8 : kNoName;
}

static vorkal_setting copied[64];

static int names(const char* simulator) {
    vorkal_wrapper* wrapper = open_session(simulator);
    vorkal_profile* captured = NULL;
    vorkal_profile* copy = NULL;
    vorkal_setting change;
    uint32_t count = 0;
    uint32_t copiedCount = 0;
    uint32_t perName[4] = {0, 0, 0, 0};
    uint32_t i;
    int whole = -1;
    int notUtf8 = -1;

    CHECK_RESULT(vorkal_profile_create(&captured), VORKAL_OK);
    CHECK_RESULT(vorkal_profile_capture(wrapper, captured), VORKAL_OK);
    settings[0].size = sizeof settings[0];
    CHECK_RESULT(vorkal_profile_settings(captured, settings, 64, &count), VORKAL_OK);
    for (i = 0; i < count; ++i) {
        const int name = name_of(&settings[i]);
        ++perName[name];
        if (settings[i].kind == VORKAL_SETTING_SCALING && name == kWholeName) {
            whole = (int)i;
        } else if (settings[i].kind == VORKAL_SETTING_SCALING && name == kNotUtf8) {
            notUtf8 = (int)i;
        }
    }
    /* Each adapter's settings carry its whole name. */
    CHECK(perName[kWholeName] >= 1 && perName[kWholeName] == perName[kLookalike]);
    CHECK(perName[kNotUtf8] == perName[kWholeName] && perName[kNoName] == 0);
    if (whole < 0 || notUtf8 < 0) {
        return 1;
    }

    /* Copied setting by setting, the profile is the same and matches the machine. */
    CHECK_RESULT(vorkal_profile_create(&copy), VORKAL_OK);
    change = settings[whole];
    memset(change.adapter_name, 'A', sizeof change.adapter_name); /* no zero: refused, not cut */
    CHECK_RESULT(vorkal_profile_add(copy, &change), VORKAL_ERROR_INVALID_ARGUMENT);
    for (i = 0; i < count; ++i) {
        CHECK_RESULT(vorkal_profile_add(copy, &settings[i]), VORKAL_OK);
    }
    copied[0].size = sizeof copied[0];
    CHECK_RESULT(vorkal_profile_settings(copy, copied, 64, &copiedCount), VORKAL_OK);
    CHECK(copiedCount == count && memcmp(copied, settings, count * sizeof settings[0]) == 0);
    results[0].size = sizeof results[0];
    CHECK_RESULT(vorkal_profile_diff(copy, captured, results, 8, &count), VORKAL_OK);
    CHECK(count == 0);
    CHECK_RESULT(vorkal_profile_apply(wrapper, copy, results, 8, &count), VORKAL_OK);
    CHECK(count == 0);

    /* A change of the profile forgets the results kept for a call without room: the next call
     * applies again. The first apply sets the first adapter's display; the second, after the
     * add, the third adapter's only. */
    change = settings[whole];
    change.scaling.scaling_type = VORKAL_SCALING_CENTERED;
    CHECK_RESULT(vorkal_profile_add(copy, &change), VORKAL_OK);
    CHECK_RESULT(vorkal_profile_apply(wrapper, copy, NULL, 0, &count), VORKAL_ERROR_NO_ROOM);
    CHECK(count == 1);
    change = settings[notUtf8];
    change.scaling.scaling_type = VORKAL_SCALING_STRETCHED;
    CHECK_RESULT(vorkal_profile_add(copy, &change), VORKAL_OK);
    CHECK_RESULT(vorkal_profile_apply(wrapper, copy, results, 8, &count), VORKAL_OK);
    CHECK(count == 1 && results[0].state == VORKAL_SETTING_APPLIED && name_of(&results[0].wanted) == kNotUtf8);
    CHECK(results[0].has_value && results[0].value.scaling.scaling_type == VORKAL_SCALING_STRETCHED);
    /* ... and the machine now holds both. */
    CHECK_RESULT(vorkal_profile_capture(wrapper, captured), VORKAL_OK);
    CHECK_RESULT(vorkal_profile_diff(copy, captured, results, 8, &count), VORKAL_OK);
    CHECK(count == 0);

    vorkal_profile_destroy(copy);
    vorkal_profile_destroy(captured);
    close_session(wrapper);
    return failures == 0 ? 0 : 1;
}

/* What an apply replaced comes back as a profile (vorkal_profile_undo), and the revert sets it
 * back, with a result of its own per setting. The setting is made by hand: the members its kind
 * does not name (feature, plan, video feature) are left zero. */
static int undo(const char* simulator) {
    vorkal_wrapper* wrapper = open_session(simulator);
    vorkal_profile* wanted = NULL;
    vorkal_profile* replaced = NULL;
    vorkal_profile* again = NULL;
    vorkal_setting scaling;
    uint32_t count = 0;

    memset(&scaling, 0, sizeof scaling);
    scaling.size = sizeof scaling;
    scaling.vendor_id = 0x7E57;
    scaling.device_id = 0x46A6;
    strcpy(scaling.adapter_name, "Watched Graphics");
    scaling.has_display = 1;
    scaling.target_id = 7;
    scaling.kind = VORKAL_SETTING_SCALING;
    scaling.video.size = sizeof scaling.video;
    scaling.scaling.size = sizeof scaling.scaling;
    scaling.scaling.scaling_type = VORKAL_SCALING_CENTERED;
    scaling.scaling.enable = 1;
    scaling.output_format.size = sizeof scaling.output_format;
    CHECK_RESULT(vorkal_profile_create(&wanted), VORKAL_OK);
    CHECK_RESULT(vorkal_profile_create(&replaced), VORKAL_OK);
    CHECK_RESULT(vorkal_profile_create(&again), VORKAL_OK);
    CHECK_RESULT(vorkal_profile_add(wanted, &scaling), VORKAL_OK);
    CHECK_RESULT(vorkal_profile_undo(wanted, replaced), VORKAL_OK); /* before any apply: empty */
    settings[0].size = sizeof settings[0];
    CHECK_RESULT(vorkal_profile_settings(replaced, settings, 64, &count), VORKAL_OK);
    CHECK(count == 0);

    results[0].size = sizeof results[0];
    CHECK_RESULT(vorkal_profile_apply(wrapper, wanted, results, 8, &count), VORKAL_OK);
    CHECK(count == 1 && results[0].state == VORKAL_SETTING_APPLIED && results[0].has_expected);
    CHECK(results[0].expected.scaling.scaling_type == VORKAL_SCALING_CENTERED && results[0].expected.scaling.enable);
    CHECK_RESULT(vorkal_profile_undo(wanted, replaced), VORKAL_OK);
    CHECK_RESULT(vorkal_profile_settings(replaced, settings, 64, &count), VORKAL_OK);
    CHECK(count == 1 && settings[0].target_id == 7 && settings[0].scaling.scaling_type == VORKAL_SCALING_STRETCHED);

    CHECK_RESULT(vorkal_profile_revert(wrapper, replaced, results, 8, &count), VORKAL_OK);
    CHECK(count == 1 && results[0].state == VORKAL_SETTING_APPLIED && results[0].has_value);
    CHECK(results[0].value.scaling.scaling_type == VORKAL_SCALING_STRETCHED);
    /* The revert's own undo is the applied value again. */
    CHECK_RESULT(vorkal_profile_undo(replaced, again), VORKAL_OK);
    CHECK_RESULT(vorkal_profile_settings(again, settings, 64, &count), VORKAL_OK);
    CHECK(count == 1 && settings[0].scaling.scaling_type == VORKAL_SCALING_CENTERED);
    CHECK_RESULT(vorkal_profile_undo(NULL, again), VORKAL_ERROR_INVALID_ARGUMENT);

    /* A list record smaller than this version's is refused. */
    {
        static unsigned char old[2 * sizeof(vorkal_setting_result)];
        uint32_t size = offsetof(vorkal_setting_result, match_differences);
        memcpy(old, &size, sizeof size);
        CHECK_RESULT(vorkal_profile_diff(wanted, replaced, (vorkal_setting_result*)(void*)old, 2, &count),
                     VORKAL_ERROR_INVALID_ARGUMENT);
    }

    vorkal_profile_destroy(again);
    vorkal_profile_destroy(replaced);
    vorkal_profile_destroy(wanted);
    close_session(wrapper);
    return failures == 0 ? 0 : 1;
}

/* The profile of <in>, copied setting by setting through its records into a new one, written as <out>. */
static int profile_records(const char* in, const char* out) {
    static vorkal_setting settings[256];
    vorkal_profile* read = NULL;
    vorkal_profile* copy = NULL;
    uint32_t count = 0;
    uint32_t i;
    CHECK_RESULT(vorkal_profile_create(&read), VORKAL_OK);
    CHECK_RESULT(vorkal_profile_create(&copy), VORKAL_OK);
    CHECK_RESULT(vorkal_profile_read_file(read, in), VORKAL_OK);
    settings[0].size = sizeof settings[0];
    CHECK_RESULT(vorkal_profile_settings(read, settings, 256, &count), VORKAL_OK);
    for (i = 0; i < count; ++i) {
        CHECK(settings[i].named != 0);
        CHECK_RESULT(vorkal_profile_add(copy, &settings[i]), VORKAL_OK);
    }
    CHECK_RESULT(vorkal_profile_write_file(copy, out), VORKAL_OK);
    vorkal_profile_destroy(copy);
    vorkal_profile_destroy(read);
    return failures == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "report") == 0) {
        return report(argv[2]);
    }
    if (argc == 3 && strcmp(argv[1], "faults") == 0) {
        /* A log file of this program's own, beside it: the gcc and clang builds run at once. */
        char logFile[1024];
        snprintf(logFile, sizeof logFile, "%s.log", argv[0]);
        return faults(argv[2], logFile);
    }
    if (argc == 3 && strcmp(argv[1], "extensions") == 0) {
        char file[1024];
        snprintf(file, sizeof file, "%s.profile.json", argv[0]);
        return extensions(argv[2], file);
    }
    if (argc == 3 && strcmp(argv[1], "names") == 0) {
        return names(argv[2]);
    }
    if (argc == 4 && strcmp(argv[1], "profile-copy") == 0) {
        vorkal_profile* profile = NULL;
        CHECK_RESULT(vorkal_profile_create(&profile), VORKAL_OK);
        CHECK_RESULT(vorkal_profile_read_file(profile, argv[2]), VORKAL_OK);
        CHECK_RESULT(vorkal_profile_write_file(profile, argv[3]), VORKAL_OK);
        vorkal_profile_destroy(profile);
        return failures == 0 ? 0 : 1;
    }
    if (argc == 4 && strcmp(argv[1], "profile-records") == 0) {
        return profile_records(argv[2], argv[3]);
    }
    if (argc == 3 && strcmp(argv[1], "undo") == 0) {
        return undo(argv[2]);
    }
    fprintf(stderr,
            "usage: c_interface_test report|faults|extensions|names|undo SIMULATOR, or profile-copy|profile-records "
            "IN OUT\n");
    return 2;
}
