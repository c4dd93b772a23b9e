// The fault guard: an invalid memory access inside the guarded call becomes an AccessFault
// with the fault's description; everything else passes through, and only while guarded.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/Platform.h"

namespace {

// An address no process maps: the first page is always left out. Read at run time, so the
// compiler sees no constant address to warn about or to reason from.
volatile std::uintptr_t badAddress = 0x10;

void WriteBadAddress(void*) {
    *reinterpret_cast<volatile int*>(badAddress) = 1;
}

void ReadBadAddress(void* out) {
    *static_cast<int*>(out) = *reinterpret_cast<volatile int*>(badAddress);
}

// The guard's text, or "no fault" when the call ended normally.
std::string FaultText(void (*call)(void*), void* context = nullptr) {
    try {
        Platform::RunGuarded(call, context);
    } catch (const Platform::AccessFault& fault) {
        return fault.what();
    }
    return "no fault";
}

TEST(RunGuarded, AnAccessFaultBecomesAnAccessFaultError) {
    struct Row {
        const char* name;
        void (*call)(void*);
        const char* expected;
    };
    int sink = 0;
    const Row rows[] = {
#if defined(_WIN32)
        {"write", &WriteBadAddress,
         "Attempted to read or write protected memory (access violation writing address 0x10)."},
        {"read", &ReadBadAddress,
         "Attempted to read or write protected memory (access violation reading address 0x10)."},
#else
        {"write", &WriteBadAddress, "Attempted to read or write protected memory (SIGSEGV at address 0x10)."},
        {"read", &ReadBadAddress, "Attempted to read or write protected memory (SIGSEGV at address 0x10)."},
#endif
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FaultText(row.call, &sink), row.expected);
    }
}

TEST(RunGuarded, ANormalCallRunsOnceWithItsContext) {
    int calls = 0;
    EXPECT_EQ(FaultText([](void* context) { ++*static_cast<int*>(context); }, &calls), "no fault");
    EXPECT_EQ(calls, 1);
}

TEST(RunGuarded, EveryFaultOfTheThreadIsCaughtInTurn) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_NE(FaultText(&WriteBadAddress), "no fault");
    }
    int calls = 0;
    EXPECT_EQ(FaultText([](void* context) { ++*static_cast<int*>(context); }, &calls), "no fault");
    EXPECT_EQ(calls, 1);
}

TEST(RunGuarded, AnInnerGuardCatchesItsOwnFault) {
    std::string inner;
    EXPECT_EQ(
        FaultText([](void* context) { *static_cast<std::string*>(context) = FaultText(&WriteBadAddress); }, &inner),
        "no fault");
    EXPECT_NE(inner, "no fault");
}

TEST(RunGuarded, OtherErrorsPassThroughUnchanged) {
    try {
        Platform::RunGuarded([](void*) { throw std::out_of_range("out of range"); }, nullptr);
        ADD_FAILURE() << "nothing was thrown";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "out of range");
    }
    // The guard is gone with the error: a later fault is still its own guard's.
    EXPECT_NE(FaultText(&WriteBadAddress), "no fault");
}

// An error that left an inner guard hands the thread back to the outer one.
TEST(RunGuarded, AfterAnInnerGuardEndsInAnErrorTheOuterGuardCatchesItsFault) {
    const std::string text = FaultText([](void*) {
        try {
            Platform::RunGuarded([](void*) { throw std::runtime_error("inner"); }, nullptr);
        } catch (const std::runtime_error&) {
        }
        WriteBadAddress(nullptr);
    });
    EXPECT_EQ(text.rfind("Attempted to read or write protected memory", 0), 0u) << text;
}

// Once the guarded call has returned, a fault is the process's own again: it ends it.
TEST(RunGuardedDeathTest, AFaultAfterTheGuardedCallIsNotCaught) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Platform::RunGuarded([](void*) {}, nullptr);
            WriteBadAddress(nullptr);
        },
        "");
}

} // namespace
