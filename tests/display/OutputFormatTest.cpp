// The output format override: what a read reports, the record a set sends back (the read's
// record with only the format and the operation changed, and never a larger Size than it has),
// the restore request, and each failure.
#include <gtest/gtest.h>

#include "DisplayFixture.h"

namespace DisplayTests {
namespace {

using SupportTests::WireFormat;
using SupportTests::WireFormatState;
using VorkalApi::OverrideOutputBPCValues;
using VorkalApi::OverrideOutputEncodingValues;
using VorkalApi::OverrideOutputFormatValues;

using Config = Records::GetSetWireFormatConfig;
constexpr std::size_t kRecordSize = Config::kSize;
constexpr auto kOperation = Config::WireFormatOperation;
// The simulator's names of the operation values: what the library sends is checked against them.
using Records::Operations::kWireFormatRestore;
using Records::Operations::kWireFormatSet;
// The format is a record nested in the config record, so a field's place is the nested record's
// offset plus the field's own offset within it.
constexpr std::size_t kCurrentModel = Config::WireFormat.offset + Records::WireFormat::ColorModel.offset;
constexpr std::size_t kCurrentDepth = Config::WireFormat.offset + Records::WireFormat::ColorDepth.offset;
// The name under which a journal entry gives this call's record, both as received and as answered.
constexpr const char* kPath = "pGetSetWireFormatSetting";

OverrideOutputBPCValues Bpc(std::int32_t value) {
    return static_cast<OverrideOutputBPCValues>(value);
}
OverrideOutputEncodingValues Encoding(std::int32_t value) {
    return static_cast<OverrideOutputEncodingValues>(value);
}
// Takes the vendor's numbers (model 0 to 3, depth flags 1 to 8), while Bpc and Encoding take the
// public flags. The same format therefore looks different on the two sides: Format(2, 4) is read
// as Bpc(8) and Encoding(8).
WireFormat Format(std::uint32_t model, std::uint32_t depth) {
    return WireFormat{}.set_color_model(model).set_color_depth(depth);
}

// Compares field by field with EXPECT, so one failure shows each field that differs.
void ExpectEqual(const OverrideOutputFormatValues& actual, const OverrideOutputFormatValues& expected) {
    EXPECT_EQ(actual.SupportedBPC, expected.SupportedBPC);
    EXPECT_EQ(actual.SupportedEncoding, expected.SupportedEncoding);
    EXPECT_EQ(actual.OutputBPC, expected.OutputBPC);
    EXPECT_EQ(actual.OutputEncoding, expected.OutputEncoding);
}

// A caller's record with every field set to a value no read produces.
OverrideOutputFormatValues Passed() {
    // Bit 0 has no vendor counterpart: depth flags and models convert to the bits 2 to 16. A field
    // still holding 1 after a call was therefore not written by a read.
    return {Bpc(1), Encoding(1), Bpc(1), Encoding(1)};
}

// The table tests put all their rows into one scenario, so the displays are enumerated once and
// row i is reached as adapter 0, target id i + 1. The states must be given in the order of the
// rows.
class OutputFormat : public DisplayFixture {
protected:
    // One display per wire format, target ids 1, 2, ...
    void EnumerateDisplays(const std::vector<WireFormatState>& formats) {
        Adapter adapter;
        for (std::uint32_t i = 0; i < formats.size(); ++i) {
            adapter.add_display(Display{}.set_target_id(i + 1).set_wire_format(formats[i]));
        }
        Enumerate(Scenario{}.add_adapter(adapter));
    }
};

// The supported fields are ORs over the entries, converted to public flags. Depths 2 | 4 and 2
// make 6, which is BPC 12; models 0 and 1 make encodings 2 | 4 = 6. The current format is
// converted by itself, so depth 5 gives BPC 10 and the unknown model 7 gives encoding 0.
TEST_F(OutputFormat, ReadReportsTheCurrentFormatAndTheORsOverAllFourEntries) {
    // Two entries left zero: they add ColorModel0 and no BPC.
    const auto supported = [](WireFormatState state) {
        return state.add_supported(Format(0, 2 | 4)).add_supported(Format(1, 2));
    };
    const struct {
        const char* name;
        WireFormatState state;
        OverrideOutputFormatValues expected;
    } rows[] = {
        {"model 2, depth flag 4",
         supported(WireFormatState{}.set_current(Format(2, 4))),
         {Bpc(12), Encoding(6), Bpc(8), Encoding(8)}},
        {"depth flags 1 and 4",
         supported(WireFormatState{}.set_current(Format(0, 5))),
         {Bpc(12), Encoding(6), Bpc(10), Encoding(2)}},
        {"unknown model",
         supported(WireFormatState{}.set_current(Format(7, 0))),
         {Bpc(12), Encoding(6), Bpc(0), Encoding(0)}},
        {"every entry listed",
         WireFormatState{}
             .set_current(Format(3, 8))
             .add_supported(Format(0, 1))
             .add_supported(Format(1, 2))
             .add_supported(Format(2, 4))
             .add_supported(Format(3, 8)),
         {Bpc(30), Encoding(30), Bpc(16), Encoding(16)}},
    };
    std::vector<WireFormatState> states;
    for (const auto& row : rows) {
        states.push_back(row.state);
    }
    EnumerateDisplays(states);
    for (std::uint32_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        // Cleared for each row, so that the journal holds this row's exchange alone.
        sim.ClearJournal();
        OverrideOutputFormatValues values = Passed();
        ASSERT_TRUE(wrapper.GetOverrideOutputFormat(0, i + 1, values));
        ExpectEqual(values, rows[i].expected);
        // The read is one exchange, and its record is zero apart from Size: the zero operation
        // word is what asks for a get.
        EXPECT_EQ(Sent("vklGetSetWireFormat", kPath),
                  std::vector<Bytes>{RecordBytes(kRecordSize).U32(Config::Size, Config::kSize).bytes()});
    }
    EXPECT_TRUE(NewLines().empty());
}

// A set first reads, then sends. A nonzero OutputBPC changes the depth and keeps the current
// model. With OutputBPC 0 the encoding chooses the model, and the depth is the default depth of
// the model that was current before. For example, with model 0 current and its entry 4 | 8,
// encoding 4 sends model 1 with depth 4, although the entry of model 1 lists depth 1.
TEST_F(OutputFormat, SetSendsTheReadRecordBackWithOnlyTheFormatAndTheOperationChanged) {
    const struct {
        const char* name;
        WireFormatState state;
        OverrideOutputFormatValues request;
        // The model and depth expected in the second exchange, in the vendor's numbers: BPC 16 in
        // the request is depth 8 here.
        std::uint32_t model; // sent
        std::uint32_t depth;
    } rows[] = {
        {"depth alone: the encoding is not applied",
         WireFormatState{}.set_current(Format(1, 2)),
         {Bpc(0), Encoding(0), Bpc(16), Encoding(16)},
         1,
         8},
        {"depth flags 1 and 4",
         WireFormatState{}.set_current(Format(2, 1)),
         {Bpc(0), Encoding(0), Bpc(10), Encoding(0)},
         2,
         5},
        {"OutputBPC 1 is not None",
         WireFormatState{}.set_current(Format(3, 4)),
         {Bpc(0), Encoding(0), Bpc(1), Encoding(4)},
         3,
         0},
        {"encoding with the lowest depth of the current model's entry",
         WireFormatState{}.set_current(Format(0, 4)).add_supported(Format(1, 8)).add_supported(Format(0, 2 | 4)),
         {Bpc(0), Encoding(0), Bpc(0), Encoding(4)},
         1,
         2},
        {"the current model's entry, not the new one's",
         WireFormatState{}.set_current(Format(0, 8)).add_supported(Format(0, 4 | 8)).add_supported(Format(1, 1)),
         {Bpc(0), Encoding(0), Bpc(0), Encoding(4)},
         1,
         4},
        {"current model not listed",
         WireFormatState{}.set_current(Format(0, 8)).add_supported(Format(1, 8)),
         {Bpc(0), Encoding(0), Bpc(0), Encoding(4)},
         1,
         2},
        {"two encodings: the lower one",
         WireFormatState{}.set_current(Format(0, 2)).add_supported(Format(0, 2)),
         {Bpc(0), Encoding(0), Bpc(0), Encoding(12)},
         1,
         2},
        {"no encoding: model 0",
         WireFormatState{}.set_current(Format(3, 2)).add_supported(Format(3, 8)),
         {Bpc(0), Encoding(0), Bpc(0), Encoding(0)},
         0,
         8},
    };
    std::vector<WireFormatState> states;
    for (const auto& row : rows) {
        // The fill marks the bytes the record does not name. A set that built a fresh record, or
        // copied named fields alone, would lose them and fail the comparison below.
        states.push_back(WireFormatState{row.state}.set_unnamed_fill(0xA5));
    }
    EnumerateDisplays(states);
    for (std::uint32_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        sim.ClearJournal();
        OverrideOutputFormatValues request = rows[i].request;
        ASSERT_TRUE(wrapper.SetOverrideOutputFormat(0, i + 1, request));
        // The caller's request comes back unchanged, even where its encoding was not applied.
        ExpectEqual(request, rows[i].request);
        const auto calls = sim.Calls("vklGetSetWireFormat");
        // Asserted, not just expected, because both entries are indexed below.
        ASSERT_EQ(calls.size(), 2u);
        // The expected bytes start from the answer to the read, so whatever is not patched below,
        // such as the supported entries, must be sent back as it came.
        Bytes expected = calls[0].Record(kPath).answered;
        ASSERT_EQ(expected.size(), kRecordSize);
        EXPECT_EQ(calls[0].Record(kPath).received, RecordBytes(kRecordSize).U32(Config::Size, Config::kSize).bytes());
        // One byte is enough: the read sent the operation as zero and the simulator's get does not
        // write it, so its three higher bytes are still zero.
        expected[kOperation.offset] = kWireFormatSet;
        for (std::size_t b = 0; b < 4; ++b) {
            // Words lie lowest byte first, so depth 5 is the bytes 5, 0, 0, 0.
            expected[kCurrentModel + b] = static_cast<std::uint8_t>(rows[i].model >> (8 * b));
            expected[kCurrentDepth + b] = static_cast<std::uint8_t>(rows[i].depth >> (8 * b));
        }
        EXPECT_EQ(calls[1].Record(kPath).received, expected);
        EXPECT_EQ(expected[Config::Version.end], 0xA5); // the read's unnamed bytes are among those sent back
    }
    EXPECT_TRUE(NewLines().empty());
}

// The Size sent must not exceed the record's own: repeating the answered 120 would claim bytes
// that the record does not have. The rest of the answer still goes back, as the 0x5A fill shows.
TEST_F(OutputFormat, SetSendsSize92WhenTheReadAnsweredALargerSize) {
    EnumerateDisplays({WireFormatState{}.set_current(Format(0, 2)).set_answer_size(120).set_unnamed_fill(0x5A)});
    OverrideOutputFormatValues request;
    request.OutputBPC = OverrideOutputBPCValues::ColorDepthFlag4;
    ASSERT_TRUE(wrapper.SetOverrideOutputFormat(0, 1, request));
    const auto calls = sim.Calls("vklGetSetWireFormat");
    ASSERT_EQ(calls.size(), 2u);
    // Proves that the simulator did answer the larger Size; without that the check of the sent
    // Size would show nothing.
    EXPECT_EQ(ReadU32(calls[0].Record(kPath).answered, Config::Size), 120u);
    const Bytes& sent = calls[1].Record(kPath).received;
    EXPECT_EQ(ReadU32(sent, Config::Size), Config::kSize);
    EXPECT_EQ(ReadU32(sent, kOperation), kWireFormatSet);
    EXPECT_EQ(ReadU32(sent, kCurrentDepth), 4u);
    EXPECT_EQ(ReadU8(sent, Config::WireFormatOperation.end), 0x5A); // an unnamed byte
}

// A restore needs no read before it, so one exchange is expected. Its format fields stay zero,
// since the simulator takes the format from its own default.
TEST_F(OutputFormat, ResetSendsOnlySizeAndTheRestoreOperation) {
    EnumerateDisplays({WireFormatState{}});
    ASSERT_TRUE(wrapper.ResetOverrideOutputFormat(0, 1));
    EXPECT_EQ(
        Sent("vklGetSetWireFormat", kPath),
        std::vector<Bytes>{
            RecordBytes(kRecordSize).U32(Config::Size, Config::kSize).U32(kOperation, kWireFormatRestore).bytes()});
}

// The default's depth 8 differs from the first current depth 4, so the last read tells a restore
// of the default from a mere undoing of the set. The supported fields stay the same in both reads:
// depths 4 | 8 and 2 | 4 make 14, which is BPC 28.
TEST_F(OutputFormat, ReadsReflectASetAndARestoreOfTheDefault) {
    EnumerateDisplays({WireFormatState{}
                           .set_current(Format(0, 4))
                           .add_supported(Format(0, 4 | 8))
                           .add_supported(Format(1, 2 | 4))
                           .set_default_format(Format(0, 8))});
    OverrideOutputFormatValues request;
    request.OutputEncoding = OverrideOutputEncodingValues::ColorModel1;
    ASSERT_TRUE(wrapper.SetOverrideOutputFormat(0, 1, request));
    OverrideOutputFormatValues read;
    ASSERT_TRUE(wrapper.GetOverrideOutputFormat(0, 1, read));
    // Model 1 with the lowest depth of the model 0 entry that was current before.
    ExpectEqual(read, {Bpc(28), Encoding(6), OverrideOutputBPCValues::ColorDepthFlag4,
                       OverrideOutputEncodingValues::ColorModel1});
    ASSERT_TRUE(wrapper.ResetOverrideOutputFormat(0, 1));
    ASSERT_TRUE(wrapper.GetOverrideOutputFormat(0, 1, read));
    ExpectEqual(read, {Bpc(28), Encoding(6), OverrideOutputBPCValues::ColorDepthFlag8,
                       OverrideOutputEncodingValues::ColorModel0});
}

TEST_F(OutputFormat, AFailedExchangeGivesFalseAndItsLineAndLeavesTheRecord) {
    enum class Call { Get, Set, Reset };
    const struct {
        const char* name;
        WireFormatState state;
        Call call;
        std::size_t exchanges;
        std::vector<LogLine> lines;
    } rows[] = {
        {"read",
         WireFormatState{}.set_get_result(0x40000F01),
         Call::Get,
         1,
         {FailureLines::LineOf(FailureLines::FormatReadFails, 0x40000F01, 1)}},
        {"the read before a set",
         WireFormatState{}.set_get_result(0x40000F02),
         Call::Set,
         1,
         {FailureLines::LineOf(FailureLines::FormatReadBeforeSetFails, 0x40000F02, 2)}},
        {"the set",
         WireFormatState{}.set_set_result(0x40000F03),
         Call::Set,
         2,
         {FailureLines::LineOf(FailureLines::FormatWriteFails, 0x40000F03, 3)}},
        {"the restore",
         WireFormatState{}.set_restore_result(0x40000F04),
         Call::Reset,
         1,
         {FailureLines::LineOf(FailureLines::FormatResetFails, 0x40000F04, 4)}},
    };
    std::vector<WireFormatState> states;
    for (const auto& row : rows) {
        states.push_back(row.state);
    }
    EnumerateDisplays(states);
    for (std::uint32_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        sim.ClearJournal();
        MarkLog();
        OverrideOutputFormatValues values = Passed();
        switch (rows[i].call) {
            case Call::Get:
                EXPECT_FALSE(wrapper.GetOverrideOutputFormat(0, i + 1, values));
                break;
            case Call::Set:
                EXPECT_FALSE(wrapper.SetOverrideOutputFormat(0, i + 1, values));
                break;
            case Call::Reset:
                EXPECT_FALSE(wrapper.ResetOverrideOutputFormat(0, i + 1));
                break;
        }
        ExpectEqual(values, Passed());
        EXPECT_EQ(sim.Calls("vklGetSetWireFormat").size(), rows[i].exchanges);
        EXPECT_EQ(NewLines(), rows[i].lines);
    }
}

} // namespace
} // namespace DisplayTests
