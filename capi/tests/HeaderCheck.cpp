/* vorkal.h on its own, as C99 and (HeaderCheck.cpp) as C++: it must compile warning-free. */
#include "vorkal.h"
#include "vorkal.h" /* twice: the include guard */

int vorkal_header_check(void);
int vorkal_header_check(void) {
    vorkal_adapter adapter;
    VORKAL_INIT(adapter);
    return (int)adapter.size;
}
