// Local adaptive contrast: the two queries of the first LACE display that answers them, the
// read, and the change that sends the display's trigger and map back from our own copy.
#include <gtest/gtest.h>

#include "PowerFixture.h"

namespace PowerTests {
namespace {

using SupportTests::Lace;
using SupportTests::LaceMapEntry;
using LaceConfig = SupportTests::Records::LaceConfig;
using LaceEntry = SupportTests::Records::LaceLuxAggrMapEntry;
using VorkalApi::LaceSettingRequest;

constexpr std::uint32_t kLaceCap = 16;
// The simulator's names of the operation values: what the library sends is checked against them.
using SupportTests::Records::Operations::kLaceApply;
using SupportTests::Records::Operations::kLaceGetCurrentValues;
using SupportTests::Records::Operations::kLaceGetMaxMapEntries;

using LaceTest = PowerFixture;

// Sets the LACE bit alone, so no other power feature plays a part. The target id is what the
// failure lines name; the tests find the display's handle by its position in the adapter instead.
Display LaceDisplay(std::uint32_t targetId, Lace lace) {
    return Display{}.set_target_id(targetId).set_supported_features(kLaceCap).set_lace(std::move(lace));
}

// Three entries, on, trigger 0x2; the simulator writes 0xA5 into bytes 5 to 7 of each entry.
Lace ThreeEntries() {
    // Padding other than zero exposes a map sent back byte for byte as it was answered: Entries
    // leaves those bytes at zero, so an 0xA5 carried along would break the comparison.
    return Lace{}
        .set_enabled(true)
        .set_trigger(0x2)
        .set_max_map_entries(3)
        .add_entry({100, 1})
        .add_entry({500, 3})
        .add_entry({0xFFFFFFFF, 0xFF})
        .set_entry_padding(0xA5);
}

// IsSet chooses between a read and a change. Enable works both ways: a change takes the new state
// from it, and a read ORs the display's state into it, so a test that wants to see that state must
// pass false.
LaceSettingRequest Request(bool isSet, bool enable) {
    LaceSettingRequest request;
    request.IsSet = isSet;
    request.Enable = enable;
    return request;
}

// A LACE config record as we send it: zero but for the fields given.
Bytes Config(std::uint8_t enabled, std::uint32_t getOperation, std::uint32_t setOperation, std::uint32_t trigger,
             std::uint32_t count, std::uint64_t map) {
    Bytes record(LaceConfig::kSize, 0);
    Put(record, LaceConfig::Size, LaceConfig::kSize);
    Put(record, LaceConfig::LaceEnabled, enabled);
    Put(record, LaceConfig::LaceGetOperation, getOperation);
    Put(record, LaceConfig::LaceSetOperation, setOperation);
    Put(record, LaceConfig::LaceTrigger, trigger);
    Put(record, LaceConfig::MapEntryCount, count);
    Put(record, LaceConfig::MapEntries, map);
    return record;
}

Bytes Entries(const std::vector<LaceMapEntry>& entries) {
    Bytes bytes;
    for (const LaceMapEntry& entry : entries) {
        // Starting from zeros keeps the bytes outside Lux and Aggressiveness at zero in the
        // expected map. An empty list gives empty bytes.
        Bytes element(LaceEntry::kSize, 0);
        Put(element, LaceEntry::Lux, entry.lux);
        Put(element, LaceEntry::Aggressiveness, entry.aggressiveness);
        bytes.insert(bytes.end(), element.begin(), element.end());
    }
    return bytes;
}

TEST_F(LaceTest, ReadMakesBothQueriesAndOrsTheStateIntoEnable) {
    // Expected is onEntry || displayOn. The third row has the display off and still wants true,
    // which a plain assignment of the display's state would fail.
    struct Row {
        const char* name;
        bool onEntry;
        bool displayOn;
        bool expected;
    };
    const Row rows[] = {
        {"off stays off", false, false, false},
        {"the display's state", false, true, true},
        {"true on entry stays true", true, false, true},
    };
    Scenario scenario;
    // One adapter per row, in row order, so a row's index is also its adapter index and one
    // Enumerate serves them all.
    for (const Row& row : rows) {
        scenario.add_adapter(Adapter{}.add_display(LaceDisplay(4, ThreeEntries().set_enabled(row.displayOn))));
    }
    Enumerate(scenario);
    for (std::uint32_t adapter = 0; adapter < std::size(rows); ++adapter) {
        const Row& row = rows[adapter];
        SCOPED_TRACE(row.name);
        sim.ClearJournal();
        LaceSettingRequest request = Request(false, row.onEntry);
        EXPECT_TRUE(wrapper.GetSetLace(adapter, request));
        EXPECT_EQ(request.Enable, row.expected);
        const auto queries = sim.Calls("vklGetLACEConfig");
        ASSERT_EQ(queries.size(), 2u);
        // The first query only asks how many entries there can be, so it carries neither a count
        // nor a map.
        EXPECT_EQ(queries[0].Record("pLaceConfig").received, Config(0, kLaceGetMaxMapEntries, 0, 0, 0, 0));
        const JournalEntry& current = queries[1];
        const Bytes& sent = current.Record("pLaceConfig").received;
        // The library picks the buffer, so its address can't be known beforehand: it is taken from
        // the sent record, checked against null and put into the expected one. The count 3 is the
        // maximum the first query answered.
        const std::uint64_t buffer = ReadU64(sent, LaceConfig::MapEntries);
        EXPECT_NE(buffer, 0u);
        EXPECT_EQ(sent, Config(0, kLaceGetCurrentValues, 0, 0, 3, buffer));
        EXPECT_EQ(current.Record("pLaceConfig.MapEntries").received, Bytes(3 * LaceEntry::kSize, 0)); // zero-filled
        EXPECT_TRUE(sim.Calls("vklSetLACEConfig").empty());
    }
    EXPECT_TRUE(NewLines().empty());
}

TEST_F(LaceTest, ChangeSendsTheTriggerAndMapBackWithTheNewState) {
    Enumerate(Scenario{}.add_adapter(Adapter{}.add_display(LaceDisplay(4, ThreeEntries()))));
    LaceSettingRequest request = Request(true, false);
    EXPECT_TRUE(wrapper.GetSetLace(0, request));
    // The display was on, yet Enable is still the requested false: a change does not OR the
    // current state in as a read does.
    EXPECT_FALSE(request.Enable);
    const auto sets = sim.Calls("vklSetLACEConfig");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].Arg("hDisplayOutput").value, sim.DisplayHandle(0, 0));
    const Bytes& sent = sets[0].Record("pLaceConfig").received;
    const std::uint64_t map = ReadU64(sent, LaceConfig::MapEntries);
    // LaceEnabled is 0 as requested, while trigger 0x2 and count 3 are the display's current
    // values. The get operation stays 0 in a record that sets.
    EXPECT_EQ(sent, Config(0, 0, kLaceApply, 0x2, 3, map));
    // A buffer of our own, not the one the current values were read into.
    EXPECT_NE(map, ReadU64(sim.Calls("vklGetLACEConfig")[1].Record("pLaceConfig").received, LaceConfig::MapEntries));
    // The entries match with zero padding, although the simulator answered them with 0xA5 there.
    EXPECT_EQ(sets[0].Record("pLaceConfig.MapEntries").received, Entries({{100, 1}, {500, 3}, {0xFFFFFFFF, 0xFF}}));

    // The display keeps what was sent: off, with the same map.
    sim.ClearJournal();
    // Starts from false, since a true on entry would hide whether the display is really off.
    LaceSettingRequest read = Request(false, false);
    EXPECT_TRUE(wrapper.GetSetLace(0, read));
    EXPECT_FALSE(read.Enable);
    // Turning the display on again reads and sends the map a second time, so entries lost in the
    // first change would show here. Index 0 is this change because the journal was cleared after
    // the first one.
    request.Enable = true;
    EXPECT_TRUE(wrapper.GetSetLace(0, request));
    EXPECT_EQ(sim.Calls("vklSetLACEConfig")[0].Record("pLaceConfig.MapEntries").received,
              Entries({{100, 1}, {500, 3}, {0xFFFFFFFF, 0xFF}}));
    EXPECT_TRUE(NewLines().empty());
}

// The map sent back holds n = min(reported count, entries given) entries, copied from our own
// buffer: never past it, never through the address the answer carries.
TEST_F(LaceTest, TheMapSentBackIsBoundedByTheEntriesGiven) {
    // `given` is the maximum the first query answers, `reported` the count in the current values,
    // and `answeredAddress` the map address put into that answer, if any. `sent` is the expected
    // map: with 2 given and 5 reported it holds the first 2 entries, with 4 given and 1 reported
    // only the first.
    struct Row {
        const char* name;
        std::uint32_t given;
        std::uint32_t reported;
        std::optional<std::uintptr_t> answeredAddress;
        std::vector<LaceMapEntry> sent;
    };
    // Holds as many entries as the largest reported count, so a map cut at the wrong length would
    // show further recognizable entries.
    const std::vector<LaceMapEntry> map = {{10, 1}, {20, 2}, {30, 3}, {40, 4}, {50, 5}};
    const Row rows[] = {
        {"2 given, 5 reported", 2, 5, std::nullopt, {{10, 1}, {20, 2}}},
        {"0 given, 3 reported", 0, 3, std::nullopt, {}},
        {"fewer reported than given", 4, 1, std::nullopt, {{10, 1}}},
        {"the answer points at null", 3, 3, 0, {{10, 1}, {20, 2}, {30, 3}}},
        {"the answer points at a bad address", 3, 3, 0x10, {{10, 1}, {20, 2}, {30, 3}}},
    };
    Scenario scenario;
    for (const Row& row : rows) {
        Lace lace = Lace{}.set_trigger(7).set_max_map_entries(row.given).set_reported_map_entry_count(row.reported);
        lace.map = map;
        lace.answer_map_entries = row.answeredAddress;
        scenario.add_adapter(Adapter{}.add_display(LaceDisplay(4, lace)));
    }
    Enumerate(scenario);
    for (std::uint32_t adapter = 0; adapter < std::size(rows); ++adapter) {
        const Row& row = rows[adapter];
        SCOPED_TRACE(row.name);
        sim.ClearJournal();
        LaceSettingRequest request = Request(true, true);
        EXPECT_TRUE(wrapper.GetSetLace(adapter, request));
        const auto sets = sim.Calls("vklSetLACEConfig");
        ASSERT_EQ(sets.size(), 1u);
        const Bytes& sent = sets[0].Record("pLaceConfig").received;
        EXPECT_EQ(ReadU32(sent, LaceConfig::MapEntryCount), row.sent.size());
        // With nothing to send, the count is 0 and the address must be null too, so the journal
        // has no entries record to look up.
        if (row.sent.empty()) {
            EXPECT_EQ(ReadU64(sent, LaceConfig::MapEntries), 0u);
            EXPECT_FALSE(sets[0].HasRecord("pLaceConfig.MapEntries"));
        } else {
            // For the rows that answer address 0 or 0x10, all three entries are still expected,
            // and these can't be had by following that address.
            EXPECT_EQ(sets[0].Record("pLaceConfig.MapEntries").received, Entries(row.sent));
        }
    }
}

TEST_F(LaceTest, ADisplayWithoutMapEntriesGetsNullMaps) {
    Enumerate(Scenario{}.add_adapter(Adapter{}.add_display(LaceDisplay(4, Lace{}.set_enabled(true).set_trigger(9)))));
    LaceSettingRequest request = Request(true, false);
    EXPECT_TRUE(wrapper.GetSetLace(0, request));
    const auto queries = sim.Calls("vklGetLACEConfig");
    ASSERT_EQ(queries.size(), 2u);
    // No room for entries was answered, so the second query is made all the same, with count 0 and
    // a null map. The trigger still comes from it: the set below sends back 9.
    EXPECT_EQ(queries[1].Record("pLaceConfig").received, Config(0, kLaceGetCurrentValues, 0, 0, 0, 0));
    const auto sets = sim.Calls("vklSetLACEConfig");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].Record("pLaceConfig").received, Config(0, 0, kLaceApply, 9, 0, 0));
}

TEST_F(LaceTest, AFailedQueryMovesOnToTheNextLaceDisplay) {
    Enumerate(
        Scenario{}
            .add_adapter(Adapter{}
                             .add_display(Display{}.set_supported_features(1).set_lace(ThreeEntries())) // not LACE
                             .add_display(LaceDisplay(5, ThreeEntries().set_first_query_result(0x40000071)))
                             .add_display(LaceDisplay(6, ThreeEntries().set_current_values_result(0x40000072)))
                             .add_display(LaceDisplay(7, ThreeEntries().set_enabled(true))))
            .add_adapter(Adapter{}.add_display(LaceDisplay(8, ThreeEntries().set_first_query_result(0x40000073)))));
    LaceSettingRequest request = Request(false, false);
    EXPECT_TRUE(wrapper.GetSetLace(0, request));
    EXPECT_TRUE(request.Enable);
    const auto queries = sim.Calls("vklGetLACEConfig");
    ASSERT_EQ(queries.size(), 5u);
    EXPECT_EQ(queries[0].Arg("hDisplayOutput").value, sim.DisplayHandle(0, 1));
    EXPECT_EQ(queries[1].Arg("hDisplayOutput").value, sim.DisplayHandle(0, 2));
    EXPECT_EQ(queries[3].Arg("hDisplayOutput").value, sim.DisplayHandle(0, 3));

    LaceSettingRequest onlyFailing = Request(false, false);
    EXPECT_FALSE(wrapper.GetSetLace(1, onlyFailing));
    EXPECT_FALSE(onlyFailing.Enable);
    EXPECT_EQ(NewLines(),
              (std::vector<LogLine>{FailureLines::LineOf(FailureLines::LaceConfigReadFails, 0x40000071, 5),
                                    FailureLines::LineOf(FailureLines::LaceValuesReadFails, 0x40000072, 6),
                                    FailureLines::LineOf(FailureLines::LaceConfigReadFails, 0x40000073, 8)}));
}

TEST_F(LaceTest, AFailedChangeDecidesWithoutTryingTheNextDisplay) {
    Enumerate(Scenario{}.add_adapter(Adapter{}
                                         .add_display(LaceDisplay(5, ThreeEntries().set_set_result(0x40000074)))
                                         .add_display(LaceDisplay(6, ThreeEntries()))));
    LaceSettingRequest request = Request(true, true);
    EXPECT_FALSE(wrapper.GetSetLace(0, request));
    EXPECT_EQ(sim.Calls("vklGetLACEConfig").size(), 2u);
    ASSERT_EQ(sim.Calls("vklSetLACEConfig").size(), 1u);
    EXPECT_EQ(sim.Calls("vklSetLACEConfig")[0].Arg("hDisplayOutput").value, sim.DisplayHandle(0, 0));
    EXPECT_EQ(NewLines(), (std::vector<LogLine>{FailureLines::LineOf(FailureLines::LaceWriteFails, 0x40000074)}));
}

TEST_F(LaceTest, NoLaceDisplayMeansNoCallAndNoLine) {
    Enumerate(Scenario{}
                  .add_adapter(Adapter{}.add_display(Display{}.set_supported_features(1 | 2 | 8)))
                  .add_adapter(Adapter{})
                  .add_adapter(Adapter{}.set_null_handle()));
    // Adapter 0 has a display with bits 1, 2 and 8 but not 16, adapter 1 has no display, adapter 2
    // has a null handle, and index 3 is one past the last adapter.
    for (const std::uint32_t adapter : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(adapter);
        for (const bool isSet : {false, true}) {
            LaceSettingRequest request = Request(isSet, true);
            EXPECT_FALSE(wrapper.GetSetLace(adapter, request));
            // Enable is passed as true and must come back true for reads as well as changes, so a
            // failed call can't be mistaken for an answer of "off".
            EXPECT_TRUE(request.Enable);
        }
    }
    EXPECT_TRUE(sim.Calls("vklGetLACEConfig").empty());
    EXPECT_TRUE(sim.Calls("vklSetLACEConfig").empty());
    EXPECT_TRUE(NewLines().empty());
}

} // namespace
} // namespace PowerTests
