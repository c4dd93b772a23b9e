// Windows: our DLLs and programs need no DLL but the system's own. The loader flag 0x00000800
// also confines the search for the vendor library's dependencies to the system folder, and a
// host should not have to ship the compiler's runtime: it is linked in statically.
#if defined(_WIN32)

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/ExportedNames.h"
#include "support/SystemFolder.h"

#include "support/WindowsHeaders.h"

namespace {

std::string ThisProgram() {
    char buffer[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    return std::string(buffer, length);
}

TEST(Imports, EveryImportedDllIsInTheSystemFolder) {
    struct Row {
        const char* name;
        std::string path;
        std::set<std::string> ours; // our DLLs it imports, which a host ships beside itself
    };
    const Row rows[] = {
        {"VorkalWrapper.dll", VORKAL_WRAPPER_PATH, {}},
        {"VorkalProfile.dll", VORKAL_PROFILE_PATH, {"vorkalwrapper.dll"}}, // the settings' field rules
        {"simulated VorkalLib.dll", VORKAL_SIM_PATH, {}},
        {"vorkalctl.exe", VORKAL_VORKALCTL_PATH, {"vorkalwrapper.dll", "vorkalprofile.dll"}},
        {"this test program", ThisProgram(), {"vorkalwrapper.dll"}},
    };
    const std::filesystem::path systemFolder = SupportTests::SystemFolder();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::set<std::string> imports = SupportTests::ReadImportedLibraries(row.path);
        EXPECT_TRUE(imports.count("kernel32.dll")) << "the import directory was not read";
        for (const std::string& dll : row.ours) {
            EXPECT_EQ(imports.erase(dll), 1u) << dll;
        }
        for (const std::string& dll : imports) {
            EXPECT_TRUE(std::filesystem::exists(systemFolder / dll)) << row.path << " imports " << dll;
        }
    }
}

} // namespace

#endif
