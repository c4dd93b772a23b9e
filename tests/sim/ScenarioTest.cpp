// Scenario loading: a refused document is named with its origin, the place and what was
// expected, leaves the running scenario alone, and refuses the simulator's vklInit when it
// came from the file named by VORKAL_SIM_SCENARIO.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "sim/SimControl.h"
#include "support/SimEnvironment.h"

namespace {

// Replaces a value the process already has: _putenv_s does so by itself, setenv because its third
// argument is 1. With 0 there, a value inherited from the shell would win over the test's.
void SetVariable(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

// An empty value given to _putenv_s removes the variable, so both branches leave it unset rather
// than set to nothing.
void UnsetVariable(const char* name) {
#ifdef _WIN32
    _putenv_s(name, "");
#else
    unsetenv(name);
#endif
}

using SupportTests::Adapter;
using SupportTests::Scenario;
using SupportTests::SimEnvironment;

// Asks through a context of its own, opened here by a plain vklInit, so the answer comes from
// whatever scenario is in force at that moment. The checks are EXPECT and not ASSERT because
// gtest's ASSERT macros return without a value and do not compile in a function that returns one.
std::uint32_t AdapterCount() {
    std::uint32_t count = 0;
    _vkl_api_handle_t* handle = nullptr;
    _vkl_init_args_t args{};
    args.Size = sizeof args;
    args.CallerApiVersion = 0x00010001;
    EXPECT_EQ(vklInit(&args, &handle), VKL_RESULT_SUCCESS);
    EXPECT_EQ(vklEnumerateDevices(handle, &count, nullptr), VKL_RESULT_SUCCESS);
    return count;
}

// Each row is loaded as if it came from "machine.json", and its error has to start with that
// origin, hold the place and hold the expectation. The wording between those parts is left open,
// so a message can be reworded around them.
TEST(Scenario, MalformedDocumentsAreRefusedNamingThePlaceAndTheExpectation) {
    const struct {
        const char* json;
        const char* place;
        const char* expected;
    } cases[] = {
        {R"({"adapters": [{"properties": {"PciVendorId": "abc"}}]})", "/adapters/0/properties/PciVendorId",
         "expected an unsigned 32-bit number"},
        {R"({"adapters": [{"properties": {"PciDeviceId": 4294967296}}]})", "/adapters/0/properties/PciDeviceId",
         "expected an unsigned 32-bit number"},
        {R"({"adapters": [{}, {"displays": [{"propertys": {}}]}]})", "/adapters/1/displays/0/propertys",
         "expected no key \"propertys\" here"},
        {R"({"adapters": {"handle": "auto"}})", "/adapters", "expected an array"},
        {R"({"adapters": [{"handle": 0}]})", "/adapters/0/handle", "nonzero address"},
        {R"({"adapters": [{"handle": 16}, {"displays": [{"handle": 16}]}]})", "/adapters/1/displays/0/handle",
         "a handle no other adapter or display has"},
        {R"({"results": {"vklNoSuchCall": 1}})", "/results/vklNoSuchCall", "a name of the vendor interface"},
        {R"({"results": {"vklGetDeviceProperties": -1}})", "/results/vklGetDeviceProperties",
         "an unsigned 32-bit number"},
        {R"({"adapters": [{"displays": [{"power_settings": [{"OptimizationPlan": 0}]}]}]})",
         "/adapters/0/displays/0/power_settings/0", "OptimizationFeature"},
        {R"({"adapters": [{"displays": [{"power_settings": [{"OptimizationFeature": 4}, {"OptimizationFeature": 4}]}]}]})",
         "/adapters/0/displays/0/power_settings/1", "no earlier setting"},
        {R"({"adapters": [{"properties": {"DpstLevel": 3}}]})", "/adapters/0/properties/DpstLevel",
         "known keys: DeviceType"},
        {R"({"adapters": [{"refuse_version_2": 1}]})", "/adapters/0/refuse_version_2", "expected true or false"},
        {R"({"adapters": [{"displays": [{"power_settings": [{"OptimizationFeature": 4, "DpstLevel": 256}]}]}]})",
         "/adapters/0/displays/0/power_settings/0/DpstLevel", "an unsigned 8-bit number"},
        {R"({"adapters": [{"properties": {"AdapterNameBytes": [1, 2, 300]}}]})",
         "/adapters/0/properties/AdapterNameBytes/2", "an unsigned 8-bit number"},
        {R"([1, 2])", "(document)", "expected an object"},
        {"{\n  \"adapters\": [,]\n}", "line 2, column 16", "expected a JSON document"},
        {R"({"api_handle": 1e999})", "(document)", "expected a JSON document ([json.exception.out_of_range.406]"},
        {R"({"adapters": [{"x\u0000y": 1}]})", "/adapters/0/x\\u0000y", "expected no key \"x"},
    };
    // One environment serves all the rows, so a refusal must also leave it able to judge the next
    // document.
    SimEnvironment sim;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.json);
        const std::string error = sim.TryLoad(test.json, "machine.json");
        // rfind with position 0 can match only at the start, which makes it a starts-with check.
        EXPECT_EQ(error.rfind("machine.json: ", 0), 0u) << error;
        // The added ": " ends the place. Without it "/adapters" would also be found inside
        // "/adapters/0/handle", and an error at the wrong depth would pass.
        EXPECT_NE(error.find(std::string(test.place) + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(test.expected), std::string::npos) << error;
    }
}

// Tries both sides of the limit: 231 bytes load, 232 are refused, and the same 232 load when they
// are given as raw bytes.
TEST(Scenario, NamesTooLongForTheirTerminatorAreRefused) {
    SimEnvironment sim;
    const std::string longest(231, 'n');
    // TryLoad answers an empty string for a document it accepted and the error text otherwise.
    EXPECT_EQ(sim.TryLoad(Scenario{}.add_adapter(Adapter{}.set_name(longest)).ToJson()), "");
    const std::string error = sim.TryLoad(Scenario{}.add_adapter(Adapter{}.set_name(longest + "n")).ToJson());
    EXPECT_NE(error.find("/adapters/0/properties/AdapterName: expected a name of at most 231 bytes"), std::string::npos)
        << error;
    // Raw bytes get no terminating zero, so they may take up the byte that a name has to leave
    // free for it.
    const std::vector<std::uint8_t> whole(232, 'x');
    EXPECT_EQ(sim.TryLoad(Scenario{}.add_adapter(Adapter{}.set_name_bytes(whole)).ToJson()), "");
}

// A value nested past 64 levels, however deep, is refused by its place before anything reads
// it, and no message quotes more than a short, flat extract of the value it refuses.
TEST(Scenario, DeepOrHugeValuesAreRefusedWithAShortFlatExtract) {
    // nested(3) is "[[[]]]": the opening and closing brackets are equal in number, so the text
    // parses at any depth and only the nesting limit can refuse it.
    const auto nested = [](std::size_t levels) { // `levels` arrays, the innermost empty
        return std::string(levels, '[') + std::string(levels, ']');
    };
    // The document itself is level 1 and each "/0" goes one level down, so level 65 is reached
    // after 64 of them. The 50000-level document is refused at this same place, since the first
    // value past the limit is the one named.
    std::string pointer64; // of the value at level 65
    for (int i = 0; i < 64; ++i) {
        pointer64 += "/0";
    }
    // Far longer than the 400 characters an error may have, so a message that quoted it whole
    // would fail the size check.
    const std::string huge(100000, 'x');
    // The rows own their strings, as they are put together at run time. In the last one the text
    // before the x's is 16 characters long, so the input ends after 100016 characters and the
    // error stands at column 100017. The row with nested(60) reaches only level 62 and so gets to
    // the schema's refusal.
    const struct {
        std::string json;
        std::string place;
        std::string expected;
    } cases[] = {
        // The document is level 1: 64 levels pass the nesting check and meet the schema.
        {nested(64), "(document)", "expected an object with the keys"},
        {nested(65), pointer64, "expected at most 64 levels of nesting in a scenario, got []"},
        {nested(50000), pointer64, "expected at most 64 levels of nesting in a scenario, got [[...]]"},
        {R"({"adapters": [{"properties": {"AdapterName": ")" + huge + R"("}}]})", "/adapters/0/properties/AdapterName",
         "expected a name of at most 231 bytes"},
        {R"({"adapters": [{"displays": {")" + huge + R"(": [[[1]]], "b": 2}}]})", "/adapters/0/displays",
         "expected an array, got {\"b\":2,\"xxxx"},
        {R"({"results": [)" + nested(60) + R"(, 1, 2]})", "/results", "got [[...],1,2]"},
        {R"({"api_handle": ")" + huge, "line 1, column 100017", "expected a JSON document (syntax error"},
    };
    SimEnvironment sim;
    for (const auto& test : cases) {
        // The trace is cut because some of these documents run to 100000 characters.
        SCOPED_TRACE(test.json.substr(0, 80));
        const std::string error = sim.TryLoad(test.json, "machine.json");
        // Stricter than a search: origin and place must open the message together, so a pointer
        // with one "/0" too many or too few fails.
        EXPECT_EQ(error.rfind("machine.json: " + test.place + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(test.expected), std::string::npos) << error;
        EXPECT_LT(error.size(), 400u) << error;
    }
}

// An empty name is written as no bytes at all: the name area stays as the caller sent it.
TEST(Scenario, AnEmptyAdapterNameBytesWritesNoName) {
    SimEnvironment sim;
    ASSERT_EQ(sim.TryLoad(R"({"adapters": [{"properties": {"AdapterNameBytes": []}}]})"), "");
    sim.Init();
    _vkl_device_adapter_properties_t properties{};
    properties.Size = sizeof properties;
    properties.Version = 2;
    // Filled with a letter so that even a lone terminating zero would show as a change.
    std::memset(properties.AdapterName, 'k', sizeof properties.AdapterName);
    ASSERT_EQ(
        vklGetDeviceProperties(reinterpret_cast<_vkl_device_adapter_handle_t*>(sim.AdapterHandle(0)), &properties),
        VKL_RESULT_SUCCESS);
    // Shows that the call did fill the record; otherwise an untouched name could come from a call
    // that wrote nothing. The document gives no vendor id, so this is the value an adapter has by
    // default.
    EXPECT_EQ(properties.PciVendorId, 0x7E57u);
    EXPECT_EQ(std::string(properties.AdapterName, sizeof properties.AdapterName),
              std::string(sizeof properties.AdapterName, 'k'));
}

// The running scenario has two adapters and the refused document one, so a count of 1 would betray
// that the refused one had been taken over, even in part.
TEST(Scenario, ARefusedDocumentLeavesTheRunningScenario) {
    SimEnvironment sim;
    sim.Load(Scenario{}.add_adapter(Adapter{}).add_adapter(Adapter{}));
    EXPECT_NE(sim.TryLoad(R"({"adapters": [{"handle": "none"}]})"), "");
    EXPECT_EQ(AdapterCount(), 2u);
}

// Gives each test a scenario file of its own and the environment variable that names it. The
// variable counts when vklInit runs, not when SimEnvironment is built, so a test has to set it
// before its first init. It is process-wide, hence the clean-up in the destructor.
class ScenarioFile : public testing::Test {
protected:
    void Write(const std::string& text) {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the variable points to it.
        std::ofstream(path_) << text;
        SetVariable(VKLSIM_SCENARIO_VARIABLE, path_);
    }
    // Runs after failed tests too, so the next test in the process does not start from this file.
    // Removing a file that was never written is no error: remove then just returns false.
    ~ScenarioFile() override {
        UnsetVariable(VKLSIM_SCENARIO_VARIABLE);
        std::filesystem::remove(path_);
    }
    // Carries the test's name, so tests of this fixture run in parallel processes do not overwrite
    // each other's file. The fixture is built while its test is current, which is why
    // current_test_info() can be asked here.
    const std::string path_ =
        (std::filesystem::temp_directory_path() /
         (std::string("vorkal-scenario-") + testing::UnitTest::GetInstance()->current_test_info()->name() + ".json"))
            .string();
};

TEST_F(ScenarioFile, IsReadByTheSimulatorsInit) {
    Write(R"({"adapters": [{}, {}, {"handle": null}]})");
    SimEnvironment sim;
    // The adapter with a null handle counts as well: it takes up an entry though its handle cannot
    // be used.
    EXPECT_EQ(AdapterCount(), 3u);
}

TEST_F(ScenarioFile, AMalformedFileRefusesInitAndSaysWhyOnStandardError) {
    Write(R"({"adapters": [{"properties": {"DeviceType": true}}]})");
    SimEnvironment sim;
    _vkl_api_handle_t* handle = nullptr;
    // Capturing has to start before the init that writes the message and end before the text is
    // looked at.
    testing::internal::CaptureStderr();
    EXPECT_EQ(sim.TryInit(&handle), VKLSIM_RESULT_SCENARIO_REFUSED);
    const std::string stderrText = testing::internal::GetCapturedStderr();
    // One expected text for both channels: the caller's LastError and the standard error stream
    // must name the file, the place and the expectation alike.
    const std::string expected = path_ + ": /adapters/0/properties/DeviceType: expected an unsigned 32-bit number";
    EXPECT_NE(sim.LastError().find(expected), std::string::npos) << sim.LastError();
    EXPECT_NE(stderrText.find(expected), std::string::npos) << stderrText;
    // A refused init must not leave a half-open context behind.
    EXPECT_TRUE(sim.OpenContexts().empty());
}

TEST_F(ScenarioFile, AMissingFileRefusesInit) {
    SimEnvironment sim;
    // Set after the environment was built and without Write, so the variable names a file that
    // does not exist when init looks for it.
    SetVariable(VKLSIM_SCENARIO_VARIABLE, path_ + ".absent");
    _vkl_api_handle_t* handle = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(sim.TryInit(&handle), VKLSIM_RESULT_SCENARIO_REFUSED);
    // The text is not needed, but the call is: it ends the capture and gives standard error back.
    testing::internal::GetCapturedStderr();
    EXPECT_NE(sim.LastError().find(path_ + ".absent: "), std::string::npos) << sim.LastError();
}

} // namespace

namespace {

// The shipped example stays loadable and describes the machine its name promises.
TEST_F(ScenarioFile, TheShippedExampleIsALaptopPanelAndAMonitorPlusASecondAdapter) {
    // Found from this source file's own path, so the test does not depend on the directory it is
    // started in, as long as __FILE__ can be resolved from there.
    const auto example =
        std::filesystem::path(__FILE__).parent_path() / "../../examples/scenarios/laptop-and-monitor.json";
    std::ifstream file(example);
    // Stops here if the file cannot be opened; going on would load an empty text and report a
    // parse error instead of the real cause.
    ASSERT_TRUE(file) << example;
    // The example is copied into the fixture's temporary file, so the destructor deletes the copy
    // and not the example. The {} is the end-of-stream iterator.
    Write(std::string(std::istreambuf_iterator<char>(file), {}));
    SimEnvironment sim;
    EXPECT_EQ(AdapterCount(), 2u);
    std::uint32_t displays = 0;
    EXPECT_EQ(vklEnumerateDisplayOutputs(reinterpret_cast<_vkl_device_adapter_handle_t*>(sim.AdapterHandle(0)),
                                         &displays, nullptr),
              VKL_RESULT_SUCCESS);
    EXPECT_EQ(displays, 2u);
}

} // namespace
