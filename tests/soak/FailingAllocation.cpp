// The soak binary's allocator: the global allocation functions over malloc and free, refusing
// (with std::bad_alloc) any single allocation above 1 GiB. A count near 2^32-1 from chaos mode
// then fails the same way on every machine and under the sanitizers, whose own operator new
// ends the process instead of throwing; our library uses these functions too. POSIX only: a
// Windows DLL keeps the allocator of the runtime it was linked with.
#if !defined(_WIN32)

#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kLargestAllocation = std::size_t{1} << 30;

void* Allocate(std::size_t size) {
    void* address = size <= kLargestAllocation ? std::malloc(size == 0 ? 1 : size) : nullptr;
    if (address == nullptr) {
        throw std::bad_alloc();
    }
    return address;
}

void* AllocateOrNull(std::size_t size) noexcept {
    return size <= kLargestAllocation ? std::malloc(size == 0 ? 1 : size) : nullptr;
}

} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size);
}
void operator delete(void* address) noexcept {
    std::free(address);
}
void operator delete[](void* address) noexcept {
    std::free(address);
}
void operator delete(void* address, std::size_t) noexcept {
    std::free(address);
}
void operator delete[](void* address, std::size_t) noexcept {
    std::free(address);
}
void operator delete(void* address, const std::nothrow_t&) noexcept {
    std::free(address);
}
void operator delete[](void* address, const std::nothrow_t&) noexcept {
    std::free(address);
}

#endif
