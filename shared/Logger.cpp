// The logger's hot path: one line formatted per entry, written to standard output, then
// appended to the file through a fresh open and close. Nothing is buffered between lines.
#include "shared/Logger.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>

#include "platform/Platform.h"
#include "shared/LogFilePath.h"

namespace Shared {

namespace {

// The instance lives here and is never destroyed (no destructor runs at exit or unload), so a
// line logged from another static destructor still finds a live logger.
alignas(Logger) unsigned char instanceStorage[sizeof(Logger)];

// The logger's own state beside the class's fields, built once and never destroyed either.
// `pathLock` guards the path; it is held across the file append only, never across standard
// output, where a line may wait for a slow reader. `outputLock` keeps each line whole on
// standard output, which a pipe may take in parts.
struct FileState {
    std::mutex pathLock;
    std::mutex outputLock;
};
alignas(FileState) unsigned char fileStateStorage[sizeof(FileState)];

FileState& TheFileState() {
    static FileState* const state = ::new (static_cast<void*>(fileStateStorage)) FileState();
    return *state;
}

// Across a fork: the path is never copied half-changed into the child, and the child, whose
// only thread is the one that forked, starts with both locks free.
void BeforeFork() {
    TheFileState().pathLock.lock();
}
void AfterForkInParent() {
    TheFileState().pathLock.unlock();
}
void AfterForkInChild() {
    FileState& state = TheFileState();
    ::new (static_cast<void*>(&state.pathLock)) std::mutex();
    ::new (static_cast<void*>(&state.outputLock)) std::mutex();
}

// Unicode white space of the basic plane, so a message of no-break or ideographic spaces is
// blank as well.
bool IsWhiteSpace(char16_t c) {
    switch (c) {
        case u'\t':
        case u'\n':
        case u'\v':
        case u'\f':
        case u'\r':
        case u' ':
        case u'\u0085':
        case u'\u00A0':
        case u'\u1680':
        case u'\u2028':
        case u'\u2029':
        case u'\u202F':
        case u'\u205F':
        case u'\u3000':
            return true;
        default:
            return c >= u'\u2000' && c <= u'\u200A';
    }
}

bool IsBlank(std::u16string_view text) {
    for (char16_t c : text) {
        if (!IsWhiteSpace(c)) {
            return false;
        }
    }
    return true;
}

std::u16string DefaultLogFilePath() {
    return DatedLogFilePath(Platform::KnownFolder::LocalApplicationData, u"lumbra_pexa_wrapper_log_");
}

std::u16string Utf16(const char* text) {
    return Platform::Utf8ToUtf16(text != nullptr ? text : "");
}

// The inner cause of `e` and the causes it holds in turn, outermost first.
std::u16string CauseText(const std::exception& e) {
    const auto* nested = dynamic_cast<const std::nested_exception*>(&e);
    if (nested == nullptr || nested->nested_ptr() == nullptr) {
        return {};
    }
    try {
        std::rethrow_exception(nested->nested_ptr());
    } catch (const std::exception& inner) {
        std::u16string text = Utf16(inner.what());
        const std::u16string deeper = CauseText(inner);
        if (!deeper.empty()) {
            text += u"; caused by: " + deeper;
        }
        return text;
    } catch (...) {
        return u"unknown exception";
    }
}

} // namespace

int Logger::defaultConsoleForegroundColor_ = Platform::kDefaultConsoleColor;
Logger* Logger::instance_ = nullptr;
Logger::ConsoleColorGetter Logger::getConsoleTextColor_ = &Platform::GetConsoleTextColor;
Logger::ConsoleColorSetter Logger::setConsoleTextColor_ = &Platform::SetConsoleTextColor;

Logger& Logger::Instance() {
    // The one-time set-up runs under the language's guarded static initialisation.
    static const bool setUp = (SetUpClass(), true);
    static_cast<void>(setUp);
    return *instance_;
}

void Logger::SetUpClass() {
    static const bool forkHandled = Platform::AtFork(&BeforeFork, &AfterForkInParent, &AfterForkInChild);
    static_cast<void>(forkHandled);
    defaultConsoleForegroundColor_ = getConsoleTextColor_();
    if (instance_ != nullptr) {
        std::destroy_at(instance_);
        instance_ = nullptr;
    }
    instance_ = ::new (static_cast<void*>(instanceStorage)) Logger();
}

Logger::Logger() : logFilePath_(DefaultLogFilePath()) {}

Logger::Logger(const Logger& /*other*/) {
    throw std::logic_error("singleton cannot be copy-constructed");
}

void Logger::Info(const std::u16string& message) {
    Write(message, u"Info");
}

void Logger::Error(const std::u16string& message) {
    setConsoleTextColor_(Platform::kBrightRed);
    Write(message, u"Error");
    setConsoleTextColor_(defaultConsoleForegroundColor_);
}

void Logger::Exception(const std::u16string& methodName, const std::exception& e) {
    std::u16string text;
    try {
        text = methodName + u". Exception: " + Utf16(e.what()) + u"; " + CauseText(e);
    } catch (...) {
        return; // out of memory: the entry is lost, the caller is not disturbed
    }
    Error(text);
}

void Logger::SetLogFilePath(const std::u16string& path) {
    const std::lock_guard lock(TheFileState().pathLock);
    logFilePath_ = path;
    trustedLength_ = std::u16string::npos;
}

std::u16string Logger::LogFilePath() const {
    const std::lock_guard lock(TheFileState().pathLock);
    return logFilePath_;
}

void Logger::SetLogFilePathBelow(const std::u16string& folder, const std::u16string& below) {
    std::u16string path = folder + below;
    const std::lock_guard lock(TheFileState().pathLock);
    logFilePath_ = std::move(path);
    trustedLength_ = folder.size();
}

void Logger::SetLineObserver(LineObserver observer, void* context) {
    lineObserver_ = observer;
    lineObserverContext_ = context;
}

void Logger::Write(std::u16string_view message, std::u16string_view logType) {
    if (IsBlank(message) || IsBlank(logType)) {
        return;
    }
    try {
        const std::array<char, 19> time = GetLogDate();
        // "<time> |<kind>| <message>", measured first, then written on the stack when it fits
        // (nearly every line), on the heap otherwise.
        const std::string_view stamp(time.data(), time.size());
        const std::size_t kindLength = Platform::Utf16ToUtf8(logType, nullptr, 0);
        const std::size_t messageLength = Platform::Utf16ToUtf8(message, nullptr, 0);
        const std::size_t length = stamp.size() + 2 + kindLength + 2 + messageLength;
        std::array<char, 512> stack;
        std::string heap;
        char* out = stack.data();
        if (length > stack.size()) {
            heap.resize(length);
            out = heap.data();
        }
        const std::string_view line(out, length);
        out = std::copy(stamp.begin(), stamp.end(), out);
        *out++ = ' ';
        *out++ = '|';
        out += Platform::Utf16ToUtf8(logType, out, kindLength);
        *out++ = '|';
        *out++ = ' ';
        Platform::Utf16ToUtf8(message, out, messageLength);
        {
            const std::lock_guard lock(TheFileState().outputLock);
            Platform::WriteStandardOutputLine(line);
        }
        WriteToLogFile(line);
        if (lineObserver_ != nullptr) {
            lineObserver_(lineObserverContext_, line);
        }
    } catch (...) {
        // Only allocation can fail here; the logger never fails towards its caller.
    }
}

void Logger::WriteToLogFile(std::string_view log) {
    // A refused or failed append (missing folder, no access, a link, a file with more than
    // one hard link, a full disk) loses the line for the file only; it is already on standard
    // output. A short one leaves a fragment without a line end (a full disk, the file-size
    // limit): the next append to that file, from whichever process, sees the file end inside a
    // line and ends it first, so that line stands whole, and the fragment stays a line of its
    // own that no reader takes for an entry.
    const std::lock_guard lock(TheFileState().pathLock);
    static_cast<void>(Platform::AppendLineToFile(logFilePath_, log, trustedLength_));
}

std::array<char, 19> Logger::GetLogDate() {
    const Platform::LocalDateTime now = Platform::GetLocalDateTime();
    std::array<char, 19> text{};
    char* out = PutDate(text.data(), now);
    *out++ = ' ';
    out = PutDigits(out, now.hour, 2);
    *out++ = ':';
    out = PutDigits(out, now.minute, 2);
    *out++ = ':';
    PutDigits(out, now.second, 2);
    return text;
}

} // namespace Shared
