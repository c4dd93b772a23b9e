/* The layout of every public record as vorkal.h gives it, from the records table: one line per
 * record ("record <name> <Python class> <C# struct> <size>") followed by one per field
 * ("field <name> <offset> <size>"), the byte size first for a sized record. The bindings' tests
 * compare their own records with it (python/tests/test_layout.py, dotnet/Tests). */
#include <stddef.h>
#include <stdio.h>

#include "vorkal.h"

#define VORKAL_LAYOUT_SIZE_Sized                                                                                       \
    printf("field size %u %u\n", (unsigned)offsetof(R, size), (unsigned)sizeof(((R*)0)->size));
#define VORKAL_LAYOUT_SIZE_Plain
/* Each record opens a block of its own, where R names it, closing the one before. */
#define VORKAL_RECORD(name, python, csharp, cpp, direction, layout, doc)                                               \
    }                                                                                                                  \
    {                                                                                                                  \
        typedef vorkal_##name R;                                                                                       \
        printf("record %s %s %s %u\n", #name, #python, #csharp, (unsigned)sizeof(R));                                  \
        VORKAL_LAYOUT_SIZE_##layout
#define VORKAL_FIELD(cType, name, python, csharp, cpp, doc)                                                            \
    printf("field %s %u %u\n", #name, (unsigned)offsetof(R, name), (unsigned)sizeof(((R*)0)->name));
#define VORKAL_FIELD_NOTE(doc)

int main(void) {
    {
#include "capi/Records.inc"
    }
    return fflush(stdout) == 0 ? 0 : 1;
}
