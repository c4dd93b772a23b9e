// Loading a library, looking entries up and freeing it, through the platform layer alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Platform.h"

namespace {

// Takes a real library, the one at VORKAL_SIM_PATH, through load, lookup and free, then tries
// paths that cannot load and null arguments. A load reports failure through a null handle and the
// optional error text, and the handle it returns is what lookup, the own-module query and the free
// work on. The last test asks for the path of the running program instead.
constexpr std::uint32_t kSearchSystemFolderOnly = 0x00000800;

TEST(Library, FileNamePatternIsTheSystemsOwn) {
#if defined(_WIN32)
    EXPECT_EQ(Platform::LibraryFileNamePattern(), u"%s.dll");
#else
    EXPECT_EQ(Platform::LibraryFileNamePattern(), u"lib%s.so");
#endif
}

TEST(Library, AFullPathLoadsAndEntriesAreFoundByName) {
    const std::u16string path = Platform::Utf8ToUtf16(VORKAL_SIM_PATH);
    // A marker text: finding it unchanged after the load shows that success does not write to the
    // error string.
    std::string error = "untouched";
    const Platform::ModuleHandle module = Platform::LoadLibrary(path.c_str(), kSearchSystemFolderOnly, &error);
    // The rest of the test needs a real handle, so a failed load ends it here and prints the
    // reason.
    ASSERT_NE(module, nullptr) << error;
    EXPECT_EQ(error, "untouched");
    EXPECT_NE(Platform::LookUp(module, "vklInit"), nullptr);
    EXPECT_NE(Platform::LookUp(module, "vklGetDeviceProperties"), nullptr);
    EXPECT_EQ(Platform::LookUp(module, "vklNoSuchEntry"), nullptr);
    EXPECT_EQ(Platform::LookUp(module, nullptr), nullptr);
    EXPECT_FALSE(Platform::IsOwnModule(module));
    Platform::FreeLibrary(module);
}

TEST(Library, AFailedLoadKeepsTheSystemsReason) {
    struct Row {
        const char* name;
        std::u16string path;
    };
    // The first row appends to a path that does exist, so only the file is missing, not its
    // folder.
    const Row rows[] = {
        {"missing file", Platform::Utf8ToUtf16(VORKAL_SIM_PATH) + u".missing"},
        {"bare name nowhere", u"VorkalNoSuchLibrary.dll"},
        {"empty", u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Fresh for each row, so a reason left by the row before cannot satisfy the check below.
        std::string error;
        EXPECT_EQ(Platform::LoadLibrary(row.path.c_str(), kSearchSystemFolderOnly, &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
    // The error argument is left out here, so a failure must also work with nowhere to put the
    // reason.
    EXPECT_EQ(Platform::LoadLibrary(nullptr, kSearchSystemFolderOnly), nullptr);
    EXPECT_EQ(Platform::LookUp(nullptr, "vklInit"), nullptr);
    EXPECT_FALSE(Platform::IsOwnModule(nullptr));
    Platform::FreeLibrary(nullptr); // harmless
}

TEST(Library, TheProgramsOwnFileIsNamed) {
    const std::filesystem::path program(Platform::ExecutableFilePath());
    ASSERT_FALSE(program.empty());
    EXPECT_TRUE(program.is_absolute()) << program;
    EXPECT_TRUE(std::filesystem::is_regular_file(program)) << program;
    // stem() drops the last extension, so the same name matches with or without ".exe".
    EXPECT_EQ(program.stem().string(), "platform_tests") << program;
}

} // namespace

namespace {

TEST(Library, TheFileNameIsThePatternWithTheBaseName) {
#if defined(_WIN32)
    EXPECT_EQ(Platform::LibraryFileName(u"VorkalLib"), u"VorkalLib.dll");
#else
    EXPECT_EQ(Platform::LibraryFileName(u"VorkalLib"), u"libVorkalLib.so");
#endif
}

} // namespace
