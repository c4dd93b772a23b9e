// The timeline: the machine changes just before the adapter enumeration a step names, as a
// caller of the vendor interface sees it through the enumerations and the records.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/SimControl.h"
#include "support/SimEnvironment.h"

namespace {

using SupportTests::SimEnvironment;

// The timeline moves with the number of adapter enumerations, so how often a test calls Adapters()
// or Machine() is part of what it tests: each call of either is one enumeration. Displays() and
// Describe() do not move it and can be used freely between steps. An added or dropped Adapters()
// call shifts every later expectation.
class Timeline : public testing::Test {
protected:
    // The timeline's counts start with the enumerations made after this. The ASSERT leaves only
    // Open, not the test that called it; api_ then stays null.
    void Open(const std::string& json) {
        ASSERT_EQ(sim_.TryLoad(json), "");
        api_ = sim_.Init();
    }

    // One adapter enumeration (count query, then the handles), as a host's inventory makes it.
    std::vector<_vkl_device_adapter_handle_t*> Adapters() {
        std::uint32_t count = 0;
        EXPECT_EQ(vklEnumerateDevices(api_, &count, nullptr), VKL_RESULT_SUCCESS);
        // The count query sizes the array, and the second call gets that size as its capacity and
        // writes back how many it filled. The resize after it drops entries that were not filled.
        std::vector<_vkl_device_adapter_handle_t*> handles(count);
        EXPECT_EQ(vklEnumerateDevices(api_, &count, handles.data()), VKL_RESULT_SUCCESS);
        handles.resize(count);
        return handles;
    }

    static std::vector<_vkl_display_output_handle_t*> Displays(_vkl_device_adapter_handle_t* adapter) {
        std::uint32_t count = 0;
        EXPECT_EQ(vklEnumerateDisplayOutputs(adapter, &count, nullptr), VKL_RESULT_SUCCESS);
        // For an adapter without displays the array is empty and data() may be null, which turns
        // the second call into another count query. The result is an empty list either way.
        std::vector<_vkl_display_output_handle_t*> handles(count);
        EXPECT_EQ(vklEnumerateDisplayOutputs(adapter, &count, handles.data()), VKL_RESULT_SUCCESS);
        handles.resize(count);
        return handles;
    }

    // Target id and state flags of a display, or the failing result.
    static std::string Describe(_vkl_display_output_handle_t* display) {
        _vkl_display_properties_t properties{};
        properties.Size = sizeof properties;
        const _vkl_result_t result = vklGetDisplayProperties(display, &properties);
        if (result != VKL_RESULT_SUCCESS) {
            return "result " + std::to_string(result);
        }
        return std::to_string(properties.DisplayTargetId) + "/" + std::to_string(properties.DisplayStateFlags);
    }

    // Every display of every adapter, described, adapter by adapter.
    std::vector<std::vector<std::string>> Machine() {
        std::vector<std::vector<std::string>> machine;
        // The range expression is evaluated once, so the whole walk costs a single adapter
        // enumeration however many adapters there are.
        for (_vkl_device_adapter_handle_t* adapter : Adapters()) {
            // Added before the displays are asked for, so an adapter without any still has its
            // own, empty, entry and the later ones keep their index.
            machine.emplace_back();
            for (_vkl_display_output_handle_t* display : Displays(adapter)) {
                machine.back().push_back(Describe(display));
            }
        }
        return machine;
    }

    SimEnvironment sim_;
    _vkl_api_handle_t* api_ = nullptr;
};

using Shape = std::vector<std::vector<std::string>>;

// Follows one machine through five enumerations: 7 and 8 at first, 9 attached at the second, 7
// removed and 8 changed at the third, and no change at the fourth and fifth. The handles taken at
// the second are kept to see what becomes of them.
TEST_F(Timeline, DisplaysAreAttachedRemovedAndChangedAtTheirEnumeration) {
    Open(R"({"adapters": [{"displays": [{"properties": {"DisplayTargetId": 7}},
                                        {"properties": {"DisplayTargetId": 8}}]}],
             "timeline": [
               {"at": 2, "attach": {"adapter": 0, "display": {"properties": {"DisplayTargetId": 9}}}},
               {"at": 3, "remove": {"adapter": 0, "target": 7}},
               {"at": 3, "update": {"adapter": 0, "target": 8, "with": {"properties": {"DisplayTargetId": 8,
                                                                         "DisplayStateFlags": 2}}}},
               {"at": 4, "remove": {"adapter": 5, "target": 8}}]})");
    // The first enumeration, before any step is due. The document sets no state flags, so the 3 is
    // the default.
    EXPECT_EQ(Machine(), (Shape{{"7/3", "8/3"}}));
    const std::vector<_vkl_display_output_handle_t*> before = Displays(Adapters().at(0)); // the 2nd
    // An ASSERT, since before[2] is read below and would lie outside a shorter list.
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(Describe(before[2]), "9/3");
    // Four vendor calls were made by now, but a count query and the call for its handles are one
    // enumeration.
    EXPECT_EQ(sim_.EnumerationCount(), 2u);

    // Both steps marked 3 have been applied by the time this enumeration answers.
    EXPECT_EQ(Machine(), (Shape{{"8/2", "9/3"}}));
    // The removed display's handle is unknown now; the updated one keeps its handle.
    EXPECT_EQ(Describe(before[0]), "result " + std::to_string(VKLSIM_RESULT_INVALID_HANDLE));
    // Read through the handle obtained before the update, so it shows the new flags without a
    // fresh enumeration of the displays.
    EXPECT_EQ(Describe(before[1]), "8/2");
    for (_vkl_display_output_handle_t* handle : before) {
        EXPECT_NE(handle, nullptr);
    }
    EXPECT_NE(before[2], before[0]);

    // A step that names an adapter the machine does not have changes nothing.
    EXPECT_EQ(Machine(), (Shape{{"8/2", "9/3"}}));
    // The fifth enumeration lies past the last step.
    EXPECT_EQ(Machine(), (Shape{{"8/2", "9/3"}}));
}

TEST_F(Timeline, AdaptersAreAddedRemovedAndUpdated) {
    Open(R"({"adapters": [{"properties": {"PciDeviceId": 1}, "displays": [{"properties": {"DisplayTargetId": 7}}]},
                          {"properties": {"PciDeviceId": 2}}],
             "timeline": [
               {"at": 2, "add_adapter": {"displays": [{"properties": {"DisplayTargetId": 30}}]}},
               {"at": 3, "remove_adapter": {"adapter": 1}},
               {"at": 3, "update_adapter": {"adapter": 0, "with": {"properties": {"PciDeviceId": 5}}}}]})");
    // The handles of the first enumeration are the reference for which adapters survive the steps.
    const std::vector<_vkl_device_adapter_handle_t*> first = Adapters();
    ASSERT_EQ(first.size(), 2u);
    // The second enumeration: the added adapter comes last, and the one without displays is the
    // empty entry in the middle.
    EXPECT_EQ(Machine(), (Shape{{"7/3"}, {}, {"30/3"}}));
    // The third enumeration: removing index 1 moves the added adapter from index 2 to 1.
    const std::vector<_vkl_device_adapter_handle_t*> third = Adapters();
    ASSERT_EQ(third.size(), 2u);
    EXPECT_EQ(third[0], first[0]); // updated in place: handle and displays kept
    // The update's "with" names no displays, and that means keep them, not remove them.
    EXPECT_EQ(Displays(third[0]).size(), 1u);
    _vkl_device_adapter_properties_t properties{};
    properties.Size = sizeof properties;
    ASSERT_EQ(vklGetDeviceProperties(third[0], &properties), VKL_RESULT_SUCCESS);
    EXPECT_EQ(properties.PciDeviceId, 5u);
    EXPECT_EQ(Displays(third[1]).size(), 1u); // the added adapter, now second
    // The added adapter took the removed one's index but must not be mistaken for it by its
    // handle.
    EXPECT_NE(third[1], first[1]);
}

// Two enumerations are made before the timeline is loaded, so its "at": 1 has to mean the third
// overall. The refusals that follow must neither replace that timeline nor use up its step.
TEST_F(Timeline, TheControlCountsFromNowAndARefusedTimelineKeepsTheOldOne) {
    Open(R"({"adapters": [{"displays": [{"properties": {"DisplayTargetId": 7}}]}]})");
    Adapters();
    Adapters();
    ASSERT_EQ(sim_.TryLoadTimeline(R"([{"at": 1, "remove": {"adapter": 0, "target": 7}}])"), "");

    // A timeline is an array, so the pointers begin with the step's index: "/0/at" is the "at" of
    // the first step.
    const struct {
        const char* json;
        const char* message;
    } refused[] = {
        {R"([{"at": 0, "remove": {"adapter": 0, "target": 7}}])",
         "<test>: /0/at: expected an enumeration count from 1, got 0"},
        {R"([{"at": 1}])", "<test>: /0: expected one action: attach, remove, update, add_adapter, remove_adapter "
                           "or update_adapter, got {\"at\":1}"},
        {R"([{"at": 1, "remove": {"adapter": 0, "target": 7}, "remove_adapter": {"adapter": 0}}])",
         "<test>: /0/remove_adapter: expected one action per step, not both \"remove\" and this, got "
         "{\"adapter\":0}"},
        {R"([{"at": 1, "attach": {"adapter": 0, "display": {"propertys": {}}}}])",
         "<test>: /0/attach/display/propertys: expected no key \"propertys\" here"},
    };
    for (const auto& test : refused) {
        SCOPED_TRACE(test.json);
        EXPECT_EQ(sim_.TryLoadTimeline(test.json).rfind(test.message, 0), 0u) << sim_.LastError();
    }
    // The removal loaded before the refused ones still happens: one adapter is left, with an empty
    // display list.
    EXPECT_EQ(Machine(), (Shape{{}}));
    // Loading a timeline does not restart this counter, although the steps count from the moment
    // of loading.
    EXPECT_EQ(sim_.EnumerationCount(), 3u);
}

} // namespace
