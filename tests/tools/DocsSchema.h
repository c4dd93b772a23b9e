// The path of a schema of docs/ (VORKAL_DOCS, which the tools suite's build defines).
#pragma once

#include <string>

namespace ToolsTests {

inline std::string DocsSchema(const std::string& name) {
    return VORKAL_DOCS "/" + name + ".schema.json";
}

} // namespace ToolsTests
