// GetAdaptersInfo: the records it lists, the properties record it sends, and its failures.
#include <gtest/gtest.h>

#include "support/FailureLines.h"
#include "support/WrapperFixture.h"

namespace {

using SupportTests::Adapter;
namespace FailureLines = SupportTests::FailureLines;
using SupportTests::LogLine;
using SupportTests::PropertiesOverride;
using SupportTests::Scenario;
using VorkalApi::GfxAdapter;
using VorkalApi::LUID;

using Adapters = SupportTests::WrapperFixture;

// DeviceId, Name and the other values set here are distinct, so a value read from the wrong field
// shows. The vendor id is not set: the expected 0x7E57 is what the simulated adapter has by
// default, and a different vendor gets most of these fields left blank.
TEST_F(Adapters, ListsEveryFieldOfAGraphicsAdapter) {
    Open(Scenario{}.add_adapter(Adapter{}
                                    .set_pci_device_id(0x1234)
                                    .set_pci_revision_id(7)
                                    .set_luid_low(0x89ABCDEF)
                                    .set_luid_high(-2)
                                    .set_packed_driver_version(0x0007000000FA0400ull)
                                    .set_name("Vorkal Graphics 770")
                                    .set_supported_subfunction_mask(5)));
    const std::vector<GfxAdapter> adapters = wrapper.GetAdaptersInfo();
    ASSERT_EQ(adapters.size(), 1u);
    const GfxAdapter& adapter = adapters[0];
    EXPECT_EQ(adapter.AdapterIndex, 0u);
    // The high part is set as -2 and compared unsigned, so its 32 bits read 0xFFFFFFFE. The extra
    // parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(adapter.AdapterId, (LUID{0x89ABCDEF, 0xFFFFFFFE}));
    EXPECT_EQ(adapter.DeviceId, 0x1234u);
    EXPECT_EQ(adapter.VendorId, 0x7E57u);
    EXPECT_EQ(adapter.RevisionId, 7u);
    // The packed version is four 16-bit groups, highest first: 0x0007, 0x0000, 0x00FA and 0x0400
    // give 7, 0, 250 and 1024.
    EXPECT_EQ(adapter.DriverVersion, u"7.0.250.1024");
    EXPECT_EQ(adapter.Name, u"Vorkal Graphics 770");
    EXPECT_TRUE(adapter.IsGraphicsDevice);
    EXPECT_EQ(adapter.SupportedSubfunctionFlags, 5u);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(Adapters, SendsAZeroFilledVersion2RecordWithOurIdBuffer) {
    Open(Scenario{}.add_adapter(Adapter{}));
    // Clears what opening recorded, so the single call expected below is the one this inventory
    // makes.
    sim.ClearJournal();
    wrapper.GetAdaptersInfo();
    const auto calls = sim.Calls("vklGetDeviceProperties");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Arg("hDAhandle").value, sim.AdapterHandle(0));
    using Properties = SupportTests::Records::DeviceAdapterProperties;
    const SupportTests::Bytes& sent = calls[0].Record("pProperties").received;
    ASSERT_EQ(sent.size(), Properties::kSize);
    EXPECT_EQ(SupportTests::ReadU32(sent, Properties::Size), Properties::kSize);
    EXPECT_EQ(SupportTests::ReadU32(sent, Properties::Version.offset), 2u); // Version 2, bytes 5 to 7 zero
    // The buffer is the wrapper's own memory, so its address can't be predicted, only that there
    // is one. The size of 8 is the two 32-bit parts of a LUID.
    EXPECT_NE(SupportTests::ReadU64(sent, Properties::AdapterIdBuffer), 0u);
    EXPECT_EQ(SupportTests::ReadU32(sent, Properties::AdapterIdSize), 8u);
    // Everything after the id size must arrive as zero. ASSERT ends the test at the first stray
    // byte instead of reporting each one.
    for (std::size_t offset = Properties::AdapterIdSize.end; offset < sent.size(); ++offset) {
        ASSERT_EQ(sent[offset], 0) << "byte " << offset;
    }
}

TEST_F(Adapters, VersionRefusalIsRetriedWithVersion0AndTheOriginalSizes) {
    // The refusal also overwrites the record with a size of 4096, a buffer at 0x1000 and an id
    // size of 64. A retry that sent the record back as answered would carry these values, so the
    // wrapper has to set its own again.
    Open(Scenario{}.add_adapter(Adapter{}.set_refuse_version_2(true).set_luid_low(99).set_refusal_answer(
        PropertiesOverride{}.set_size(4096).set_adapter_id_buffer(0x1000).set_adapter_id_size(64))));
    sim.ClearJournal();
    const auto adapters = wrapper.GetAdaptersInfo();
    ASSERT_EQ(adapters.size(), 1u);
    // The id arrives through the second call, which shows that the retry's answer is the one used.
    EXPECT_EQ(adapters[0].AdapterId.LowPart, 99u);
    const auto calls = sim.Calls("vklGetDeviceProperties");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].result, 0x40000009u);
    using Properties = SupportTests::Records::DeviceAdapterProperties;
    const SupportTests::Bytes& first = calls[0].Record("pProperties").received;
    const SupportTests::Bytes& retry = calls[1].Record("pProperties").received;
    // Only the version byte is compared here, while the first request is checked together with the
    // three bytes after it.
    EXPECT_EQ(SupportTests::ReadU8(retry, Properties::Version), 0u);
    EXPECT_EQ(SupportTests::ReadU32(retry, Properties::Size), Properties::kSize);
    EXPECT_EQ(SupportTests::ReadU64(retry, Properties::AdapterIdBuffer),
              SupportTests::ReadU64(first, Properties::AdapterIdBuffer));
    EXPECT_EQ(SupportTests::ReadU32(retry, Properties::AdapterIdSize), 8u);
    // A refusal that the retry overcomes is no failure, so it leaves no line in the log.
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(Adapters, NonGraphicsDevicesLeaveAGapInTheIndexes) {
    Open(Scenario{}.add_adapter(Adapter{}.set_device_type(2)).add_adapter(Adapter{}.set_name("second")));
    const auto adapters = wrapper.GetAdaptersInfo();
    ASSERT_EQ(adapters.size(), 1u);
    // The index is the position in the driver's enumeration, not in the returned list: the only
    // entry is element 0 of the list but keeps index 1. Callers must use AdapterIndex to name an
    // adapter, not the place where they found it.
    EXPECT_EQ(adapters[0].AdapterIndex, 1u);
    EXPECT_EQ(adapters[0].Name, u"second");
}

TEST_F(Adapters, NullHandlesAreSkippedWithoutAQuery) {
    Open(Scenario{}.add_adapter(Adapter{}.set_null_handle()).add_adapter(Adapter{}));
    sim.ClearJournal();
    const auto adapters = wrapper.GetAdaptersInfo();
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_EQ(adapters[0].AdapterIndex, 1u);
    // Two adapters but one query: the null handle is passed over before any call is made with it,
    // and it still takes up index 0.
    EXPECT_EQ(sim.Calls("vklGetDeviceProperties").size(), 1u);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(Adapters, ForeignAdaptersCarryOnlyTheirIndexAndId) {
    // The simulated adapter does have a name, a device id and a mask, so the blanks expected below
    // come from the wrapper leaving them out for another vendor, not from missing data.
    Open(Scenario{}.add_adapter(Adapter{}
                                    .set_pci_vendor_id(0x1AB0)
                                    .set_luid_low(3)
                                    .set_name("other")
                                    .set_pci_device_id(9)
                                    .set_supported_subfunction_mask(1)));
    const auto adapters = wrapper.GetAdaptersInfo();
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_EQ(adapters[0].AdapterId.LowPart, 3u);
    EXPECT_EQ(adapters[0].VendorId, 0u);
    EXPECT_EQ(adapters[0].DeviceId, 0u);
    // The texts are absent optionals, not empty strings, which lets a caller tell "not given" from
    // "given but empty".
    EXPECT_FALSE(adapters[0].DriverVersion.has_value());
    EXPECT_FALSE(adapters[0].Name.has_value());
    EXPECT_FALSE(adapters[0].IsGraphicsDevice);
    EXPECT_EQ(adapters[0].SupportedSubfunctionFlags, 0u);
}

TEST_F(Adapters, NullIdBufferInTheAnswerLeavesTheIdZero) {
    // The driver's answer replaces the buffer pointer with null, so the 5 must not appear in the
    // result. The adapter is still listed, with both parts of its id zero.
    Open(Scenario{}.add_adapter(
        Adapter{}.set_luid_low(5).set_answer_override(PropertiesOverride{}.set_adapter_id_buffer(0))));
    const auto adapters = wrapper.GetAdaptersInfo();
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_EQ(adapters[0].AdapterId, LUID{});
}

TEST_F(Adapters, AFailureOnTheLastAdapterDiscardsTheWholeList) {
    // The failing adapter comes last so that two good ones are already gathered when it fails. The
    // result is all or nothing: an empty list and one log line, never a partial list.
    Open(Scenario{}.add_adapter(Adapter{}).add_adapter(Adapter{}).add_adapter(
        Adapter{}.set_properties_result(0x40000061)));
    EXPECT_TRUE(wrapper.GetAdaptersInfo().empty());
    EXPECT_EQ(log.Lines(),
              (std::vector<LogLine>{FailureLines::LineOf(FailureLines::AdapterPropertiesFail, 0x40000061)}));
}

TEST_F(Adapters, DriverVersionTextsAndNames) {
    struct Row {
        std::uint64_t packed;
        std::u16string text;
    };
    const Row rows[] = {{0, u"0.0.0.0"}, {~0ull, u"65535.65535.65535.65535"}, {0x0001000200030004ull, u"1.2.3.4"}};
    Scenario scenario;
    // Adapters are added in row order, so adapters[i] belongs to rows[i] and the one with the long
    // name is index 3.
    for (const Row& row : rows) {
        scenario.add_adapter(Adapter{}.set_packed_driver_version(row.packed));
    }
    // A name that fills the whole name area without a terminating zero is read within it.
    scenario.add_adapter(Adapter{}.set_name_bytes(std::vector<std::uint8_t>(232, 'N')));
    Open(scenario);
    const auto adapters = wrapper.GetAdaptersInfo();
    ASSERT_EQ(adapters.size(), 4u);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(adapters[i].DriverVersion, rows[i].text);
    }
    EXPECT_EQ(adapters[3].Name, std::u16string(232, u'N'));
}

// Each operator is tried on pairs that differ in one part only: {1, 2} and {1, 3} differ in the
// high part, {1, 2} and {4, 2} in the low. An operator != that looked at one part alone would fail
// on one of them.
TEST(Luid, ComparesBothParts) {
    EXPECT_TRUE((LUID{1, 2} == LUID{1, 2}));
    EXPECT_FALSE((LUID{1, 2} == LUID{1, 3}));
    EXPECT_TRUE((LUID{1, 2} != LUID{1, 3}));
    EXPECT_TRUE((LUID{1, 2} != LUID{4, 2}));
    EXPECT_FALSE((LUID{1, 2} != LUID{1, 2}));
}

} // namespace
