// Planted faults. Nothing here lives in the frame that faults: a fault
// guard's jump out of it skips no destructor and leaves no lock held.
#include "sim/Faults.h"

#include "platform/Platform.h"
#include "sim/Core.h"
#include "sim/SimControl.h"

namespace VorkalSim {
namespace {

// A small, non-null, aligned address, so that the sanitizers' null and alignment checks stay
// quiet and the process takes the fault itself. Read through a volatile so the compiler cannot
// prove it bad and drop the access.
volatile std::uintptr_t badAddress = 0x10;

[[gnu::noinline]] void WriteBadAddress() {
    *reinterpret_cast<volatile int*>(badAddress) = 1;
}

// Divides in the processor itself: a division written in C++ would be the sanitizer's to
// report, not the processor's to fault on.
[[gnu::noinline]] void DivideByZero() {
#if defined(__x86_64__)
    asm volatile("xorl %%ecx, %%ecx\n\tmovl $1, %%eax\n\tcltd\n\tidivl %%ecx" ::: "eax", "ecx", "edx", "cc");
#else
    volatile int zero = 0;
    volatile int quotient = 1 / zero;
    (void)quotient;
#endif
}

#if defined(_WIN32)
// One frame larger than any thread's stack. Its stack probe walks down page by page and reaches
// the end of the stack while the stack pointer is still at the caller's frame, so the system has
// room to dispatch the overflow. Under Wine 8 a deep recursion's overflow, raised with the stack
// pointer already in the last page, cannot be dispatched at all: the exception's frame (about
// 5.8 KB with the processor's extended state) must fit above that page, and Wine ends the thread.
[[gnu::noinline]] void OverflowInOneFrame() {
    volatile char frame[256u << 20];
    frame[0] = 0;
    frame[sizeof frame - 1] = 0;
}
#else
// Each frame keeps a buffer the compiler cannot drop, and the depth never reaches its end.
volatile std::uint64_t recursionEnd = UINT64_MAX;
[[gnu::noinline]] std::uint64_t Recurse(std::uint64_t depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth == recursionEnd) {
        return frame[0];
    }
    return Recurse(depth + 1) + static_cast<std::uint64_t>(frame[0]);
}
#endif

} // namespace

void RaiseFault(std::uint32_t kind) {
    switch (kind) {
        case VKLSIM_FAULT_DIVIDE:
            DivideByZero();
            break;
        case VKLSIM_FAULT_ILLEGAL_INSTRUCTION:
            __builtin_trap();
        case VKLSIM_FAULT_STACK_OVERFLOW:
#if defined(_WIN32)
            OverflowInOneFrame();
#else
            Recurse(0);
#endif
            break;
        default:
            WriteBadAddress();
            break;
    }
    __builtin_trap(); // not reached: each fault above ends the call
}

void ProbeBadAddress() {
    Platform::IsReadable(reinterpret_cast<const void*>(badAddress), sizeof(int));
}

} // namespace VorkalSim

using namespace VorkalSim;

extern "C" {

int vklsim_set_fault_kind(const char* function, uint32_t kind, uint32_t nth) {
    if (function == nullptr || !IsLoaderFunction(function) || kind > VKLSIM_FAULT_HANDLED) {
        return -1;
    }
    TheState().faults.insert_or_assign(function, Injection{kind, nth, 0});
    return 0;
}

} // extern "C"
