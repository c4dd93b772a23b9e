// The loader called back on its own thread by the vendor library it is loading: from the
// library's start-up code, while the system loader still runs, and from the library's
// vklSetRuntimePath, once the load is published. Neither call may wait for the loader's own
// lock; each case gives up after a bound rather than hang the suite.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

#include "platform/Platform.h"
#include "vendor/VorkalLib.h"
#include "wrapper/Diagnostics.h"

namespace {

bool Loaded() {
    return VorkalApi::Diagnostics::VendorLibrary().Source != VorkalApi::VendorLibrarySource::NotLoaded;
}

// What the reentering library kept, read through a reference of the test's own (taken before
// the loader's, so that it outlives an unload).
class ReenteringLibrary {
public:
    ReenteringLibrary()
        : module_(Platform::LoadLibrary(Platform::Utf8ToUtf16(VORKAL_REENTERING_LIBRARY_PATH).c_str(), 0)) {}
    ~ReenteringLibrary() { Platform::FreeLibrary(module_); }
    ReenteringLibrary(const ReenteringLibrary&) = delete;
    ReenteringLibrary& operator=(const ReenteringLibrary&) = delete;

    template <class T>
    T Value(const char* name) const {
        return *reinterpret_cast<const T*>(Platform::LookUp(module_, name));
    }
    bool Loaded() const { return module_ != nullptr; }

private:
    Platform::ModuleHandle module_;
};

struct RuntimePath {
    RuntimePath() : path(Platform::Utf8ToUtf16(VORKAL_REENTERING_LIBRARY_PATH)) {
        args.Size = sizeof args;
        args.RuntimePath = path.data();
    }
    std::u16string path;
    _vkl_runtime_path_args_t args{};
};

// The loader's vklInit on a thread of its own: a call that waits for the lock its own thread
// holds never returns, and the process cannot go on past it.
_vkl_result_t InitWithin(std::chrono::seconds bound, _vkl_api_handle_t** handle) {
    std::future<_vkl_result_t> init = std::async(std::launch::async, [handle] {
        _vkl_init_args_t args{};
        args.Size = sizeof args;
        args.CallerApiVersion = 0x00010001;
        return vklInit(&args, handle);
    });
    if (init.wait_for(bound) != std::future_status::ready) {
        ADD_FAILURE() << "vklInit is still waiting after " << bound.count() << " s";
        std::fflush(stdout);
        std::_Exit(1); // that thread can never end
    }
    return init.get();
}

TEST(Reentry, ACallBackFromTheLibrarysStartUpReturnsAndChangesNothing) {
    ASSERT_TRUE(Platform::SetEnvironmentValue("VORKAL_REENTER_AT_START", u"1"));
    RuntimePath pending;
    ASSERT_EQ(vklSetRuntimePath(&pending.args), VKL_RESULT_SUCCESS);
    _vkl_api_handle_t* handle = nullptr;
    EXPECT_EQ(InitWithin(std::chrono::seconds(20), &handle), VKL_RESULT_SUCCESS); // the load went on

    const ReenteringLibrary library;
    ASSERT_TRUE(library.Loaded());
    EXPECT_EQ(library.Value<_vkl_result_t>("reentering_start_init"), VKL_RESULT_ERROR_NOT_LOADED);
    EXPECT_EQ(library.Value<_vkl_result_t>("reentering_start_close"), VKL_RESULT_ERROR_NOT_LOADED);
    EXPECT_EQ(library.Value<_vkl_result_t>("reentering_start_set_runtime_path"), VKL_RESULT_ERROR_NOT_LOADED);
    // The pending record was neither cleared nor replaced: the load still named it, and passed
    // that one on.
    EXPECT_EQ(VorkalApi::Diagnostics::VendorLibrary().Source, VorkalApi::VendorLibrarySource::RuntimePath);
    EXPECT_EQ(library.Value<_vkl_runtime_path_args_t*>("reentering_runtime_path_args"), &pending.args);
    EXPECT_EQ(library.Value<std::uint32_t>("reentering_inits"), 1u);
    EXPECT_EQ(vklClose(handle), VKL_RESULT_SUCCESS);
    EXPECT_FALSE(Loaded());
}

TEST(Reentry, AnInitFromTheLibrarysSetRuntimePathFindsItLoaded) {
    ASSERT_TRUE(Platform::SetEnvironmentValue("VORKAL_REENTER", u"init"));
    const ReenteringLibrary library;
    RuntimePath pending;
    ASSERT_EQ(vklSetRuntimePath(&pending.args), VKL_RESULT_SUCCESS);
    _vkl_api_handle_t* handle = nullptr;
    EXPECT_EQ(InitWithin(std::chrono::seconds(20), &handle), VKL_RESULT_SUCCESS);
    EXPECT_EQ(library.Value<_vkl_result_t>("reentering_inner_result"), VKL_RESULT_SUCCESS);
    EXPECT_EQ(library.Value<std::uint32_t>("reentering_inits"), 2u); // the inner call's and ours
    EXPECT_TRUE(Loaded());
    EXPECT_EQ(vklClose(handle), VKL_RESULT_SUCCESS);
    EXPECT_FALSE(Loaded());
}

TEST(Reentry, ACloseFromTheLibrarysSetRuntimePathEndsTheLoad) {
    ASSERT_TRUE(Platform::SetEnvironmentValue("VORKAL_REENTER", u"close"));
    const ReenteringLibrary library;
    RuntimePath pending;
    ASSERT_EQ(vklSetRuntimePath(&pending.args), VKL_RESULT_SUCCESS);
    _vkl_api_handle_t* handle = nullptr;
    EXPECT_EQ(InitWithin(std::chrono::seconds(20), &handle), VKL_RESULT_ERROR_NOT_LOADED);
    EXPECT_EQ(library.Value<_vkl_result_t>("reentering_inner_result"), VKL_RESULT_SUCCESS);
    EXPECT_EQ(library.Value<std::uint32_t>("reentering_inits"), 0u);
    EXPECT_EQ(handle, nullptr);
    EXPECT_FALSE(Loaded()); // the module went with the last hold
}

} // namespace
