// Wrapper's construction, the vendor context and the handle tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/Platform.h"
#include "shared/Logger.h"
#include "support/FailureLines.h"
#include "support/WrapperFixture.h"
#include "support/WindowsHeaders.h"
#include "support/WrapperTestAccess.h"

namespace {

using SupportTests::Adapter;
namespace FailureLines = SupportTests::FailureLines;
using SupportTests::LogLine;
using SupportTests::Scenario;
using VorkalApi::WrapperTestAccess;

using Lifecycle = SupportTests::WrapperFixture;

// Takes Wrapper through init, adapter inventory, failures and close against the simulated library,
// then checks the context handle, the adapter and display tables, the log and the journaled calls.
// The tables are filled by GetAdaptersInfo, which needs the handle from init, and close empties
// them even when the library's own close fails. The log file tests at the end construct a Wrapper
// with true, which points the process-wide logger at a dated file under the all-users folder. They
// differ by platform: elsewhere the folder is chosen through XDG_DATA_DIRS, while on Windows the
// real folder is used and links are made through Wine.
TEST_F(Lifecycle, InitSendsTheInitArgsRecordAndKeepsTheHandle) {
    Open(Scenario{}.set_api_handle(0xA11CE000));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(WrapperTestAccess::ApiHandle(wrapper)), 0xA11CE000u);
    const auto inits = sim.Calls("vklInit");
    ASSERT_EQ(inits.size(), 1u);
    using InitArgs = SupportTests::Records::InitArgs;
    const SupportTests::Bytes& record = inits[0].Record("pInitDesc").received;
    ASSERT_EQ(record.size(), InitArgs::kSize);
    EXPECT_EQ(SupportTests::ReadU32(record, InitArgs::Size), InitArgs::kSize);
    EXPECT_EQ(SupportTests::ReadU32(record, InitArgs::Version.offset), 0u); // Version and the three bytes after it
    EXPECT_EQ(SupportTests::ReadU32(record, InitArgs::CallerApiVersion), 0x00010001u);
    EXPECT_EQ(SupportTests::ReadU32(record, InitArgs::InitFlags), 0u);
    EXPECT_EQ(SupportTests::ReadU32(record, InitArgs::InitFlags.end), 0u); // the four bytes after InitFlags
    const std::size_t id = InitArgs::ApplicationId.offset;
    // The id is 16 bytes, read as two halves; their OR is zero only if all 16 bytes are zero.
    EXPECT_NE(SupportTests::ReadU64(record, id) | SupportTests::ReadU64(record, id + 8), 0u); // the application id
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(Lifecycle, TheApplicationIdIsTheSameOnEveryCall) {
    Open(Scenario{});
    // Open has already made one init call, so this is the second on the same wrapper and gives two
    // records to compare.
    ASSERT_TRUE(wrapper.InitializeVorkalLibraryHandle());
    const auto inits = sim.Calls("vklInit");
    ASSERT_EQ(inits.size(), 2u);
    const SupportTests::Bytes& first = inits[0].Record("pInitDesc").received;
    const SupportTests::Bytes& second = inits[1].Record("pInitDesc").received;
    const std::size_t id = SupportTests::Records::InitArgs::ApplicationId.offset;
    // The comparison runs from the id to the end of the record, so whatever follows the id must
    // match too.
    EXPECT_EQ(SupportTests::Bytes(first.begin() + id, first.end()),
              SupportTests::Bytes(second.begin() + id, second.end()));
}

TEST_F(Lifecycle, FailedInitLogsAndLeavesNoHandle) {
    // The failure is injected before any init, so the test calls InitializeVorkalLibraryHandle
    // itself instead of going through Open.
    sim.FailCall("vklInit", 0x40000042);
    EXPECT_FALSE(wrapper.InitializeVorkalLibraryHandle());
    EXPECT_TRUE(wrapper.GetAdaptersInfo().empty());
    // The second group of lines comes from GetAdaptersInfo finding no context, which shows that
    // the failed init left no handle behind.
    EXPECT_EQ(log.Lines(), FailureLines::Joined({FailureLines::LinesOf(FailureLines::InitFails, 0x40000042),
                                                 FailureLines::LinesOf(FailureLines::AdaptersWithoutContext, 0)}));
}

TEST_F(Lifecycle, AccessFaultInsideInitIsCaughtAndLogged) {
    sim.FaultIn("vklInit");
    EXPECT_FALSE(wrapper.InitializeVorkalLibraryHandle());
    EXPECT_EQ(WrapperTestAccess::ApiHandle(wrapper), nullptr);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, "Error");
    // The operation name appears twice, once from the line's own layout and once at the start of
    // the message. Only this fixed part is compared, as the rest is text of the fault.
    const std::string prefix = "InitializeVorkalLibraryHandle. Failed with error code: 0x4000FFFF. ErrorMessage: "
                               "InitializeVorkalLibraryHandle. Access Violation Exception: ";
    EXPECT_EQ(lines[0].message.substr(0, prefix.size()), prefix);
    EXPECT_GT(lines[0].message.size(), prefix.size()); // the fault's own text follows
}

TEST_F(Lifecycle, AccessFaultInsideCloseEmptiesTheTables) {
    Open(Scenario{}.add_adapter(Adapter{}));
    // The tables must hold something first, or finding them empty after the close would prove
    // nothing.
    ASSERT_EQ(wrapper.GetAdaptersInfo().size(), 1u);
    sim.FaultIn("vklClose", 1);
    wrapper.CloseVorkalLibraryHandle();
    EXPECT_EQ(WrapperTestAccess::ApiHandle(wrapper), nullptr);
    EXPECT_TRUE(WrapperTestAccess::AdapterHandles(wrapper).empty());
    EXPECT_EQ(WrapperTestAccess::DisplayTableSize(wrapper), 0u);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string prefix = "CloseVorkalLibraryHandle. Failed with error code: 0x4000FFFF. ErrorMessage: "
                               "CloseVorkalLibraryHandle. Access Violation Exception: ";
    EXPECT_EQ(lines[0].message.substr(0, prefix.size()), prefix);
}

TEST_F(Lifecycle, FailedCloseIsLoggedAndTheTablesAreEmptiedAnyway) {
    Open(Scenario{}.add_adapter(Adapter{}));
    wrapper.GetAdaptersInfo();
    // Here the close returns an error instead of faulting. The outcome for the handle and tables
    // is the same, but the message is fixed text, so the whole line can be compared.
    sim.FailCall("vklClose", 0x40000055, 1);
    wrapper.CloseVorkalLibraryHandle();
    EXPECT_TRUE(WrapperTestAccess::AdapterHandles(wrapper).empty());
    EXPECT_EQ(WrapperTestAccess::ApiHandle(wrapper), nullptr);
    EXPECT_EQ(log.Lines(), (std::vector<LogLine>{{"Error", "CloseVorkalLibraryHandle. Failed with error code: "
                                                           "0x40000055. ErrorMessage: Failed to close Vorkal Library "
                                                           "context"}}));
}

TEST_F(Lifecycle, CloseWithoutAContextMakesNoCallAndLogsNothing) {
    wrapper.CloseVorkalLibraryHandle();
    wrapper.CloseVorkalLibraryHandle();
    // An empty journal shows that the missing handle is noticed before the library is called, on
    // the first close as on the second.
    EXPECT_TRUE(sim.Journal().empty());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(Lifecycle, SecondInitLeavesTheFirstContextOpenAndCloseClosesTheSecond) {
    Open(Scenario{});
    ASSERT_TRUE(wrapper.InitializeVorkalLibraryHandle());
    // A copy of the list taken while both contexts are open, with the first one at index 0. The
    // wrapper holds a single handle, so the second init replaces it and close reaches the second
    // context only.
    const auto open = sim.OpenContexts();
    ASSERT_EQ(open.size(), 2u);
    wrapper.CloseVorkalLibraryHandle();
    EXPECT_EQ(sim.OpenContexts(), std::vector<std::uintptr_t>{open[0]});
}

TEST_F(Lifecycle, AdaptersBeforeInitLogTheNoHandleLineTwice) {
    EXPECT_TRUE(wrapper.GetAdaptersInfo().empty());
    EXPECT_EQ(log.Lines(), FailureLines::LinesOf(FailureLines::AdaptersWithoutContext, 0));
    // The context is checked before anything else, so no enumeration reaches the library.
    EXPECT_TRUE(sim.Journal().empty());
}

TEST_F(Lifecycle, NoAdapterIsANoticeAndKeepsTheEarlierTables) {
    Open(Scenario{}.add_adapter(Adapter{}).add_adapter(Adapter{}));
    ASSERT_EQ(wrapper.GetAdaptersInfo().size(), 2u);
    // Copies the handles so that the old contents can be compared after the next call.
    const auto earlier = WrapperTestAccess::AdapterHandles(wrapper);
    // Swaps the scenario under the open context: the same wrapper now sees no adapters. The count
    // of zero ends the call before the table is touched, so both earlier handles stay.
    sim.Load(Scenario{});
    MarkLog();
    EXPECT_TRUE(wrapper.GetAdaptersInfo().empty());
    EXPECT_EQ(NewLines(), FailureLines::LinesOf(FailureLines::NoAdapters, 0));
    EXPECT_EQ(WrapperTestAccess::AdapterHandles(wrapper), earlier);
}

TEST_F(Lifecycle, CountFailureIsLoggedAndKeepsTheTables) {
    Open(Scenario{}.add_adapter(Adapter{}).set_device_count_result(0x40000031));
    EXPECT_TRUE(wrapper.GetAdaptersInfo().empty());
    // There was no earlier inventory, so keeping the tables means that they are still empty.
    EXPECT_TRUE(WrapperTestAccess::AdapterHandles(wrapper).empty());
    EXPECT_EQ(log.Lines(), FailureLines::LinesOf(FailureLines::AdapterCountFails, 0x40000031));
}

TEST_F(Lifecycle, HandleQueryFailureKeepsTablesOfTheCountWithNullEntries) {
    Open(Scenario{}.add_adapter(Adapter{}).add_adapter(Adapter{}).set_device_handles_result(0x40000032));
    EXPECT_TRUE(wrapper.GetAdaptersInfo().empty());
    // The count query succeeded and sized both tables to 2; the handle query then failed, so both
    // entries stayed null. Code that walks the table has to expect null entries.
    EXPECT_EQ(WrapperTestAccess::AdapterHandles(wrapper),
              (std::vector<_vkl_device_adapter_handle_t*>{nullptr, nullptr}));
    EXPECT_EQ(WrapperTestAccess::DisplayTableSize(wrapper), 2u);
    EXPECT_EQ(log.Lines(), FailureLines::LinesOf(FailureLines::AdapterHandlesFail, 0x40000032));
    MarkLog();
    EXPECT_TRUE(wrapper.GetDisplaysInfo().empty());
    // The display walk visits both null entries and logs one line for each with its index, instead
    // of stopping at the first.
    EXPECT_EQ(NewLines(), (std::vector<LogLine>{FailureLines::LineOf(FailureLines::NullAdapter, 0, {.index = "0"}),
                                                FailureLines::LineOf(FailureLines::NullAdapter, 0, {.index = "1"})}));
}

TEST_F(Lifecycle, EnumerationSendsTheCountQueryThenTheArray) {
    Open(Scenario{}.add_adapter(Adapter{}).add_adapter(Adapter{}));
    // Drops the calls made while opening, so the journal holds this one inventory.
    sim.ClearJournal();
    wrapper.GetAdaptersInfo();
    const auto calls = sim.Calls("vklEnumerateDevices");
    ASSERT_EQ(calls.size(), 2u);
    // A null array asks for the count only; the second call passes the array to fill.
    EXPECT_EQ(calls[0].Arg("phDevices").value, 0u);
    // The library writes straight into the wrapper's own table, not into a temporary copy, so the
    // table must already have its full size when the second call is made.
    EXPECT_EQ(calls[1].Arg("phDevices").value,
              reinterpret_cast<std::uintptr_t>(WrapperTestAccess::AdapterHandles(wrapper).data()));
    EXPECT_EQ(WrapperTestAccess::AdapterHandles(wrapper)[1],
              reinterpret_cast<_vkl_device_adapter_handle_t*>(sim.AdapterHandle(1)));
}

// The service's log file under the all-users folder, and the process-wide rule that it stays.
TEST(LifecycleLogFile, ServiceWrapperMovesTheLogForTheWholeProcess) {
    const std::filesystem::path folder = SupportTests::MakeTemporaryFolder("vorkal-service");
    std::filesystem::create_directories(folder / "Orvanta" / "Lumbra");
#ifdef _WIN32
    GTEST_SKIP() << "the all-users folder comes from the system on Windows";
#else
    // Has to be set before the service wrapper is constructed, because construction picks the
    // file. The test folder comes first in the list and is the one used; the last argument
    // replaces a value that is already set.
    setenv("XDG_DATA_DIRS", (folder.string() + ":/usr/share").c_str(), 1);
    VorkalApi::Wrapper service(true);
    // An ordinary wrapper made afterwards must not move the log back; the line below is written
    // after it and still has to land in the service file.
    VorkalApi::Wrapper later(false);
    const auto now = Platform::GetLocalDateTime();
    char name[64];
    // Month and day are padded to two digits, so month 4 is written as 04. The name takes 35 bytes
    // with its terminator and fits the buffer.
    std::snprintf(name, sizeof name, "lumbra_svc_lace_log_%04d-%02d-%02d.txt", now.year, now.month, now.day);
    Shared::Logger::Instance().Info(u"from the service");
    const std::string bytes = SupportTests::ReadFileBytes(folder / "Orvanta" / "Lumbra" / name);
    EXPECT_NE(bytes.find("|Info| from the service"), std::string::npos) << bytes;
    std::filesystem::remove_all(folder);
#endif
}

// Other users can write in the all-users folder: a link at Orvanta, at Lumbra or at the file,
// leading outside, is never followed, so the line goes to standard output only and the outside
// folder stays empty. The all-users folder itself may be a link (the system's own), and a path
// the host sets keeps the rule of the file alone.
#ifndef _WIN32
TEST(LifecycleLogFile, TheServiceFileIsReachedThroughNoLinkBelowTheAllUsersFolder) {
    namespace fs = std::filesystem;
    const fs::path folder = SupportTests::MakeTemporaryFolder("vorkal-service-links");
    const auto now = Platform::GetLocalDateTime();
    char name[64];
    std::snprintf(name, sizeof name, "lumbra_svc_lace_log_%04d-%02d-%02d.txt", now.year, now.month, now.day);
    struct Row {
        const char* level;
        int linked; // 0: Orvanta, 1: Lumbra, 2: the file
    };
    for (const Row row : {Row{"Orvanta", 0}, Row{"Lumbra", 1}, Row{"the file", 2}}) {
        SCOPED_TRACE(row.level);
        const fs::path common = folder / row.level / "common";
        const fs::path outside = folder / row.level / "outside";
        fs::create_directories(common);
        // The target folder exists, so a link that was followed would lead to a place where the
        // file can be made. Without it, an empty result would prove nothing.
        fs::create_directories(outside / "Lumbra");
        if (row.linked == 0) {
            fs::create_directory_symlink(outside, common / "Orvanta");
        } else {
            fs::create_directories(common / "Orvanta");
            if (row.linked == 1) {
                fs::create_directory_symlink(outside / "Lumbra", common / "Orvanta" / "Lumbra");
            } else {
                fs::create_directories(common / "Orvanta" / "Lumbra");
                // This link dangles, since its target file does not exist. Opening it for writing
                // in the usual way would create the target in the outside folder, which the check
                // below would see.
                fs::create_symlink(outside / "Lumbra" / name, common / "Orvanta" / "Lumbra" / name);
            }
        }
        // Each round has its own folder pair, and the wrapper constructed next reads the new
        // value.
        setenv("XDG_DATA_DIRS", common.c_str(), 1);
        VorkalApi::Wrapper service(true);
        Shared::Logger::Instance().Info(u"from the service");
        // Whichever level is linked, a followed link would put the file in this same folder, so
        // one check serves all three rows.
        EXPECT_TRUE(fs::is_empty(outside / "Lumbra")) << "the line was written through the link";
    }

    // The all-users folder itself reached through a link, and no link below it: the line lands.
    const fs::path real = folder / "real";
    fs::create_directories(real / "Orvanta" / "Lumbra");
    fs::create_directory_symlink(real, folder / "common-link");
    setenv("XDG_DATA_DIRS", (folder / "common-link").c_str(), 1);
    VorkalApi::Wrapper service(true);
    Shared::Logger::Instance().Info(u"through the system's link");
    // Read through the real folder, not through the link, to show where the line arrived.
    EXPECT_NE(SupportTests::ReadFileBytes(real / "Orvanta" / "Lumbra" / name).find("through the system's link"),
              std::string::npos);

    // A path the host sets: only a link at the file itself is refused.
    const fs::path hostFile = folder / "common-link" / "Orvanta" / "Lumbra" / "host.txt";
    Shared::Logger::Instance().SetLogFilePath(Platform::Utf8ToUtf16(hostFile.string()));
    Shared::Logger::Instance().Info(u"from the host");
    EXPECT_NE(SupportTests::ReadFileBytes(real / "Orvanta" / "Lumbra" / "host.txt").find("from the host"),
              std::string::npos);
    // remove_all deletes links themselves and does not follow them.
    fs::remove_all(folder);
}

#else

// Wine's CreateSymbolicLinkW makes nothing, but a POSIX symbolic link inside the prefix is
// what Wine shows as a link. Wine starts a POSIX program (here the shell) when asked to start a
// file that is not a Windows program, without a handle to wait on: the script's last step makes
// a file, which is waited for. False outside Wine, or when the script did not get that far.
class PosixSide {
public:
    PosixSide() {
        using UnixFileName = char*(__cdecl*)(const wchar_t*);
        // The function is exported by Wine's kernel32 only; on Windows itself the lookup gives
        // null.
        unixFileName_ = reinterpret_cast<UnixFileName>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    }
    // Must be checked before PathOf or Run, since both call through the pointer.
    explicit operator bool() const { return unixFileName_ != nullptr; }

    // The POSIX path of an existing file or folder.
    std::string PathOf(const std::filesystem::path& path) const {
        char* const name = unixFileName_(path.c_str());
        const std::string result = name != nullptr ? name : "";
        // The name was allocated on the process heap and belongs to the caller, so it is freed
        // here, after the text has been copied into result.
        HeapFree(GetProcessHeap(), 0, name);
        return result;
    }

    bool Run(const std::string& script, const std::filesystem::path& doneFolder) {
        // Each run waits for its own file (done-0, done-1 and so on), so a file left by an earlier
        // run cannot end the wait too soon.
        const std::filesystem::path done = doneFolder / ("done-" + std::to_string(runs_++));
        // The && makes the file only if the script before it succeeded. The script sits inside
        // double quotes, so paths within it have to use single quotes.
        const std::u16string line = Platform::Utf8ToUtf16("sh -c \"" + script + " && : > '" + PathOf(doneFolder) + "/" +
                                                          done.filename().string() + "'\"");
        // CreateProcessW may write to its command line, so it gets a buffer of its own that can be
        // changed.
        std::wstring command(line.begin(), line.end());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(L"Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process)) {
            return false;
        }
        // Up to 2000 waits of 10 ms, so about 20 seconds before giving up.
        for (int wait = 0; wait < 2000 && !std::filesystem::exists(done); ++wait) {
            Sleep(10);
        }
        // Looks once more, which tells a finished script from a wait that ran out.
        return std::filesystem::exists(done);
    }

private:
    char*(__cdecl* unixFileName_)(const wchar_t*) = nullptr;
    int runs_ = 0;
};

// Folder by folder, each held until the file is open, and the file's final path compared: with
// no link on the way the line lands in the service file; a link at Orvanta, at Lumbra or at the
// file, leading outside, is never followed and the outside folder stays empty. A path the host
// sets keeps the rule of the file alone. The links are POSIX ones under Wine.
TEST(LifecycleLogFile, TheServiceFileIsReachedThroughNoLinkBelowTheAllUsersFolder) {
    namespace fs = std::filesystem;
    // The cast works because wchar_t is 16 bits wide on Windows. The temporary string lives until
    // the path has copied it.
    const fs::path common(reinterpret_cast<const wchar_t*>(
        Platform::GetKnownFolder(Platform::KnownFolder::CommonApplicationData).c_str()));
    const fs::path orvanta = common / "Orvanta";
    const auto now = Platform::GetLocalDateTime();
    char name[64];
    std::snprintf(name, sizeof name, "lumbra_svc_lace_log_%04d-%02d-%02d.txt", now.year, now.month, now.day);
    PosixSide posix;
    const fs::path folder = SupportTests::MakeTemporaryFolder("vorkal-service-links");
    // PathOf needs something that exists, and Orvanta may not yet, so its path is built from that
    // of the parent folder.
    const std::string orvantaPath = posix ? posix.PathOf(common) + "/Orvanta" : "";
    if (posix) {
        ASSERT_TRUE(posix.Run("rm -rf '" + orvantaPath + "'", folder)); // an earlier run's
    }
    // Outside Wine nothing was removed above, so an Orvanta folder that is already there stops the
    // test before remove_all further down could delete it.
    ASSERT_FALSE(fs::exists(orvanta)) << "the all-users folder's Orvanta is not this test's to replace";

    fs::create_directories(orvanta / "Lumbra");
    {
        VorkalApi::Wrapper service(true);
        Shared::Logger::Instance().Info(u"from the service");
    }
    // The case without links runs outside Wine too. It shows that the line does reach the file,
    // which gives the empty folders checked later their meaning.
    EXPECT_NE(SupportTests::ReadFileBytes(orvanta / "Lumbra" / name).find("|Info| from the service"),
              std::string::npos);
    fs::remove_all(orvanta);
    if (!posix) {
        fs::remove_all(folder);
        GTEST_SKIP() << "links are made from Wine's POSIX side";
    }

    struct Row {
        const char* level;
        const char* make; // the shell's steps: {O} is Orvanta's path, {X} the outside folder's
    };
    const Row rows[] = {
        {"Orvanta", "ln -s {X} {O}"},
        {"Lumbra", "mkdir {O} && ln -s {X}/Lumbra {O}/Lumbra"},
        {"the file", "mkdir -p {O}/Lumbra && ln -s {X}/Lumbra/{NAME} {O}/Lumbra/{NAME}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        const fs::path outside = folder / row.level;
        fs::create_directories(outside / "Lumbra");
        std::string script = row.make;
        // Paths go in with single quotes around them and the file name without. {O}/Lumbra becomes
        // '<path>/Orvanta'/Lumbra, which the shell joins into one word.
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"{NAME}", name},
                                       {"{O}", "'" + orvantaPath + "'"},
                                       {"{X}", "'" + posix.PathOf(outside) + "'"}}) {
            // The search goes on behind the inserted text, so a placeholder used twice, such as
            // {O} in the Lumbra row, is replaced both times and inserted text is never searched
            // again.
            for (std::size_t at = script.find(from); at != std::string::npos; at = script.find(from, at + to.size())) {
                script.replace(at, from.size(), to);
            }
        }
        ASSERT_TRUE(posix.Run(script, folder)) << script;
        {
            VorkalApi::Wrapper service(true);
            Shared::Logger::Instance().Info(u"from the service");
        }
        EXPECT_TRUE(fs::is_empty(outside / "Lumbra")) << "the link was followed";
        // Clears the level for the next row, whose mkdir would fail on an existing Orvanta. rm
        // removes a link itself and leaves its target alone.
        ASSERT_TRUE(posix.Run("rm -rf '" + orvantaPath + "'", folder));
    }

    // A path the host sets: a linked folder on the way is followed.
    const fs::path outside = folder / "host";
    // Orvanta will be a link to this folder, so Lumbra has to exist here for the host's path to
    // resolve.
    fs::create_directories(outside / "Lumbra");
    ASSERT_TRUE(posix.Run("ln -s '" + posix.PathOf(outside) + "' '" + orvantaPath + "'", folder));
    Shared::Logger::Instance().SetLogFilePath((orvanta / "Lumbra" / "host.txt").u16string());
    Shared::Logger::Instance().Info(u"from the host");
    EXPECT_NE(SupportTests::ReadFileBytes(outside / "Lumbra" / "host.txt").find("from the host"), std::string::npos);
    // An EXPECT, unlike the ASSERT in the loop, lets the test go on and remove its temporary
    // folder.
    EXPECT_TRUE(posix.Run("rm -rf '" + orvantaPath + "'", folder));
    fs::remove_all(folder);
}
#endif

} // namespace
