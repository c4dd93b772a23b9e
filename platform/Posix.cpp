// The platform layer on POSIX systems (Linux, glibc).
#include "platform/Platform.h"

#include <dlfcn.h>
#include <link.h>
#include <fcntl.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <mutex>
#include <system_error>

namespace Platform {

namespace {

// dlerror() is per thread and cleared by reading it; take it once, right after the failing call.
std::string DlError() {
    const char* text = dlerror();
    return text != nullptr ? text : "unknown dynamic loader error";
}

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::u16string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return Utf8ToUtf16(path);
}

// ---- Fault guard ----
//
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

// Initial-exec: the handler reads these on any thread, where a first access of a dynamic
// model's variable could allocate.
__attribute__((tls_model("initial-exec"))) thread_local GuardFrame* guardFrame = nullptr;
__attribute__((tls_model("initial-exec"))) thread_local bool inSystemLoader = false;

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

// Keeps the signals a write can raise (SIGPIPE for a pipe nobody reads, SIGXFSZ past the
// file-size limit) from reaching the process while it lives: they are blocked for the calling
// thread, and one that a failed write of ours left pending is taken away before the thread's
// mask is restored. One that was pending already belongs to the host and stays.
class SignalsHeldBack {
public:
    SignalsHeldBack() {
        sigset_t both;
        sigemptyset(&both);
        sigaddset(&both, SIGPIPE);
        sigaddset(&both, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &both, &previous_);
        // Only a signal the host had blocked itself can be pending now.
        if (sigismember(&previous_, SIGPIPE) == 1 || sigismember(&previous_, SIGXFSZ) == 1) {
            sigset_t pending;
            sigemptyset(&pending);
            sigpending(&pending);
            pipeWasPending_ = sigismember(&pending, SIGPIPE) == 1;
            sizeWasPending_ = sigismember(&pending, SIGXFSZ) == 1;
        }
    }
    ~SignalsHeldBack() {
        if (raised_) {
            sigset_t pending;
            sigemptyset(&pending);
            sigpending(&pending);
            if (!pipeWasPending_ && sigismember(&pending, SIGPIPE) == 1) {
                Consume(SIGPIPE);
            }
            if (!sizeWasPending_ && sigismember(&pending, SIGXFSZ) == 1) {
                Consume(SIGXFSZ);
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SignalsHeldBack(const SignalsHeldBack&) = delete;
    SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

    // Notes a failed write whose error comes with one of the signals.
    void Failed(int error) { raised_ = raised_ || error == EPIPE || error == EFBIG; }

private:
    static void Consume(int signalNumber) {
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signalNumber);
        const timespec now{};
        while (sigtimedwait(&one, nullptr, &now) < 0 && errno == EINTR) {
        }
    }

    sigset_t previous_{};
    bool pipeWasPending_ = false;
    bool sizeWasPending_ = false;
    bool raised_ = false;
};

// Writes all of `parts` to `fd`, going on after a short write (a pipe may take part of it);
// returns how many bytes went out.
std::size_t WriteAll(int fd, iovec* parts, int count, SignalsHeldBack& signals) {
    std::size_t total = 0;
    while (count > 0) {
        const ssize_t written = writev(fd, parts, count);
        if (written <= 0) {
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written < 0) {
                signals.Failed(errno);
            }
            return total;
        }
        auto left = static_cast<std::size_t>(written);
        total += left;
        while (count > 0 && left >= parts->iov_len) {
            left -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<char*>(parts->iov_base) + left;
            parts->iov_len -= left;
        }
    }
    return total;
}

// Opens the file at `file` only if it is a regular file of its own: O_NOFOLLOW refuses a final
// symbolic link, O_NONBLOCK keeps a FIFO from blocking the open, and a device, a FIFO, a folder
// or a file with more than one hard link is closed again at once. Returns the descriptor, or
// -1 with errno the failed open's (EINVAL for a file refused once open); `status` describes the
// file opened.
//
// With `trustedBytes` below the length of `file`, the folders after its first `trustedBytes`
// bytes are opened one at a time with O_NOFOLLOW, so a link at any of them refuses the path.
int OpenRegularFile(const char* file, int flags, struct stat& status, std::size_t trustedBytes = std::string::npos) {
    constexpr int kFileFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = -1;
    const std::size_t length = std::strlen(file);
    if (trustedBytes >= length) {
        fd = open(file, flags | kFileFlags, 0644);
    } else {
        const std::string trusted = trustedBytes == 0 ? std::string("/") : std::string(file, trustedBytes);
        int folder = open(trusted.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int error = errno;
        std::size_t start = trustedBytes;
        while (folder >= 0) {
            while (file[start] == '/') {
                ++start;
            }
            const char* slash = std::strchr(file + start, '/');
            if (slash == nullptr) {
                fd = openat(folder, file + start, flags | kFileFlags, 0644);
                error = errno;
                break;
            }
            const std::string name(file + start, static_cast<std::size_t>(slash - (file + start)));
            const int next = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            error = errno;
            close(folder);
            folder = next;
            start = static_cast<std::size_t>(slash - file);
        }
        if (folder >= 0) {
            close(folder);
        }
        errno = error;
    }
    if (fd < 0) {
        return -1;
    }
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// At most `count` bytes from `offset` of a file of `size` bytes; fewer where a read stops early.
std::string ReadAt(int fd, std::uint64_t size, std::uint64_t offset, std::size_t count) {
    std::string bytes;
    if (offset >= size) {
        return bytes;
    }
    bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(count, size - offset)));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

int AnsiColorCode(ConsoleColor color) {
    if (color < 0 || color > 15) {
        return 39; // the terminal's default foreground
    }
    // Palette indexes are blue 1, green 2, red 4, bright 8; ANSI counts red 1, green 2, blue 4.
    const int ansi = ((color & 4) ? 1 : 0) | (color & 2) | ((color & 1) ? 4 : 0);
    return ((color & 8) ? 90 : 30) + ansi;
}

} // namespace

std::u16string_view LibraryFileNamePattern() {
    return u"lib%s.so";
}

ModuleHandle LoadLibrary(const char16_t* path, std::uint32_t /*flags*/, std::string* error) {
    // A name without a slash is searched by the dynamic linker's own rules (LD_LIBRARY_PATH,
    // run paths, its cache, the system folders): the current folder only where one of them
    // names it, as an empty entry or "." of LD_LIBRARY_PATH does.
    const std::string file = Utf16ToUtf8(path != nullptr ? std::u16string_view(path) : std::u16string_view());
    if (file.empty()) {
        // dlopen would hand out the main program, whose global scope holds our own entries.
        if (error != nullptr) {
            *error = "no library file named";
        }
        return nullptr;
    }
    dlerror();
    // A fault inside the dynamic linker's work is not the guard's to take: the linker holds its
    // lock, and every other thread's load would wait for it for good.
    inSystemLoader = true;
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    inSystemLoader = false;
    if (module == nullptr && error != nullptr) {
        *error = DlError();
    }
    return module;
}

EntryPoint LookUp(ModuleHandle module, const char* name) {
    if (module == nullptr || name == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<EntryPoint>(dlsym(module, name));
}

void FreeLibrary(ModuleHandle module) {
    if (module != nullptr) {
        inSystemLoader = true; // the library's destructors run under the linker's lock
        dlclose(module);
        inSystemLoader = false;
    }
}

bool IsOwnModule(ModuleHandle module) {
    Dl_info info{};
    if (module == nullptr || dladdr(reinterpret_cast<void*>(&IsOwnModule), &info) == 0 || info.dli_fname == nullptr) {
        return false;
    }
    // dlopen hands out one handle per loaded object, so our own file, opened without loading
    // anything, gives the handle to compare with.
    void* own = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (own == nullptr) {
        return false;
    }
    dlclose(own);
    return own == module;
}

namespace {

struct AddressRange {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0; // one past the last byte
};

// The span of the loaded segments of the object whose segments hold `address`.
int FindObjectHolding(struct dl_phdr_info* info, std::size_t, void* data) {
    auto* range = static_cast<AddressRange*>(data);
    const std::uintptr_t address = range->begin;
    AddressRange object{UINTPTR_MAX, 0};
    bool holds = false;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) {
            continue;
        }
        const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        const std::uintptr_t end = begin + segment.p_memsz;
        holds = holds || (address >= begin && address < end);
        object.begin = std::min(object.begin, begin);
        object.end = std::max(object.end, end);
    }
    if (!holds) {
        return 0;
    }
    *range = object;
    return 1;
}

} // namespace

bool IsInOwnModule(const void* address) {
    static const AddressRange own = [] {
        AddressRange range{reinterpret_cast<std::uintptr_t>(&FindObjectHolding), 0};
        if (dl_iterate_phdr(&FindObjectHolding, &range) == 0) {
            range = {};
        }
        return range;
    }();
    const auto value = reinterpret_cast<std::uintptr_t>(address);
    return value >= own.begin && value < own.end;
}

std::u16string ModuleFilePath(ModuleHandle module) {
    // The link map entry of the object the handle stands for names the file it was read from.
    struct link_map* map = nullptr;
    if (module == nullptr || dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) {
        return {};
    }
    return Utf8ToUtf16(map->l_name);
}

std::u16string ExecutableFilePath() {
    // Linux names the program's file through /proc; elsewhere there is no portable way.
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
        return {};
    }
    path.resize(static_cast<std::size_t>(length));
    return Utf8ToUtf16(path);
}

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

std::u16string GetKnownFolder(KnownFolder folder) {
    if (folder == KnownFolder::LocalApplicationData) {
        std::string dataHome = EnvironmentValue("XDG_DATA_HOME");
        if (!dataHome.empty()) {
            return WithoutTrailingSlash(dataHome);
        }
        const std::string home = EnvironmentValue("HOME");
        return home.empty() ? std::u16string() : WithoutTrailingSlash(home + "/.local/share");
    }
    const std::string dataDirs = EnvironmentValue("XDG_DATA_DIRS");
    const std::string first = dataDirs.substr(0, dataDirs.find(':'));
    return WithoutTrailingSlash(first.empty() ? "/usr/local/share" : first);
}

LocalDateTime GetLocalDateTime() {
    // Lines come many to a second; the calendar breakdown of the same second is kept per
    // thread rather than worked out again (a time-zone change shows from the next second on).
    thread_local std::time_t lastSecond = -1;
    thread_local LocalDateTime last{};
    const std::time_t now = std::time(nullptr);
    if (now != lastSecond) {
        std::tm local{};
        localtime_r(&now, &local);
        last = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
        lastSecond = now;
    }
    return last;
}

ConsoleColor GetConsoleTextColor() {
    return kDefaultConsoleColor; // a terminal cannot be asked for its colour
}

void SetConsoleTextColor(ConsoleColor color) {
    if (isatty(STDOUT_FILENO) == 0) {
        return;
    }
    std::fprintf(stdout, "\x1b[%dm", AnsiColorCode(color));
    std::fflush(stdout);
}

bool IsColourTerminal(StandardStream stream) {
    return isatty(stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

bool IsInputTerminal() {
    return isatty(STDIN_FILENO) == 1;
}

void WriteStandardOutputLine(std::string_view utf8Line) {
    // Whatever the host left in stdio's buffer goes out first, so lines keep their order; then
    // the line and its end go in one call, without a copy into the buffer.
    std::fflush(stdout);
    char lineEnd = '\n';
    iovec parts[2] = {{const_cast<char*>(utf8Line.data()), utf8Line.size()}, {&lineEnd, 1}};
    SignalsHeldBack signals;
    // A line that does not go out whole is lost for standard output only, as a failed stdio
    // write would be.
    static_cast<void>(WriteAll(STDOUT_FILENO, parts, 2, signals));
}

Appended AppendLineToFile(std::u16string_view path, std::string_view utf8Line, std::size_t trustedLength) {
    // The system reads a path only up to its first zero, which would name another file.
    if (path.empty() || path.find(u'\0') != std::u16string_view::npos) {
        return Appended::Nothing;
    }
    // Converted on the stack: the logger appends every line, and most paths fit.
    char onStack[1024];
    std::string onHeap;
    const char* file = onStack;
    const std::size_t length = Utf16ToUtf8(path, onStack, sizeof onStack - 1);
    if (length < sizeof onStack) {
        onStack[length] = '\0';
    } else {
        onHeap = Utf16ToUtf8(path);
        file = onHeap.c_str();
    }
    struct stat status {};
    const std::size_t trustedBytes =
        trustedLength < path.size() ? Utf16ToUtf8(path.substr(0, trustedLength), nullptr, 0) : std::string::npos;
    // Opened for reading too, to see how the file ends; O_APPEND still puts every write at the
    // end. A file this process may write but not read is appended to unseen.
    int fd = OpenRegularFile(file, O_RDWR | O_APPEND | O_CREAT, status, trustedBytes);
    const bool readable = fd >= 0;
    if (fd < 0 && errno == EACCES) {
        fd = OpenRegularFile(file, O_WRONLY | O_APPEND | O_CREAT, status, trustedBytes);
    }
    if (fd < 0) {
        return Appended::Nothing;
    }
    // A file whose last byte is no line end holds a line some writer (this process or another)
    // left open when its append was cut short: this line ends it first, so the line stands
    // whole. An append of another writer between this read and the write below is not seen.
    const auto size = static_cast<std::uint64_t>(status.st_size);
    const std::string last = readable && size > 0 ? ReadAt(fd, size, size - 1, 1) : std::string();
    const bool lineEndFirst = !last.empty() && last[0] != '\n';
    // One call for the line and its ends, so an appending neighbour cannot come between.
    char lineEnd = '\n';
    iovec parts[3] = {{&lineEnd, 1}, {const_cast<char*>(utf8Line.data()), utf8Line.size()}, {&lineEnd, 1}};
    iovec* first = lineEndFirst ? parts : parts + 1;
    const int count = lineEndFirst ? 3 : 2;
    const std::size_t prefix = lineEndFirst ? 1 : 0;
    SignalsHeldBack signals;
    // One writev only: after a short write the file is full or at its limit, and the rest
    // would fail the same way.
    ssize_t written = -1;
    do {
        written = writev(fd, first, count);
    } while (written < 0 && errno == EINTR);
    if (written < 0) {
        signals.Failed(errno);
    }
    const std::size_t stored = written < 0 ? 0 : static_cast<std::size_t>(written);
    const Appended result = stored == prefix + utf8Line.size() + 1 ? Appended::Whole
                            : stored <= prefix                     ? Appended::Nothing
                                                                   : Appended::Part;
    close(fd);
    return result;
}

std::optional<FileRead> ReadFromFile(std::u16string_view path, std::uint64_t offset, std::size_t maxBytes,
                                     std::size_t headBytes) {
    if (path.empty() || path.find(u'\0') != std::u16string_view::npos) {
        return std::nullopt;
    }
    struct stat status {};
    const int fd = OpenRegularFile(Utf16ToUtf8(path).c_str(), O_RDONLY, status);
    if (fd < 0) {
        return std::nullopt;
    }
    FileRead read;
    read.volume = static_cast<std::uint64_t>(status.st_dev);
    read.id = static_cast<std::uint64_t>(status.st_ino);
    read.size = static_cast<std::uint64_t>(status.st_size);
    read.bytes = ReadAt(fd, read.size, offset, maxBytes);
    read.head = ReadAt(fd, read.size, 0, headBytes);
    close(fd);
    return read;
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

std::string WriteToExistingFile(std::u16string_view path, std::string_view bytes) {
    // The system reads a path only up to its first zero, which would name another file.
    if (path.empty() || path.find(u'\0') != std::u16string_view::npos) {
        return "no such file";
    }
    const int fd = open(Utf16ToUtf8(path).c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENXIO ? "no process reads it" : std::generic_category().message(errno);
    }
    // Waiting from here on, as for any reader that is slower than the writer.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        const int error = errno;
        close(fd);
        return std::generic_category().message(error);
    }
    iovec part{const_cast<char*>(bytes.data()), bytes.size()};
    std::size_t written = 0;
    int error = 0;
    {
        SignalsHeldBack signals;
        written = WriteAll(fd, &part, 1, signals);
        error = errno;
    }
    close(fd);
    if (written == bytes.size()) {
        return {};
    }
    return error != 0 ? std::generic_category().message(error) : std::string("the write stopped short");
}

bool AtFork(void (*prepare)(), void (*parent)(), void (*child)()) {
    return pthread_atfork(prepare, parent, child) == 0;
}

int RedirectStandardOutputToError() {
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    if (saved < 0) {
        return -1;
    }
    if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        close(saved);
        return -1;
    }
    return saved;
}

int RedirectStandardOutputToFile(std::u16string_view path) {
    // The system reads a path only up to its first zero, which would name another file.
    if (path.find(u'\0') != std::u16string_view::npos) {
        return -1;
    }
    const std::string file = Utf16ToUtf8(path);
    const int target = file.empty() ? -1 : open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (target < 0) {
        return -1;
    }
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    if (saved >= 0 && dup2(target, STDOUT_FILENO) < 0) {
        close(saved);
        close(target);
        return -1;
    }
    close(target);
    return saved;
}

void RestoreStandardOutput(int saved) {
    if (saved < 0) {
        return;
    }
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
}

std::optional<std::u16string> GetEnvironmentValue(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return Utf8ToUtf16(value);
}

bool SetEnvironmentValue(std::string_view name, std::u16string_view value) {
    return setenv(std::string(name).c_str(), Utf16ToUtf8(value).c_str(), 1) == 0;
}

std::vector<std::pair<std::string, std::u16string>> EnvironmentWithPrefix(std::string_view prefix) {
    std::vector<std::pair<std::string, std::u16string>> found;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view assignment(*entry);
        const std::size_t equals = assignment.find('=');
        if (equals != std::string_view::npos && equals >= prefix.size() &&
            assignment.substr(0, prefix.size()) == prefix) {
            found.emplace_back(std::string(assignment.substr(0, equals)), Utf8ToUtf16(assignment.substr(equals + 1)));
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::u16string CodePageToUtf16(std::string_view text) {
    return Utf8ToUtf16(text); // POSIX systems speak UTF-8
}

} // namespace Platform
