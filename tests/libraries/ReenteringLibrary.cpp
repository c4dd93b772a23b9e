// A vendor library whose own code calls the loader back on the thread that is loading it: from
// its start-up code, while the system loader still runs (VORKAL_REENTER_AT_START set), and from
// its vklSetRuntimePath, once the load is published (VORKAL_REENTER naming "init" or "close").
// It finds the loader's entries in our library by that library's path, so that it never links
// it, and keeps what they answered for the test to read.
#include <cstdint>
#include <string>

#include "platform/Platform.h"
#include "vendor/VorkalTypes.h"

#if defined(_WIN32)
#define REENTERING_EXPORT __declspec(dllexport)
#else
#define REENTERING_EXPORT __attribute__((visibility("default")))
#endif

namespace {

constexpr _vkl_result_t kNotCalled = 0xFFFFFFFF;

using InitFunction = _vkl_result_t (*)(_vkl_init_args_t*, _vkl_api_handle_t**);
using CloseFunction = _vkl_result_t (*)(_vkl_api_handle_t*);
using SetRuntimePathFunction = _vkl_result_t (*)(_vkl_runtime_path_args_t*);

// Our library's entry of this name; the test program has the library loaded already.
template <class Function>
Function OurEntry(const char* name) {
    const Platform::ModuleHandle ours = Platform::LoadLibrary(Platform::Utf8ToUtf16(VORKAL_WRAPPER_PATH).c_str(), 0);
    const auto entry = reinterpret_cast<Function>(Platform::LookUp(ours, name));
    Platform::FreeLibrary(ours);
    return entry;
}

bool Set(const char* name) {
    return Platform::GetEnvironmentValue(name).has_value();
}

} // namespace

extern "C" {
// What our entries answered when called back, kNotCalled where they were not.
REENTERING_EXPORT _vkl_result_t reentering_start_init = kNotCalled;
REENTERING_EXPORT _vkl_result_t reentering_start_close = kNotCalled;
REENTERING_EXPORT _vkl_result_t reentering_start_set_runtime_path = kNotCalled;
REENTERING_EXPORT _vkl_result_t reentering_inner_result = kNotCalled;
// What this library was given.
REENTERING_EXPORT std::uint32_t reentering_inits = 0;
REENTERING_EXPORT _vkl_runtime_path_args_t* reentering_runtime_path_args = nullptr;
}

namespace {

std::uint8_t otherRecord[40] = {};
char16_t otherPath[] = u"elsewhere";

struct CallBackAtStart {
    CallBackAtStart() {
        if (!Set("VORKAL_REENTER_AT_START")) {
            return;
        }
        _vkl_api_handle_t* handle = nullptr;
        reentering_start_init = OurEntry<InitFunction>("vklInit")(nullptr, &handle);
        reentering_start_close = OurEntry<CloseFunction>("vklClose")(nullptr);
        // A record naming another file: taken, it would replace the pending one.
        char16_t* const path = otherPath;
        static_assert(sizeof path == 8);
        for (unsigned i = 0; i < sizeof path; ++i) {
            otherRecord[24 + i] = static_cast<std::uint8_t>(reinterpret_cast<std::uintptr_t>(path) >> (8 * i));
        }
        reentering_start_set_runtime_path = OurEntry<SetRuntimePathFunction>("vklSetRuntimePath")(
            reinterpret_cast<_vkl_runtime_path_args_t*>(otherRecord));
    }
};
const CallBackAtStart callBackAtStart;

int context = 0;

} // namespace

extern "C" REENTERING_EXPORT _vkl_result_t vklSetRuntimePath(_vkl_runtime_path_args_t* pArgs) {
    reentering_runtime_path_args = pArgs;
    const std::optional<std::u16string> inner = Platform::GetEnvironmentValue("VORKAL_REENTER");
    if (inner == u"init") {
        _vkl_api_handle_t* handle = nullptr;
        reentering_inner_result = OurEntry<InitFunction>("vklInit")(nullptr, &handle);
    } else if (inner == u"close") {
        reentering_inner_result = OurEntry<CloseFunction>("vklClose")(nullptr);
    }
    return 0;
}

extern "C" REENTERING_EXPORT _vkl_result_t vklInit(_vkl_init_args_t*, _vkl_api_handle_t** phAPIHandle) {
    ++reentering_inits;
    *phAPIHandle = reinterpret_cast<_vkl_api_handle_t*>(&context);
    return 0;
}

extern "C" REENTERING_EXPORT _vkl_result_t vklClose(_vkl_api_handle_t*) {
    return 0;
}
