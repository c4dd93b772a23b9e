// The table of the failure lines (support/FailureLines.inc) against the operations table
// (wrapper/Operations.inc) and the vendor's functions (vendor/Functions.inc): every vendor
// function an operation reads or writes has a row of that operation, so that the suites that
// take their lines from the table (the soak's, MissingEntryTest) know what its failure writes;
// and every video feature (video/Features.inc) has the operation its lines name.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "support/FailureLines.h"
#include "wrapper/Operations.h"

namespace {

namespace FailureLines = SupportTests::FailureLines;
namespace Operations = VorkalApi::Operations;

const std::set<std::string_view>& VendorFunctions() {
    static const std::set<std::string_view> kFunctions = {
#define VKL_FUNCTION(name, params, args) #name,
#define VKL_LOADER_FUNCTION(name, params, args) #name,
#include "vendor/Functions.inc"
#undef VKL_LOADER_FUNCTION
#undef VKL_FUNCTION
    };
    return kFunctions;
}

bool HasRow(std::string_view operation, std::string_view function) {
    for (const FailureLines::Row& row : FailureLines::kRows) {
        if (row.function != nullptr && row.function == function && FailureLines::IsFor(row, operation)) {
            return true;
        }
    }
    return false;
}

// The pairs of `operations` without a row, as "operation calls function" lines.
std::string MissingPairs(const Operations::Operation* begin, const Operations::Operation* end) {
    std::string missing;
    for (const Operations::Operation* operation = begin; operation != end; ++operation) {
        for (const Operations::Names* names : {&operation->reads, &operation->writes}) {
            for (const std::string_view function : *names) {
                if (!HasRow(operation->name, function)) {
                    missing += std::string(operation->name) + " calls " + std::string(function) + "\n";
                }
            }
        }
    }
    return missing;
}

TEST(FailureLinesTable, EveryVendorFunctionOfAnOperationHasItsRow) {
    EXPECT_EQ(MissingPairs(std::begin(Operations::kOperations), std::end(Operations::kOperations)), "")
        << "each pair needs its row of failure lines in tests/support/FailureLines.inc";
}

// The check itself: an operation that calls a function the table has no row of it for is named.
TEST(FailureLinesTable, AnOperationWithoutItsRowIsNamed) {
    const Operations::Operation made[] = {
        {"GetDisplayPowerFeatures", Operations::Shape::AdapterRecord, Operations::Needs::Displays,
         "get_display_power_features", Operations::Names("vklGetPowerOptimizationCaps"), Operations::Names()},
        {"GetSetLace", Operations::Shape::AdapterRecord, Operations::Needs::Displays, "get_set_lace",
         Operations::Names("vklGetLACEConfig"), Operations::Names("vklSetLACEConfig", "vklSetBrightnessSetting")},
    };
    EXPECT_EQ(MissingPairs(std::begin(made), std::end(made)),
              "GetDisplayPowerFeatures calls vklGetPowerOptimizationCaps\nGetSetLace calls vklSetBrightnessSetting\n");
}

// A row names an operation of the table (or the walk) and a function of the vendor's, so a
// renamed one leaves no row behind.
TEST(FailureLinesTable, EveryRowNamesAnOperationAndAVendorFunction) {
    for (const FailureLines::Row& row : FailureLines::kRows) {
        SCOPED_TRACE(row.id);
        EXPECT_NE(row.operations.size(), 0u);
        for (const std::string_view operation : row.operations) {
            EXPECT_TRUE(operation == FailureLines::kWalk || Operations::Find(operation) != nullptr) << operation;
        }
        if (row.function != nullptr) {
            EXPECT_EQ(VendorFunctions().count(row.function), 1u) << row.function;
        }
    }
}

// Every video feature the library serves (video/Features.inc) has the operation its lines
// name, and no other number has one: a feature added there fails here until its lines are known.
TEST(FailureLinesTable, EveryVideoFeatureHasItsOperation) {
    std::map<std::uint32_t, std::string> served;
#define VORKAL_VIDEO_FEATURE(number, Name, ENUMERATOR, c_name, kind) served[number] = "GetSet" #Name;
#include "video/Features.inc"
    for (std::uint32_t number = 0; number <= served.rbegin()->first + 1; ++number) {
        const auto found = served.find(number);
        EXPECT_EQ(FailureLines::FeatureOperation(number), found != served.end() ? found->second : "")
            << "video feature " << number;
    }
}

} // namespace
