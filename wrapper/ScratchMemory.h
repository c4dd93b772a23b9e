// Scratch memory for the lists and records one call builds and drops before it returns: a
// block inside the object, so on the caller's stack, handed out front to back and never given
// back piecemeal; what does not fit comes from the heap and goes back when the object goes.
// Internal to the library.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <new>

namespace VorkalApi {

template <std::size_t Bytes>
class ScratchMemory {
public:
    ScratchMemory() = default;
    ScratchMemory(const ScratchMemory&) = delete;
    ScratchMemory& operator=(const ScratchMemory&) = delete;

    std::pmr::memory_resource* Resource() { return &resource_; }

private:
    alignas(std::max_align_t) std::byte buffer_[Bytes];
    // The heap beyond the block is always operator new, whatever default resource a host sets.
    std::pmr::monotonic_buffer_resource resource_{buffer_, sizeof buffer_, std::pmr::new_delete_resource()};
};

// Reserves room for `count` elements when the memory can be had; otherwise leaves `list` as it
// is, to grow as elements come. A reservation sized by a vendor count is a guess, never a need,
// and a guess too large to allocate is no failure of the operation.
template <class List>
void ReserveIfPossible(List& list, std::size_t count) noexcept {
    try {
        list.reserve(count);
    } catch (const std::bad_alloc&) {
    }
}

} // namespace VorkalApi
