// A handle table or row that cannot be allocated for the vendor's count is a logged result of
// the inventory, never an exception: the test binary replaces the global allocation functions,
// which our library then uses too, and fails the one allocation of a chosen size. The counts
// are picked so that no other allocation of the operation has that size. POSIX only: a
// Windows DLL keeps the allocator of the runtime it was linked with.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>

#include "support/FailureLines.h"
#include "support/ReplacedAllocation.h"
#include "support/WrapperFixture.h"
#include "support/WrapperTestAccess.h"

namespace {

// The next allocation of exactly `failSize` bytes fails (0: none); `failed` tells it happened.
std::size_t failSize = 0;
bool failed = false;
// Allocations of exactly `countedSizes[i]` bytes are counted in `madeOfSize[i]` (0: none).
std::size_t countedSizes[2] = {};
std::size_t madeOfSize[2] = {};

} // namespace

void* ReplacedAllocate(std::size_t size) noexcept {
    for (std::size_t i = 0; i < std::size(countedSizes); ++i) {
        if (size == countedSizes[i]) {
            ++madeOfSize[i];
        }
    }
    if (failSize != 0 && size == failSize) {
        failSize = 0;
        failed = true;
        return nullptr;
    }
    return std::malloc(size);
}

namespace WrapperTests {
namespace {

using SupportTests::Adapter;
using SupportTests::Display;
namespace FailureLines = SupportTests::FailureLines;
using SupportTests::Scenario;
using VorkalApi::WrapperTestAccess;

constexpr std::uint32_t kAdapters = 37;
constexpr std::uint32_t kDisplays = 41;
using DisplayTableEntry = std::optional<std::vector<_vkl_display_output_handle_t*>>;

// Adapter 0 has kDisplays displays, adapter 1 one, the others none.
Scenario ManyAdapters(std::uint32_t adapters = kAdapters) {
    Scenario scenario;
    for (std::uint32_t i = 0; i < adapters; ++i) {
        Adapter adapter;
        const std::uint32_t displays = i == 0 ? kDisplays : i == 1 ? 1 : 0;
        for (std::uint32_t j = 0; j < displays; ++j) {
            adapter.add_display(Display{}.set_target_id(100 * i + j));
        }
        scenario.add_adapter(adapter);
    }
    return scenario;
}

class AllocationFailure : public SupportTests::WrapperFixture {
protected:
    void SetUp() override { Open(ManyAdapters()); }
    void TearDown() override {
        failSize = 0;
        std::fill(std::begin(countedSizes), std::end(countedSizes), 0);
        SupportTests::WrapperFixture::TearDown();
    }
    // Runs `call` with the next allocation of `size` bytes failing, and expects that it failed.
    template <class Call>
    auto Failing(std::size_t size, Call&& call) {
        failed = false;
        failSize = size;
        auto result = call();
        failSize = 0;
        EXPECT_TRUE(failed) << "no allocation of " << size << " bytes was made";
        return result;
    }
};

constexpr std::size_t kAdapterTableSize = kAdapters * sizeof(_vkl_device_adapter_handle_t*);
constexpr std::size_t kDisplayTableSize = kAdapters * sizeof(DisplayTableEntry);

// Tables of another count are made anew, and one that cannot be had leaves the earlier ones.
TEST_F(AllocationFailure, EitherHandleTableLeavesBothTablesAsTheyWere) {
    struct Row {
        const char* name;
        std::size_t size;
    };
    const Row rows[] = {
        {"the adapter handle table", kAdapterTableSize},
        {"the display handle table", kDisplayTableSize},
    };
    sim.Load(ManyAdapters(kAdapters - 1));
    ASSERT_EQ(wrapper.GetAdaptersInfo().size(), kAdapters - 1);
    ASSERT_FALSE(wrapper.GetDisplaysInfo().empty());
    sim.Load(ManyAdapters());
    const auto adapterTable = WrapperTestAccess::AdapterHandles(wrapper);
    const auto row = *WrapperTestAccess::DisplayRow(wrapper, 0);
    for (const Row& case_ : rows) {
        SCOPED_TRACE(case_.name);
        MarkLog();
        sim.ClearJournal();
        std::vector<VorkalApi::GfxAdapter> adapters;
        EXPECT_NO_THROW(adapters = Failing(case_.size, [&] { return wrapper.GetAdaptersInfo(); }));
        EXPECT_TRUE(adapters.empty());
        EXPECT_EQ(NewLines(), FailureLines::LinesOf(FailureLines::AdapterTablesNotAllocated, 0, {.count = "37"}));
        EXPECT_EQ(sim.Calls("vklEnumerateDevices").size(), 1u); // the handles are never asked for
        EXPECT_EQ(WrapperTestAccess::AdapterHandles(wrapper), adapterTable);
        ASSERT_NE(WrapperTestAccess::DisplayRow(wrapper, 0), nullptr);
        EXPECT_EQ(*WrapperTestAccess::DisplayRow(wrapper, 0), row);
        EXPECT_EQ(WrapperTestAccess::DisplayTableSize(wrapper), kAdapters - 1);
    }
}

// A new enumeration of as many adapters as the tables hold reuses their storage; of another
// count it makes both anew. Either way every row is absent afterwards.
TEST_F(AllocationFailure, OnlyAnotherCountAllocatesTheHandleTables) {
    struct Row {
        const char* name;
        std::uint32_t earlierAdapters;
        std::size_t allocationsOfEachTable;
    };
    const Row rows[] = {
        {"the same count", kAdapters, 0},
        {"a smaller count before", kAdapters - 1, 1},
        {"a larger count before", kAdapters + 1, 1},
    };
    for (const Row& case_ : rows) {
        SCOPED_TRACE(case_.name);
        sim.Load(ManyAdapters(case_.earlierAdapters));
        ASSERT_EQ(wrapper.GetAdaptersInfo().size(), case_.earlierAdapters);
        ASSERT_EQ(wrapper.GetDisplaysInfo().size(), kDisplays + 1);
        ASSERT_NE(WrapperTestAccess::DisplayRow(wrapper, 0), nullptr);
        sim.Load(ManyAdapters());
        sim.SetJournal(0); // its copies of the handle array would be counted too
        countedSizes[0] = kAdapterTableSize;
        countedSizes[1] = kDisplayTableSize;
        madeOfSize[0] = madeOfSize[1] = 0;
        const auto adapters = wrapper.GetAdaptersInfo();
        countedSizes[0] = countedSizes[1] = 0;
        EXPECT_EQ(adapters.size(), kAdapters);
        EXPECT_EQ(madeOfSize[0], case_.allocationsOfEachTable) << "adapter handle table";
        EXPECT_EQ(madeOfSize[1], case_.allocationsOfEachTable) << "display handle table";
        EXPECT_EQ(WrapperTestAccess::DisplayTableSize(wrapper), kAdapters);
        for (std::uint32_t i = 0; i < kAdapters; ++i) {
            EXPECT_EQ(WrapperTestAccess::DisplayRow(wrapper, i), nullptr) << "row " << i;
        }
        EXPECT_EQ(std::count(WrapperTestAccess::AdapterHandles(wrapper).begin(),
                             WrapperTestAccess::AdapterHandles(wrapper).end(), nullptr),
                  0);
    }
}

// The kept tables are what new ones would be before the vendor writes into them: when the
// handles are not given, every entry is null, not the earlier enumeration's handle.
TEST_F(AllocationFailure, KeptTablesHoldNoEarlierHandleWhenTheHandleQueryFails) {
    ASSERT_EQ(wrapper.GetAdaptersInfo().size(), kAdapters);
    ASSERT_FALSE(wrapper.GetDisplaysInfo().empty());
    const auto* const storage = WrapperTestAccess::AdapterHandles(wrapper).data();
    sim.FailCall("vklEnumerateDevices", 0x40000032, 2); // the handle query of the next inventory
    MarkLog();
    EXPECT_TRUE(wrapper.GetAdaptersInfo().empty());
    EXPECT_EQ(NewLines(), FailureLines::LinesOf(FailureLines::AdapterHandlesFail, 0x40000032));
    EXPECT_EQ(WrapperTestAccess::AdapterHandles(wrapper).data(), storage);
    EXPECT_EQ(WrapperTestAccess::AdapterHandles(wrapper),
              std::vector<_vkl_device_adapter_handle_t*>(kAdapters, nullptr));
    EXPECT_EQ(WrapperTestAccess::DisplayTableSize(wrapper), kAdapters);
    for (std::uint32_t i = 0; i < kAdapters; ++i) {
        EXPECT_EQ(WrapperTestAccess::DisplayRow(wrapper, i), nullptr) << "row " << i;
    }
}

TEST_F(AllocationFailure, ADisplayRowSkipsItsAdapterAndLeavesItsRowAsItWas) {
    ASSERT_EQ(wrapper.GetAdaptersInfo().size(), kAdapters);
    MarkLog();
    std::vector<VorkalApi::GfxDisplay> displays;
    EXPECT_NO_THROW(displays = Failing(kDisplays * sizeof(_vkl_display_output_handle_t*),
                                       [&] { return wrapper.GetDisplaysInfo(); }));
    ASSERT_EQ(displays.size(), 1u); // the next adapter is still listed
    EXPECT_EQ(displays[0].TargetId, 100u);
    const auto lines = NewLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], FailureLines::LineOf(FailureLines::DisplayRowNotAllocated, 0x40000005, {.count = "41"}));
    EXPECT_EQ(WrapperTestAccess::DisplayRow(wrapper, 0), nullptr); // still absent
    ASSERT_NE(WrapperTestAccess::DisplayRow(wrapper, 1), nullptr);

    // Nothing stands in the way of the next inventory.
    EXPECT_EQ(wrapper.GetDisplaysInfo().size(), kDisplays + 1);
}

} // namespace
} // namespace WrapperTests

#endif
