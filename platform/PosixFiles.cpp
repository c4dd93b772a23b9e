// The platform layer on POSIX systems (Linux, glibc): known folders, time, the console, files
// and standard output.
#include "platform/Platform.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

namespace Platform {

namespace {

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

} // namespace Platform
