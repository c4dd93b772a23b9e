#include "support/SystemFolder.h"

#include <gtest/gtest.h>

#include "support/WindowsHeaders.h"

namespace SupportTests {

#if defined(_WIN32)

SystemFolderLock::SystemFolderLock() {
    // A named mutex is shared by every process of the same Wine prefix or Windows session.
    mutex_ = CreateMutexW(nullptr, FALSE, L"Local\\VorkalTestsSystemFolder");
    if (mutex_ == nullptr) {
        ADD_FAILURE() << "cannot create the system folder lock: error " << GetLastError();
        return;
    }
    const DWORD wait = WaitForSingleObject(mutex_, 30000);
    // WAIT_ABANDONED means the previous owner ended without releasing; the wait still grants
    // ownership.
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
        ADD_FAILURE() << "the system folder lock was not free within 30 s";
        CloseHandle(mutex_);
        mutex_ = nullptr;
    }
}

SystemFolderLock::~SystemFolderLock() {
    if (mutex_ != nullptr) {
        // Windows lets only the owning thread release a mutex, so destroy the lock on the thread
        // that created it.
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }
}

std::filesystem::path SystemFolder() {
    wchar_t buffer[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    return std::filesystem::path(std::wstring(buffer, length));
}

std::filesystem::path LoadedVorkalLibFile() {
    const HMODULE module = GetModuleHandleW(L"VorkalLib.dll");
    if (module == nullptr) {
        return {};
    }
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(module, buffer, MAX_PATH);
    return std::filesystem::path(std::wstring(buffer, length));
}

#else

SystemFolderLock::SystemFolderLock() = default;
SystemFolderLock::~SystemFolderLock() = default;

#endif

} // namespace SupportTests
