// A vendor library that lacks one entry a public operation needs: the forwarding entry point
// answers 0x40000001 in its place, and the operation fails as it does for any failing vendor
// call, logged with that code: the lines of its rows of the failure lines
// (support/FailureLines.inc). Each row runs on a simulator built without that one entry
// (sim/CMakeLists.txt), in a process of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/FailureLines.h"
#include "support/LogCapture.h"
#include "support/SimEnvironment.h"
#include "support/WrapperFixture.h"
#include "wrapper/Operations.h"
#include "wrapper/Wrapper.h"

namespace {

using namespace VorkalApi;
using SupportTests::Adapter;
using SupportTests::Display;
using SupportTests::LogLine;
using SupportTests::Scenario;
namespace FailureLines = SupportTests::FailureLines;

// The code every expected log line in this table carries, added through NotLoaded below. It
// reaches the log as an ordinary vendor result, so the rows differ only in operation name and
// text.
constexpr std::uint32_t kNotLoaded = 0x40000001;
// Given to the simulated display and passed back by the scaling and output format helpers. The
// expected texts spell it out ("display: 7", "Get7"), so a new value here means editing those
// strings too.
constexpr std::uint32_t kTarget = 7;

// What has run before the operation under test; the log is empty up to it.
enum class Before { Nothing, Open, Adapters, Inventories };

struct Row {
    const char* entry;
    const char* simPath;
    Before before;
    const char* operation;
    std::function<bool(Wrapper&)> run;
    bool result;
    std::vector<FailureLines::Id> lines; // the rows of the failure lines, in the order they are written
    // The video features whose calls each write those rows' lines, in order; none: the lines
    // name the display kTarget.
    std::vector<std::uint32_t> features = {};
};

// One display that supports every power feature and has something to answer for each.
Scenario OneDisplayOfEveryFeature() {
    return Scenario{}.add_adapter(Adapter{}.add_display(
        Display{}
            .set_target_id(kTarget)
            .set_supported_features(31)
            .add_power_setting(
                SupportTests::PowerSetting{}.set_feature(4).set_dpst_supported_features(1).set_dpst_max_level(6))
            .add_power_setting(SupportTests::PowerSetting{}.set_feature(1).set_enable(true))
            .set_lace(SupportTests::Lace{}.set_enabled(true).set_max_map_entries(1).add_entry({100, 2}))
            .set_scaling(SupportTests::Scaling{}.set_supported_types(31).set_current(
                SupportTests::ScalingSettings{}.set_type(4).set_enable(true)))
            .set_wire_format(SupportTests::WireFormatState{}
                                 .set_current(SupportTests::WireFormat{}.set_color_depth(2))
                                 .add_supported(SupportTests::WireFormat{}.set_color_depth(6)))));
}

// Enable follows isSet: a set asks for FBC to be switched on, while a read starts from Enable
// false.
PowerSettingsRequest Fbc(bool isSet) {
    PowerSettingsRequest request;
    request.IsSet = isSet;
    request.Setting = VKL_POWER_OPTIMIZATION_FLAG_FBC;
    request.Enable = isSet;
    return request;
}

// The request is a local copy, so whatever the wrapper writes into it is dropped; the rows judge
// the returned bool and the log. Index 0 is the scenario's only adapter.
bool PowerSetting(Wrapper& wrapper, bool isSet) {
    PowerSettingsRequest request = Fbc(isSet);
    return wrapper.GetSetPowerOptimizationSetting(0, request);
}

// Level is filled in for reads as well. For SetLevel, 3 lies within the scenario's maximum of 6,
// so the row gets as far as the vendor's set call and fails there.
bool Dpst(Wrapper& wrapper, DpstRequestType type) {
    DpstSettingRequest request;
    request.RequestType = type;
    request.DpstInfo.Level = 3;
    return wrapper.GetSetDpst(0, request);
}

// Both members take the same flag: {true, true} for a set, {false, false} for a read.
bool Lace(Wrapper& wrapper, bool isSet) {
    LaceSettingRequest request{isSet, isSet};
    return wrapper.GetSetLace(0, request);
}

// The member function is a template argument, so one body serves the two scaling reads and the
// set, which share a signature. The type stays a run-time argument because the rows ask for
// Identity, Custom and Stretched.
template <bool (Wrapper::*Exchange)(std::uint32_t, std::uint32_t, DisplayScalingValues&)>
bool Scaling(Wrapper& wrapper, ScalingRequestType type) {
    DisplayScalingValues scaling;
    scaling.ScalingType = type;
    scaling.CustomScalingX = 90;
    scaling.CustomScalingY = 80;
    // The parentheses around wrapper.*Exchange are required: a call binds tighter than .*, so
    // without them this would not compile.
    return (wrapper.*Exchange)(0, kTarget, scaling);
}

// Same scheme as Scaling, for the get and the set of the output format. The reset takes no format
// record, so its row calls the wrapper directly.
template <bool (Wrapper::*Exchange)(std::uint32_t, std::uint32_t, OverrideOutputFormatValues&)>
bool OutputFormat(Wrapper& wrapper) {
    OverrideOutputFormatValues format;
    format.OutputBPC = OverrideOutputBPCValues::ColorDepthFlag2;
    return (wrapper.*Exchange)(0, kTarget, format);
}

// Once instantiated, this already has the shape of Row::run, so the video rows store Video<...>
// itself instead of wrapping it in a lambda.
template <bool (Wrapper::*Exchange)(std::uint32_t, VideoSettingsRequest&)>
bool Video(Wrapper& wrapper) {
    VideoSettingsRequest request;
    // One feature is named for both operations, yet the row for GetSetAllVideoSettings still
    // expects seven failed reads: this field does not narrow that operation to sharpness.
    request.Setting = VKL_VIDEO_PROCESSING_FEATURE_SHARPNESS;
    return (wrapper.*Exchange)(0, request);
}

const Row kRows[] = {
    // The library loads, and its missing vklInit is answered in place of the open.
    {"vklInit",
     VORKAL_SIM_WITHOUT_VKLINIT_PATH,
     Before::Nothing,
     "InitializeVorkalLibraryHandle",
     [](Wrapper& w) { return w.InitializeVorkalLibraryHandle(); },
     false,
     {FailureLines::InitFails}},
    // The pending runtime path cannot be passed on: the loader goes on, and the open succeeds.
    {"vklSetRuntimePath",
     VORKAL_SIM_WITHOUT_VKLSETRUNTIMEPATH_PATH,
     Before::Nothing,
     "InitializeVorkalLibraryHandle",
     [](Wrapper& w) { return w.InitializeVorkalLibraryHandle() && w.GetAdaptersInfo().size() == 1; },
     true,
     {}},
    {"vklClose",
     VORKAL_SIM_WITHOUT_VKLCLOSE_PATH,
     Before::Open,
     "CloseVorkalLibraryHandle",
     [](Wrapper& w) {
         // The close is judged by its log line alone; the fixed false below merely matches the
         // row's result.
         w.CloseVorkalLibraryHandle();
         return false;
     },
     false,
     {FailureLines::CloseFails}},
    {"vklEnumerateDevices",
     VORKAL_SIM_WITHOUT_VKLENUMERATEDEVICES_PATH,
     Before::Open,
     "GetAdaptersInfo",
     [](Wrapper& w) { return !w.GetAdaptersInfo().empty(); },
     false,
     {FailureLines::AdapterCountFails}},
    {"vklGetDeviceProperties",
     VORKAL_SIM_WITHOUT_VKLGETDEVICEPROPERTIES_PATH,
     Before::Open,
     "GetAdaptersInfo",
     [](Wrapper& w) { return !w.GetAdaptersInfo().empty(); },
     false,
     {FailureLines::AdapterPropertiesFail}},
    {"vklEnumerateDisplayOutputs",
     VORKAL_SIM_WITHOUT_VKLENUMERATEDISPLAYOUTPUTS_PATH,
     Before::Adapters,
     "GetDisplaysInfo",
     [](Wrapper& w) { return !w.GetDisplaysInfo().empty(); },
     false,
     {FailureLines::DisplayCountFails}},
    {"vklGetDisplayProperties",
     VORKAL_SIM_WITHOUT_VKLGETDISPLAYPROPERTIES_PATH,
     Before::Adapters,
     "GetDisplaysInfo",
     [](Wrapper& w) { return !w.GetDisplaysInfo().empty(); },
     false,
     {FailureLines::DisplayPropertiesFail}},
    {"vklGetPowerOptimizationCaps",
     VORKAL_SIM_WITHOUT_VKLGETPOWEROPTIMIZATIONCAPS_PATH,
     Before::Inventories,
     "GetPowerOptimizationCaps",
     [](Wrapper& w) { return w.GetPowerOptimizationCaps(0).Fbc; },
     false,
     {FailureLines::CapsFail}},
    // The DPST reads of the display's details fail first, then the operation's own read.
    {"vklGetPowerOptimizationSetting",
     VORKAL_SIM_WITHOUT_VKLGETPOWEROPTIMIZATIONSETTING_PATH,
     Before::Inventories,
     "GetSetPowerOptimizationSetting",
     [](Wrapper& w) { return PowerSetting(w, false); },
     false,
     {FailureLines::WalkDpstInfoFails, FailureLines::WalkDpstInfoFails, FailureLines::PowerSettingReadFails}},
    // Without its DPST reads the display counts as without DPST: nothing to act on.
    {"vklGetPowerOptimizationSetting",
     VORKAL_SIM_WITHOUT_VKLGETPOWEROPTIMIZATIONSETTING_PATH,
     Before::Inventories,
     "GetSetDpst",
     [](Wrapper& w) { return Dpst(w, GetAll); },
     false,
     {FailureLines::WalkDpstInfoFails, FailureLines::WalkDpstInfoFails}},
    {"vklSetPowerOptimizationSetting",
     VORKAL_SIM_WITHOUT_VKLSETPOWEROPTIMIZATIONSETTING_PATH,
     Before::Inventories,
     "GetSetPowerOptimizationSetting",
     [](Wrapper& w) { return PowerSetting(w, true); },
     false,
     {FailureLines::PowerSettingWriteFails}},
    {"vklSetPowerOptimizationSetting",
     VORKAL_SIM_WITHOUT_VKLSETPOWEROPTIMIZATIONSETTING_PATH,
     Before::Inventories,
     "GetSetDpst",
     [](Wrapper& w) { return Dpst(w, SetLevel); },
     false,
     {FailureLines::DpstWriteFails}},
    {"vklGetLACEConfig",
     VORKAL_SIM_WITHOUT_VKLGETLACECONFIG_PATH,
     Before::Inventories,
     "GetSetLace",
     [](Wrapper& w) { return Lace(w, false); },
     false,
     {FailureLines::LaceConfigReadFails}},
    {"vklSetLACEConfig",
     VORKAL_SIM_WITHOUT_VKLSETLACECONFIG_PATH,
     Before::Inventories,
     "GetSetLace",
     [](Wrapper& w) { return Lace(w, true); },
     false,
     {FailureLines::LaceWriteFails}},
    {"vklGetSupportedScalingCapability",
     VORKAL_SIM_WITHOUT_VKLGETSUPPORTEDSCALINGCAPABILITY_PATH,
     Before::Inventories,
     "GetSupportedScalingCapability",
     [](Wrapper& w) { return Scaling<&Wrapper::GetSupportedScalingCapability>(w, ScalingRequestType::Identity); },
     false,
     {FailureLines::ScalingCapsFail}},
    {"vklGetCurrentScaling",
     VORKAL_SIM_WITHOUT_VKLGETCURRENTSCALING_PATH,
     Before::Inventories,
     "GetCurrentScaling",
     [](Wrapper& w) { return Scaling<&Wrapper::GetCurrentScaling>(w, ScalingRequestType::Identity); },
     false,
     {FailureLines::ScalingReadFails}},
    // A custom set reads the current scaling first; its failure does not stop the set.
    {"vklGetCurrentScaling",
     VORKAL_SIM_WITHOUT_VKLGETCURRENTSCALING_PATH,
     Before::Inventories,
     "SetCurrentScaling",
     [](Wrapper& w) { return Scaling<&Wrapper::SetCurrentScaling>(w, ScalingRequestType::Custom); },
     true,
     {FailureLines::ScalingReadBeforeSetFails}},
    {"vklSetCurrentScaling",
     VORKAL_SIM_WITHOUT_VKLSETCURRENTSCALING_PATH,
     Before::Inventories,
     "SetCurrentScaling",
     [](Wrapper& w) { return Scaling<&Wrapper::SetCurrentScaling>(w, ScalingRequestType::Stretched); },
     false,
     {FailureLines::ScalingWriteFails}},
    {"vklGetSetWireFormat",
     VORKAL_SIM_WITHOUT_VKLGETSETWIREFORMAT_PATH,
     Before::Inventories,
     "GetOverrideOutputFormat",
     [](Wrapper& w) { return OutputFormat<&Wrapper::GetOverrideOutputFormat>(w); },
     false,
     {FailureLines::FormatReadFails}},
    {"vklGetSetWireFormat",
     VORKAL_SIM_WITHOUT_VKLGETSETWIREFORMAT_PATH,
     Before::Inventories,
     "SetOverrideOutputFormat",
     [](Wrapper& w) { return OutputFormat<&Wrapper::SetOverrideOutputFormat>(w); },
     false,
     {FailureLines::FormatReadBeforeSetFails}},
    {"vklGetSetWireFormat",
     VORKAL_SIM_WITHOUT_VKLGETSETWIREFORMAT_PATH,
     Before::Inventories,
     "ResetOverrideOutputFormat",
     [](Wrapper& w) { return w.ResetOverrideOutputFormat(0, kTarget); },
     false,
     {FailureLines::FormatResetFails}},
    {"vklGetSupportedVideoProcessingCapabilities",
     VORKAL_SIM_WITHOUT_VKLGETSUPPORTEDVIDEOPROCESSINGCAPABILITIES_PATH,
     Before::Adapters,
     "GetSetVideoSetting",
     Video<&Wrapper::GetSetVideoSetting>,
     false,
     {FailureLines::VideoProbeFails}},
    {"vklGetSupportedVideoProcessingCapabilities",
     VORKAL_SIM_WITHOUT_VKLGETSUPPORTEDVIDEOPROCESSINGCAPABILITIES_PATH,
     Before::Adapters,
     "GetSetAllVideoSettings",
     Video<&Wrapper::GetSetAllVideoSettings>,
     false,
     {FailureLines::VideoProbeFails}},
    // The probe answers; the one feature's read then fails.
    {"vklGetSetVideoProcessingFeature",
     VORKAL_SIM_WITHOUT_VKLGETSETVIDEOPROCESSINGFEATURE_PATH,
     Before::Adapters,
     "GetSetVideoSetting",
     Video<&Wrapper::GetSetVideoSetting>,
     false,
     {FailureLines::VideoReadFails},
     {VKL_VIDEO_PROCESSING_FEATURE_SHARPNESS}},
    // The probe and the info records answer; each of the seven reads then fails on its own.
    {"vklGetSetVideoProcessingFeature",
     VORKAL_SIM_WITHOUT_VKLGETSETVIDEOPROCESSINGFEATURE_PATH,
     Before::Adapters,
     "GetSetAllVideoSettings",
     Video<&Wrapper::GetSetAllVideoSettings>,
     false,
     {FailureLines::VideoReadFails},
     {0, 1, 2, 3, 5, 6, 7}},
};

class MissingEntry : public testing::TestWithParam<Row> {
protected:
    // Runs before any member is destroyed, and also after a failed ASSERT, so the context is
    // closed while the simulator still stands. Lines logged here come after the comparison and
    // affect no row.
    void TearDown() override { wrapper.CloseVorkalLibraryHandle(); }

    SupportTests::LogCapture log;
    SupportTests::SimEnvironment sim{SupportTests::SimOptions{.simPath = GetParam().simPath}};
    Wrapper wrapper;
};

TEST_P(MissingEntry, TheOperationFailsWithNotLoaded) {
    const Row& row = GetParam();
    sim.Load(OneDisplayOfEveryFeature());
    if (row.before != Before::Nothing) {
        ASSERT_TRUE(wrapper.InitializeVorkalLibraryHandle());
    }
    if (row.before == Before::Adapters || row.before == Before::Inventories) {
        ASSERT_EQ(wrapper.GetAdaptersInfo().size(), 1u);
    }
    if (row.before == Before::Inventories) {
        ASSERT_EQ(wrapper.GetDisplaysInfo().size(), 1u);
    }
    ASSERT_TRUE(log.Lines().empty());

    std::vector<LogLine> expected;
    const auto add = [&](FailureLines::Id id, const FailureLines::Values& values) {
        const std::vector<LogLine> lines = FailureLines::LinesOf(id, kNotLoaded, values);
        expected.insert(expected.end(), lines.begin(), lines.end());
    };
    for (const FailureLines::Id id : row.lines) {
        if (row.features.empty()) {
            add(id, {.target = std::to_string(kTarget)});
        }
        for (const std::uint32_t feature : row.features) {
            add(id, {.feature = FailureLines::FeatureOperation(feature)});
        }
    }

    EXPECT_EQ(row.run(wrapper), row.result);
    EXPECT_EQ(log.Lines(), expected);
}

// Names the row in gtest's output instead of its bytes.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.entry << " missing, " << row.operation;
}

// gtest accepts only letters, digits and underscores in these names and requires them to be
// unique. The first row becomes vklInit_InitializeVorkalLibraryHandle.
std::string RowName(const testing::TestParamInfo<Row>& info) {
    return std::string(info.param.entry) + "_" + info.param.operation;
}

INSTANTIATE_TEST_SUITE_P(Robustness, MissingEntry, testing::ValuesIn(kRows), RowName);

// A simulator is built without each vendor function the operations table names
// (sim/CMakeLists.txt); each operation has a row for each vendor function it reads or writes,
// and no row names another pair.
TEST(MissingEntryRows, CoverEveryVendorFunctionOfEachOperation) {
    std::set<std::string> named;
    for (const VorkalApi::Operations::Operation& operation : VorkalApi::Operations::kOperations) {
        for (const VorkalApi::Operations::Names* functions : {&operation.reads, &operation.writes}) {
            for (const std::string_view function : *functions) {
                named.insert(std::string(operation.name) + " calls " + std::string(function));
            }
        }
    }
    std::set<std::string> rows;
    for (const Row& row : kRows) {
        rows.insert(std::string(row.operation) + " calls " + row.entry);
    }
    std::vector<std::string> without;
    std::set_difference(named.begin(), named.end(), rows.begin(), rows.end(), std::back_inserter(without));
    std::vector<std::string> beyond;
    std::set_difference(rows.begin(), rows.end(), named.begin(), named.end(), std::back_inserter(beyond));
    EXPECT_EQ(without, std::vector<std::string>{}) << "pairs of the operations table without a row";
    EXPECT_EQ(beyond, std::vector<std::string>{}) << "rows of no pair of the operations table";
}

} // namespace
