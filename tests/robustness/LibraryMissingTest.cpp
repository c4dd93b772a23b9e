// A vendor library that cannot be had: no file where the loader looks, a runtime path to a file
// that is missing or no library, or one that names our own library (which the loader refuses,
// since every entry would call itself). The open fails with the loader's 0x40000026, every
// operation then fails as it does without a context, and a later valid path works.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>

#include "platform/Platform.h"
#include "robustness/EveryOperation.h"
#include "support/FailureLines.h"
#include "support/TempFolder.h"
#include "support/WrapperFixture.h"
#include "support/WrapperTestAccess.h"

namespace {

using RobustnessTests::Operation;
using RobustnessTests::Target;
using SupportTests::Adapter;
using SupportTests::Display;
namespace FailureLines = SupportTests::FailureLines;
using SupportTests::LogLine;
using SupportTests::Scenario;
using SupportTests::SimEnvironment;
using SupportTests::TempFolder;
using VorkalApi::WrapperTestAccess;

const LogLine kInitFailed = FailureLines::LineOf(FailureLines::InitFails, 0x40000026);

class LibraryMissing : public SupportTests::WrapperFixture {
protected:
    // Without a context the tables are empty: only the adapter inventory logs (the missing
    // API handle, twice), every other operation gives false at its first check, silently.
    void ExpectEveryOperationFailsWithoutAContext() {
        const std::vector<LogLine> adapters = FailureLines::LinesOf(FailureLines::AdaptersWithoutContext, 0);
        for (const Operation& operation : RobustnessTests::EveryOperation()) {
            SCOPED_TRACE(operation.name);
            MarkLog();
            const RobustnessTests::Outcome outcome = operation.run(wrapper, Target{0, 7});
            EXPECT_FALSE(outcome.result);
            EXPECT_TRUE(outcome.recordUnchanged);
            EXPECT_EQ(NewLines(), operation.name == "GetAdaptersInfo" ? adapters : std::vector<LogLine>{});
        }
    }

    TempFolder folder;
};

TEST_F(LibraryMissing, EveryOperationFailsAndALaterValidPathWorks) {
    struct Row {
        const char* name;
        // Leaves the loader with the path to try next: a runtime path, or none for the default.
        std::function<void(SimEnvironment&, const TempFolder&)> prepare;
    };
    const Row rows[] = {
        {"no library at the default name",
         [](SimEnvironment&, const TempFolder&) {
             vklClose(nullptr); // clears the fixture's pending runtime path
         }},
        {"runtime path to a missing file",
         [](SimEnvironment& sim, const TempFolder& folder) {
             sim.SetRuntimePath((folder / "missing" / "VorkalLib.dll").generic_u16string());
         }},
        {"runtime path to a file that is no library",
         [](SimEnvironment& sim, const TempFolder& folder) {
             std::ofstream(folder / "VorkalLib.dll") << "not a library\n";
             sim.SetRuntimePath((folder / "VorkalLib.dll").generic_u16string());
         }},
        {"runtime path naming our own library",
         [](SimEnvironment& sim, const TempFolder&) {
             sim.SetRuntimePath(Platform::Utf8ToUtf16(VORKAL_WRAPPER_PATH));
         }},
    };
    sim.Load(Scenario{}.add_adapter(Adapter{}.add_display(Display{}.set_target_id(7))));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
#if defined(_WIN32)
        // A bare name matches the simulator that the fixture holds loaded under that name.
        if (std::string_view(row.name) == "no library at the default name") {
            continue;
        }
#endif
        row.prepare(sim, folder);
        MarkLog();
        EXPECT_FALSE(wrapper.InitializeVorkalLibraryHandle());
        EXPECT_EQ(NewLines(), std::vector<LogLine>{kInitFailed});
        EXPECT_EQ(WrapperTestAccess::ApiHandle(wrapper), nullptr);

        ExpectEveryOperationFailsWithoutAContext();
        MarkLog();
        wrapper.CloseVorkalLibraryHandle();
        EXPECT_TRUE(NewLines().empty());

        // Nothing is remembered of the failure: the next open tries the same file again.
        EXPECT_FALSE(wrapper.InitializeVorkalLibraryHandle());
        EXPECT_EQ(NewLines(), std::vector<LogLine>{kInitFailed});
        EXPECT_TRUE(sim.Journal().empty());

        ASSERT_EQ(sim.SetRuntimePath(Platform::Utf8ToUtf16(VORKAL_SIM_PATH)), VKL_RESULT_SUCCESS);
        MarkLog();
        ASSERT_TRUE(wrapper.InitializeVorkalLibraryHandle());
        EXPECT_EQ(wrapper.GetAdaptersInfo().size(), 1u);
        EXPECT_EQ(wrapper.GetDisplaysInfo().size(), 1u);
        wrapper.CloseVorkalLibraryHandle(); // unloads, for the next row
        EXPECT_TRUE(NewLines().empty());
        sim.ClearJournal();
    }
}

} // namespace
