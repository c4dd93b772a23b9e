// The platform layer on POSIX systems (Linux, glibc): the process's signal handlers, those of
// the fault guard and those of the stop requests.
#include "platform/Platform.h"
#include "PosixGuard.h"

#include <fcntl.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>

namespace Platform {

__attribute__((tls_model("initial-exec"))) thread_local bool inSystemLoader = false;

namespace {

// While any guarded call runs, the guard's handler is the process's handler of the four fault
// signals. It takes a fault only when the kernel raised it (si_code > 0) on a thread inside a
// guarded call and outside the dynamic linker's work; everything else goes on to what the host
// had installed, as the host installed it, or to the default action. The handler runs on an
// alternate stack of the guard's own, so an overflow of the guarded call's stack reaches it.

constexpr int kGuardedSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr std::size_t kSignalCount = sizeof kGuardedSignals / sizeof kGuardedSignals[0];
constexpr std::size_t kAlternateStackBytes = std::size_t{64} * 1024;

struct GuardFrame {
    sigjmp_buf recovery;
    int signal = 0;
    int code = 0;
    void* address = nullptr;
};

// Initial-exec: the handler reads it on any thread, where a first access of a dynamic
// model's variable could allocate.
__attribute__((tls_model("initial-exec"))) thread_local GuardFrame* guardFrame = nullptr;

// The host's handlers while the guard's are installed. Written before the guard's handler is
// installed and read by it; SA_RESETHAND may turn an entry to the default on delivery.
struct sigaction hostActions[kSignalCount];
std::mutex guardInstallation;
int guardedCalls = 0; // guarded calls running in the process, under guardInstallation

std::size_t SlotOf(int signalNumber) {
    std::size_t slot = 0;
    while (slot + 1 < kSignalCount && kGuardedSignals[slot] != signalNumber) {
        ++slot;
    }
    return slot;
}

void SetDisposition(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
}

// The signal as if the guard's handler were not there.
void PassToHost(int signalNumber, siginfo_t* info, void* context) {
    struct sigaction& host = hostActions[SlotOf(signalNumber)];
    const bool raisedByKernel = info != nullptr && info->si_code > 0;
    const bool withInfo = (host.sa_flags & SA_SIGINFO) != 0;
    if (!withInfo && (host.sa_handler == SIG_DFL || host.sa_handler == SIG_IGN)) {
        const bool ignored = host.sa_handler == SIG_IGN;
        if (ignored && !raisedByKernel) {
            return; // a sent signal the host ignores
        }
        // The host's disposition itself: a fault then comes back at once as the instruction runs
        // again and ends the process, as the kernel ends it for an ignored fault; a sent signal
        // is sent again, to be taken once this handler has returned.
        SetDisposition(signalNumber, host.sa_handler);
        if (!raisedByKernel) {
            raise(signalNumber);
        }
        return;
    }
    const struct sigaction chosen = host;
    if ((chosen.sa_flags & SA_RESETHAND) != 0) {
        host = {};
        host.sa_handler = SIG_DFL;
        sigemptyset(&host.sa_mask);
    }
    // The mask the host's handler asked for, over the one the signal interrupted.
    sigset_t mask;
    if (context != nullptr) {
        mask = static_cast<ucontext_t*>(context)->uc_sigmask;
    } else {
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    }
    for (int other = 1; other < NSIG; ++other) {
        if (sigismember(&chosen.sa_mask, other) == 1) {
            sigaddset(&mask, other);
        }
    }
    if ((chosen.sa_flags & SA_NODEFER) == 0) {
        sigaddset(&mask, signalNumber);
    } else {
        sigdelset(&mask, signalNumber);
    }
    sigset_t previous;
    pthread_sigmask(SIG_SETMASK, &mask, &previous);
    if (withInfo) {
        chosen.sa_sigaction(signalNumber, info, context);
    } else {
        chosen.sa_handler(signalNumber);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void OnGuardedSignal(int signalNumber, siginfo_t* info, void* context) {
    GuardFrame* const frame = guardFrame;
    if (frame == nullptr || inSystemLoader || info == nullptr || info->si_code <= 0) {
        PassToHost(signalNumber, info, context);
        return;
    }
    frame->signal = signalNumber;
    frame->code = info->si_code;
    frame->address = info->si_addr;
    siglongjmp(frame->recovery, 1);
}

void InstallGuardHandlers() {
    const std::lock_guard<std::mutex> lock(guardInstallation);
    if (guardedCalls++ > 0) {
        return;
    }
    struct sigaction action {};
    action.sa_sigaction = &OnGuardedSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        sigaction(kGuardedSignals[i], nullptr, &hostActions[i]);
        sigaction(kGuardedSignals[i], &action, nullptr);
    }
}

void RestoreHostHandlers() {
    const std::lock_guard<std::mutex> lock(guardInstallation);
    if (--guardedCalls > 0) {
        return;
    }
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        sigaction(kGuardedSignals[i], &hostActions[i], nullptr);
    }
}

// True when the call was cut short by a fault. Kept apart from RunGuarded so that no object
// with a destructor lives in the frame the recovery jumps back into.
__attribute__((noinline)) bool CallUntilFault(GuardFrame& frame, void (*call)(void* context), void* context) {
    if (sigsetjmp(frame.recovery, 1) == 0) {
        guardFrame = &frame;
        call(context);
        return false;
    }
    return true;
}

const char* SignalName(int signalNumber) {
    switch (signalNumber) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        default:
            return "SIGILL";
    }
}

std::string FaultMessage(const GuardFrame& frame) {
    char text[160];
    if (frame.signal == SIGSEGV || frame.signal == SIGBUS) {
        std::snprintf(text, sizeof text, "Attempted to read or write protected memory (%s at address %p).",
                      SignalName(frame.signal), frame.address);
    } else {
        std::snprintf(text, sizeof text, "%s (code %d) at address %p", SignalName(frame.signal), frame.code,
                      frame.address);
    }
    return text;
}

} // namespace

void RunGuarded(void (*call)(void* context), void* context) {
    // Set up for this call only, and undone however it ends, an error passing through included.
    struct Scope {
        // The guard's own alternate stack; none when the thread runs on its alternate stack
        // already (a guarded call from inside a signal handler).
        void* stack =
            mmap(nullptr, kAlternateStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        stack_t previousStack{};
        bool stackSet = false;
        GuardFrame* outer = guardFrame;
        Scope() {
            if (stack != MAP_FAILED) {
                stack_t ours{};
                ours.ss_sp = stack;
                ours.ss_size = kAlternateStackBytes;
                stackSet = sigaltstack(&ours, &previousStack) == 0;
            }
            InstallGuardHandlers();
        }
        ~Scope() {
            guardFrame = outer;
            RestoreHostHandlers();
            if (stackSet) {
                sigaltstack(&previousStack, nullptr);
            }
            if (stack != MAP_FAILED) {
                munmap(stack, kAlternateStackBytes);
            }
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
    GuardFrame frame;
    bool faulted = false;
    {
        Scope scope;
        faulted = CallUntilFault(frame, call, context);
    }
    if (!faulted) {
        return;
    }
    if (frame.signal == SIGSEGV || frame.signal == SIGBUS) {
        throw AccessFault(FaultMessage(frame));
    }
    throw UnhandledFault(FaultMessage(frame));
}

bool IsReadable(const void* address, std::size_t size) {
    // A write into a pipe copies the bytes in the kernel, which answers EFAULT for a bad address
    // where a read of our own would fault; a pipe takes at least a page at once.
    int pipe[2];
    if (size > 4096 || pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    const bool readable = write(pipe[1], address, size) == static_cast<ssize_t>(size);
    close(pipe[0]);
    close(pipe[1]);
    return readable;
}

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile std::sig_atomic_t stopRequested = 0;
struct sigaction actionsBeforeStop[std::size(kStopSignals)];

extern "C" void OnStopRequest(int) {
    stopRequested = 1;
}

} // namespace

void CatchStopRequests() {
    stopRequested = 0;
    struct sigaction action {};
    action.sa_handler = &OnStopRequest;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
        sigaction(kStopSignals[i], &action, &actionsBeforeStop[i]);
    }
}

bool StopRequested() {
    return stopRequested != 0;
}

void ReleaseStopRequests() {
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
        sigaction(kStopSignals[i], &actionsBeforeStop[i], nullptr);
    }
}

} // namespace Platform
