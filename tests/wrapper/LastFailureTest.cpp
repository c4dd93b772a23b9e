// Diagnostics::LastFailure: the last failure the library logged on the calling thread; and
// FailureCollection: every one of them while it lives, with the display each concerned.
#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

#include "support/FailureLines.h"
#include "support/WrapperFixture.h"
#include "wrapper/Diagnostics.h"

namespace {

namespace FailureLines = SupportTests::FailureLines;

using SupportTests::Adapter;
using SupportTests::Display;
using SupportTests::Scenario;
using VorkalApi::Diagnostics;
using VorkalApi::FailureCollection;
using VorkalApi::LoggedFailure;

using LastFailure = SupportTests::WrapperFixture;

// A fatal assertion returns from this helper alone: on an empty optional the dereferences below
// are skipped, while the calling test goes on, already marked as failed.
void ExpectFailure(const std::optional<LoggedFailure>& failure, const std::u16string& operation, std::uint32_t code,
                   const std::u16string& description) {
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->Operation, operation);
    EXPECT_EQ(failure->Code, code);
    EXPECT_EQ(failure->Description, description);
}

TEST_F(LastFailure, KeepsTheLatestLoggedFailureUntilCleared) {
    Diagnostics::ClearLastFailure();
    Enumerate(Scenario{}.add_adapter(Adapter{}.add_display(Display{}.set_target_id(7))));
    EXPECT_FALSE(Diagnostics::LastFailure().has_value());

    sim.FailCall("vklGetDeviceProperties", VKL_RESULT_ERROR_INVALID_REQUEST);
    wrapper.GetAdaptersInfo();
    ExpectFailure(Diagnostics::LastFailure(), u"GetAdaptersInfo", VKL_RESULT_ERROR_INVALID_REQUEST,
                  FailureLines::TextOf16(FailureLines::AdapterPropertiesFail));

    // A later failure replaces it; a success in between leaves it as it was.
    sim.ClearInjections();
    wrapper.GetAdaptersInfo();
    ASSERT_TRUE(Diagnostics::LastFailure().has_value());
    sim.FailCall("vklEnumerateDevices", VKL_RESULT_ERROR_NULL_API_HANDLE);
    wrapper.GetAdaptersInfo();
    const std::optional<LoggedFailure> latest = Diagnostics::LastFailure();
    ASSERT_TRUE(latest.has_value());
    EXPECT_EQ(latest->Code, static_cast<std::uint32_t>(VKL_RESULT_ERROR_NULL_API_HANDLE));

    // Exactly the parts of the line the log got.
    const std::vector<SupportTests::LogLine> lines = NewLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(),
              SupportTests::FailureLine("GetAdaptersInfo", latest->Code,
                                        std::string(latest->Description.begin(), latest->Description.end())));

    Diagnostics::ClearLastFailure();
    EXPECT_FALSE(Diagnostics::LastFailure().has_value());
}

TEST_F(LastFailure, EachThreadSeesOnlyItsOwn) {
    Diagnostics::ClearLastFailure();
    Enumerate(Scenario{}.add_adapter(Adapter{}));
    sim.FailCall("vklGetDeviceProperties", VKL_RESULT_ERROR_INVALID_REQUEST);
    wrapper.GetAdaptersInfo();
    ASSERT_TRUE(Diagnostics::LastFailure().has_value());

    std::optional<LoggedFailure> seenByOther = LoggedFailure{};
    std::thread other([&] {
        seenByOther = Diagnostics::LastFailure();
        Diagnostics::ClearLastFailure(); // clears the other thread's only
    });
    other.join();
    EXPECT_FALSE(seenByOther.has_value());
    ExpectFailure(Diagnostics::LastFailure(), u"GetAdaptersInfo", VKL_RESULT_ERROR_INVALID_REQUEST,
                  FailureLines::TextOf16(FailureLines::AdapterPropertiesFail));
}

// Each failure of the display walk names the display it was reading, whatever its text says;
// a failure of no one display names none; collections nest.
TEST_F(LastFailure, ACollectionKeepsEveryFailureWithItsDisplay) {
    Enumerate(Scenario{}.add_adapter(Adapter{}
                                         .add_display(Display{}.set_target_id(7).set_power_caps_result(0x40000001))
                                         .add_display(Display{}.set_target_id(8).set_power_caps_result(0x40000001))));
    const FailureCollection outer;
    {
        const FailureCollection inner;
        wrapper.GetPowerOptimizationCaps(0);
        const std::vector<LoggedFailure> failures = inner.Failures();
        ASSERT_EQ(failures.size(), 2u);
        EXPECT_EQ(failures[0].TargetId, 7u);
        EXPECT_EQ(failures[1].TargetId, 8u);
        EXPECT_EQ(Diagnostics::LastFailure()->TargetId, 8u);
    }
    sim.FailCall("vklGetDeviceProperties", VKL_RESULT_ERROR_INVALID_REQUEST);
    wrapper.GetAdaptersInfo();
    const std::vector<LoggedFailure> failures = outer.Failures();
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_EQ(failures[2].Operation, u"GetAdaptersInfo");
    EXPECT_FALSE(failures[2].TargetId.has_value());
}

} // namespace
