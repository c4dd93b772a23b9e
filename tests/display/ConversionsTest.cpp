// The conversions between the public output-format flags and the vendor's colour models and
// colour-depth flags, and the default depth chosen for a colour model.
#include <gtest/gtest.h>

#include <string>

#include "support/WrapperTestAccess.h"
#include "wrapper/Records.h"

namespace {

using VorkalApi::OverrideOutputBPCValues;
using VorkalApi::OverrideOutputEncodingValues;
using VorkalApi::WrapperTestAccess;

// The tables below hold plain numbers, so a row can give combined flags such as 10, or values
// outside the flags such as 32 and -1.
OverrideOutputBPCValues Bpc(std::int32_t value) {
    return static_cast<OverrideOutputBPCValues>(value);
}
OverrideOutputEncodingValues Encoding(std::int32_t value) {
    return static_cast<OverrideOutputEncodingValues>(value);
}

// A depth flag is the OutputBPC bit one place higher, so the rows follow (value >> 1) & 15: 10 is
// 2 | 8 and gives 1 | 4 = 5. Bit 0 and the bits from 32 up have no depth flag and are dropped, so
// 31 gives the same 15 as 30.
TEST(Conversions, BPCToColorDepth) {
    const struct {
        std::int32_t bpc;
        std::uint32_t depth;
    } rows[] = {
        {0, 0}, {1, 0}, {2, 1}, {4, 2}, {8, 4}, {16, 8}, {10, 5}, {30, 15}, {31, 15}, {32, 0}, {-1, 15},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("OutputBPC " + std::to_string(row.bpc));
        EXPECT_EQ(WrapperTestAccess::BPCToColorDepth(Bpc(row.bpc)), row.depth);
    }
}

// The way back moves the four known flags up one place, so 5 gives 10. Higher bits are dropped: 16
// gives 0 and 0xFFFFFFFF gives 30.
TEST(Conversions, ColorDepthToBPC) {
    const struct {
        std::uint32_t depth;
        std::int32_t bpc;
    } rows[] = {
        {0, 0}, {1, 2}, {2, 4}, {4, 8}, {8, 16}, {5, 10}, {15, 30}, {16, 0}, {0xFFFFFFF0u, 0}, {0xFFFFFFFFu, 30},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("ColorDepth " + std::to_string(row.depth));
        EXPECT_EQ(WrapperTestAccess::ColorDepthToBPC(row.depth), Bpc(row.bpc));
    }
}

// A model is a number, not a flag: models 0 to 3 give 1 << (model + 1), others give 0. The rows 31
// and 0xFFFFFFFF need a range check before the shift, since model + 1 is 32 for the one and wraps
// to 0 for the other.
TEST(Conversions, ColorModelToEncoding) {
    const struct {
        std::uint32_t model;
        std::int32_t encoding;
    } rows[] = {{0, 2}, {1, 4}, {2, 8}, {3, 16}, {4, 0}, {31, 0}, {0xFFFFFFFFu, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE("ColorModel " + std::to_string(row.model));
        EXPECT_EQ(WrapperTestAccess::ColorModelToEncoding(row.model), Encoding(row.encoding));
    }
}

// Unknown bits are ignored, so 36 (4 | 32) gives model 1 as 4 does. Without a known bit the result
// is 0, which a caller cannot tell from the model 0 of encoding 2.
TEST(Conversions, EncodingToColorModelTakesTheLowestKnownBit) {
    const struct {
        std::int32_t encoding;
        std::uint32_t model;
    } rows[] = {{2, 0}, {4, 1}, {8, 2}, {16, 3}, {12, 1}, {24, 2}, {30, 0}, {0, 0}, {1, 0}, {32, 0}, {33, 0}, {36, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE("OutputEncoding " + std::to_string(row.encoding));
        EXPECT_EQ(WrapperTestAccess::EncodingToColorModel(Encoding(row.encoding)), row.model);
    }
}

// Entries are searched in order and those of another model are skipped. When none qualifies the
// answer is 2, whatever the other models support.
TEST(Conversions, DefaultColorDepthIsTheLowestFlagOfTheFirstEntryOfTheModelThatHasOne) {
    struct Entry {
        std::uint32_t model;
        std::uint32_t depth;
    };
    const struct {
        const char* name;
        Entry entries[4];
        std::uint32_t model;
        std::uint32_t depth;
    } rows[] = {
        {"lowest flag of the entry", {{0, 6}, {1, 2}, {0, 0}, {0, 0}}, 0, 2},
        {"flag 1 before the others", {{2, 13}, {}, {}, {}}, 2, 1},
        {"only flag 8", {{3, 8}, {}, {}, {}}, 3, 8},
        {"first qualifying entry of the model wins", {{1, 8}, {1, 1}, {}, {}}, 1, 8},
        {"entry of the model without a known flag is passed over", {{1, 0x30}, {1, 4}, {}, {}}, 1, 4},
        {"entries left zero are model 0 without flags", {{1, 2}, {}, {}, {}}, 0, 2},
        {"model not listed", {{0, 8}, {1, 8}, {}, {}}, 2, 2},
        {"the last entry counts too", {{0, 1}, {0, 1}, {0, 1}, {3, 4}}, 3, 4},
        {"nothing supported", {{}, {}, {}, {}}, 0, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto config = VorkalApi::MakeRecord<_vkl_get_set_wire_format_config_t>();
        // Entries a row leaves out are written as zero, which reads as model 0 with no depth flag.
        for (std::size_t i = 0; i < 4; ++i) {
            config.SupportedWireFormats[i].ColorModel = row.entries[i].model;
            config.SupportedWireFormats[i].ColorDepth = row.entries[i].depth;
        }
        EXPECT_EQ(WrapperTestAccess::GetDefaultColorDepth(config, row.model), row.depth);
    }
}

} // namespace
