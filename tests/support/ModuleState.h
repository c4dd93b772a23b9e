// Whether the process has the library file at a path mapped now, asked of the system loader
// without loading it.
#pragma once

#include <string>

namespace SupportTests {

bool IsModuleLoaded(const std::string& path);

} // namespace SupportTests
