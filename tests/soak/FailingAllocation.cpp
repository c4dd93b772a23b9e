// The soak binary's allocator: the global allocation functions over malloc and free, refusing
// (with std::bad_alloc) any single allocation above 1 GiB. A count near 2^32-1 from chaos mode
// then fails the same way on every machine and under the sanitizers, whose own operator new
// ends the process instead of throwing; our library uses these functions too. POSIX only: a
// Windows DLL keeps the allocator of the runtime it was linked with.
#if !defined(_WIN32)

#include "support/ReplacedAllocation.h"

namespace {

constexpr std::size_t kLargestAllocation = std::size_t{1} << 30;

} // namespace

void* ReplacedAllocate(std::size_t size) noexcept {
    return size <= kLargestAllocation ? std::malloc(size) : nullptr;
}

#endif
