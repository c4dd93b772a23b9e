// The Windows system folder as the tests use it: the only place a bare "VorkalLib.dll" is
// loaded from. Tests that put a VorkalLib.dll there, or count on there being none, hold a
// SystemFolderLock for their whole run: test processes run side by side and share the folder.
// Where the tests never touch a system folder (POSIX), the lock does nothing.
#pragma once

#include <filesystem>

namespace SupportTests {

class SystemFolderLock {
public:
    SystemFolderLock();
    ~SystemFolderLock();
    SystemFolderLock(const SystemFolderLock&) = delete;
    SystemFolderLock& operator=(const SystemFolderLock&) = delete;

private:
    void* mutex_ = nullptr;
};

#if defined(_WIN32)
std::filesystem::path SystemFolder();

// The file of the loaded module named "VorkalLib.dll", wherever it came from; empty when none
// is loaded.
std::filesystem::path LoadedVorkalLibFile();
#endif

} // namespace SupportTests
