// The global allocation functions of a test binary, replaced over one hook: include this header
// in exactly one source of the binary, which defines ReplacedAllocate. Our library, the
// simulator and the test code then all allocate through the hook (POSIX: a Windows DLL keeps
// the allocator of the runtime it was linked with). Every form is replaced, so each new pairs
// with its delete (a sanitizer tells the pairs apart).
#pragma once

#include <cstdlib>
#include <new>

// Returns the memory for `size` bytes (never 0), or null when the allocation is to fail.
void* ReplacedAllocate(std::size_t size) noexcept;

void* operator new(std::size_t size) {
    if (void* address = ReplacedAllocate(size == 0 ? 1 : size)) {
        return address;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return ReplacedAllocate(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return ReplacedAllocate(size == 0 ? 1 : size);
}
// Every delete frees through one function that is not inlined: an optimizer that sees the free()
// inside takes it for the partner of operator new (g++ -O2 and above then refuse the pair as
// mismatched).
[[gnu::noinline]] inline void ReplacedFree(void* address) noexcept {
    std::free(address);
}
void operator delete(void* address) noexcept {
    ReplacedFree(address);
}
void operator delete[](void* address) noexcept {
    ReplacedFree(address);
}
void operator delete(void* address, std::size_t) noexcept {
    ReplacedFree(address);
}
void operator delete[](void* address, std::size_t) noexcept {
    ReplacedFree(address);
}
void operator delete(void* address, const std::nothrow_t&) noexcept {
    ReplacedFree(address);
}
void operator delete[](void* address, const std::nothrow_t&) noexcept {
    ReplacedFree(address);
}
