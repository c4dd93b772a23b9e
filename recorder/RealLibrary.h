// The real vendor library the recording VorkalLib forwards to: loaded on the first call that
// needs it, from the path VKLREC_VENDOR_LIBRARY_VARIABLE names (or the system's own file), and
// released after a close that leaves no context open, as our loader releases its library.
//
// Threads: one at a time, like the vendor interface.
#pragma once

#include <string>

#include "platform/Platform.h"

namespace Recorder {

// The real library's entry of this name; null when the library cannot be loaded or lacks it.
Platform::EntryPoint RealEntry(const char* name);

// The path the real library was (or will be) loaded from, as given to the system loader.
std::u16string RealLibraryPath();

// True when `path` names this very library: a record that does must not reach the real one,
// which would take it for its own file.
bool NamesThisLibrary(const char16_t* path);

void ReleaseRealLibrary();

} // namespace Recorder
