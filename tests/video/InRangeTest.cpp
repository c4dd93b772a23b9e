// The range test of the video features: both bounds inclusive, unsigned comparisons for
// unsigned values, ordered comparisons for floats (a NaN never passes and never raises), and
// the range exception for a maximum below the minimum, whatever the value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "support/WrapperTestAccess.h"

namespace {

using VorkalApi::VideoRangeException;
using VorkalApi::WrapperTestAccess;

// Raises stands apart from Out because an inverted range ends in an exception and gives no answer
// at all, even for a value that lies outside both ends.
enum class Outcome { In, Out, Raises };

// The value and both bounds share one type, so no conversion can turn an unsigned comparison into
// a signed one or round a float on the way to InRange.
template <class T>
struct Row {
    const char* name;
    T value;
    T min;
    T max;
    Outcome outcome;
};

// T is deduced from the row and then named explicitly in the call, so each table tests exactly the
// InRange instance of its own type.
template <class T>
void Check(const Row<T>& row) {
    SCOPED_TRACE(row.name);
    if (row.outcome != Outcome::Raises) {
        EXPECT_EQ(WrapperTestAccess::InRange<T>(row.value, row.min, row.max), row.outcome == Outcome::In);
        return;
    }
    // InRange has to throw here; returning either answer reaches ADD_FAILURE. Only
    // VideoRangeException is caught, so another exception type leaves this function and fails the
    // test as well.
    try {
        WrapperTestAccess::InRange<T>(row.value, row.min, row.max);
        ADD_FAILURE() << "no exception";
    } catch (const VideoRangeException& error) {
        EXPECT_EQ(std::string(error.what()), "Max value is smaller than Min value");
    }
}

// As a signed 32-bit number this bit pattern would be -1, which is what makes it a good probe for
// signed comparisons.
constexpr std::uint32_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();

// The rows step over each bound by one: for 10..20, the values 9 and 21 are out while 10 and 20
// are in. The range 7..7 still admits 7. For the inverted range 20..10, both 5 and 15 must raise,
// so the bounds are compared before the value is looked at.
constexpr Row<std::uint32_t> kUnsignedRows[] = {
    {"equal to min", 10, 10, 20, Outcome::In},
    {"equal to max", 20, 10, 20, Outcome::In},
    {"inside", 15, 10, 20, Outcome::In},
    {"one below min", 9, 10, 20, Outcome::Out},
    {"one above max", 21, 10, 20, Outcome::Out},
    {"min equal to max, that value", 7, 7, 7, Outcome::In},
    {"min equal to max, one above", 8, 7, 7, Outcome::Out},
    {"min equal to max, one below", 6, 7, 7, Outcome::Out},
    {"whole range", kMaxU32, 0, kMaxU32, Outcome::In},
    // Unsigned: the top value is not a negative one below zero.
    {"top value against a small range", kMaxU32, 0, 100, Outcome::Out},
    {"inverted, value below both", 5, 20, 10, Outcome::Raises},
    {"inverted, value between the two ends", 15, 20, 10, Outcome::Raises},
    {"inverted by one", 0, 1, 0, Outcome::Raises},
    {"inverted, top as min", 0, kMaxU32, 0, Outcome::Raises},
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// std::nextafter gives the adjacent float, the smallest possible step over a bound. A NaN bound
// gives Out and not Raises, because "maximum below minimum" is false when either is NaN. With real
// bounds of 1 and -1 even a NaN value raises, as the inversion is found first. Negative zero
// equals zero and so passes a minimum of zero.
const Row<float> kFloatRows[] = {
    {"equal to min", -1.5f, -1.5f, 2.5f, Outcome::In},
    {"equal to max", 2.5f, -1.5f, 2.5f, Outcome::In},
    {"just below min", std::nextafter(-1.5f, -10.0f), -1.5f, 2.5f, Outcome::Out},
    {"just above max", std::nextafter(2.5f, 10.0f), -1.5f, 2.5f, Outcome::Out},
    {"min equal to max, that value", 0.25f, 0.25f, 0.25f, Outcome::In},
    {"min equal to max, next value", std::nextafter(0.25f, 1.0f), 0.25f, 0.25f, Outcome::Out},
    {"negative zero against zero", -0.0f, 0.0f, 1.0f, Outcome::In},
    {"infinite bounds", 1e30f, -kInf, kInf, Outcome::In},
    {"infinite value", kInf, -1.0f, 1.0f, Outcome::Out},
    {"value NaN", kNaN, -1.0f, 1.0f, Outcome::Out},
    {"min NaN", 0.0f, kNaN, 1.0f, Outcome::Out},
    {"max NaN", 0.0f, -1.0f, kNaN, Outcome::Out},
    {"both bounds NaN", 0.0f, kNaN, kNaN, Outcome::Out},
    {"inverted", 0.0f, 1.0f, -1.0f, Outcome::Raises},
    {"inverted, value NaN", kNaN, 1.0f, -1.0f, Outcome::Raises},
    {"inverted by the smallest step", 1.0f, 1.0f, std::nextafter(1.0f, 0.0f), Outcome::Raises},
};

TEST(InRange, UnsignedRows) {
    for (const auto& row : kUnsignedRows) {
        Check(row);
    }
}

TEST(InRange, FloatRows) {
    for (const auto& row : kFloatRows) {
        Check(row);
    }
}

// Caught through the standard base class, as a caller that knows nothing of the wrapper's own
// types would do; the cast then confirms that the object is still a VideoRangeException. The range
// 2..1 is inverted, so the value 0 plays no part.
TEST(InRange, TheExceptionIsAnInvalidArgument) {
    try {
        WrapperTestAccess::InRange<std::uint32_t>(0, 2, 1);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(dynamic_cast<const VideoRangeException*>(&error), nullptr);
        EXPECT_EQ(std::string(error.what()), "Max value is smaller than Min value");
    }
}

} // namespace
