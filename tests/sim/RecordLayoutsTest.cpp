// The simulator's table of the record layouts against the library's structs, field by field:
// the two are independent statements of the vendor's layouts, and only together do they catch
// a slip in either. A record or field of the table the library lacks does not compile; one
// the table lacks shows in the library's header, read as text. The
// simulator's names of the vendor's result codes, likewise.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "sim/Core.h"
#include "sim/RecordLayouts.h"
#include "vendor/VorkalLib.h"

namespace {

namespace Records = VorkalSim::Records;

// The library's type of each record of the table.
#define VKLSIM_RECORD(record, vendor, size) using Vendor##record = vendor;
#define VKLSIM_FIELD(record, field, offset, width)
#define VKLSIM_END(record)
#include "sim/RecordLayouts.inc"
#undef VKLSIM_RECORD
#undef VKLSIM_FIELD
#undef VKLSIM_END

struct Comparison {
    std::string what;
    std::size_t table;
    std::size_t library;
};

// Every size, offset and width of the table beside the library's.
const std::vector<Comparison>& Comparisons() {
    static const std::vector<Comparison> comparisons = {
#define VKLSIM_RECORD(record, vendor, size) {#record " size", Records::record::kSize, sizeof(Vendor##record)},
#define VKLSIM_FIELD(record, field, at, bytes)                                                                         \
    {#record "::" #field " offset", Records::record::field.offset, offsetof(Vendor##record, field)},                   \
        {#record "::" #field " width", Records::record::field.width, sizeof(Vendor##record::field)},
#define VKLSIM_END(record)
#include "sim/RecordLayouts.inc"
#undef VKLSIM_RECORD
#undef VKLSIM_FIELD
#undef VKLSIM_END
    };
    return comparisons;
}

TEST(RecordLayouts, EveryRecordAndFieldOfTheTableAgreesWithTheLibrarysStruct) {
    std::size_t fields = 0;
    for (const Records::Record& record : Records::kAll) {
        fields += record.fields.size();
    }
    // One size per record, an offset and a width per field: nothing of the table is skipped.
    ASSERT_EQ(Comparisons().size(), std::size(Records::kAll) + 2 * fields);
    for (const Comparison& comparison : Comparisons()) {
        EXPECT_EQ(comparison.table, comparison.library) << comparison.what;
    }
}

// Within each record the fields come in the order of their offsets, none overlaps the next,
// and none reaches past the record's end; the headers are where every record has them.
TEST(RecordLayouts, FieldsAreInOrderWithoutOverlapInsideTheirRecord) {
    for (const Records::Record& record : Records::kAll) {
        std::size_t end = 0;
        for (const Records::Field& field : record.fields) {
            EXPECT_GE(field.offset, end) << record.name << "::" << field.name;
            EXPECT_GT(field.width, 0u) << record.name << "::" << field.name;
            end = field.offset + field.width;
            const std::string name = field.name;
            if (name == "Size" || name == "Version") {
                const Records::Field header =
                    name == "Size" ? Records::Field(Records::Header::Size) : Records::Field(Records::Header::Version);
                EXPECT_EQ(field.offset, header.offset) << record.name << "::" << field.name;
                EXPECT_EQ(field.width, header.width) << record.name << "::" << field.name;
            }
        }
        EXPECT_LE(end, record.size) << record.name;
    }
    EXPECT_EQ(offsetof(_vkl_init_args_t, Size), Records::Header::Size.offset);
    EXPECT_EQ(offsetof(_vkl_init_args_t, Version), Records::Header::Version.offset);
}

// Every struct the library's header defines in full, and every named member of it, has its
// row in the table: so the comparisons above cover each member of the library's records.
// The header is read as text: its structs are plain C, one member per declaration.
TEST(RecordLayouts, EveryRecordAndNamedMemberOfTheLibrarysHeaderIsInTheTable) {
    std::ifstream file(VORKAL_LIBRARY_HEADER, std::ios::binary);
    ASSERT_TRUE(file) << VORKAL_LIBRARY_HEADER;
    std::stringstream read;
    read << file.rdbuf();
    const std::string text = std::regex_replace(read.str(), std::regex(R"(/\*[\s\S]*?\*/|//[^\n]*)"), std::string(" "));
    const std::regex structure(R"(struct\s+(_vkl_\w+)\s*\{([^}]*)\})");
    const std::regex member(R"((\w+)\s*(\[[^\]]*\])?\s*$)");
    std::size_t structs = 0;
    for (auto found = std::sregex_iterator(text.begin(), text.end(), structure); found != std::sregex_iterator();
         ++found) {
        ++structs;
        const std::string name = (*found)[1];
        const Records::Record* record = nullptr;
        for (const Records::Record& candidate : Records::kAll) {
            record = name == candidate.vendorName ? &candidate : record;
        }
        if (record == nullptr) {
            ADD_FAILURE() << name << " is not in the table";
            continue;
        }
        std::stringstream body((*found)[2].str());
        for (std::string declaration; std::getline(body, declaration, ';');) {
            std::smatch field;
            if (!std::regex_search(declaration, field, member) || field[1].str().rfind("reserved", 0) == 0) {
                continue;
            }
            bool listed = false;
            for (const Records::Field& candidate : record->fields) {
                listed = listed || field[1] == candidate.name;
            }
            EXPECT_TRUE(listed) << name << "::" << field[1] << " is not in the table";
        }
    }
    // Every record of the table, and no other, is a struct of the header.
    EXPECT_EQ(structs, std::size(Records::kAll));
}

TEST(ResultCodes, TheSimulatorsNamesOfTheVendorsCodesAgreeWithTheLibrarys) {
    EXPECT_EQ(VorkalSim::kSuccess, VKL_RESULT_SUCCESS);
    EXPECT_EQ(VorkalSim::kNotLoaded, VKL_RESULT_ERROR_NOT_LOADED);
    EXPECT_EQ(VorkalSim::kUnsupportedVersion, VKL_RESULT_ERROR_UNSUPPORTED_VERSION);
    EXPECT_EQ(VorkalSim::kUnknown, VKL_RESULT_ERROR_UNKNOWN);
}

} // namespace
