// A test program whose one test ends the process with status 0 before it is over, as Wine does
// with a stack overflow it cannot dispatch: whatever runs the tests must fail it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

TEST(EndsMidTest, EndsTheProcessWithStatusZero) {
    std::fflush(stdout);
    std::_Exit(0);
}
