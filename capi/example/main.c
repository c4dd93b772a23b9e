/* A C host of the installed library: lists the adapters and displays and reads each display's
 * current scaling, on the vendor library whose full path is the argument.
 *   vorkal-c-example <vendor library>                  */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vorkal.h"

/* Prints the thread's last failure after a call that did not succeed. */
static int report(const char* call, vorkal_result result) {
    /* Starts empty because a message that needs more than these 256 bytes is not copied; the line
       is then printed without it. */
    char message[256] = "";
    uint32_t needed = 0;
    vorkal_last_error_message(message, sizeof message, &needed);
    fprintf(stderr, "%s answered %d: %s\n", call, (int)result, message);
    /* Serves as the exit status, so callers can return it directly. */
    return 1;
}

int main(int argc, char** argv) {
    /* The three pointers start as NULL because the cleanup at the end runs before some of them are
       set. */
    vorkal_wrapper* wrapper = NULL;
    vorkal_adapter* adapters = NULL;
    vorkal_display* displays = NULL;
    uint32_t adapter_count = 0;
    uint32_t display_count = 0;
    uint32_t i;
    vorkal_result result;
    int status = 0;

    if (argc != 2) {
        fprintf(stderr, "usage: vorkal-c-example VENDOR_LIBRARY\n");
        return 2;
    }
    /* Has to come before the open, which is when the loader reads the path. Nothing is held yet,
       so a failure returns at once. */
    if ((result = vorkal_set_runtime_path(argv[1])) != VORKAL_OK)
        return report("vorkal_set_runtime_path", result);
    if ((result = vorkal_wrapper_create(0, &wrapper)) != VORKAL_OK)
        return report("vorkal_wrapper_create", result);
    if ((result = vorkal_wrapper_open(wrapper)) != VORKAL_OK) {
        status = report("vorkal_wrapper_open", result);
        /* Skips the close, as the library was not opened, but still releases the handle. */
        goto destroy;
    }

    /* A list: ask for its length, then copy it (the second call does not enumerate again). */
    result = vorkal_get_adapters_info(wrapper, NULL, 0, &adapter_count);
    if (result != VORKAL_ERROR_NO_ROOM) {
        status = report("vorkal_get_adapters_info", result);
        goto close;
    }
    adapters = calloc(adapter_count, sizeof *adapters);
    if (adapters == NULL)
        goto close;
    /* Only the first record carries the size; it speaks for the whole array. */
    adapters[0].size = sizeof *adapters;
    if ((result = vorkal_get_adapters_info(wrapper, adapters, adapter_count, &adapter_count)) != VORKAL_OK) {
        status = report("vorkal_get_adapters_info", result);
        goto close;
    }
    for (i = 0; i < adapter_count; ++i) {
        char name[256] = "";
        uint32_t needed = 0;
        vorkal_adapter_name(wrapper, i, name, sizeof name, &needed); /* "" when it does not fit */
        printf("adapter %u: %s (vendor 0x%04X, device 0x%04X)\n", (unsigned)adapters[i].adapter_index, name,
               (unsigned)adapters[i].vendor_id, (unsigned)adapters[i].device_id);
    }

    result = vorkal_get_displays_info(wrapper, NULL, 0, &display_count);
    /* Unlike VORKAL_ERROR_NO_ROOM, VORKAL_OK here means an empty list: nothing is allocated and
       the loop below does not run. */
    if (result == VORKAL_ERROR_NO_ROOM) {
        displays = calloc(display_count, sizeof *displays);
        if (displays == NULL)
            goto close;
        displays[0].size = sizeof *displays;
        result = vorkal_get_displays_info(wrapper, displays, display_count, &display_count);
    }
    if (result != VORKAL_OK) {
        status = report("vorkal_get_displays_info", result);
        goto close;
    }
    for (i = 0; i < display_count; ++i) {
        vorkal_display_scaling_values scaling;
        memset(&scaling, 0, sizeof scaling);
        VORKAL_INIT(scaling);
        result = vorkal_get_current_scaling(wrapper, displays[i].adapter_index, displays[i].target_id, &scaling);
        if (result == VORKAL_OK) {
            printf("display %u on adapter %u: scaling type %u\n", (unsigned)displays[i].target_id,
                   (unsigned)displays[i].adapter_index, (unsigned)scaling.scaling_type);
        } else {
            /* One display that fails does not stop the others, but the program still ends with 1. */
            status = report("vorkal_get_current_scaling", result);
        }
    }

/* The labels undo the steps in reverse order, and a jump enters at the first step that has
   something to undo. free accepts the NULL of a list that was never allocated. */
close:
    vorkal_wrapper_close(wrapper);
destroy:
    vorkal_wrapper_destroy(wrapper);
    free(adapters);
    free(displays);
    return status;
}
