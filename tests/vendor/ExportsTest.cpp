// Our library exports exactly VorkalLib's C names (besides the public C++ classes); the profile
// library beside it, its own C++ names.
#include "support/ExportedNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::set<std::string> ExpectedCNames() {
    std::set<std::string> names;
#define VKL_FUNCTION(name, params, args) names.insert(#name);
#define VKL_LOADER_FUNCTION(name, params, args) names.insert(#name);
#include "vendor/Functions.inc"
#undef VKL_LOADER_FUNCTION
#undef VKL_FUNCTION
    return names;
}

bool IsCppName(const std::string& name) {
    return name.rfind("_Z", 0) == 0;
}

TEST(Exports, ExactlyTheVendorCNames) {
    std::set<std::string> exported;
    for (const std::string& name : SupportTests::ReadExportedNames(VORKAL_WRAPPER_PATH)) {
        if (!IsCppName(name)) {
            exported.insert(name);
        }
    }
    const std::set<std::string> expected = ExpectedCNames();
    ASSERT_EQ(expected.size(), 105u);
    for (const std::string& name : expected) {
        EXPECT_TRUE(exported.count(name)) << "missing export: " << name;
    }
    for (const std::string& name : exported) {
        EXPECT_TRUE(expected.count(name)) << "unexpected export: " << name;
    }
}

TEST(Exports, NoCppNamesOutsideThePublicNamespaces) {
    // Mangled names of the public classes live under VorkalApi or Shared (nested names start
    // with N9VorkalApi / N6Shared; typeinfo and vtables with _ZT[ISV]).
    for (const std::string& name : SupportTests::ReadExportedNames(VORKAL_WRAPPER_PATH)) {
        if (IsCppName(name)) {
            EXPECT_TRUE(name.find("9VorkalApi") != std::string::npos || name.find("6Shared") != std::string::npos)
                << "unexpected C++ export: " << name;
        }
    }
}

// The profile library beside ours exports its own namespace, nothing of the JSON library it
// is built with, and no C name at all (those are the vendor's, and ours).
TEST(Exports, TheProfileLibraryExportsItsNamespaceOnly) {
    const std::set<std::string> exported = SupportTests::ReadExportedNames(VORKAL_PROFILE_PATH);
    EXPECT_FALSE(exported.empty());
    for (const std::string& name : exported) {
        EXPECT_TRUE(IsCppName(name) && name.find("13VorkalProfile") != std::string::npos)
            << "unexpected export: " << name;
        EXPECT_EQ(name.find("nlohmann"), std::string::npos) << "unexpected export: " << name;
    }
}

} // namespace
