/* Every generated function of the operations table, called once on the simulator given as the
 * argument (VORKAL_SIM_SCENARIO: the example scenario), in the table's order, on adapter 0 and
 * its first display, each with its record's default request (zero, its size set). One line per
 * call: "operation <C name> <name> <shape> <record> <in> <result>". The bindings' tests make the
 * same calls in the same order in a process of their own and must meet the same results
 * (python/tests/test_operations.py, dotnet/Tests). */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "vorkal.h"

/* Room for any record; a record's size may be larger than this version's own. */
static union {
    uint32_t size;
    unsigned char bytes[8192];
    double align;
} request;

static void* Fresh(void) {
    memset(&request, 0, sizeof request);
    request.size = (uint32_t)sizeof request;
    return &request;
}

static void Report(const char* cName, const char* name, const char* shape, const char* record, const char* in,
                   vorkal_result result) {
    printf("operation %s %s %s %s %s %d\n", cName, name, shape, record, strcmp(in, "()") == 0 ? "none" : "some",
           (int)result);
}

#define VORKAL_CALL_List(cName)
#define VORKAL_CALL_AdapterValue(cName) vorkal_##cName(wrapper, 0, Fresh())
#define VORKAL_CALL_AdapterRecord(cName) vorkal_##cName(wrapper, 0, Fresh())
#define VORKAL_CALL_DisplayRecord(cName) vorkal_##cName(wrapper, 0, display, Fresh())
#define VORKAL_CALL_Display(cName) vorkal_##cName(wrapper, 0, display)
#define VORKAL_REPORT_List(name, shape, Record, cName, ins)
#define VORKAL_REPORT_AdapterValue(name, shape, Record, cName, ins)                                                    \
    Report(#cName, #name, #shape, #Record, #ins, VORKAL_CALL_##shape(cName));
#define VORKAL_REPORT_AdapterRecord VORKAL_REPORT_AdapterValue
#define VORKAL_REPORT_DisplayRecord VORKAL_REPORT_AdapterValue
#define VORKAL_REPORT_Display VORKAL_REPORT_AdapterValue
#define VORKAL_OPERATION(name, shape, Record, needs, cName, ins, outs, reads, writes, throws, argument, doc)           \
    VORKAL_REPORT_##shape(name, shape, Record, cName, ins)

int main(int argc, char** argv) {
    vorkal_wrapper* wrapper = NULL;
    vorkal_adapter adapters[8];
    vorkal_display displays[16];
    uint32_t count = 0;
    uint32_t display = 0;
    uint32_t i = 0;
    if (argc != 2 || vorkal_set_runtime_path(argv[1]) != VORKAL_OK || vorkal_wrapper_create(0, &wrapper) != VORKAL_OK ||
        vorkal_wrapper_open(wrapper) != VORKAL_OK) {
        fprintf(stderr, "usage: c_operation_calls SIMULATOR (and a simulator that opens)\n");
        return 2;
    }
    adapters[0].size = (uint32_t)sizeof adapters[0];
    displays[0].size = (uint32_t)sizeof displays[0];
    if (vorkal_get_adapters_info(wrapper, adapters, 8, &count) != VORKAL_OK ||
        vorkal_get_displays_info(wrapper, displays, 16, &count) != VORKAL_OK) {
        fprintf(stderr, "c_operation_calls: no inventory\n");
        return 1;
    }
    for (i = count; i-- > 0;) {
        if (displays[i].adapter_index == 0) {
            display = displays[i].target_id;
        }
    }
#include "wrapper/Operations.inc"
    vorkal_wrapper_close(wrapper);
    vorkal_wrapper_destroy(wrapper);
    return fflush(stdout) == 0 ? 0 : 1;
}
