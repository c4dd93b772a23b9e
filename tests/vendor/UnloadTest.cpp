// An unload and the calls still inside the library: a successful vklClose makes the library
// "not loaded" at once for every call that starts afterwards, and the module goes only when the
// last call inside it has returned.
#include <gtest/gtest.h>

#include <thread>

#include "platform/Platform.h"
#include "support/ModuleState.h"
#include "support/SimEnvironment.h"
#include "vendor/VorkalLib.h"

namespace {

using SupportTests::SimEnvironment;

_vkl_result_t AnyForwardedCall() {
    std::uint32_t count = 0;
    return vklEnumerateDevices(nullptr, &count, nullptr);
}

// The blocking call of the vendor interface, and the loader's own calls, each held inside the
// simulator while another thread closes; without the hold on the module the held thread
// returns into an unmapped library.
TEST(Unload, TheModuleStaysUntilTheLastCallInsideItReturns) {
    struct Row {
        const char* held;
        _vkl_result_t (*call)();
    };
    const Row rows[] = {
        {"vklWaitForPropertyChange", [] { return vklWaitForPropertyChange(nullptr, nullptr); }},
        {"vklSetRuntimePath",
         [] {
             _vkl_runtime_path_args_t args{};
             args.Size = sizeof args;
             return vklSetRuntimePath(&args);
         }},
        {"vklInit",
         [] {
             _vkl_init_args_t args{};
             args.Size = sizeof args;
             args.CallerApiVersion = 0x00010001;
             _vkl_api_handle_t* handle = nullptr;
             return vklInit(&args, &handle);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.held);
        SimEnvironment sim;
        sim.Init();
        sim.ReleaseModule(); // from now on only our library keeps the simulator loaded
        ASSERT_TRUE(SupportTests::IsModuleLoaded(VORKAL_SIM_PATH));
        sim.Hold(row.held);
        _vkl_result_t heldResult = 0x4000FFFF;
        std::thread caller([&] { heldResult = row.call(); });
        sim.AwaitHeldCalls(1);

        EXPECT_EQ(sim.Close(), VKL_RESULT_SUCCESS);
        EXPECT_EQ(AnyForwardedCall(), VKL_RESULT_ERROR_NOT_LOADED); // not loaded at once
        EXPECT_TRUE(SupportTests::IsModuleLoaded(VORKAL_SIM_PATH)); // but still mapped

        // A reference of the test's own for the release: the held call may unload the library
        // while this thread is still on its way out of the simulator's control function.
        const std::u16string path = Platform::Utf8ToUtf16(VORKAL_SIM_PATH);
        const Platform::ModuleHandle ours = Platform::LoadLibrary(path.c_str(), 0);
        sim.Hold("");
        caller.join();
        EXPECT_NE(heldResult, VKL_RESULT_ERROR_NOT_LOADED); // answered by the library itself
        Platform::FreeLibrary(ours);
        EXPECT_FALSE(SupportTests::IsModuleLoaded(VORKAL_SIM_PATH)); // our library let it go
        EXPECT_EQ(AnyForwardedCall(), VKL_RESULT_ERROR_NOT_LOADED);
    }
}

} // namespace
