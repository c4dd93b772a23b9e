/* A C host of several threads, each on its own vorkal_wrapper over the one loaded simulator,
 * as vorkal.h allows:  c_threads_host <simulator> <log folder>   (VORKAL_SIM_SCENARIO:
 * faults.json). Each worker takes the inventories on its open wrapper, reads, meets a
 * range error and a logged failure of its own and checks that its last error is that one while
 * the others meet theirs; one more thread logs and moves the log file meanwhile. The tsan stage
 * runs it built with ThreadSanitizer, which fails it on any report; elsewhere it is a plain run
 * that must pass its checks. */
#include "vorkal.h"

#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <string.h>

enum { WORKERS = 4, ROUNDS = 25 };

static atomic_int failures;
static atomic_int linesSeen;
static const char* logFolder;

static void check(int condition, const char* what, int line) {
    if (!condition) {
        fprintf(stderr, "c_threads_host:%d: check failed: %s\n", line, what);
        atomic_fetch_add(&failures, 1);
    }
}
#define CHECK(condition) check((condition) != 0, #condition, __LINE__)
#define FRESH(record) (memset(&(record), 0, sizeof(record)), VORKAL_INIT(record))

static void count_line(void* context, const char* line) {
    (void)context;
    if (strstr(line, " |") != NULL) {
        atomic_fetch_add(&linesSeen, 1);
    }
}

/* The thread's last error is the one its own last call met. */
static void expect_last_error(vorkal_result result, uint32_t code, const char* operation) {
    vorkal_error error;
    char text[128] = "";
    uint32_t needed = 0;
    FRESH(error);
    CHECK(vorkal_last_error(&error) == VORKAL_OK);
    CHECK(error.result == result && error.code == code);
    CHECK(vorkal_last_error_operation(text, sizeof text, &needed) == VORKAL_OK && strcmp(text, operation) == 0);
}

static void* work(void* argument) {
    vorkal_wrapper* wrapper = argument;
    vorkal_display displays[4];
    vorkal_adapter adapters[4];
    uint32_t count = 0;
    int round;
    for (round = 0; round < ROUNDS; ++round) {
        vorkal_power_optimization_settings caps;
        vorkal_video_settings_request video;
        vorkal_display_scaling_values scaling;
        vorkal_dpst_setting_request dpst;
        char name[64] = "";
        uint32_t needed = 0;

        FRESH(adapters[0]);
        CHECK(vorkal_get_adapters_info(wrapper, adapters, 4, &count) == VORKAL_OK && count == 2);
        CHECK(vorkal_adapter_name(wrapper, 1, name, sizeof name, &needed) == VORKAL_OK &&
              strcmp(name, "Failing Graphics") == 0);
        FRESH(displays[0]);
        CHECK(vorkal_get_displays_info(wrapper, displays, 4, &count) == VORKAL_OK && count == 2);

        FRESH(caps);
        CHECK(vorkal_get_power_optimization_caps(wrapper, 0, &caps) == VORKAL_OK && caps.lace && !caps.dpst);
        FRESH(scaling);
        CHECK(vorkal_get_current_scaling(wrapper, 0, 10, &scaling) == VORKAL_OK);

        /* A range error of this thread's own, then a logged failure, each its last error. */
        FRESH(video);
        video.is_set = 1;
        video.setting = VORKAL_VIDEO_TOTAL_COLOR_CORRECTION;
        CHECK(vorkal_get_set_video_setting(wrapper, 0, &video) == VORKAL_ERROR_RANGE);
        expect_last_error(VORKAL_ERROR_RANGE, 0, "GetSetVideoSetting");
        FRESH(dpst);
        CHECK(vorkal_get_set_dpst(wrapper, 1, &dpst) == VORKAL_ERROR_FAILED);
        expect_last_error(VORKAL_ERROR_FAILED, 0x40000001u, "IsBkltOrOpstSupported");
        CHECK(vorkal_log_info("a worker's line") == VORKAL_OK);
    }
    return NULL;
}

/* Logs and moves the log file while the workers run. */
static void* move_log(void* argument) {
    char path[4096];
    int round;
    (void)argument;
    for (round = 0; round < ROUNDS; ++round) {
        snprintf(path, sizeof path, "%s/threads-%d.log", logFolder, round % 3);
        CHECK(vorkal_set_log_file_path(path) == VORKAL_OK);
        CHECK(vorkal_log_error("the mover's line") == VORKAL_OK);
    }
    return NULL;
}

int main(int argc, char** argv) {
    vorkal_wrapper* wrappers[WORKERS];
    pthread_t threads[WORKERS + 1];
    int i;
    if (argc != 3) {
        fprintf(stderr, "usage: c_threads_host <simulator> <log folder>\n");
        return 2;
    }
    logFolder = argv[2];
    /* Before any thread logs, as vorkal.h asks. */
    CHECK(vorkal_set_log_callback(count_line, NULL) == VORKAL_OK);
    CHECK(vorkal_set_runtime_path(argv[1]) == VORKAL_OK);
    /* The opens (the first loads the simulator, the others share it) and the closes are the main
     * thread's: a successful close would unload the library under the workers' wrappers. */
    for (i = 0; i < WORKERS; ++i) {
        CHECK(vorkal_wrapper_create(0, &wrappers[i]) == VORKAL_OK);
        CHECK(vorkal_wrapper_open(wrappers[i]) == VORKAL_OK);
    }
    for (i = 0; i < WORKERS; ++i) {
        CHECK(pthread_create(&threads[i], NULL, work, wrappers[i]) == 0);
    }
    CHECK(pthread_create(&threads[WORKERS], NULL, move_log, NULL) == 0);
    for (i = 0; i <= WORKERS; ++i) {
        CHECK(pthread_join(threads[i], NULL) == 0);
    }
    for (i = 0; i < WORKERS; ++i) {
        vorkal_wrapper_close(wrappers[i]);
        vorkal_wrapper_destroy(wrappers[i]);
    }
    CHECK(vorkal_set_log_callback(NULL, NULL) == VORKAL_OK);
    /* Each worker logs its line and a failure each round, the mover its line. */
    CHECK(atomic_load(&linesSeen) >= WORKERS * ROUNDS * 2 + ROUNDS);
    if (atomic_load(&failures) != 0) {
        fprintf(stderr, "c_threads_host: %d checks failed\n", atomic_load(&failures));
        return 1;
    }
    puts("c_threads_host: every check passed");
    return 0;
}
