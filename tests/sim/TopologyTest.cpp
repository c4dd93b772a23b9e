// The simulated topology as a caller of the vendor interface sees it: the two-call
// enumerations, the properties records at their offsets, the version refusal, and power
// settings that a set changes for the following get.
#include <gtest/gtest.h>

#include <cstring>

#include "sim/SimControl.h"
#include "support/SimEnvironment.h"

namespace {

using SupportTests::Adapter;
using SupportTests::Display;
using SupportTests::Handle;
using SupportTests::PowerSetting;
using SupportTests::Scenario;
using SupportTests::SimEnvironment;

// Holds one environment and one open context for each test. A scenario is given through Open,
// which loads it before the init; the two casts turn the numeric handles of the scenario into the
// pointer types the vendor calls take. The tests pass these pointers on and do not dereference
// them.
class Topology : public testing::Test {
protected:
    void Open(const Scenario& scenario) {
        sim_.Load(scenario);
        api_ = sim_.Init();
    }
    static _vkl_device_adapter_handle_t* AsAdapter(std::uintptr_t h) {
        return reinterpret_cast<_vkl_device_adapter_handle_t*>(h);
    }
    static _vkl_display_output_handle_t* AsDisplay(std::uintptr_t h) {
        return reinterpret_cast<_vkl_display_output_handle_t*>(h);
    }
    SimEnvironment sim_;
    _vkl_api_handle_t* api_ = nullptr;
};

// The middle adapter has a null handle, so the rows show that it takes up an entry like the others
// and is not skipped.
TEST_F(Topology, EnumerationsAnswerTheCountToANullArrayAndFillAtMostTheCount) {
    Open(Scenario{}
             .add_adapter(Adapter{}.set_handle(Handle::Of(0xA000)))
             .add_adapter(Adapter{}.set_null_handle())
             .add_adapter(Adapter{}.set_handle(Handle::Of(0xC000))));
    // Each row sends a capacity with a real array. Capacity 2 gives 0xA000 and the null entry and
    // leaves the rest alone; capacity 4 is lowered to the 3 that exist. Capacity 0 stays 0 and is
    // not answered with 3, because only a null array makes the call a count query.
    const struct {
        std::uint32_t count;
        std::uint32_t countAfter;
        std::uintptr_t expected[4];
    } cases[] = {{0, 0, {0, 0, 0, 0}},
                 {2, 2, {0xA000, 0, 0, 0}},
                 {3, 3, {0xA000, 0, 0xC000, 0}},
                 {4, 3, {0xA000, 0, 0xC000, 0}}};
    // Neither 0 nor the right answer, so the 3 below must have been written by the call, and the
    // incoming value must not matter when the array is null.
    std::uint32_t count = 99;
    ASSERT_EQ(vklEnumerateDevices(api_, &count, nullptr), VKL_RESULT_SUCCESS);
    EXPECT_EQ(count, 3u);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.count);
        // Cleared for each row, so an entry past the capacity would show if it were written. A
        // null handle looks the same as an untouched entry here; the count tells them apart.
        _vkl_device_adapter_handle_t* handles[4] = {};
        count = test.count;
        ASSERT_EQ(vklEnumerateDevices(api_, &count, handles), VKL_RESULT_SUCCESS);
        EXPECT_EQ(count, test.countAfter);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(handles[i]), test.expected[i]) << "entry " << i;
        }
    }
    // A number no open context has must be refused rather than answered.
    EXPECT_EQ(vklEnumerateDevices(reinterpret_cast<_vkl_api_handle_t*>(0x99), &count, nullptr),
              VKLSIM_RESULT_INVALID_HANDLE);
}

TEST_F(Topology, DisplaysEnumerateInOrderWithNullHandlesAndInjectedResults) {
    // The second adapter has a display but is set to fail its count query, so the result there
    // comes from the setting and not from an empty list.
    Open(Scenario{}
             .add_adapter(Adapter{}.add_display(Display{}.set_target_id(9)).add_display(Display{}.set_null_handle()))
             .add_adapter(Adapter{}.set_display_count_result(0x40000042).add_display(Display{})));
    std::uint32_t count = 0;
    ASSERT_EQ(vklEnumerateDisplayOutputs(AsAdapter(sim_.AdapterHandle(0)), &count, nullptr), VKL_RESULT_SUCCESS);
    ASSERT_EQ(count, 2u);
    // Begins with a value that is not null, so the null found in the second entry must have been
    // written by the call.
    _vkl_display_output_handle_t* handles[2] = {AsDisplay(1), AsDisplay(1)};
    ASSERT_EQ(vklEnumerateDisplayOutputs(AsAdapter(sim_.AdapterHandle(0)), &count, handles), VKL_RESULT_SUCCESS);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(handles[0]), sim_.DisplayHandle(0, 0));
    // Without this, the comparison above would also hold if both sides were zero.
    EXPECT_NE(sim_.DisplayHandle(0, 0), 0u);
    EXPECT_EQ(handles[1], nullptr);
    EXPECT_EQ(vklEnumerateDisplayOutputs(AsAdapter(sim_.AdapterHandle(1)), &count, nullptr), 0x40000042u);
}

TEST_F(Topology, DisplayPropertiesAndCapsAreWrittenAtTheirOffsets) {
    Open(Scenario{}.add_adapter(Adapter{}.add_display(Display{}
                                                          .set_target_id(7)
                                                          .set_output_type(5)
                                                          .set_mux_type(2)
                                                          .set_converter_output_type(3)
                                                          .set_converter_type(11)
                                                          .set_state_flags(2)
                                                          .set_feature_flags(4)
                                                          .set_supported_features(0x17))));
    using Properties = SupportTests::Records::DisplayProperties;
    using Caps = SupportTests::Records::PowerOptimizationCaps;
    alignas(8) std::uint8_t record[Properties::kSize] = {Properties::kSize};
    ASSERT_EQ(vklGetDisplayProperties(AsDisplay(sim_.DisplayHandle(0, 0)),
                                      reinterpret_cast<_vkl_display_properties_t*>(record)),
              VKL_RESULT_SUCCESS);
    const struct {
        SupportTests::Records::Field field;
        std::uint32_t value;
    } fields[] = {
        {Properties::DisplayTargetId, 7},     {Properties::OutputType, 5},     {Properties::MuxType, 2},
        {Properties::ConverterOutputType, 3}, {Properties::ConverterType, 11}, {Properties::DisplayStateFlags, 2},
        {Properties::DisplayFeatureFlags, 4}};
    for (const auto& [field, expected] : fields) {
        std::uint32_t value = 0;
        ASSERT_EQ(field.width, sizeof value);
        std::memcpy(&value, record + field.offset, sizeof value);
        EXPECT_EQ(value, expected) << field.name;
    }
    std::uint8_t caps[Caps::kSize] = {Caps::kSize};
    ASSERT_EQ(vklGetPowerOptimizationCaps(AsDisplay(sim_.DisplayHandle(0, 0)),
                                          reinterpret_cast<_vkl_power_optimization_caps_t*>(caps)),
              VKL_RESULT_SUCCESS);
    EXPECT_EQ(caps[Caps::SupportedFeatures.offset], 0x17u);
    std::uint8_t shortRecord[Properties::kSize] = {Properties::kSize - 1};
    EXPECT_EQ(vklGetDisplayProperties(AsDisplay(sim_.DisplayHandle(0, 0)),
                                      reinterpret_cast<_vkl_display_properties_t*>(shortRecord)),
              VKLSIM_RESULT_INVALID_ARGUMENT);
}

TEST_F(Topology, AVersion2RefusalCarriesTheConfiguredAnswerAndVersion0IsServed) {
    Open(Scenario{}.add_adapter(Adapter{}.set_refuse_version_2(true).set_luid_low(5).set_refusal_answer(
        SupportTests::PropertiesOverride{}.set_size(400).set_adapter_id_buffer(0).set_adapter_id_size(64))));
    std::uint8_t id[8] = {};
    _vkl_device_adapter_properties_t properties{};
    properties.Size = sizeof properties;
    properties.Version = 2;
    properties.AdapterIdBuffer = id;
    properties.AdapterIdSize = sizeof id;
    EXPECT_EQ(vklGetDeviceProperties(AsAdapter(sim_.AdapterHandle(0)), &properties),
              VKL_RESULT_ERROR_UNSUPPORTED_VERSION);
    EXPECT_EQ(properties.Size, 400u);
    EXPECT_EQ(properties.AdapterIdBuffer, nullptr);
    EXPECT_EQ(properties.AdapterIdSize, 64u);
    EXPECT_EQ(id[0], 0u);
    properties = {};
    properties.Size = sizeof properties;
    properties.AdapterIdBuffer = id;
    properties.AdapterIdSize = 4; // the id is cut to the buffer's size
    EXPECT_EQ(vklGetDeviceProperties(AsAdapter(sim_.AdapterHandle(0)), &properties), VKL_RESULT_SUCCESS);
    EXPECT_EQ(id[0], 5u);
    EXPECT_EQ(properties.DeviceType, 1u);
}

TEST_F(Topology, AnUnterminatedNameFillsTheWholeNameArea) {
    std::vector<std::uint8_t> name(232);
    for (std::size_t i = 0; i < name.size(); ++i) {
        // A running pattern shows a shifted or shortened copy, which equal bytes would not. The
        // last byte, at 231, is 'X' (231 % 26 is 23), so a terminator written over it would be
        // noticed.
        name[i] = static_cast<std::uint8_t>('A' + i % 26);
    }
    Open(Scenario{}.add_adapter(Adapter{}.set_name_bytes(name)));
    _vkl_device_adapter_properties_t properties{};
    properties.Size = sizeof properties;
    ASSERT_EQ(vklGetDeviceProperties(AsAdapter(sim_.AdapterHandle(0)), &properties), VKL_RESULT_SUCCESS);
    // Compared by length, as a string function would run past the area looking for a zero.
    EXPECT_EQ(std::memcmp(properties.AdapterName, name.data(), name.size()), 0);
}

TEST_F(Topology, ASetPowerSettingIsWhatTheNextGetReads) {
    // Two settings of the same feature that differ in the power source, 0 and 1; the second exists
    // only to answer with its injected result.
    Open(Scenario{}.add_adapter(
        Adapter{}.add_display(Display{}
                                  .add_power_setting(PowerSetting{}
                                                         .set_source(0)
                                                         .set_dpst_min_level(20)
                                                         .set_dpst_max_level(80)
                                                         .set_dpst_level(50)
                                                         .set_dpst_supported_features(5))
                                  .add_power_setting(PowerSetting{}.set_source(1).set_get_result(0x40000051)))));
    const auto display = AsDisplay(sim_.DisplayHandle(0, 0));
    _vkl_power_optimization_settings_t record{};
    record.Size = sizeof record;
    // The scenario leaves the feature out, so this matches the default one. The power source stays
    // 0 from the braces and picks the first setting.
    record.OptimizationFeature = 4;
    ASSERT_EQ(vklGetPowerOptimizationSetting(display, &record), VKL_RESULT_SUCCESS);
    EXPECT_EQ(record.DpstMinLevel, 20u);
    EXPECT_EQ(record.DpstMaxLevel, 80u);
    EXPECT_EQ(record.DpstLevel, 50u);
    EXPECT_EQ(record.DpstSupportedFeatures, 5u);
    // Zero before the set, so the 1 read afterwards can only come from it.
    EXPECT_EQ(record.OptimizationEnable, 0u);

    // The record just read is changed in three fields and sent back whole, so the levels it
    // carried go back as they were.
    record.OptimizationEnable = 1;
    record.DpstLevel = 33;
    record.DpstEnabledFeatures = 16;
    ASSERT_EQ(vklSetPowerOptimizationSetting(display, &record), VKL_RESULT_SUCCESS);
    // A fresh record, so that the values checked below come from the simulator and not from what
    // was sent.
    _vkl_power_optimization_settings_t again{};
    again.Size = sizeof again;
    again.OptimizationFeature = 4;
    ASSERT_EQ(vklGetPowerOptimizationSetting(display, &again), VKL_RESULT_SUCCESS);
    EXPECT_EQ(again.OptimizationEnable, 1u);
    EXPECT_EQ(again.DpstLevel, 33u);
    EXPECT_EQ(again.DpstEnabledFeatures, 16u);
    // A field that was not changed keeps its value through the set.
    EXPECT_EQ(again.DpstMaxLevel, 80u);

    again.OptimizationPowerSource = 1; // the DC setting answers its injected result
    EXPECT_EQ(vklGetPowerOptimizationSetting(display, &again), 0x40000051u);
}

} // namespace
