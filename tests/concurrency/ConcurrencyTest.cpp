// Several Wrappers in several threads, as a settings application and its service use the
// library: each thread opens, works, closes and opens again on its own Wrapper while the others
// do the same with the one loaded vendor library, and other threads log and move the log file.
// Built and run under ThreadSanitizer in a stage of its own, which fails on any report; in the
// other builds it is a plain run that must end without a crash.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "shared/FailureMessage.h"
#include "shared/Logger.h"
#include "support/LogCapture.h"
#include "support/SimEnvironment.h"
#include "wrapper/Diagnostics.h"
#include "wrapper/SettingsProfile.h"
#include "wrapper/Wrapper.h"

namespace {

using SupportTests::Adapter;
using SupportTests::Display;
using SupportTests::Scenario;
using VorkalApi::Wrapper;

constexpr std::uint32_t kTargetId = 7;

Scenario TwoAdapters() {
    const Display display = Display{}.set_target_id(kTargetId).set_supported_features(31);
    return Scenario{}
        .add_adapter(Adapter{}.set_name("A0").add_display(display))
        .add_adapter(Adapter{}.set_name("A1").add_display(Display{display}.set_target_id(9)));
}

// One thread's pending runtime path: the loader keeps the record until the next load, so it
// lives as long as the thread that set it.
class RuntimePath {
public:
    RuntimePath() : path_(Platform::Utf8ToUtf16(VORKAL_SIM_PATH)) {
        args_.Size = sizeof args_;
        args_.RuntimePath = path_.c_str();
    }
    // Opens `wrapper`. Another thread's successful close clears a pending path, so the load
    // may look for the default file name and fail; the path is set again and the open tried
    // again until it succeeds.
    void Open(Wrapper& wrapper) {
        for (int attempt = 0; attempt < 1000; ++attempt) {
            static_cast<void>(vklSetRuntimePath(&args_));
            if (wrapper.InitializeVorkalLibraryHandle()) {
                return;
            }
            std::this_thread::yield();
        }
        ADD_FAILURE() << "no open in 1000 attempts";
    }

private:
    std::u16string path_;
    _vkl_runtime_path_args_t args_{};
};

class Concurrency : public testing::Test {
protected:
    void SetUp() override {
        sim.Load(TwoAdapters());
        sim.SetFastMode(true); // no journal: thousands of calls would fill it
    }

    SupportTests::LogCapture log;
    SupportTests::SimEnvironment sim;
};

// Every list is whole or empty: an adapter list that failed is empty, never a part.
void ExpectWholeOrEmpty(const std::vector<VorkalApi::GfxAdapter>& adapters) {
    if (!adapters.empty()) {
        ASSERT_EQ(adapters.size(), 2u);
        EXPECT_EQ(adapters[0].Name, u"A0");
        EXPECT_EQ(adapters[1].Name, u"A1");
    }
}

// One thread loops GetAdaptersInfo on its Wrapper while another opens and closes its own:
// the close unloads the library while the first thread's calls may be inside it.
TEST_F(Concurrency, OneWrapperWorksWhileAnotherOpensAndCloses) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        RuntimePath path;
        Wrapper wrapper;
        path.Open(wrapper);
        while (!done.load()) {
            const std::vector<VorkalApi::GfxAdapter> adapters = wrapper.GetAdaptersInfo();
            ExpectWholeOrEmpty(adapters);
            if (adapters.empty()) {
                path.Open(wrapper); // its context went with an unload, or is dead after a reload
            }
        }
        wrapper.CloseVorkalLibraryHandle();
    });
    RuntimePath path;
    for (int round = 0; round < 1000; ++round) {
        Wrapper other;
        path.Open(other);
        ExpectWholeOrEmpty(other.GetAdaptersInfo());
        other.CloseVorkalLibraryHandle();
    }
    done = true;
    worker.join();
}

// A public operation holds the load once for all its vendor calls; a close on another thread
// between two of them still ends the load for the rest: the second answers 0x40000001 without
// reaching the library, whose module the operation keeps until it returns.
TEST_F(Concurrency, ACloseBetweenTwoVendorCallsOfOneOperationEndsTheLoadForTheRest) {
    sim.SetFastMode(false);
    RuntimePath path;
    Wrapper working;
    Wrapper closing;
    path.Open(working);
    path.Open(closing);
    sim.Hold("vklGetDeviceProperties");
    std::vector<VorkalApi::GfxAdapter> adapters(1);
    std::thread worker([&] { adapters = working.GetAdaptersInfo(); });
    sim.AwaitHeldCalls(1);
    closing.CloseVorkalLibraryHandle();
    sim.Hold("");
    worker.join();
    EXPECT_TRUE(adapters.empty());
    EXPECT_EQ(sim.Calls("vklGetDeviceProperties").size(), 1u); // the second adapter's never came
    EXPECT_EQ(VorkalApi::Diagnostics::VendorLibrary().Source, VorkalApi::VendorLibrarySource::NotLoaded);
}

// The reload sequence, single-threaded, many times over: A opens, B opens, B closes (the
// library is unloaded), B opens again. A's context is dead from then on: its inventory fails
// and its close reaches nothing, while B keeps its library and its context.
TEST_F(Concurrency, AReloadLeavesTheEarlierContextDeadEveryTime) {
    RuntimePath path;
    for (int round = 0; round < 1000; ++round) {
        SCOPED_TRACE(round);
        Wrapper a;
        Wrapper b;
        path.Open(a);
        path.Open(b);
        b.CloseVorkalLibraryHandle();
        path.Open(b);
        ASSERT_TRUE(a.GetAdaptersInfo().empty());
        a.CloseVorkalLibraryHandle();
        ASSERT_EQ(b.GetAdaptersInfo().size(), 2u);
        ASSERT_EQ(b.GetDisplaysInfo().size(), 2u);
        b.CloseVorkalLibraryHandle();
    }
}

// Four Wrappers in four threads opening, working, closing and opening again, while another
// thread logs and moves the log file back and forth and a third reads the failures logged.
TEST_F(Concurrency, ManyWrappersWhileTheLogMovesAndIsRead) {
    std::atomic<bool> done{false};
    const std::u16string first = log.LogFile().generic_u16string();
    const std::u16string second = (log.Folder() / "second.txt").generic_u16string();
    std::thread mover([&] {
        for (int i = 0; !done.load(); ++i) {
            Shared::Logger::Instance().SetLogFilePath(i % 2 == 0 ? second : first);
            Shared::Logger::Instance().Info(u"moved");
        }
    });
    std::thread reader([&] {
        VorkalApi::Diagnostics diagnostics(first);
        while (!done.load()) {
            for (const VorkalApi::LoggedFailure& failure : diagnostics.NewFailures()) {
                EXPECT_FALSE(failure.Operation.empty());
            }
        }
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([] {
            RuntimePath path;
            for (int round = 0; round < 100; ++round) {
                Wrapper wrapper;
                path.Open(wrapper);
                ExpectWholeOrEmpty(wrapper.GetAdaptersInfo());
                static_cast<void>(wrapper.GetDisplaysInfo());
                static_cast<void>(wrapper.GetPowerOptimizationCaps(0));
                VorkalApi::DisplayScalingValues scaling;
                static_cast<void>(wrapper.GetCurrentScaling(0, kTargetId, scaling));
                wrapper.CloseVorkalLibraryHandle();
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    done = true;
    mover.join();
    reader.join();
}

// A profile's judge reads the failures of its own thread only: another thread logging set
// failures all the while never makes this thread's sets fail.
TEST_F(Concurrency, ApplyJudgesByTheFailuresOfItsOwnThread) {
    std::atomic<bool> done{false};
    std::thread other([&] {
        while (!done.load()) {
            Shared::LogFailure(u"GetSetLace", 0x40000010, u"Failed to Set Lace Config");
        }
    });
    RuntimePath path;
    Wrapper wrapper;
    path.Open(wrapper);
    std::optional<VorkalApi::Profile> wanted = VorkalApi::SettingsProfile::Capture(wrapper);
    ASSERT_TRUE(wanted.has_value());
    VorkalApi::Setting* scaling = nullptr;
    for (VorkalApi::DisplayProfile& display : wanted->Adapters.at(0).Displays) {
        for (VorkalApi::Setting& setting : display.Settings) {
            scaling = setting.Key.Kind == VorkalApi::SettingKind::Scaling ? &setting : scaling;
        }
    }
    ASSERT_NE(scaling, nullptr);
    for (int round = 0; round < 50; ++round) {
        scaling->Value.Scaling.ScalingType =
            round % 2 == 0 ? VorkalApi::ScalingRequestType::Centered : VorkalApi::ScalingRequestType::Stretched;
        scaling->Value.Scaling.Enable = true;
        const VorkalApi::ApplyReport report = VorkalApi::SettingsProfile::Apply(wrapper, *wanted);
        ASSERT_EQ(report.Results.size(), 1u);
        EXPECT_EQ(report.Results[0].Outcome, VorkalApi::ApplyOutcome::Applied) << "round " << round;
        EXPECT_TRUE(report.Results[0].Warnings.empty());
    }
    done = true;
    other.join();
    wrapper.CloseVorkalLibraryHandle();
}

} // namespace
