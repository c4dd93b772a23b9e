// Replaces the global operator new and delete (the plain, array and nothrow forms) for the whole
// process. The binary exports them, so the dynamic linker binds our library's and the
// simulator's calls here too. Single-threaded like everything it measures: a plain counter.
#include "CountingAllocator.h"

#include <cstdlib>
#include <new>

namespace {

std::uint64_t allocations = 0;

void* Allocate(std::size_t size) {
    ++allocations;
    // malloc(0) may give null; operator new must give a distinct pointer.
    return std::malloc(size != 0 ? size : 1);
}

} // namespace

namespace Bench {

std::uint64_t AllocationCount() {
    return allocations;
}

} // namespace Bench

void* operator new(std::size_t size) {
    if (void* memory = Allocate(size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    return ::operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete[](void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
