/*
 * Asks GetModuleHandleW on Windows and dlopen with RTLD_NOLOAD elsewhere.
 */
#include "support/ModuleState.h"

#include "platform/Platform.h"

#if defined(_WIN32)
#include "support/WindowsHeaders.h"
#else
#include <dlfcn.h>
#endif

namespace SupportTests {

bool IsModuleLoaded(const std::string& path) {
#if defined(_WIN32)
    const std::u16string wide = Platform::Utf8ToUtf16(path);
    return GetModuleHandleW(reinterpret_cast<const wchar_t*>(wide.c_str())) != nullptr;
#else
    void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    // A successful dlopen takes a reference even with RTLD_NOLOAD; dlclose returns it, so the
    // library's lifetime is unchanged.
    if (module != nullptr) {
        dlclose(module);
    }
    return module != nullptr;
#endif
}

} // namespace SupportTests
