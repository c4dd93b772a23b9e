// The one log of the process: each entry is one line "yyyy-MM-dd HH:mm:ss |Kind| message" on
// standard output, appended to a dated log file as well. The logger never fails towards its
// caller; a line the file cannot take is dropped for the file only.
//
// Threads: every function may be called from any thread, and no thread is started. Each line
// is whole on standard output and in the file, never mixed with another thread's: the file
// path is read and changed under the logger's own small lock, held across the file append but
// never across the write to standard output (a lock of its own keeps those lines whole). Both
// locks stay usable in the child of a fork. The console colour is process-wide, so an Info
// line written while another thread is inside Error may appear in red.
//
// Failures: a line the file cannot take whole is dropped for the file only. When the file ends
// inside a line (an append of this process or of another stopped there: a full disk, the
// file-size limit), the next line to that file starts with a line end, so it stands whole and
// the fragment stays a line no reader takes for an entry. On POSIX a write to a closed pipe or
// past the file-size limit raises no signal in the host.
//
// Lifetime: the instance is built on first use and never destroyed, so logging stays harmless
// during static destruction and while the library is being unloaded.
//
// Files: the file is opened without following a link, and a line is dropped for the file when
// the path names a link, a file with more than one hard link or no regular file (a FIFO, a
// device; on Windows a named pipe, NUL, CON), or holds a zero character; standard output still
// gets it. The open never waits: a FIFO without a reader would block the host there for good.
// This holds for the default file and for every path set later.
#pragma once

#include <array>
#include <exception>
#include <string>
#include <string_view>

#include "shared/Export.h"

namespace Shared {

class LoggerTestAccess;

class VORKAL_API Logger {
public:
    // The single logger. The first call captures the console's text colour, then builds the
    // instance with the default path under the per-user local application data folder, named
    // after the local date of that moment.
    static Logger& Instance();

    Logger& operator=(const Logger&) = delete;

    // Messages that are empty or only white space are not written.
    void Info(const std::u16string& message);

    // Switches the console to bright red, writes the entry, and restores the colour captured
    // when the logger was set up, not the one in effect before the call. The colour switches
    // even when the message is not written.
    void Error(const std::u16string& message);

    // Writes an Error entry "methodName. Exception: what; inner" for a caught error; `inner` is
    // the text of the std::nested_exception that `e` holds, with its own causes, or empty.
    void Exception(const std::u16string& methodName, const std::exception& e);

    // Later lines go to `path`, taken unchanged: nothing is checked or created, and the file
    // used so far is left as it is.
    void SetLogFilePath(const std::u16string& path);

    // Later lines go to `folder` + `below`, where `folder` is one that other users can write
    // under (the all-users folder of a service): no link (on Windows no junction either) is
    // followed in the folders of `below` or at its file, and a line for such a path is dropped
    // for the file. Nothing is checked or created now.
    void SetLogFilePathBelow(const std::u16string& folder, const std::u16string& below);

    // The file later lines go to: the one set last, else the default (dated) one.
    std::u16string LogFilePath() const;

    // Receives each line written, whole and in UTF-8 without a line end, on the thread that
    // logged it, after standard output and the file; for hosts that show the log themselves.
    // One observer for the process (null: none); set it while no other thread logs.
    using LineObserver = void (*)(void* context, std::string_view line);
    void SetLineObserver(LineObserver observer, void* context);

private:
    friend class LoggerTestAccess;

    using ConsoleColorGetter = int (*)();
    using ConsoleColorSetter = void (*)(int);

    Logger();
    // Throws std::logic_error("singleton cannot be copy-constructed").
    Logger(const Logger& other);

    void Write(std::u16string_view message, std::u16string_view logType);
    void WriteToLogFile(std::string_view log);
    // The local time as "yyyy-MM-dd HH:mm:ss", on the stack.
    static std::array<char, 19> GetLogDate();

    // Captures the console colour, then (re)builds the instance in its never-destroyed storage.
    static void SetUpClass();

    std::u16string logFilePath_;
    // How much of logFilePath_ may hold links; after it none is followed. Whole path: only the
    // file's own link is refused.
    std::size_t trustedLength_ = std::u16string::npos;
    LineObserver lineObserver_ = nullptr;
    void* lineObserverContext_ = nullptr;
    static int defaultConsoleForegroundColor_;
    static Logger* instance_;

    // The console door; tests replace it to watch the colour switches on any system.
    static ConsoleColorGetter getConsoleTextColor_;
    static ConsoleColorSetter setConsoleTextColor_;
};

} // namespace Shared
