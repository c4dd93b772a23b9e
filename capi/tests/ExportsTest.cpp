// The C library exports exactly the functions vorkal.h declares, and nothing of C++.
#include "support/ExportedNames.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// Every "VORKAL_C_API <type> vorkal_<name>(" of the header.
std::set<std::string> DeclaredNames() {
    std::ifstream header(VORKAL_C_HEADER);
    std::stringstream text;
    text << header.rdbuf();
    const std::string content = text.str();
    // The class [^;(] stops a match at the first parenthesis or semicolon, so the macro's own
    // #define lines yield nothing: in __declspec(dllexport) no vorkal_ name precedes the
    // parenthesis. From "VORKAL_C_API vorkal_result vorkal_last_error(" group 1 takes
    // vorkal_last_error, the word touching the parenthesis, not the return type.
    const std::regex declaration(R"(VORKAL_C_API[^;(]*\b(vorkal_[a-z0-9_]+)\s*\()");
    std::set<std::string> names;
    for (std::sregex_iterator it(content.begin(), content.end(), declaration), end; it != end; ++it) {
        names.insert((*it)[1].str());
    }
    return names;
}

TEST(CInterfaceExports, ExactlyTheHeadersFunctions) {
    const std::set<std::string> declared = DeclaredNames();
    // An unopened header gives an empty set, with which the missing-export loop would pass without
    // checking anything.
    ASSERT_GT(declared.size(), 30u) << "the header was not read";
    const std::set<std::string> exported = SupportTests::ReadExportedNames(VORKAL_C_PATH);
    for (const std::string& name : declared) {
        EXPECT_TRUE(exported.count(name)) << "missing export: " << name;
    }
    // The reverse direction catches a leaked C++ symbol, whose mangled name is never in the
    // declared set.
    for (const std::string& name : exported) {
        EXPECT_TRUE(declared.count(name)) << "unexpected export: " << name;
    }
}

} // namespace
