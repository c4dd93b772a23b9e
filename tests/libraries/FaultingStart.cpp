// A library whose start-up code makes an invalid memory access: the fault comes while the
// system loader loads it, inside the loader's own work (the dynamic linker's constructors on
// POSIX, the DLL's entry point on Windows).
#include <cstdint>

namespace {

volatile std::uintptr_t badAddress = 0x10;

struct FaultAtStart {
    FaultAtStart() { *reinterpret_cast<volatile int*>(badAddress) = 1; }
};
const FaultAtStart faultAtStart;

} // namespace
