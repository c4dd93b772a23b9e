#include "recorder/RealLibrary.h"

#include <cstdio>

#include "recorder/RecorderVariables.h"

namespace Recorder {
namespace {

// Confines a bare file name to the system folder on Windows, as our loader does.
constexpr std::uint32_t kLoadLibrarySearchSystem32 = 0x00000800;

Platform::ModuleHandle realLibrary = nullptr;
bool loadFailed = false; // reported once; every later call answers as a missing entry

std::u16string DefaultPath() {
    const std::u16string name = Platform::LibraryFileName(u"VorkalLib");
#if defined(_WIN32)
    // A bare name would match this library itself, already loaded under the same name.
    if (const auto root = Platform::GetEnvironmentValue("SystemRoot"); root && !root->empty()) {
        return *root + u"\\System32\\" + name;
    }
#endif
    return name;
}

Platform::ModuleHandle Load() {
    if (realLibrary != nullptr || loadFailed) {
        return realLibrary;
    }
    const std::u16string path = RealLibraryPath();
    std::string error;
    realLibrary = Platform::LoadLibrary(path.c_str(), kLoadLibrarySearchSystem32, &error);
    if (realLibrary != nullptr && Platform::IsOwnModule(realLibrary)) {
        Platform::FreeLibrary(realLibrary);
        realLibrary = nullptr;
        error = "that is the recording VorkalLib itself (set " VKLREC_VENDOR_LIBRARY_VARIABLE ")";
    }
    if (realLibrary == nullptr) {
        loadFailed = true;
        std::fprintf(stderr, "recording VorkalLib: cannot load the vendor library %s: %s\n",
                     Platform::Utf16ToUtf8(path).c_str(), error.c_str());
    }
    return realLibrary;
}

} // namespace

Platform::EntryPoint RealEntry(const char* name) {
    const Platform::ModuleHandle module = Load();
    return module != nullptr ? Platform::LookUp(module, name) : nullptr;
}

std::u16string RealLibraryPath() {
    const auto given = Platform::GetEnvironmentValue(VKLREC_VENDOR_LIBRARY_VARIABLE);
    return given && !given->empty() ? *given : DefaultPath();
}

bool NamesThisLibrary(const char16_t* path) {
    if (path == nullptr) {
        return false;
    }
    // Loading a file that is loaded already only counts it once more, and gives its handle.
    const Platform::ModuleHandle module = Platform::LoadLibrary(path, kLoadLibrarySearchSystem32);
    const bool own = module != nullptr && Platform::IsOwnModule(module);
    Platform::FreeLibrary(module);
    return own;
}

void ReleaseRealLibrary() {
    Platform::FreeLibrary(realLibrary);
    realLibrary = nullptr;
    loadFailed = false;
}

} // namespace Recorder
