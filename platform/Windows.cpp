// The platform layer on Windows x86-64 (built with mingw-w64). The only file that includes
// windows.h.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <shlobj.h>

#include <excpt.h>
#include <malloc.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

// windows.h defines the macro LoadLibrary (to LoadLibraryW), which would rename our own
// Platform::LoadLibrary; the system function is called by its real name, LoadLibraryExW.
#undef LoadLibrary

#include "platform/Platform.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <utility>
#include <vector>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows text is UTF-16 in 16-bit units");

namespace Platform {

namespace {

const wchar_t* Wide(const char16_t* text) {
    return reinterpret_cast<const wchar_t*>(text);
}

// The one place that turns a system error code into text: "error 126: The specified module
// could not be found."
std::string WindowsError(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::u16string message =
        length != 0 ? std::u16string(reinterpret_cast<const char16_t*>(text), length) : u"unknown error";
    if (text != nullptr) {
        LocalFree(text);
    }
    while (!message.empty() && (message.back() == u'\r' || message.back() == u'\n' || message.back() == u' ')) {
        message.pop_back();
    }
    return "error " + std::to_string(code) + ": " + Utf16ToUtf8(message);
}

// The CRT's handle behind standard output, so that writes and colours follow a redirection
// made with _dup2; INVALID_HANDLE_VALUE (or -2) when the process has none.
HANDLE StandardOutputHandle() {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
}

std::string Hex(ULONG_PTR value) {
    char digits[2 * sizeof value];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    return "0x" + std::string(digits, end);
}

// ---- Fault guard ----
//
// A frame-based handler on the guard's own frame, through the x64 unwind data (g++ has no
// __try; mingw-w64's __try1/__except1 emit the scope table by hand): the system offers a fault
// to the frames nearest to it first, so code inside the vendor library that handles its own
// faults (a probe of memory, its own handler, the system loader's handling of a library's
// start-up) keeps them, and only a fault that nothing inside the call handles reaches the
// filter. Our own runtime's C++ exceptions pass through it untouched.

struct GuardFrame {
    DWORD code;
    ULONG_PTR operation;
    ULONG_PTR address;
    bool faulted;
};

// Null unless this thread is inside a guarded call.
thread_local GuardFrame* guardFrame = nullptr;

// libgcc's own exception codes (a throw, an unwind, a forced unwind): "GCC" with a type above.
bool IsOurRuntimesException(DWORD code) {
    return (code & 0x3FFFFFFF) == 0x20474343;
}

} // namespace
} // namespace Platform

// Named in the guard's scope table by its plain symbol, so outside any namespace and unmangled;
// not exported.
extern "C" LONG VorkalGuardFilter(EXCEPTION_POINTERS* exception, void* /*establisherFrame*/) {
    Platform::GuardFrame* const frame = Platform::guardFrame;
    const EXCEPTION_RECORD* const record = exception->ExceptionRecord;
    if (frame == nullptr || Platform::IsOurRuntimesException(record->ExceptionCode)) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    frame->code = record->ExceptionCode;
    frame->operation = record->NumberParameters > 0 ? record->ExceptionInformation[0] : 0;
    frame->address = record->NumberParameters > 1 ? record->ExceptionInformation[1] : 0;
    frame->faulted = true;
    return EXCEPTION_EXECUTE_HANDLER;
}

namespace Platform {
namespace {

// True when the call was cut short by a fault nothing inside it handled. The system unwinds to
// this frame and goes on at the end of the guarded range. Never inlined or cloned: the range's
// labels have fixed names. No object with a destructor lives here.
__attribute__((noinline, noclone)) bool CallUntilFault(GuardFrame& frame, void (*call)(void* context), void* context) {
    frame.faulted = false;
    guardFrame = &frame;
    __try1(VorkalGuardFilter) call(context);
    __except1;
    return *static_cast<volatile bool*>(&frame.faulted);
}

std::string FaultMessage(const GuardFrame& frame) {
    if (frame.code != EXCEPTION_ACCESS_VIOLATION) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(frame.code));
        return std::string("structured exception ") + code;
    }
    const char* operation = frame.operation == 0   ? "reading"
                            : frame.operation == 1 ? "writing"
                            : frame.operation == 8 ? "executing"
                                                   : "accessing";
    return std::string("Attempted to read or write protected memory (access violation ") + operation + " address " +
           Hex(frame.address) + ").";
}

} // namespace

std::u16string_view LibraryFileNamePattern() {
    return u"%s.dll";
}

ModuleHandle LoadLibrary(const char16_t* path, std::uint32_t flags, std::string* error) {
    if (path == nullptr) {
        if (error != nullptr) {
            *error = WindowsError(ERROR_INVALID_PARAMETER);
        }
        return nullptr;
    }
    // No "missing DLL" dialog for this thread's load, whatever the host's error mode.
    DWORD previousMode = 0;
    const BOOL modeSet = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    HMODULE module = LoadLibraryExW(Wide(path), nullptr, flags);
    const DWORD code = GetLastError();
    if (modeSet) {
        SetThreadErrorMode(previousMode, nullptr);
    }
    if (module == nullptr && error != nullptr) {
        *error = WindowsError(code);
    }
    return module;
}

EntryPoint LookUp(ModuleHandle module, const char* name) {
    if (module == nullptr || name == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<EntryPoint>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void FreeLibrary(ModuleHandle module) {
    if (module != nullptr) {
        ::FreeLibrary(static_cast<HMODULE>(module));
    }
}

bool IsOwnModule(ModuleHandle module) {
    HMODULE own = nullptr;
    if (module == nullptr ||
        !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&IsOwnModule), &own)) {
        return false;
    }
    return own == static_cast<HMODULE>(module);
}

bool IsInOwnModule(const void* address) {
    static const std::pair<ULONG_PTR, ULONG_PTR> own = [] {
        HMODULE module = nullptr;
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCWSTR>(&IsInOwnModule), &module)) {
            return std::pair<ULONG_PTR, ULONG_PTR>{0, 0};
        }
        // The image is mapped whole from its base: the headers give its size.
        const auto base = reinterpret_cast<ULONG_PTR>(module);
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + static_cast<ULONG_PTR>(dos->e_lfanew));
        return std::pair<ULONG_PTR, ULONG_PTR>{base, base + nt->OptionalHeader.SizeOfImage};
    }();
    const auto value = reinterpret_cast<ULONG_PTR>(address);
    return value >= own.first && value < own.second;
}

namespace {

// A null module names the program's own file.
std::u16string FileOfModule(HMODULE module) {
    // Long paths need more than MAX_PATH; the system cuts the name to the buffer and says so.
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) {
        return {};
    }
    return std::u16string(reinterpret_cast<const char16_t*>(path.data()), length);
}

} // namespace

std::u16string ModuleFilePath(ModuleHandle module) {
    if (module == nullptr) {
        return {};
    }
    return FileOfModule(static_cast<HMODULE>(module));
}

std::u16string ExecutableFilePath() {
    return FileOfModule(nullptr);
}

void RunGuarded(void (*call)(void* context), void* context) {
    // The thread's guard is handed back to the enclosing one however the call ends, an error
    // passing through included.
    struct Guard {
        GuardFrame* outer = guardFrame;
        ~Guard() { guardFrame = outer; }
    } guard;
    GuardFrame frame{};
    if (!CallUntilFault(frame, call, context)) {
        return;
    }
    guardFrame = guard.outer;
    if (frame.code == EXCEPTION_STACK_OVERFLOW) {
        _resetstkoflw(); // the guard page back, so a second overflow is caught too
    }
    if (frame.code == EXCEPTION_ACCESS_VIOLATION) {
        throw AccessFault(FaultMessage(frame));
    }
    throw UnhandledFault(FaultMessage(frame));
}

bool IsReadable(const void* address, std::size_t size) {
    return IsBadReadPtr(address, size) == 0;
}

std::u16string GetKnownFolder(KnownFolder folder) {
    const int shellFolder = folder == KnownFolder::LocalApplicationData ? CSIDL_LOCAL_APPDATA   // 28
                                                                        : CSIDL_COMMON_APPDATA; // 35
    wchar_t buffer[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, shellFolder, nullptr, SHGFP_TYPE_CURRENT, buffer))) {
        return {};
    }
    std::u16string path(reinterpret_cast<const char16_t*>(buffer));
    while (path.size() > 3 && (path.back() == u'\\' || path.back() == u'/')) {
        path.pop_back();
    }
    return path;
}

LocalDateTime GetLocalDateTime() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

ConsoleColor GetConsoleTextColor() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(StandardOutputHandle(), &info)) {
        return kDefaultConsoleColor;
    }
    return info.wAttributes & 0x0F;
}

void SetConsoleTextColor(ConsoleColor color) {
    const HANDLE output = StandardOutputHandle();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (color < 0 || color > 15 || !GetConsoleScreenBufferInfo(output, &info)) {
        return;
    }
    std::fflush(stdout); // text already written keeps the colour it was written in
    SetConsoleTextAttribute(output, static_cast<WORD>((info.wAttributes & ~0x0F) | color));
}

bool IsColourTerminal(StandardStream stream) {
    const HANDLE handle = GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode)) {
        return false;
    }
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool IsInputTerminal() {
    const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

void WriteStandardOutputLine(std::string_view utf8Line) {
    const HANDLE output = StandardOutputHandle();
    DWORD mode = 0;
    if (GetConsoleMode(output, &mode)) {
        // A console takes UTF-16 whatever its code page; bytes would be read in that page.
        std::fflush(stdout);
        const std::u16string line = Utf8ToUtf16(utf8Line) + u"\r\n";
        DWORD written = 0;
        WriteConsoleW(output, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        return;
    }
    // A file or pipe gets the bytes as given and CRLF, as the log file does; the CRT's text
    // mode would also turn newlines inside the line into CRLF.
    std::fflush(stdout);
    std::string line(utf8Line);
    line += "\r\n";
    DWORD written = 0;
    WriteFile(output, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

namespace {

// Opens the file at `path` only if it is a file on disk of its own: FILE_FLAG_OPEN_REPARSE_POINT
// opens a link itself rather than its target, so that the attributes show it, and a pipe, a
// device, a folder, a link or a file with more than one hard link is closed again at once.
// Opening a named pipe's client end or a device never waits. INVALID_HANDLE_VALUE on refusal.
HANDLE OpenRegularFile(std::u16string_view path, DWORD access, DWORD disposition, BY_HANDLE_FILE_INFORMATION& info) {
    if (path.empty() || path.find(u'\0') != std::u16string_view::npos) {
        return INVALID_HANDLE_VALUE;
    }
    const std::u16string file(path);
    const HANDLE handle = CreateFileW(Wide(file.c_str()), access | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return INVALID_HANDLE_VALUE;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        info.nNumberOfLinks != 1) {
        CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

// At most `count` bytes from `offset` of a file of `size` bytes; fewer where the read stops early.
std::string ReadAt(HANDLE handle, std::uint64_t size, std::uint64_t offset, std::size_t count) {
    std::string bytes;
    if (offset >= size) {
        return bytes;
    }
    bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>({count, size - offset, MAXDWORD})));
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &got, &at)) {
        got = 0;
    }
    bytes.resize(got);
    return bytes;
}

bool IsSeparator(char16_t c) {
    return c == u'/' || c == u'\\';
}

// The path the system gives for an open handle, "\\?\C:\..." with backslashes; empty on failure.
std::u16string FinalPath(HANDLE handle) {
    std::wstring path(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= path.size()) {
        return {};
    }
    return std::u16string(reinterpret_cast<const char16_t*>(path.data()), length);
}

// Whether an open handle's final path is `expected` (case aside).
bool IsAt(HANDLE handle, const std::u16string& expected) {
    const std::u16string final = FinalPath(handle);
    return !final.empty() &&
           CompareStringOrdinal(Wide(final.c_str()), static_cast<int>(final.size()), Wide(expected.c_str()),
                                static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
}

// The folders of `path` below its first `trusted` characters, each opened itself (a reparse
// point is opened, not followed, and refused) and held without FILE_SHARE_DELETE, so that none
// can be renamed or replaced until the file is open. Each folder's final path must be the
// trusted folder's own final path and the rest, with backslashes: where links are not shown as
// reparse points (Wine's view of a POSIX symbolic link), that is what finds them.
class LinkFreeFolders {
public:
    LinkFreeFolders(std::u16string_view path, std::size_t trusted) {
        const std::u16string root(path.substr(0, trusted));
        const HANDLE rootHandle = Open(root, false);
        if (rootHandle == INVALID_HANDLE_VALUE) {
            return;
        }
        expected_ = FinalPath(rootHandle);
        CloseHandle(rootHandle);
        if (expected_.empty()) {
            return;
        }
        for (std::size_t i = trusted; i < path.size(); ++i) {
            if (!IsSeparator(path[i])) {
                expected_ += path[i];
                continue;
            }
            if (i > trusted && !IsSeparator(path[i - 1])) {
                const HANDLE folder = Open(std::u16string(path.substr(0, i)), true);
                if (folder == INVALID_HANDLE_VALUE) {
                    return;
                }
                held_.push_back(folder);
                if (!IsAt(folder, expected_)) {
                    return;
                }
            }
            if (expected_.back() != u'\\') {
                expected_ += u'\\';
            }
        }
        ok_ = true;
    }
    ~LinkFreeFolders() {
        for (const HANDLE folder : held_) {
            CloseHandle(folder);
        }
    }
    LinkFreeFolders(const LinkFreeFolders&) = delete;
    LinkFreeFolders& operator=(const LinkFreeFolders&) = delete;

    bool Ok() const { return ok_; }
    // Whether the open file is the one the path names, not one a link or junction led to.
    bool IsTheFile(HANDLE file) const { return IsAt(file, expected_); }

private:
    static HANDLE Open(const std::u16string& folder, bool refuseReparsePoint) {
        const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (refuseReparsePoint ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
        const HANDLE handle = CreateFileW(Wide(folder.c_str()), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
        BY_HANDLE_FILE_INFORMATION info{};
        if (handle != INVALID_HANDLE_VALUE &&
            (!GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
             (refuseReparsePoint && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0))) {
            CloseHandle(handle);
            return INVALID_HANDLE_VALUE;
        }
        return handle;
    }

    std::vector<HANDLE> held_;
    std::u16string expected_;
    bool ok_ = false;
};

} // namespace

Appended AppendLineToFile(std::u16string_view path, std::string_view utf8Line, std::size_t trustedLength) {
    std::optional<LinkFreeFolders> folders;
    if (trustedLength < path.size()) {
        folders.emplace(path, trustedLength);
        if (!folders->Ok()) {
            return Appended::Nothing;
        }
    }
    // FILE_APPEND_DATA without FILE_WRITE_DATA makes every write land at the end; FILE_READ_DATA
    // beside it shows how the file ends. A file this process may write but not read, or one
    // another opener shares for writing only, is appended to unseen. A new file is made only where nothing is yet, so a link to a file that does not
    // exist never makes one at its target.
    BY_HANDLE_FILE_INFORMATION info{};
    bool readable = true;
    const auto open = [&](DWORD disposition) {
        HANDLE opened = OpenRegularFile(path, FILE_APPEND_DATA | FILE_READ_DATA, disposition, info);
        if (opened == INVALID_HANDLE_VALUE &&
            (GetLastError() == ERROR_ACCESS_DENIED || GetLastError() == ERROR_SHARING_VIOLATION)) {
            readable = false;
            opened = OpenRegularFile(path, FILE_APPEND_DATA, disposition, info);
        }
        return opened;
    };
    HANDLE handle = open(CREATE_NEW);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
        readable = true;
        handle = open(OPEN_EXISTING);
    }
    if (handle == INVALID_HANDLE_VALUE) {
        return Appended::Nothing;
    }
    if (folders.has_value() && !folders->IsTheFile(handle)) {
        CloseHandle(handle);
        return Appended::Nothing;
    }
    // A file whose last byte is no line end holds a line some writer (this process or another)
    // left open when its append was cut short: this line ends it first, so the line stands
    // whole. An append of another writer between this read and the write below is not seen.
    const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const std::string last = readable && size > 0 ? ReadAt(handle, size, size - 1, 1) : std::string();
    const bool lineEndFirst = !last.empty() && last[0] != '\n';
    const std::size_t prefix = lineEndFirst ? 2 : 0;
    std::string line(lineEndFirst ? "\r\n" : "");
    line += utf8Line;
    line += "\r\n";
    DWORD written = 0;
    if (line.size() <= MAXDWORD) {
        WriteFile(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
    CloseHandle(handle);
    return written == line.size() ? Appended::Whole : written <= prefix ? Appended::Nothing : Appended::Part;
}

std::optional<FileRead> ReadFromFile(std::u16string_view path, std::uint64_t offset, std::size_t maxBytes,
                                     std::size_t headBytes) {
    BY_HANDLE_FILE_INFORMATION info{};
    const HANDLE handle = OpenRegularFile(path, GENERIC_READ, OPEN_EXISTING, info);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    FileRead read;
    read.volume = info.dwVolumeSerialNumber;
    read.id = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    read.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    read.bytes = ReadAt(handle, read.size, offset, maxBytes);
    read.head = ReadAt(handle, read.size, 0, headBytes);
    CloseHandle(handle);
    return read;
}

namespace {

// Set by the console's handler thread, read by the main thread.
volatile LONG stopRequested = 0;
volatile LONG stopReleased = 0;

BOOL WINAPI OnConsoleControl(DWORD event) {
    InterlockedExchange(&stopRequested, 1);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // The system ends the process once this returns: give the main thread the time to end
        // its line and its work first.
        for (int waited = 0; waited < 4000 && InterlockedCompareExchange(&stopReleased, 0, 0) == 0; waited += 20) {
            Sleep(20);
        }
    }
    return TRUE;
}

} // namespace

void CatchStopRequests() {
    InterlockedExchange(&stopRequested, 0);
    InterlockedExchange(&stopReleased, 0);
    SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
}

bool StopRequested() {
    return InterlockedCompareExchange(&stopRequested, 0, 0) != 0;
}

void ReleaseStopRequests() {
    SetConsoleCtrlHandler(&OnConsoleControl, FALSE);
    InterlockedExchange(&stopReleased, 1);
}

std::string WriteToExistingFile(std::u16string_view path, std::string_view bytes) {
    // The system reads a path only up to its first zero, which would name another file.
    if (path.empty() || path.find(u'\0') != std::u16string_view::npos) {
        return "no such file";
    }
    const std::u16string file(path);
    const HANDLE handle = CreateFileW(Wide(file.c_str()), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return WindowsError(GetLastError());
    }
    std::size_t done = 0;
    DWORD error = 0;
    while (done < bytes.size()) {
        DWORD wrote = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, MAXDWORD));
        if (!WriteFile(handle, bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0) {
            error = GetLastError();
            break;
        }
        done += wrote;
    }
    CloseHandle(handle);
    if (done == bytes.size()) {
        return {};
    }
    return error != 0 ? WindowsError(error) : std::string("the write stopped short");
}

bool AtFork(void (*)(), void (*)(), void (*)()) {
    return true; // no fork on this system
}

int RedirectStandardOutputToError() {
    std::fflush(stdout);
    const int saved = _dup(_fileno(stdout));
    if (saved < 0) {
        return -1;
    }
    if (_dup2(_fileno(stderr), _fileno(stdout)) != 0) {
        _close(saved);
        return -1;
    }
    return saved;
}

int RedirectStandardOutputToFile(std::u16string_view path) {
    if (path.empty() || path.find(u'\0') != std::u16string_view::npos) {
        return -1;
    }
    const std::u16string file(path);
    const int target =
        _wopen(Wide(file.c_str()), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEXT | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (target < 0) {
        return -1;
    }
    std::fflush(stdout);
    const int saved = _dup(_fileno(stdout));
    if (saved >= 0 && _dup2(target, _fileno(stdout)) != 0) {
        _close(saved);
        _close(target);
        return -1;
    }
    _close(target);
    return saved;
}

void RestoreStandardOutput(int saved) {
    if (saved < 0) {
        return;
    }
    std::fflush(stdout);
    _dup2(saved, _fileno(stdout));
    _close(saved);
}

// Through the C runtime, not SetEnvironmentVariableW: the runtime keeps its own copy, which
// getenv in this process and in the libraries it loads reads.
std::optional<std::u16string> GetEnvironmentValue(std::string_view name) {
    const std::wstring wideName(name.begin(), name.end());
    const wchar_t* value = _wgetenv(wideName.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::u16string(reinterpret_cast<const char16_t*>(value));
}

bool SetEnvironmentValue(std::string_view name, std::u16string_view value) {
    std::wstring assignment(name.begin(), name.end());
    assignment += L'=';
    assignment.append(reinterpret_cast<const wchar_t*>(value.data()), value.size());
    return _wputenv(assignment.c_str()) == 0;
}

std::vector<std::pair<std::string, std::u16string>> EnvironmentWithPrefix(std::string_view prefix) {
    std::vector<std::pair<std::string, std::u16string>> found;
    wchar_t* block = GetEnvironmentStringsW();
    if (block == nullptr) {
        return found;
    }
    // Entries end with a NUL each, the block with an empty one; "=C:=C:\\" and the like start with '='.
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        const std::u16string assignment(reinterpret_cast<const char16_t*>(entry));
        const std::size_t equals = assignment.find(u'=', 1);
        if (equals == std::u16string::npos || equals < prefix.size()) {
            continue;
        }
        const std::string name = Utf16ToUtf8(assignment.substr(0, equals));
        if (name.compare(0, prefix.size(), prefix) == 0) {
            found.emplace_back(name, assignment.substr(equals + 1));
        }
    }
    FreeEnvironmentStringsW(block);
    std::sort(found.begin(), found.end());
    return found;
}

std::u16string CodePageToUtf16(std::string_view text) {
    if (text.empty() || text.size() > INT_MAX) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, reinterpret_cast<wchar_t*>(out.data()), length);
    return out;
}

} // namespace Platform
