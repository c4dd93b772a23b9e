// The journal: byte copies of the records the simulator knows, as received and as answered,
// followed into the records they point to, and bounded by the record's Size.
#include <gtest/gtest.h>

#include <cstring>

#include "support/SimEnvironment.h"

namespace {

using SupportTests::Adapter;
using SupportTests::ReadU32;
using SupportTests::ReadU64;
using SupportTests::ReadU8;
using SupportTests::Scenario;
using SupportTests::SimEnvironment;

class Journal : public testing::Test {
protected:
    // The journal is cleared last, so the load and the init leave nothing in it and entry 0 is the
    // first call a test makes itself.
    void SetUp() override {
        sim_.Load(Scenario{}.add_adapter(
            Adapter{}.set_pci_device_id(0x5A5A).set_luid_low(0x11223344).set_luid_high(-2).set_name("Sim Graphics 7")));
        sim_.Init();
        sim_.ClearJournal();
    }
    // Looked up at each use from the loaded scenario, so the handle is not stored beside the
    // simulator.
    _vkl_device_adapter_handle_t* adapter() const {
        return reinterpret_cast<_vkl_device_adapter_handle_t*>(sim_.AdapterHandle(0));
    }
    SimEnvironment sim_;
};

TEST_F(Journal, DevicePropertiesAreCopiedAsReceivedAndAsAnsweredWithTheAdapterIdBuffer) {
    std::uint8_t id[8] = {};
    _vkl_device_adapter_properties_t properties{};
    properties.Size = sizeof properties;
    properties.Version = 2;
    properties.AdapterIdBuffer = id;
    properties.AdapterIdSize = sizeof id;
    ASSERT_EQ(vklGetDeviceProperties(adapter(), &properties), VKL_RESULT_SUCCESS);

    const auto journal = sim_.Journal();
    // One call makes one entry; the id buffer is a further record inside that entry, not an entry
    // of its own.
    ASSERT_EQ(journal.size(), 1u);
    const SupportTests::JournalEntry& call = journal[0];
    EXPECT_EQ(call.function, "vklGetDeviceProperties");
    EXPECT_EQ(call.Arg("hDAhandle").value, sim_.AdapterHandle(0));
    using Properties = SupportTests::Records::DeviceAdapterProperties;
    const SupportTests::JournalRecord& record = call.Record("pProperties");
    EXPECT_EQ(record.address, reinterpret_cast<std::uintptr_t>(&properties));
    ASSERT_EQ(record.received.size(), Properties::kSize);
    ASSERT_EQ(record.answered.size(), Properties::kSize);
    EXPECT_EQ(ReadU32(record.received, Properties::Size), Properties::kSize);
    EXPECT_EQ(ReadU8(record.received, Properties::Version), 2u);
    EXPECT_EQ(ReadU64(record.received, Properties::AdapterIdBuffer), reinterpret_cast<std::uintptr_t>(id));
    EXPECT_EQ(ReadU32(record.received, Properties::AdapterIdSize), 8u);
    // Still 0 in the received copy but 0x5A5A in the answered one: the two are separate snapshots,
    // before and after the simulator fills the record.
    EXPECT_EQ(ReadU32(record.received, Properties::PciDeviceId), 0u);
    EXPECT_EQ(ReadU32(record.answered, Properties::DeviceType), 1u);
    EXPECT_EQ(ReadU32(record.answered, Properties::PciVendorId), 0x7E57u);
    EXPECT_EQ(ReadU32(record.answered, Properties::PciDeviceId), 0x5A5Au);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record.answered[Properties::AdapterName.offset])),
              "Sim Graphics 7");

    // A record reached through a pointer is named by the path to it: the argument, a dot, then the
    // field.
    const SupportTests::JournalRecord& idRecord = call.Record("pProperties.AdapterIdBuffer");
    EXPECT_EQ(idRecord.address, reinterpret_cast<std::uintptr_t>(id));
    EXPECT_EQ(idRecord.received, SupportTests::Bytes(8, 0));
    // Both halves of the LUID are stored lowest byte first: 0x11223344 becomes 44 33 22 11, and
    // the high half -2, which is 0xFFFFFFFE, becomes FE FF FF FF.
    EXPECT_EQ(idRecord.answered, (SupportTests::Bytes{0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST_F(Journal, ACopyNeverReachesPastTheRecordsSizeNorFollowsAPointerBeyondIt) {
    // The id buffer is followed once the copy holds its size field.
    using Properties = SupportTests::Records::DeviceAdapterProperties;
    // The two sizes on either side of the rule: a record that ends just before the id size field,
    // and one that ends right after it.
    constexpr std::uint32_t kBeforeIdSize = Properties::AdapterIdSize.offset;
    constexpr std::uint32_t kWithIdSize = Properties::AdapterIdSize.end;
    // A Size larger than the known record is cut to it: 4000 still copies only kSize bytes. A Size
    // of 0 gives an empty copy, but the record is still listed.
    const struct {
        std::uint32_t size;
        std::size_t copied;
        bool followsIdBuffer;
    } cases[] = {{0, 0, false},
                 {12, 12, false},
                 {kBeforeIdSize, kBeforeIdSize, false},
                 {kWithIdSize, kWithIdSize, true},
                 {4000, Properties::kSize, true}};
    std::uint8_t id[8] = {};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.size);
        sim_.ClearJournal();
        _vkl_device_adapter_properties_t properties{};
        properties.Size = test.size;
        // The pointer and its size are set in every case, so whether the buffer is followed
        // depends on Size alone.
        properties.AdapterIdBuffer = id;
        properties.AdapterIdSize = sizeof id;
        // The result is ignored because only the copying matters here, whether or not the
        // simulator accepts a Size like 0 or 12.
        vklGetDeviceProperties(adapter(), &properties);
        const auto journal = sim_.Journal();
        ASSERT_EQ(journal.size(), 1u);
        EXPECT_EQ(journal[0].Record("pProperties").received.size(), test.copied);
        EXPECT_EQ(journal[0].HasRecord("pProperties.AdapterIdBuffer"), test.followsIdBuffer);
    }
}

TEST_F(Journal, EnumerationsCopyTheCountAndTheHandlesWritten) {
    // Room for four handles where the scenario has one adapter, so the count received (4) and the
    // count answered (1) differ.
    std::uint32_t count = 4;
    _vkl_device_adapter_handle_t* handles[4] = {};
    // SetUp does not keep the handle its init returned, so it is taken from the simulator's list
    // of open contexts.
    ASSERT_EQ(vklEnumerateDevices(reinterpret_cast<_vkl_api_handle_t*>(sim_.OpenContexts().at(0)), &count, handles),
              VKL_RESULT_SUCCESS);
    const SupportTests::JournalEntry call = sim_.Journal().at(0);
    EXPECT_EQ(ReadU32(call.Record("pCount").received, 0), 4u);
    EXPECT_EQ(ReadU32(call.Record("pCount").answered, 0), 1u);
    const SupportTests::JournalRecord& array = call.Record("phDevices");
    // The copy spans the four slots the caller offered, not just the one filled.
    ASSERT_EQ(array.answered.size(), 4 * sizeof(void*));
    EXPECT_EQ(ReadU64(array.received, 0), 0u);
    EXPECT_EQ(ReadU64(array.answered, 0), sim_.AdapterHandle(0));
    // Byte 8 is where the second handle starts; it stays null since there is no second adapter.
    EXPECT_EQ(ReadU64(array.answered, 8), 0u);
}

TEST_F(Journal, RuntimePathTextIsCopiedWithItsTerminator) {
    // The vendor function takes a non-const pointer while the fixture hands out a const record,
    // hence the cast.
    ASSERT_EQ(vklSetRuntimePath(const_cast<_vkl_runtime_path_args_t*>(&sim_.RuntimePathArgs())), VKL_RESULT_SUCCESS);
    const SupportTests::JournalEntry call = sim_.Journal().at(0);
    EXPECT_EQ(call.function, "vklSetRuntimePath");
    EXPECT_EQ(call.Record("pArgs").received.size(), 40u);
    const SupportTests::Bytes& text = call.Record("pArgs.RuntimePath").received;
    const std::u16string path = sim_.RuntimePathArgs().RuntimePath;
    // Two bytes per UTF-16 unit plus one unit for the terminator: a path of 10 units would give 22
    // bytes. The comparison below runs over the terminator as well, since c_str ends with one.
    ASSERT_EQ(text.size(), 2 * (path.size() + 1));
    EXPECT_EQ(std::memcmp(text.data(), path.c_str(), text.size()), 0);
}

TEST_F(Journal, UnknownRecordsAreJournaledByAddressOnly) {
    std::uint8_t buffer[64] = {};
    vklGetSharpnessCaps(reinterpret_cast<_vkl_display_output_handle_t*>(0x1234),
                        reinterpret_cast<_vkl_sharpness_caps_t*>(buffer));
    const SupportTests::JournalEntry call = sim_.Journal().at(0);
    EXPECT_EQ(call.function, "vklGetSharpnessCaps");
    // The address is kept as a plain argument value; with no layout known for the record, there
    // are no bytes to compare.
    EXPECT_EQ(call.Arg("pSharpnessCaps").value, reinterpret_cast<std::uintptr_t>(buffer));
    EXPECT_TRUE(call.records.empty());
}

// The journal's switch and bound: a reset leaves it off (as a host starts), a limit keeps the
// newest entries and counts the others, and 0 stops it keeping what it holds.
TEST(JournalBound, OffAfterAResetAndKeepsTheNewestEntriesUpToItsLimit) {
    SimEnvironment sim;
    // The fixture's journal is already on, as the tests above rely on, so the reset is what brings
    // back the state being checked.
    sim.Reset();
    sim.Load(Scenario{}.add_adapter(Adapter{}));
    sim.Init();
    const auto adapter = reinterpret_cast<_vkl_device_adapter_handle_t*>(sim.AdapterHandle(0));
    _vkl_device_adapter_properties_t properties{};
    properties.Size = sizeof properties;
    // The Version byte serves as a label: it is copied into the journal with the record, so each
    // entry tells which call made it.
    const auto call = [&](std::uint32_t version) {
        properties.Version = static_cast<std::uint8_t>(version);
        vklGetDeviceProperties(adapter, &properties);
    };
    call(0);
    EXPECT_TRUE(sim.Journal().empty()) << "off after a reset";

    sim.SetJournal(3);
    for (std::uint32_t version = 1; version <= 5; ++version) {
        call(version);
    }
    const auto journal = sim.Journal();
    ASSERT_EQ(journal.size(), 3u);
    // Byte 4 is Version, right behind the 4-byte Size. Of calls 1 to 5 with a limit of 3, the
    // entries left are 3, 4 and 5, oldest first.
    EXPECT_EQ(journal[0].Record("pProperties").received[4], 3u) << "the oldest kept is the third call";
    EXPECT_EQ(journal[2].Record("pProperties").received[4], 5u);
    // Five calls less the three kept.
    EXPECT_EQ(sim.JournalDropped(), 2u);

    sim.SetJournal(0);
    // With the journal off this call neither adds an entry nor pushes out an old one.
    call(6);
    ASSERT_EQ(sim.Journal().size(), 3u) << "off keeps what it holds";
    sim.ClearJournal();
    // Clearing also sets the count of dropped entries back to 0.
    EXPECT_EQ(sim.JournalDropped(), 0u);
}

} // namespace
