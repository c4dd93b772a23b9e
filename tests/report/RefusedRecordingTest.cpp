// A damaged or truncated recording is refused by the simulated VorkalLib with a message that
// names the file and the place, and the simulator goes on answering from what it had.
#include <gtest/gtest.h>

#include "RoundTrip.h"
#include "support/TempFolder.h"

namespace {

// Makes one good recording by running a wrapper through the recorder, damages copies of its text
// in memory, and offers each copy to a second simulator that already holds a small scenario. Each
// refusal has to begin with the file's path and the place of the damage, and afterwards that small
// scenario must still answer.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Replaces the first occurrence only. If `from` is not there the test fails and shows it, so a
// recording whose layout has changed can't pass off an undamaged text as a damaged one.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(RefusedRecordingTest, DamagedOrTruncatedRecordingNamesTheFileAndThePlace) {
    SupportTests::LogCapture log;
    SupportTests::TempFolder folder;
    const std::string recording = (folder / "machine.json").string();
    std::string text;
    {
        SupportTests::SimEnvironment sim;
        ASSERT_EQ(sim.TryLoad(ReportTests::ReadText(VORKAL_EXAMPLE_SCENARIOS "/every-feature.json")), "");
        ReportTests::SetRecorderEnvironment(VORKAL_SIM_PATH, recording);
        ASSERT_EQ(sim.SetRuntimePath(Platform::Utf8ToUtf16(VORKAL_RECORDER_PATH)), VKL_RESULT_SUCCESS);
        VorkalApi::Wrapper wrapper;
        ReportTests::ReadEverything(wrapper);
        text = ReportTests::ReadText(recording);
    }
    ASSERT_FALSE(text.empty());
    struct Case {
        const char* name;
        std::string document;
        const char* place;
    };
    const Case cases[] = {
        {"truncated", text.substr(0, text.size() / 2), ": line "},
        {"empty", "", ": line 1, column 1: expected a JSON document"},
        {"a number of the wrong kind", Replace(text, "\"DisplayTargetId\": 4352", "\"DisplayTargetId\": \"display\""),
         ": /adapters/0/displays/0/properties/DisplayTargetId: expected an unsigned 32-bit number"},
        {"an unknown missing entry",
         Replace(text, "\"missing_entries\": []", "\"missing_entries\": [\"vklMakeCoffee\"]"),
         ": /recording/missing_entries/0: expected a name of the vendor interface"},
        {"a key of no kind", Replace(text, "\"redacted\": false", "\"redacted\": false, \"user\": \"bob\""),
         ": /recording/user: expected no key \"user\" here"},
    };
    SupportTests::SimEnvironment sim;
    ASSERT_EQ(sim.TryLoad(R"({"adapters": [{"properties": {"AdapterName": "Kept"}}]})"), "");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string message = sim.TryLoad(row.document, recording);
        EXPECT_EQ(message.rfind(recording + row.place, 0), 0u) << message;
    }
    // The scenario before the refusals still answers.
    VorkalApi::Wrapper wrapper;
    ASSERT_TRUE(wrapper.InitializeVorkalLibraryHandle());
    const std::vector<VorkalApi::GfxAdapter> adapters = wrapper.GetAdaptersInfo();
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_EQ(adapters[0].Name, u"Kept");
    wrapper.CloseVorkalLibraryHandle();
    EXPECT_TRUE(Contains(text, "\"recording\""));
}

} // namespace
