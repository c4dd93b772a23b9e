/* What a call of the C interface costs a C host, for the bindings' benchmark to set beside its
 * own calls (python/bench/call_cost.py):  c_call_cost <simulator> <seconds>
 * (VORKAL_SIM_SCENARIO: every-feature.json). The simulator runs in its fast mode. Prints one
 * line per operation, "name nanoseconds-per-call", the median of five runs of `seconds` / 5
 * each:
 *   get_current_scaling   vorkal_get_current_scaling of adapter 0's display 4352
 *   get_adapters_info     the adapters as a host reads them: the count, the list, and each
 *                         adapter's name and driver version (into buffers large enough)
 * Not a test: nothing is judged. */
#define _POSIX_C_SOURCE 200809L /* clock_gettime */

#include "vorkal.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { RUNS = 5 };

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static int read_scaling(vorkal_wrapper* wrapper) {
    vorkal_display_scaling_values scaling;
    memset(&scaling, 0, sizeof scaling);
    VORKAL_INIT(scaling);
    return vorkal_get_current_scaling(wrapper, 0, 4352, &scaling);
}

static int read_adapters(vorkal_wrapper* wrapper) {
    vorkal_adapter adapters[8];
    char text[256];
    uint32_t count = 0;
    uint32_t needed = 0;
    uint32_t i;
    int result = vorkal_get_adapters_info(wrapper, NULL, 0, &count);
    if (result != VORKAL_ERROR_NO_ROOM || count > 8) {
        return 1;
    }
    memset(adapters, 0, sizeof adapters);
    VORKAL_INIT(adapters[0]);
    result = vorkal_get_adapters_info(wrapper, adapters, count, &count);
    for (i = 0; result == VORKAL_OK && i < count; ++i) {
        if (adapters[i].has_name) {
            result = vorkal_adapter_name(wrapper, i, text, sizeof text, &needed);
        }
        if (result == VORKAL_OK && adapters[i].has_driver_version) {
            result = vorkal_adapter_driver_version(wrapper, i, text, sizeof text, &needed);
        }
    }
    return result;
}

static int compare(const void* a, const void* b) {
    const double x = *(const double*)a;
    const double y = *(const double*)b;
    return (x > y) - (x < y);
}

/* The median over the runs of nanoseconds per call. */
static double cost(int (*call)(vorkal_wrapper*), vorkal_wrapper* wrapper, double seconds) {
    double perCall[RUNS];
    int run;
    for (run = 0; run < RUNS; ++run) {
        const double start = now();
        double elapsed = 0;
        long calls = 0;
        do {
            int i;
            for (i = 0; i < 100; ++i) {
                if (call(wrapper) != VORKAL_OK) {
                    fprintf(stderr, "c_call_cost: a call failed\n");
                    exit(1);
                }
            }
            calls += 100;
            elapsed = now() - start;
        } while (elapsed < seconds / RUNS);
        perCall[run] = elapsed * 1e9 / (double)calls;
    }
    qsort(perCall, RUNS, sizeof perCall[0], compare);
    return perCall[RUNS / 2];
}

int main(int argc, char** argv) {
    vorkal_wrapper* wrapper = NULL;
    vorkal_display displays[8];
    uint32_t count = 0;
    void* simulator;
    void (*fastMode)(int);
    double seconds;
    if (argc != 3 || (seconds = atof(argv[2])) <= 0) {
        fprintf(stderr, "usage: c_call_cost <simulator> <seconds>\n");
        return 2;
    }
    if (vorkal_set_runtime_path(argv[1]) != VORKAL_OK || vorkal_wrapper_create(0, &wrapper) != VORKAL_OK ||
        vorkal_wrapper_open(wrapper) != VORKAL_OK || read_adapters(wrapper) != VORKAL_OK) {
        fprintf(stderr, "c_call_cost: the simulator did not open (VORKAL_SIM_SCENARIO?)\n");
        return 1;
    }
    memset(displays, 0, sizeof displays);
    VORKAL_INIT(displays[0]);
    if (vorkal_get_displays_info(wrapper, displays, 8, &count) != VORKAL_OK) {
        fprintf(stderr, "c_call_cost: no displays\n");
        return 1;
    }
    /* The simulator the loader loaded (the same module again), looked up as tests do. */
    simulator = dlopen(argv[1], RTLD_NOW);
    *(void**)&fastMode = simulator != NULL ? dlsym(simulator, "vklsim_set_fast_mode") : NULL;
    if (fastMode == NULL) {
        fprintf(stderr, "c_call_cost: %s is not the simulator\n", argv[1]);
        return 1;
    }
    fastMode(1);
    printf("get_current_scaling %.1f\n", cost(read_scaling, wrapper, seconds));
    printf("get_adapters_info %.1f\n", cost(read_adapters, wrapper, seconds));
    vorkal_wrapper_close(wrapper);
    vorkal_wrapper_destroy(wrapper);
    dlclose(simulator);
    return 0;
}
