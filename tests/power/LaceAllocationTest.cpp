// A LACE map buffer that cannot be allocated: std::bad_alloc reaches the caller, and no buffer
// stays behind. The test binary replaces the global allocation functions, which our library
// then uses too; allocations of one chosen size can be made to fail. POSIX only: a Windows
// DLL keeps the allocator of the runtime it was linked with.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "PowerFixture.h"

namespace {

// Allocations of `watchedSize` bytes are tracked while it is nonzero; the `failAt`-th of them
// from now fails (0: none).
std::size_t watchedSize = 0;
int failAt = 0;
int watchedLive = 0;
void* watched[16];

void Forget(void* address) {
    for (void*& slot : watched) {
        if (slot == address && address != nullptr) {
            slot = nullptr;
            --watchedLive;
        }
    }
}

} // namespace

void* operator new(std::size_t size) {
    if (watchedSize != 0 && size == watchedSize && failAt > 0 && --failAt == 0) {
        throw std::bad_alloc();
    }
    void* address = std::malloc(size == 0 ? 1 : size);
    if (address == nullptr) {
        throw std::bad_alloc();
    }
    if (watchedSize != 0 && size == watchedSize) {
        for (void*& slot : watched) {
            if (slot == nullptr) {
                slot = address;
                ++watchedLive;
                break;
            }
        }
    }
    return address;
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
// Not inlined: an optimizer that sees the free() inside takes it for the partner of operator new.
[[gnu::noinline]] void operator delete(void* address) noexcept {
    Forget(address);
    std::free(address);
}
void operator delete[](void* address) noexcept {
    operator delete(address);
}
void operator delete(void* address, std::size_t) noexcept {
    operator delete(address);
}
void operator delete[](void* address, std::size_t) noexcept {
    operator delete(address);
}
// The nothrow forms too, so that every form pairs with ours (a sanitizer tells the pairs apart).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* address, const std::nothrow_t&) noexcept {
    operator delete(address);
}
void operator delete[](void* address, const std::nothrow_t&) noexcept {
    operator delete(address);
}

namespace PowerTests {
namespace {

using SupportTests::Lace;

// More entries than the journal copies (512), so the journal never allocates this size.
constexpr std::uint32_t kEntries = 777;
constexpr std::size_t kBufferBytes = kEntries * 8;

class LaceAllocation : public PowerFixture {
protected:
    void SetUp() override {
        Lace lace = Lace{}.set_enabled(true).set_max_map_entries(kEntries);
        for (std::uint32_t i = 0; i < kEntries; ++i) {
            lace.add_entry({i, static_cast<std::uint8_t>(i)});
        }
        Enumerate(Scenario{}.add_adapter(Adapter{}.add_display(Display{}.set_supported_features(16).set_lace(lace))));
    }
    void TearDown() override {
        watchedSize = 0;
        failAt = 0;
        PowerFixture::TearDown();
    }
};

TEST_F(LaceAllocation, FailureOfEitherBufferReachesTheCallerWithNothingLeft) {
    struct Row {
        const char* name;
        bool isSet;
        int failAt;
        std::size_t queries;
    };
    const Row rows[] = {
        {"the buffer of the current values", false, 1, 1},
        {"the buffer sent back, the first one taken", true, 2, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sim.ClearJournal();
        VorkalApi::LaceSettingRequest request;
        request.IsSet = row.isSet;
        watchedSize = kBufferBytes;
        failAt = row.failAt;
        EXPECT_THROW(wrapper.GetSetLace(0, request), std::bad_alloc);
        EXPECT_EQ(failAt, 0) << "the allocation that was to fail never happened";
        watchedSize = 0;
        EXPECT_EQ(watchedLive, 0);
        EXPECT_EQ(sim.Calls("vklGetLACEConfig").size(), row.queries);
        EXPECT_TRUE(sim.Calls("vklSetLACEConfig").empty());
    }
    EXPECT_TRUE(NewLines().empty());

    // Nothing of the failed calls stands in the way of the next one.
    VorkalApi::LaceSettingRequest request;
    request.IsSet = true;
    EXPECT_TRUE(wrapper.GetSetLace(0, request));
}

} // namespace
} // namespace PowerTests

#endif // !defined(_WIN32)
