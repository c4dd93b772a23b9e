#include "support/LoggerTestAccess.h"

#include "shared/Logger.h"

namespace Shared {

namespace {

// The library's own calls, kept while replaced (the tests link a copy of the platform layer of
// their own, whose functions have other addresses).
LoggerTestAccess::ColorGetter savedGetter = nullptr;
LoggerTestAccess::ColorSetter savedSetter = nullptr;

} // namespace

void LoggerTestAccess::ResetInstance() {
    Logger::Instance(); // the first set-up must not run again after this one
    Logger::SetUpClass();
}

std::u16string LoggerTestAccess::LogFilePath() {
    return Logger::Instance().logFilePath_;
}

int LoggerTestAccess::CapturedConsoleColor() {
    Logger::Instance();
    return Logger::defaultConsoleForegroundColor_;
}

void LoggerTestAccess::ReplaceConsoleColorCalls(ColorGetter getter, ColorSetter setter) {
    if (savedGetter == nullptr) {
        savedGetter = Logger::getConsoleTextColor_;
        savedSetter = Logger::setConsoleTextColor_;
    }
    Logger::getConsoleTextColor_ = getter;
    Logger::setConsoleTextColor_ = setter;
}

void LoggerTestAccess::RestoreConsoleColorCalls() {
    if (savedGetter != nullptr) {
        Logger::getConsoleTextColor_ = savedGetter;
        Logger::setConsoleTextColor_ = savedSetter;
        savedGetter = nullptr;
        savedSetter = nullptr;
    }
}

void LoggerTestAccess::CopyInstance() {
    const Logger copy(Logger::Instance());
    static_cast<void>(copy);
}

} // namespace Shared
