// Faults of every kind inside the vendor's vklInit and vklClose, planted by the simulator: a
// fault the vendor handles itself is no failure; every other one is logged as its kind's line,
// each time it comes. On POSIX the guard hides nothing from the host's own handlers meanwhile,
// and leaves a fault inside the dynamic linker's load to them. Each case names a fault, so
// that runs which must not see one (the memcheck run) can leave them out by name.
#include <gtest/gtest.h>

#include <string>

#include "platform/Platform.h"
#include "sim/SimControl.h"
#include "support/FailureLines.h"
#include "support/WrapperFixture.h"
#include "support/WrapperTestAccess.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#if !defined(_WIN32)
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>
#endif

namespace {

using SupportTests::Adapter;
using SupportTests::Display;
using SupportTests::LogLine;
using SupportTests::Scenario;
using VorkalApi::WrapperTestAccess;

Scenario OneAdapter() {
    return Scenario{}.add_adapter(Adapter{}.add_display(Display{}.set_target_id(7)));
}

struct Kind {
    const char* name;
    std::uint32_t kind;
    const char* description; // what follows "Operation. " in the line's description
};
#if defined(_WIN32)
const Kind kUnhandledKinds[] = {
    {"access", VKLSIM_FAULT_ACCESS, "Access Violation Exception: Attempted to read or write protected memory"},
    {"divide", VKLSIM_FAULT_DIVIDE, "Unknown exception: structured exception 0xC0000094"},
    {"illegal instruction", VKLSIM_FAULT_ILLEGAL_INSTRUCTION, "Unknown exception: structured exception 0xC000001D"},
    // Caught again only if the guard page is put back after the first one: without it the next
    // overflow runs into the stack's end as an access violation.
    {"stack overflow", VKLSIM_FAULT_STACK_OVERFLOW, "Unknown exception: structured exception 0xC00000FD"},
};
#else
const Kind kUnhandledKinds[] = {
    {"access", VKLSIM_FAULT_ACCESS, "Access Violation Exception: Attempted to read or write protected memory (SIGSEGV"},
    {"divide", VKLSIM_FAULT_DIVIDE, "Unknown exception: SIGFPE"},
    {"illegal instruction", VKLSIM_FAULT_ILLEGAL_INSTRUCTION, "Unknown exception: SIGILL"},
    {"stack overflow", VKLSIM_FAULT_STACK_OVERFLOW,
     "Access Violation Exception: Attempted to read or write protected memory (SIGSEGV"},
};
#endif

// The one line of a fault inside the vendor's function: the code is still "not yet known".
void ExpectFaultLine(const std::vector<LogLine>& lines, const std::string& operation, const Kind& kind) {
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, "Error");
    const std::string prefix =
        operation + ". Failed with error code: 0x4000FFFF. ErrorMessage: " + operation + ". " + kind.description;
    EXPECT_EQ(lines[0].message.substr(0, prefix.size()), prefix) << lines[0].message;
}

using FaultKinds = SupportTests::WrapperFixture;

TEST_F(FaultKinds, EveryUnhandledKindInInitOrCloseIsLoggedEachTime) {
    sim.Load(OneAdapter());
    for (const Kind& kind : kUnhandledKinds) {
        SCOPED_TRACE(kind.name);
        sim.FaultOfKindIn("vklInit", kind.kind);
        for (int attempt = 0; attempt < 2; ++attempt) {
            SCOPED_TRACE(attempt);
            MarkLog();
            EXPECT_FALSE(wrapper.InitializeVorkalLibraryHandle());
            ExpectFaultLine(NewLines(), "InitializeVorkalLibraryHandle", kind);
            EXPECT_EQ(WrapperTestAccess::ApiHandle(wrapper), nullptr);
        }
        sim.ClearInjections();
        ASSERT_TRUE(wrapper.InitializeVorkalLibraryHandle());
        ASSERT_EQ(wrapper.GetAdaptersInfo().size(), 1u);
        sim.FaultOfKindIn("vklClose", kind.kind, 1);
        MarkLog();
        wrapper.CloseVorkalLibraryHandle();
        ExpectFaultLine(NewLines(), "CloseVorkalLibraryHandle", kind);
        EXPECT_EQ(WrapperTestAccess::ApiHandle(wrapper), nullptr);
        EXPECT_TRUE(WrapperTestAccess::AdapterHandles(wrapper).empty());
    }
}

TEST_F(FaultKinds, AFaultTheVendorHandlesItselfIsNoFailure) {
    sim.Load(OneAdapter());
    sim.FaultOfKindIn("vklInit", VKLSIM_FAULT_HANDLED);
    sim.FaultOfKindIn("vklClose", VKLSIM_FAULT_HANDLED);
    EXPECT_TRUE(wrapper.InitializeVorkalLibraryHandle());
    EXPECT_EQ(sim.OpenContexts().size(), 1u);
    wrapper.CloseVorkalLibraryHandle();
    EXPECT_TRUE(sim.OpenContexts().empty());
    EXPECT_TRUE(NewLines().empty());
}

#if defined(_WIN32)

// The system loader handles a fault in the start-up of the library it loads itself, and fails
// the load: the guard leaves it that, so the loader's lock is let go and another thread's load
// completes.
TEST_F(FaultKinds, AFaultInTheLibrarysStartUpFailsTheLoadAndLeavesTheLoaderFree) {
    sim.SetRuntimePath(Platform::Utf8ToUtf16(VORKAL_FAULTING_START_PATH));
    EXPECT_FALSE(wrapper.InitializeVorkalLibraryHandle());
    EXPECT_EQ(NewLines(), (std::vector<LogLine>{
                              SupportTests::FailureLines::LineOf(SupportTests::FailureLines::InitFails, 0x40000026)}));
    std::promise<bool> loaded;
    std::thread other([&loaded] {
        const Platform::ModuleHandle module =
            Platform::LoadLibrary(Platform::Utf8ToUtf16(VORKAL_WRAPPER_PATH).c_str(), 0);
        loaded.set_value(module != nullptr);
        Platform::FreeLibrary(module);
    });
    std::future<bool> done = loaded.get_future();
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "another thread's load is still waiting for the system loader";
        std::fflush(stdout);
        std::_Exit(1); // that thread can never end
    }
    EXPECT_TRUE(done.get());
    other.join();
}

#else

// ---- The host's own handlers, while a guarded call is held in progress ----

volatile std::uintptr_t badAddress = 0x10;
// Volatile: set just before a faulting store, it must not be moved after it (clang at -O2 does).
thread_local sigjmp_buf* volatile hostRecovery = nullptr;
std::atomic<int> segvCalls{0};
std::atomic<int> segvFromKernel{0};
std::atomic<int> segvWithMaskApplied{0};
std::atomic<int> busCalls{0};

void HostSegvHandler(int, siginfo_t* info, void*) {
    ++segvCalls;
    segvFromKernel += info != nullptr && info->si_code > 0 ? 1 : 0;
    sigset_t now;
    pthread_sigmask(SIG_SETMASK, nullptr, &now);
    segvWithMaskApplied += sigismember(&now, SIGUSR2) == 1 ? 1 : 0;
    if (hostRecovery != nullptr) {
        siglongjmp(*hostRecovery, 1); // the host's own recovery from its own fault
    }
}

void HostBusHandler(int) {
    ++busCalls;
}

bool SameAction(const struct sigaction& a, const struct sigaction& b) {
    if (a.sa_flags != b.sa_flags ||
        reinterpret_cast<void*>(a.sa_sigaction) != reinterpret_cast<void*>(b.sa_sigaction)) {
        return false;
    }
    for (int signal = 1; signal < NSIG; ++signal) {
        if (sigismember(&a.sa_mask, signal) != sigismember(&b.sa_mask, signal)) {
            return false;
        }
    }
    return true;
}

TEST_F(FaultKinds, TheHostsHandlersRunAsInstalledWhileAGuardedCallIsInProgress) {
    struct sigaction segv {};
    segv.sa_sigaction = &HostSegvHandler;
    segv.sa_flags = SA_SIGINFO;
    sigemptyset(&segv.sa_mask);
    sigaddset(&segv.sa_mask, SIGUSR2);
    struct sigaction bus {};
    bus.sa_handler = &HostBusHandler;
    bus.sa_flags = SA_RESETHAND;
    sigemptyset(&bus.sa_mask);
    struct sigaction previousSegv {};
    struct sigaction previousBus {};
    ASSERT_EQ(sigaction(SIGSEGV, &segv, &previousSegv), 0);
    ASSERT_EQ(sigaction(SIGBUS, &bus, &previousBus), 0);
    struct sigaction installed {};
    sigaction(SIGSEGV, nullptr, &installed);

    sim.Load(OneAdapter());
    sim.Hold("vklInit");
    bool opened = false;
    std::thread guarded([&] { opened = wrapper.InitializeVorkalLibraryHandle(); });
    sim.AwaitHeldCalls(1);

    // A fault of the host's on another thread: its handler runs, with its mask, and recovers.
    std::thread host([] {
        sigjmp_buf recovery;
        if (sigsetjmp(recovery, 1) == 0) {
            hostRecovery = &recovery;
            *reinterpret_cast<volatile int*>(badAddress) = 1;
        }
        hostRecovery = nullptr;
    });
    host.join();
    EXPECT_EQ(segvCalls, 1);
    EXPECT_EQ(segvFromKernel, 1);
    EXPECT_EQ(segvWithMaskApplied, 1);
    // A signal sent to the guarding thread itself is no fault of the guarded call.
    pthread_kill(guarded.native_handle(), SIGSEGV);
    // A one-shot handler runs once and leaves the default behind.
    pthread_kill(pthread_self(), SIGBUS);
    const auto sent = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((segvCalls < 2 || busCalls < 1) && std::chrono::steady_clock::now() < sent) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(segvCalls, 2);
    EXPECT_EQ(segvFromKernel, 1);
    EXPECT_EQ(busCalls, 1);

    sim.Hold("");
    guarded.join();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(NewLines().empty());
    struct sigaction after {};
    sigaction(SIGSEGV, nullptr, &after);
    EXPECT_TRUE(SameAction(after, installed)) << "the host's SIGSEGV handler is not back as it was";
    sigaction(SIGBUS, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL) << "the one-shot handler was not reset";
    sigaction(SIGSEGV, &previousSegv, nullptr);
    sigaction(SIGBUS, &previousBus, nullptr);
}

using FaultKindsDeathTest = SupportTests::WrapperFixture;

// Continuing after it would leave the dynamic linker's lock held and every other thread's load
// waiting: the fault goes on to the default action.
TEST_F(FaultKindsDeathTest, AFaultInsideTheDynamicLinkersLoadIsNotCaught) {
    EXPECT_DEATH(
        {
            sim.SetRuntimePath(Platform::Utf8ToUtf16(VORKAL_FAULTING_START_PATH));
            wrapper.InitializeVorkalLibraryHandle();
        },
        "");
}

#endif

} // namespace
