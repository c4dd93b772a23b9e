// Test-only door into Shared::Logger's class state (not part of the library's interface):
// re-runs the class set-up, reads the current path, and replaces the console colour calls so
// a test can watch them on any system.
#pragma once

#include <string>

namespace Shared {

class LoggerTestAccess {
public:
    using ColorGetter = int (*)();
    using ColorSetter = void (*)(int);

    // Runs the class set-up again: captures the console colour through the current getter and
    // rebuilds the instance with the default path of this moment's environment and date.
    static void ResetInstance();

    static std::u16string LogFilePath();
    static int CapturedConsoleColor();

    // Replaces the colour calls until RestoreConsoleColorCalls.
    static void ReplaceConsoleColorCalls(ColorGetter getter, ColorSetter setter);
    static void RestoreConsoleColorCalls();

    // Runs the logger's copy constructor on the instance (it throws).
    static void CopyInstance();
};

} // namespace Shared
