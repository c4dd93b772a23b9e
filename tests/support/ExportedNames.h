// The names a built library exports, read from its file: the dynamic symbol table of an ELF
// shared object, or the export directory of a PE DLL.
#pragma once

#include <set>
#include <string>

namespace SupportTests {

// Exported, defined function and object names of the library at `path`; C++ names stay
// mangled. Fails the calling test (and returns what it has) when the file cannot be read.
std::set<std::string> ReadExportedNames(const std::string& path);

#if defined(_WIN32)
// The DLL names, in lower case, that the PE file at `path` imports from (its import directory
// and its delay-load directory). Fails the calling test when the file cannot be read.
std::set<std::string> ReadImportedLibraries(const std::string& path);
#endif

} // namespace SupportTests
