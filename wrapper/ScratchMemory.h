// Scratch memory for the lists and records one call builds and drops before it returns: a
// block inside the object, so on the caller's stack, handed out front to back and never given
// back piecemeal; what does not fit comes from the heap and goes back when the object goes.
// Internal to the library.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <new>
#include <optional>

namespace VorkalApi {

// The block is handed out by this class itself rather than by a monotonic_buffer_resource over
// it: that one's allocation and release, out of line in the standard library, cost each
// per-display operation about a hundred instructions a call, more than the walk itself. Only
// what spills uses one, made when the first spill comes.
template <std::size_t Bytes>
class ScratchMemory final : public std::pmr::memory_resource {
public:
    ScratchMemory() = default;
    ScratchMemory(const ScratchMemory&) = delete;
    ScratchMemory& operator=(const ScratchMemory&) = delete;
    ~ScratchMemory() override = default;

    std::pmr::memory_resource* Resource() { return this; }

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        // The block starts aligned for any ordinary type; a stricter alignment goes to the heap.
        const std::size_t start = (used_ + alignment - 1) & ~(alignment - 1);
        if (alignment <= alignof(std::max_align_t) && start <= Bytes && bytes <= Bytes - start) {
            used_ = start + bytes;
            return buffer_ + start;
        }
        if (!spilled_) {
            // The heap beyond the block is always operator new, whatever default resource a host sets.
            spilled_.emplace(std::pmr::new_delete_resource());
        }
        return spilled_->allocate(bytes, alignment);
    }
    void do_deallocate(void*, std::size_t, std::size_t) override {} // all of it goes with the object
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    alignas(std::max_align_t) std::byte buffer_[Bytes];
    std::size_t used_ = 0;
    std::optional<std::pmr::monotonic_buffer_resource> spilled_;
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
