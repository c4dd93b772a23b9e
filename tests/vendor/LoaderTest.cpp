// The loader through its exported entry points, against the simulated VorkalLib loaded through
// the real load path.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "support/SimEnvironment.h"
#include "support/SystemFolder.h"
#include "vendor/VorkalLib.h"
#include "wrapper/Diagnostics.h"

namespace {

using SupportTests::SimEnvironment;
using SupportTests::SimOptions;

_vkl_init_args_t InitArgs(std::uint32_t callerApiVersion = 0x00010001) {
    _vkl_init_args_t args{};
    args.Size = sizeof args;
    args.CallerApiVersion = callerApiVersion;
    return args;
}

// A forwarded call that reaches the vendor library whenever it is loaded.
_vkl_result_t AnyForwardedCall() {
    std::uint32_t count = 0;
    return vklEnumerateDevices(nullptr, &count, nullptr);
}

std::u16string ToUtf16(const std::string& text) {
    return Platform::Utf8ToUtf16(text);
}

// The same file named by a path of exactly `length` characters, padded with "./" segments
// (and one doubled separator when the padding has an odd length).
std::string PathOfLength(const std::string& file, std::size_t length) {
    const std::filesystem::path path(file);
    const std::string folder = path.parent_path().string();
    const std::string name = path.filename().string();
    std::string result = folder + "/";
    std::size_t missing = length - result.size() - name.size();
    if (missing % 2 == 1) {
        result += "/";
        --missing;
    }
    for (std::size_t i = 0; i < missing / 2; ++i) {
        result += "./";
    }
    return result + name;
}

TEST(Loader, NoLibraryAtTheDefaultNameFailsToLoadAndTriesAgain) {
    SupportTests::SystemFolderLock lock; // no other test may place the default file meanwhile
    SimEnvironment sim(SimOptions{.setRuntimePath = false});
    sim.ReleaseModule(); // nothing named like the vendor library is loaded now
    _vkl_init_args_t args = InitArgs();
    _vkl_api_handle_t* handle = nullptr;
    EXPECT_EQ(vklInit(&args, &handle), VKL_RESULT_ERROR_LOAD_FAILED);
    EXPECT_EQ(AnyForwardedCall(), VKL_RESULT_ERROR_NOT_LOADED);
    EXPECT_EQ(vklInit(&args, &handle), VKL_RESULT_ERROR_LOAD_FAILED);
    EXPECT_EQ(handle, nullptr);
}

TEST(Loader, MajorVersionAboveOneIsRefusedWithoutARuntimePath) {
    SimEnvironment sim(SimOptions{.setRuntimePath = false});
    _vkl_init_args_t args = InitArgs(0x00020000);
    _vkl_api_handle_t* handle = nullptr;
    EXPECT_EQ(vklInit(&args, &handle), VKL_RESULT_ERROR_UNSUPPORTED_VERSION);
    EXPECT_EQ(AnyForwardedCall(), VKL_RESULT_ERROR_NOT_LOADED);
}

TEST(Loader, WithARuntimePathTheVersionIsLeftToTheLibrary) {
    SimEnvironment sim;
    _vkl_init_args_t args = InitArgs(0x00020000);
    _vkl_api_handle_t* handle = nullptr;
    EXPECT_EQ(vklInit(&args, &handle), VKL_RESULT_SUCCESS);
    const auto inits = sim.Calls("vklInit");
    ASSERT_EQ(inits.size(), 1u);
    const SupportTests::Bytes& received = inits[0].Record("pInitDesc").received;
    // The major version: the upper 16 bits of CallerApiVersion.
    EXPECT_EQ(SupportTests::ReadU16(received, SupportTests::Records::InitArgs::CallerApiVersion.offset + 2), 2);
    EXPECT_EQ(inits[0].Arg("pInitDesc").value, reinterpret_cast<std::uintptr_t>(&args));
    EXPECT_EQ(inits[0].Arg("phAPIHandle").value, reinterpret_cast<std::uintptr_t>(&handle));
}

TEST(Loader, RuntimePathRecordReachesTheLoadedLibraryBeforeItsInit) {
    SimEnvironment sim;
    sim.Init();
    const auto journal = sim.Journal();
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal[0].function, "vklSetRuntimePath");
    EXPECT_EQ(journal[0].Arg("pArgs").value, reinterpret_cast<std::uintptr_t>(&sim.RuntimePathArgs()));
    EXPECT_EQ(journal[1].function, "vklInit");
}

// The library is loaded from the moment its module is stored: while it receives the pending
// record, forwarders on other threads reach it, and another thread's vklInit waits until the
// record has been passed on.
TEST(Loader, WhileTheRecordIsPassedOnForwardersReachTheLibraryAndInitsWait) {
    SimEnvironment sim;
    sim.Hold("vklSetRuntimePath");
    _vkl_api_handle_t* first = nullptr;
    _vkl_api_handle_t* second = nullptr;
    std::thread loading([&] { EXPECT_EQ(sim.TryInit(&first), VKL_RESULT_SUCCESS); });
    sim.AwaitHeldCalls(1);
    EXPECT_NE(AnyForwardedCall(), VKL_RESULT_ERROR_NOT_LOADED);
    std::thread opening([&] { EXPECT_EQ(sim.TryInit(&second), VKL_RESULT_SUCCESS); });
    // Long enough for the second vklInit to reach the loader before the record is let through.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sim.Hold("");
    loading.join();
    opening.join();

    std::vector<std::string> order;
    for (const auto& call : sim.Journal()) {
        order.push_back(call.function);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"vklEnumerateDevices", "vklSetRuntimePath", "vklInit", "vklInit"}));
    EXPECT_EQ(vklClose(first), VKL_RESULT_SUCCESS);
}

TEST(Loader, ASecondInitWhileLoadedOpensASecondContext) {
    SimEnvironment sim;
    _vkl_api_handle_t* first = sim.Init();
    _vkl_api_handle_t* second = sim.Init();
    EXPECT_NE(first, second);
    EXPECT_EQ(sim.OpenContexts().size(), 2u);
    EXPECT_EQ(sim.Calls("vklSetRuntimePath").size(), 1u); // passed on once, at the load
    EXPECT_EQ(vklClose(first), VKL_RESULT_SUCCESS);       // unloads, though a context is open
    EXPECT_EQ(AnyForwardedCall(), VKL_RESULT_ERROR_NOT_LOADED);
}

TEST(Loader, SuccessfulCloseUnloadsAndClearsThePendingPath) {
    SupportTests::SystemFolderLock lock; // no other test may place the default file meanwhile
    SimEnvironment sim;
    sim.Init();
    sim.ReleaseModule(); // the close below then leaves nothing named like the vendor library
    EXPECT_EQ(sim.Close(), VKL_RESULT_SUCCESS);
    EXPECT_EQ(AnyForwardedCall(), VKL_RESULT_ERROR_NOT_LOADED);
    // No new runtime path: the next load looks for the default file name again.
    _vkl_init_args_t args = InitArgs();
    _vkl_api_handle_t* handle = nullptr;
    EXPECT_EQ(vklInit(&args, &handle), VKL_RESULT_ERROR_LOAD_FAILED);
}

TEST(Loader, CloseBeforeAnyInitFailsAndClearsThePendingPath) {
    SupportTests::SystemFolderLock lock; // no other test may place the default file meanwhile
    SimEnvironment sim;
    sim.ReleaseModule(); // so the default name, if it is tried, finds nothing
    EXPECT_EQ(vklClose(nullptr), VKL_RESULT_ERROR_NOT_LOADED);
    _vkl_api_handle_t* handle = nullptr;
    EXPECT_EQ(sim.TryInit(&handle), VKL_RESULT_ERROR_LOAD_FAILED);
    EXPECT_EQ(AnyForwardedCall(), VKL_RESULT_ERROR_NOT_LOADED);
}

TEST(Loader, FailedLibraryCloseKeepsItLoadedAndALaterCloseTriesAgain) {
    SimEnvironment sim;
    sim.Init();
    sim.FailCall("vklClose", 0x40000123, 1);
    EXPECT_EQ(sim.Close(), 0x40000123u);
    EXPECT_NE(AnyForwardedCall(), VKL_RESULT_ERROR_NOT_LOADED);
    EXPECT_EQ(sim.Close(), VKL_RESULT_SUCCESS);
    EXPECT_EQ(AnyForwardedCall(), VKL_RESULT_ERROR_NOT_LOADED);
    EXPECT_EQ(sim.Calls("vklClose").size(), 2u);
}

TEST(Loader, LibraryInitFailureKeepsTheLibraryLoaded) {
    SimEnvironment sim;
    sim.FailCall("vklInit", 0x40000077);
    _vkl_api_handle_t* handle = nullptr;
    EXPECT_EQ(sim.TryInit(&handle), 0x40000077u);
    EXPECT_NE(AnyForwardedCall(), VKL_RESULT_ERROR_NOT_LOADED);
}

TEST(Loader, SetRuntimePathWhileNotLoadedNeedsAPath) {
    SimEnvironment sim; // its own runtime path is pending
    _vkl_runtime_path_args_t empty{};
    empty.Size = sizeof empty;
    EXPECT_EQ(vklSetRuntimePath(&empty), VKL_RESULT_ERROR_NOT_LOADED);
    sim.Init(); // the earlier, valid path is still the one used
    EXPECT_EQ(sim.Calls("vklSetRuntimePath").size(), 1u);
}

TEST(Loader, SetRuntimePathWhileLoadedPassesTheRecordOn) {
    SimEnvironment sim;
    sim.Init();
    sim.ClearJournal();
    _vkl_runtime_path_args_t other{};
    other.Size = sizeof other;
    EXPECT_EQ(vklSetRuntimePath(&other), VKL_RESULT_SUCCESS);
    const auto calls = sim.Calls("vklSetRuntimePath");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Arg("pArgs").value, reinterpret_cast<std::uintptr_t>(&other));
}

TEST(Loader, PathOf511CharactersLoadsWhole) {
    SimEnvironment sim(SimOptions{.setRuntimePath = false});
    const std::string path = PathOfLength(VORKAL_SIM_PATH, 511);
    ASSERT_EQ(path.size(), 511u);
    ASSERT_EQ(sim.SetRuntimePath(ToUtf16(path)), VKL_RESULT_SUCCESS);
    sim.Init();
    EXPECT_EQ(sim.Calls("vklInit").size(), 1u);
}

TEST(Loader, PathOf512CharactersIsRefusedRatherThanCut) {
    SimEnvironment sim(SimOptions{.setRuntimePath = false});
    for (std::size_t length : {512u, 600u}) {
        SCOPED_TRACE(length);
        ASSERT_EQ(sim.SetRuntimePath(ToUtf16(PathOfLength(VORKAL_SIM_PATH, length))), VKL_RESULT_SUCCESS);
        _vkl_api_handle_t* handle = nullptr;
        EXPECT_EQ(sim.TryInit(&handle), VKL_RESULT_ERROR_LOAD_FAILED);
        EXPECT_EQ(AnyForwardedCall(), VKL_RESULT_ERROR_NOT_LOADED);
    }
    EXPECT_TRUE(sim.Journal().empty());
}

TEST(Loader, OurOwnLibraryIsNeverLoadedAsTheVendorLibrary) {
    SimEnvironment sim(SimOptions{.setRuntimePath = false});
    ASSERT_EQ(sim.SetRuntimePath(ToUtf16(VORKAL_WRAPPER_PATH)), VKL_RESULT_SUCCESS);
    _vkl_api_handle_t* handle = nullptr;
    EXPECT_EQ(sim.TryInit(&handle), VKL_RESULT_ERROR_LOAD_FAILED);
    EXPECT_EQ(sim.TryInit(&handle), VKL_RESULT_ERROR_LOAD_FAILED); // the pending path is kept
    EXPECT_EQ(AnyForwardedCall(), VKL_RESULT_ERROR_NOT_LOADED);
    ASSERT_EQ(sim.SetRuntimePath(ToUtf16(VORKAL_SIM_PATH)), VKL_RESULT_SUCCESS);
    sim.Init();
    EXPECT_EQ(sim.Calls("vklInit").size(), 1u);
}

TEST(Loader, ARenamedCopyOfOurLibraryRefusesToLoadItself) {
    SimEnvironment sim(SimOptions{.setRuntimePath = false});
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vorkal-copy-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path copy =
        folder / ("RenamedCopy" + std::filesystem::path(VORKAL_WRAPPER_PATH).extension().string());
    std::filesystem::copy_file(VORKAL_WRAPPER_PATH, copy, std::filesystem::copy_options::overwrite_existing);

    ASSERT_EQ(sim.SetRuntimePath(ToUtf16(copy.string())), VKL_RESULT_SUCCESS);
    _vkl_api_handle_t* handle = nullptr;
    // We load the copy; the copy, asked to load the same path, finds itself and refuses.
    EXPECT_EQ(sim.TryInit(&handle), VKL_RESULT_ERROR_LOAD_FAILED);
    EXPECT_EQ(AnyForwardedCall(), VKL_RESULT_ERROR_NOT_LOADED);
    // A valid path reaches the copy, which then loads the simulated library itself.
    ASSERT_EQ(sim.SetRuntimePath(ToUtf16(VORKAL_SIM_PATH)), VKL_RESULT_SUCCESS);
    sim.Init();
    EXPECT_EQ(sim.Calls("vklInit").size(), 1u);
    EXPECT_EQ(sim.Close(), VKL_RESULT_SUCCESS);
    std::filesystem::remove_all(folder);
}

// The loader keeps why its last load failed, with the system loader's own words, until an
// attempt succeeds.
TEST(Loader, LastLoadFailureKeepsThePathTriedAndTheReason) {
    SimEnvironment sim(SimOptions{.setRuntimePath = false});
    const std::string absent = (std::filesystem::temp_directory_path() / "vorkal-absent" / "NoSuchLib.so").string();
#if defined(_WIN32)
    const std::string systemWords = "error 126";
#else
    const std::string systemWords = "No such file or directory";
#endif
    struct Case {
        const char* name;
        std::string path;
        std::string reason; // part of the reason
    };
    const Case cases[] = {
        {"no such file", absent, systemWords},
        {"our own library", VORKAL_WRAPPER_PATH, "the file is this library itself"},
    };
    EXPECT_FALSE(VorkalApi::Diagnostics::LastLoadFailure().has_value());
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(sim.SetRuntimePath(ToUtf16(row.path)), VKL_RESULT_SUCCESS);
        _vkl_api_handle_t* handle = nullptr;
        EXPECT_EQ(sim.TryInit(&handle), VKL_RESULT_ERROR_LOAD_FAILED);
        const std::optional<VorkalApi::VendorLoadFailure> failure = VorkalApi::Diagnostics::LastLoadFailure();
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->TriedPath, ToUtf16(row.path));
        EXPECT_NE(Platform::Utf16ToUtf8(failure->Reason).find(row.reason), std::string::npos)
            << Platform::Utf16ToUtf8(failure->Reason);
    }
    // A path refused before the system loader is asked names none.
    ASSERT_EQ(sim.SetRuntimePath(ToUtf16(PathOfLength(VORKAL_SIM_PATH, 600))), VKL_RESULT_SUCCESS);
    _vkl_api_handle_t* handle = nullptr;
    EXPECT_EQ(sim.TryInit(&handle), VKL_RESULT_ERROR_LOAD_FAILED);
    ASSERT_TRUE(VorkalApi::Diagnostics::LastLoadFailure().has_value());
    EXPECT_EQ(VorkalApi::Diagnostics::LastLoadFailure()->TriedPath, u"");
    EXPECT_NE(Platform::Utf16ToUtf8(VorkalApi::Diagnostics::LastLoadFailure()->Reason).find("longer than 511"),
              std::string::npos);

    ASSERT_EQ(sim.SetRuntimePath(ToUtf16(VORKAL_SIM_PATH)), VKL_RESULT_SUCCESS);
    sim.Init();
    EXPECT_FALSE(VorkalApi::Diagnostics::LastLoadFailure().has_value());
}

TEST(Loader, MissingInitEntryAnswersNotLoadedButStaysLoaded) {
    SimEnvironment sim(SimOptions{.simPath = VORKAL_SIM_WITHOUT_VKLINIT_PATH});
    _vkl_api_handle_t* handle = nullptr;
    EXPECT_EQ(sim.TryInit(&handle), VKL_RESULT_ERROR_NOT_LOADED);
    EXPECT_NE(AnyForwardedCall(), VKL_RESULT_ERROR_NOT_LOADED);
    EXPECT_EQ(sim.Close(), VKL_RESULT_SUCCESS);
}

// Leaves the library loaded for good: runs in a process of its own, like every case here.
TEST(Loader, MissingCloseEntryAnswersNotLoadedAndClearsThePendingPath) {
    SimEnvironment sim(SimOptions{.simPath = VORKAL_SIM_WITHOUT_VKLCLOSE_PATH});
    sim.Init();
    EXPECT_EQ(sim.Close(), VKL_RESULT_ERROR_NOT_LOADED);
    EXPECT_NE(AnyForwardedCall(), VKL_RESULT_ERROR_NOT_LOADED);
}

TEST(Loader, MissingSetRuntimePathEntryAnswersNotLoadedWhileLoaded) {
    SimEnvironment sim(SimOptions{.simPath = VORKAL_SIM_WITHOUT_VKLSETRUNTIMEPATH_PATH});
    sim.Init(); // the pending record cannot be passed on, and that does not stop the load
    _vkl_runtime_path_args_t other{};
    other.Size = sizeof other;
    EXPECT_EQ(vklSetRuntimePath(&other), VKL_RESULT_ERROR_NOT_LOADED);
}

// A library that answers the look-up of every vendor entry with our own export (it depends on
// ours, or forwards to ours) has no vendor entry: calling ours would call itself forever.
TEST(Loader, EntriesThatResolveToOurOwnExportsAreMissing) {
    SimEnvironment sim(SimOptions{.setRuntimePath = false});
    ASSERT_EQ(sim.SetRuntimePath(ToUtf16(VORKAL_FOREIGN_LIBRARY_PATH)), VKL_RESULT_SUCCESS);
    _vkl_api_handle_t* handle = nullptr;
    EXPECT_EQ(sim.TryInit(&handle), VKL_RESULT_ERROR_NOT_LOADED);
    EXPECT_EQ(AnyForwardedCall(), VKL_RESULT_ERROR_NOT_LOADED);
    _vkl_runtime_path_args_t other{};
    other.Size = sizeof other;
    EXPECT_EQ(vklSetRuntimePath(&other), VKL_RESULT_ERROR_NOT_LOADED);
    EXPECT_EQ(vklClose(nullptr), VKL_RESULT_ERROR_NOT_LOADED); // and the library stays loaded
    EXPECT_TRUE(sim.Journal().empty());
}

// Missing records are answered, never read: a null runtime-path record stores nothing, and an
// init without a record or a pending path has no version to check, so nothing is loaded.
TEST(Loader, NullRecordsWhileNotLoadedAreAnsweredWithoutLoading) {
    SimEnvironment sim(SimOptions{.setRuntimePath = false});
    EXPECT_EQ(vklSetRuntimePath(nullptr), VKL_RESULT_ERROR_NOT_LOADED);
    _vkl_api_handle_t* handle = nullptr;
    EXPECT_EQ(vklInit(nullptr, &handle), VKL_RESULT_ERROR_NOT_LOADED);
    EXPECT_EQ(AnyForwardedCall(), VKL_RESULT_ERROR_NOT_LOADED);
    EXPECT_TRUE(sim.Journal().empty());

    // A pending path is kept through a null record, and the next init loads from it.
    ASSERT_EQ(sim.SetRuntimePath(ToUtf16(VORKAL_SIM_PATH)), VKL_RESULT_SUCCESS);
    EXPECT_EQ(vklSetRuntimePath(nullptr), VKL_RESULT_ERROR_NOT_LOADED);
    sim.Init();
    EXPECT_EQ(sim.Calls("vklSetRuntimePath").size(), 1u);
}

TEST(Loader, NullRecordsOnceLoadedOrWithAPendingPathReachTheLibraryUnchanged) {
    SimEnvironment sim; // a runtime path is pending: no version is read, the record goes on as given
    _vkl_api_handle_t* handle = nullptr;
    vklInit(nullptr, &handle);
    ASSERT_EQ(sim.Calls("vklInit").size(), 1u);
    EXPECT_EQ(sim.Calls("vklInit")[0].Arg("pInitDesc").value, 0u);
    vklInit(nullptr, &handle);
    EXPECT_EQ(sim.Calls("vklInit").size(), 2u);
    sim.ClearJournal();
    vklSetRuntimePath(nullptr);
    const auto calls = sim.Calls("vklSetRuntimePath");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Arg("pArgs").value, 0u);
}

#if !defined(__SANITIZE_ADDRESS__)
// Makes the next array allocation of the path buffer's size fail.
bool failPathBuffer = false;
#endif

TEST(Loader, PathBufferAllocationFailureIsReported) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator cannot be replaced";
#elif defined(_WIN32)
    GTEST_SKIP() << "a DLL keeps its own allocator: the test program's replacement does not reach it";
#else
    SimEnvironment sim;
    failPathBuffer = true;
    _vkl_api_handle_t* handle = nullptr;
    EXPECT_EQ(sim.TryInit(&handle), VKL_RESULT_ERROR_OUT_OF_MEMORY);
    failPathBuffer = false;
    EXPECT_EQ(AnyForwardedCall(), VKL_RESULT_ERROR_NOT_LOADED);
    sim.Init(); // nothing was lost: the pending path still loads
#endif
}

} // namespace

#if !defined(__SANITIZE_ADDRESS__)
// The loader allocates its 512-character path buffer with the nothrow array form; replacing it
// in the test binary reaches our library too.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (failPathBuffer && size == 512 * sizeof(char16_t)) {
        failPathBuffer = false;
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete[](void* pointer) noexcept {
    std::free(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    std::free(pointer);
}
void* operator new[](std::size_t size) {
    if (void* pointer = std::malloc(size == 0 ? 1 : size)) {
        return pointer;
    }
    throw std::bad_alloc();
}
#endif
