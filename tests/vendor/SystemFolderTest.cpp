// Windows: the default file name VorkalLib.dll is loaded from the system folder and from
// nowhere else, whatever folder the executable, the current folder or PATH name.
#if defined(_WIN32)

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "support/SystemFolder.h"
#include "support/TempFolder.h"
#include "vendor/VorkalLib.h"

#include "support/WindowsHeaders.h"

namespace {

using SupportTests::LoadedVorkalLibFile;
using SupportTests::SystemFolder;
using SupportTests::SystemFolderLock;
using SupportTests::TempFolder;

// A copy of the simulated VorkalLib under the default file name in `folder`, removed again
// with the object.
class PlacedVorkalLib {
public:
    // A failed copy is reported as a test failure through the error_code overload instead of a
    // thrown exception, and the test that owns the object runs on into its own assertions.
    explicit PlacedVorkalLib(const std::filesystem::path& folder) : file_(folder / "VorkalLib.dll") {
        std::error_code error;
        std::filesystem::copy_file(VORKAL_SIM_PATH, file_, std::filesystem::copy_options::overwrite_existing, error);
        EXPECT_FALSE(error) << "cannot place " << file_ << ": " << error.message();
    }
    ~PlacedVorkalLib() {
        // A copy left behind (still loaded somewhere) would change what later tests load.
        std::error_code error;
        // Removing a file that is already gone sets no error, so the check below reports real
        // refusals. The usual one is a module still mapped into a process, which Windows does not
        // let go from disk; tests therefore close the library before this object leaves scope.
        std::filesystem::remove(file_, error);
        EXPECT_FALSE(error) << "cannot remove " << file_ << ": " << error.message();
    }
    // A copy of the object would remove the same file a second time, possibly while the first
    // object still relies on it.
    PlacedVorkalLib(const PlacedVorkalLib&) = delete;
    PlacedVorkalLib& operator=(const PlacedVorkalLib&) = delete;

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

// A null module handle asks for the path of the running executable. The returned length leaves out
// the terminator, and a failed call returns 0, which ends as an empty path.
std::filesystem::path ExecutableFolder() {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return std::filesystem::path(std::wstring(buffer, length)).parent_path();
}

_vkl_init_args_t InitArgs() {
    _vkl_init_args_t args{};
    args.Size = sizeof args;
    args.CallerApiVersion = 0x00010001;
    return args;
}

TEST(SystemFolder, TheDefaultFileNameLoadsFromTheSystemFolder) {
    // Declared before the placed file and so destroyed after it: the file is both put in place and
    // removed while the lock object lives.
    SystemFolderLock lock;
    const PlacedVorkalLib placed(SystemFolder());
    _vkl_init_args_t args = InitArgs();
    _vkl_api_handle_t* handle = nullptr;
    ASSERT_EQ(vklInit(&args, &handle), VKL_RESULT_SUCCESS);
    EXPECT_NE(handle, nullptr);
    const std::filesystem::path loaded = LoadedVorkalLibFile();
    ASSERT_FALSE(loaded.empty());
    // Compares the identity of the files, not their spelling, so a difference in letter case or a
    // short folder name cannot fail the test.
    EXPECT_TRUE(std::filesystem::equivalent(loaded, placed.file())) << loaded;
    EXPECT_EQ(vklClose(handle), VKL_RESULT_SUCCESS);
    EXPECT_TRUE(LoadedVorkalLibFile().empty()) << "still loaded after a successful close";
}

// Without a pending runtime path every vklInit looks for the default file name anew: it
// fails while there is none and loads the one placed in the system folder afterwards.
TEST(SystemFolder, EveryInitLooksAgainUntilTheSystemFolderHasIt) {
    SystemFolderLock lock;
    // A file already there would make the first vklInit succeed. Stopping here also keeps
    // PlacedVorkalLib from overwriting that file and then deleting it.
    ASSERT_FALSE(std::filesystem::exists(SystemFolder() / "VorkalLib.dll"));
    _vkl_init_args_t args = InitArgs();
    _vkl_api_handle_t* handle = nullptr;
    EXPECT_EQ(vklInit(&args, &handle), VKL_RESULT_ERROR_LOAD_FAILED);
    EXPECT_EQ(vklInit(&args, &handle), VKL_RESULT_ERROR_LOAD_FAILED);
    EXPECT_EQ(handle, nullptr);
    // Placed between two calls of the same process, so the success below shows that the earlier
    // failures were not remembered.
    const PlacedVorkalLib placed(SystemFolder());
    ASSERT_EQ(vklInit(&args, &handle), VKL_RESULT_SUCCESS);
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(vklClose(handle), VKL_RESULT_SUCCESS);
}

// Restores the current folder and PATH that a row changed.
class ProcessStateGuard {
public:
    ProcessStateGuard() : folder_(std::filesystem::current_path()) {
        if (const wchar_t* path = _wgetenv(L"PATH")) {
            path_ = path;
        }
    }
    ~ProcessStateGuard() {
        std::error_code ignored;
        // The error_code overload does not throw for a folder that cannot be entered, which
        // matters in a destructor.
        std::filesystem::current_path(folder_, ignored);
        SetEnvironmentVariableW(L"PATH", path_.c_str());
        _wputenv_s(L"PATH", path_.c_str());
    }
    ProcessStateGuard(const ProcessStateGuard&) = delete;
    ProcessStateGuard& operator=(const ProcessStateGuard&) = delete;

private:
    std::filesystem::path folder_;
    std::wstring path_;
};

TEST(SystemFolder, AVorkalLibElsewhereIsNotLoaded) {
    enum class Place { ExecutableFolder, CurrentFolder, PathFolder };
    struct Row {
        const char* name;
        Place place;
    };
    const Row rows[] = {
        {"beside the executable", Place::ExecutableFolder},
        {"in the current folder", Place::CurrentFolder},
        {"in a folder on PATH", Place::PathFolder},
    };
    SystemFolderLock lock;
    ASSERT_FALSE(std::filesystem::exists(SystemFolder() / "VorkalLib.dll"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProcessStateGuard restore;
        TempFolder folder;
        // Only the first row leaves the temporary folder empty. The other two place the file there
        // and then make that folder the current one or the first entry of PATH, ahead of whatever
        // else PATH names.
        const PlacedVorkalLib placed(row.place == Place::ExecutableFolder ? ExecutableFolder() : folder.path());
        if (row.place == Place::CurrentFolder) {
            std::filesystem::current_path(folder.path());
        } else if (row.place == Place::PathFolder) {
            const std::wstring path = folder.path().wstring() + L";" + _wgetenv(L"PATH");
            SetEnvironmentVariableW(L"PATH", path.c_str());
            _wputenv_s(L"PATH", path.c_str());
        }
        _vkl_init_args_t args = InitArgs();
        _vkl_api_handle_t* handle = nullptr;
        EXPECT_EQ(vklInit(&args, &handle), VKL_RESULT_ERROR_LOAD_FAILED);
        EXPECT_EQ(handle, nullptr);
        // The result code alone would not reveal a module that was loaded and then left behind, so
        // the process is asked as well.
        EXPECT_TRUE(LoadedVorkalLibFile().empty()) << LoadedVorkalLibFile();
        std::uint32_t count = 0;
        EXPECT_EQ(vklEnumerateDevices(nullptr, &count, nullptr), VKL_RESULT_ERROR_NOT_LOADED);
    }
}

} // namespace

#endif
