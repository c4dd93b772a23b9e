// The one door to the operating system. Everything that differs between Windows and POSIX
// lives behind these functions; the rest of the code never includes a system header.
//
// Threads: every function may be called from any thread. Errors: functions that can fail say
// so in their result and keep the system's error text where the comment says; none throws,
// except RunGuarded (below).
//
// Differences between the systems that callers can see:
// - Library files: "VorkalLib.dll" on Windows, "libVorkalLib.so" on POSIX. A bare file name is
//   looked up where the system loader looks by default: on Windows the system folder with the
//   loader flag 0x00000800, never the current folder; on POSIX the dynamic linker's own search,
//   which takes the current folder too where LD_LIBRARY_PATH names it (an empty entry or
//   "."). A loaded DLL cannot be replaced on disk on Windows; a .so can. On Windows a bare
//   name also matches a module of that name the process has loaded already, from wherever it
//   came: the system's rule, whatever the flags.
// - Known folders: shell folders 28 and 35 on Windows; $XDG_DATA_HOME (else
//   $HOME/.local/share) and the first entry of $XDG_DATA_DIRS (else /usr/local/share) on POSIX.
// - Console colour: read and set through the console on Windows; on POSIX the colour cannot be
//   read, so the captured colour is "default" and colours are written as SGR escapes, only when
//   standard output is a terminal.
// - Line end of files: CRLF on Windows, LF on POSIX.
// - The 8-bit code page is the system's default code page on Windows and UTF-8 on POSIX.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

// A thread-local the library reads on a hot path: in the initial-exec model each read is one
// instruction rather than a call into the dynamic linker (a few bytes of the static TLS room the
// system keeps for libraries loaded later).
#if defined(__ELF__)
#define VORKAL_FAST_TLS [[gnu::tls_model("initial-exec")]]
#else
#define VORKAL_FAST_TLS
#endif
#include <vector>

namespace Platform {

// ---- Libraries ------------------------------------------------------------------------------

using ModuleHandle = void*;
using EntryPoint = void (*)();

// The file name pattern of a library on this system, with "%s" standing for the base name.
std::u16string_view LibraryFileNamePattern();
// The pattern with `baseName` in place of "%s" ("VorkalLib" gives "VorkalLib.dll").
std::u16string LibraryFileName(std::u16string_view baseName);

// Loads the library named by `path` (a bare file name or a full path, UTF-16) and returns its
// handle, or null on failure with the system's reason in `error` when given. `flags` is the
// Windows loader flag word; POSIX ignores it: its dynamic linker searches as the environment
// and the program say (the current folder too, where LD_LIBRARY_PATH holds an empty entry or
// ".").
ModuleHandle LoadLibrary(const char16_t* path, std::uint32_t flags, std::string* error = nullptr);

// The entry of the loaded module with this ASCII name, or null when it has none.
EntryPoint LookUp(ModuleHandle module, const char* name);

// Drops one reference to the module; the system unloads it with the last one.
void FreeLibrary(ModuleHandle module);

// True when `module` is the module this code was linked into (our own library).
bool IsOwnModule(ModuleHandle module);

// True when `address` lies inside the mapped image of the module this code was linked into.
// The image's range is found on the first call and kept, so a call costs two comparisons.
bool IsInOwnModule(const void* address);

// The full path of the file the system loaded for `module`, as the system reports it; empty
// when it cannot tell.
std::u16string ModuleFilePath(ModuleHandle module);

// The full path of the running program's own file; empty when the system cannot tell.
std::u16string ExecutableFilePath();

// ---- Fault guard ----------------------------------------------------------------------------

// Raised by RunGuarded when the guarded call made an invalid memory access.
class AccessFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised by RunGuarded for any other fault that nothing inside the guarded call handled (a
// division by zero, an illegal instruction; on Windows any structured exception).
class UnhandledFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs `call(context)` and turns a fault that nothing inside it handles into an AccessFault
// (invalid memory access) or an UnhandledFault, whose message describes the fault. A stack
// overflow is an AccessFault on POSIX (SIGSEGV, taken on the guard's alternate stack) and an
// UnhandledFault on Windows ("structured exception 0xC00000FD"; the stack's guard page is put
// back, so the next overflow is caught the same way). C++ exceptions pass through unchanged.
//
// What is caught: on POSIX only faults the kernel raised on this thread while the call runs
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL), and none inside the dynamic linker's load or unload of a
// library; every other signal goes to the handler the host had installed, as the host
// installed it, or to the default action, and the host's handlers are back as they were when
// the call ends. On Windows a frame-based handler on the guard's own frame, so a fault that
// code inside the call handles itself (including the system loader's own handling of a
// library's start-up) never reaches it.
//
// A fault cuts the call's frames short: they must hold no object with a destructor, and what
// they hold otherwise (a lock, a reference) is the caller's to give back once the error is
// raised.
void RunGuarded(void (*call)(void* context), void* context);

// Whether `size` bytes at `address` can be read now, found without faulting the caller. On
// Windows through the system's own probe, which takes an access fault and handles it inside
// its own frame; on POSIX by handing the bytes to the kernel, which reports a bad address
// (there at most 4096 bytes at once: a larger `size` answers false).
bool IsReadable(const void* address, std::size_t size);

// ---- Known folders, time, console, files ----------------------------------------------------

enum class KnownFolder {
    LocalApplicationData,  // per user
    CommonApplicationData, // all users
};

// The folder's path as the system gives it, without a trailing separator; empty if unknown.
std::u16string GetKnownFolder(KnownFolder folder);

struct LocalDateTime {
    int year;
    int month; // 1 to 12
    int day;   // 1 to 31
    int hour;  // 0 to 23
    int minute;
    int second;
};
LocalDateTime GetLocalDateTime();

// A console text colour: a palette index (0 to 15) or kDefaultConsoleColor where the system
// cannot tell the colour in use.
using ConsoleColor = int;
inline constexpr ConsoleColor kDefaultConsoleColor = -1;
inline constexpr ConsoleColor kBrightRed = 12;
ConsoleColor GetConsoleTextColor();
void SetConsoleTextColor(ConsoleColor color); // no effect and no failure without a console

// Writes `line` and a newline to standard output, unbuffered. On POSIX a write that fails
// for a closed pipe or the process's file-size limit raises no signal in the process (SIGPIPE
// and SIGXFSZ are held back for the write and a pending one of its own taken away); the line
// is lost for standard output only.
void WriteStandardOutputLine(std::string_view utf8Line);

// Whether the stream is a terminal that shows SGR colour sequences ("\x1B[91m"): on Windows a
// console, switched to take them.
enum class StandardStream { Output, Error };
bool IsColourTerminal(StandardStream stream);

// Whether standard input is a terminal (on Windows a console), where a person can answer.
bool IsInputTerminal();

// How much of a line an append stored.
enum class Appended {
    Whole,   // the line and its line end
    Nothing, // no byte of the line (the line end put before it may have gone in)
    Part,    // some bytes of the line but not its end: the file now ends inside a line
};

// Appends `utf8Line` and the platform line end to the file at `path`, creating the file (never
// its folders) when missing. When the file is not empty and its last byte is not LF (a line
// some writer, this process or another, left open when its append was cut short), a line end
// goes before the line, so the line stands whole; a file this process may write but not read
// (on Windows also one another opener shares for writing only) is appended to without that
// look. Refuses a path that is a link or a file with more than one
// hard link, so a privileged writer cannot be steered to another file; one that is no regular
// file (a FIFO, a device; on Windows a named pipe, NUL, CON), so the open never blocks on a
// FIFO without a reader; and a path with a zero character inside. Raises no signal, as
// WriteStandardOutputLine.
//
// With `trustedLength` below the path's length, the first `trustedLength` characters name a
// folder whose own path may hold links (the system's); from there on every folder and the file
// are opened one by one, and a link (on Windows any reparse point: a junction too) at any of
// them refuses the path, so that no one who can write in that folder can steer the file to a
// folder of their choice.
Appended AppendLineToFile(std::u16string_view path, std::string_view utf8Line,
                          std::size_t trustedLength = std::u16string_view::npos);

// What a read of a file gave: the file's identity (another file at the same path, as after a
// rotation, usually has another; a file system may give a new file the identity of one deleted
// before it), its size when opened, the bytes read, and the file's first bytes.
struct FileRead {
    std::uint64_t volume = 0;
    std::uint64_t id = 0;
    std::uint64_t size = 0;
    std::string bytes;
    std::string head;
};

// Reads at most `maxBytes` from `offset` of the file at `path`, and at most `headBytes` from its
// start, through one open by the rules of AppendLineToFile: only a regular file of its own
// (never a link, a device, a pipe or a FIFO), and never blocking. Nothing when there is no such
// file or it cannot be read.
std::optional<FileRead> ReadFromFile(std::u16string_view path, std::uint64_t offset, std::size_t maxBytes,
                                     std::size_t headBytes = 0);

// Replaces the file at `path` whole with `bytes`: they go to a new file beside it, which gets
// the old file's mode and is renamed over it, so a reader sees the old file or the new one,
// never a part. A path that names a device, a pipe or a FIFO is written directly
// (WriteToExistingFile: a FIFO that no process reads fails at once); a folder is refused.
// Nothing when done, else the reason, and the file is as it was ("it is a folder", "the write
// failed (No space left on device)").
std::optional<std::string> ReplaceFile(std::u16string_view path, std::string_view bytes);
// The file a path names once its links are followed; the path itself, made absolute, when it
// names nothing yet.
std::u16string ResolvedPath(std::u16string_view path);

// Writes `bytes` to the file at `path` that exists and is not a regular file (a device, a pipe,
// a FIFO), which cannot be replaced: opened by the system's own calls, without creating it and without waiting for a
// reader (a FIFO that no process reads fails at once), and written whole, raising no signal (as
// WriteStandardOutputLine). Empty when every byte went; else the system's reason.
std::string WriteToExistingFile(std::u16string_view path, std::string_view bytes);

// Runs `prepare` in the thread that forks before a fork, `parent` in the parent and `child`
// in the child after it; false when the system refuses. No effect on systems without fork.
bool AtFork(void (*prepare)(), void (*parent)(), void (*child)());

// Sends the process's standard output to its standard error until the returned value is
// passed to RestoreStandardOutput; -1 when the redirection failed.
int RedirectStandardOutputToError();
// The same towards the file at `path`, created or emptied; -1 when it cannot be opened.
int RedirectStandardOutputToFile(std::u16string_view path);
void RestoreStandardOutput(int saved);

// ---- Stop requests --------------------------------------------------------------------------

// From CatchStopRequests until ReleaseStopRequests, a request to end the process sets a flag
// that StopRequested reads, and ends nothing: a program that works until it is stopped (a
// watch) finishes its line, cleans up and exits with a status of its own. Requests are Ctrl-C
// everywhere; on POSIX SIGINT, SIGTERM and SIGHUP; on Windows Ctrl-Break and the console's close,
// log-off and shut-down too, whose handler then waits (at most 4 s, the system's own limit being
// 5) for ReleaseStopRequests before the system ends the process. ReleaseStopRequests puts back
// the actions there were before. One caller at a time, on the main thread.
void CatchStopRequests();
bool StopRequested();
void ReleaseStopRequests();

// ---- Environment ----------------------------------------------------------------------------

// The value of the process's environment variable `name` (ASCII), or nothing when it is unset.
std::optional<std::u16string> GetEnvironmentValue(std::string_view name);
// Sets it for this process, the libraries it loads and the processes it starts; false when
// the system refuses. On Windows an empty value removes the variable.
bool SetEnvironmentValue(std::string_view name, std::u16string_view value);
// Every variable of the process's environment whose name starts with `prefix` (compared as
// given), with its value, sorted by name.
std::vector<std::pair<std::string, std::u16string>> EnvironmentWithPrefix(std::string_view prefix);

// ---- Text -----------------------------------------------------------------------------------

// UTF-16 <-> UTF-8. Invalid sequences become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// The same, appended to `out`.
void AppendUtf8(std::string& out, std::u16string_view text);
// The same into `out` when its length fits `capacity` (no terminating zero is added); returns
// the length in bytes either way, so a caller can convert without allocating.
std::size_t Utf16ToUtf8(std::u16string_view text, char* out, std::size_t capacity);
std::u16string Utf8ToUtf16(std::string_view text);

// 8-bit text in the system's default code page to UTF-16.
std::u16string CodePageToUtf16(std::string_view text);

} // namespace Platform
