// Local adaptive contrast: read whether it is on for the first LACE display that answers both
// of its queries, or switch it while sending that display's trigger and lux map back as they
// were. The map buffers are vectors, so they are released on every path, a failed allocation
// (std::bad_alloc, to the caller) included.
#include <algorithm>
#include <vector>

#include "shared/FailureMessage.h"
#include "wrapper/DisplayDetails.h"
#include "wrapper/Records.h"

namespace VorkalApi {

namespace {

constexpr std::u16string_view kLace = u"GetSetLace";

// LaceGetOperation / LaceSetOperation values.
constexpr std::uint32_t kGetMaxMapEntries = 4;
constexpr std::uint32_t kGetCurrentValues = 1;
constexpr std::uint32_t kApply = 1;

using LaceMap = std::vector<_vkl_lace_lux_aggr_map_entry_t>;

// A map of no entries goes to the vendor as a null address.
_vkl_lace_lux_aggr_map_entry_t* Address(LaceMap& map) {
    return map.empty() ? nullptr : map.data();
}

// Sends the current values back with the new on/off state. The map is copied from our own
// buffer, never through the address in the vendor's answer, and no further than the entries
// we gave it: a vendor reporting more entries than it was given gets the ones it was given.
_vkl_result_t Apply(_vkl_display_output_handle_t* display, bool enable, const _vkl_lace_config_t& current,
                    const LaceMap& currentMap) {
    _vkl_lace_config_t set = MakeRecord<_vkl_lace_config_t>();
    set.LaceEnabled = VendorByte(enable);
    set.LaceSetOperation = kApply;
    set.LaceTrigger = current.LaceTrigger;
    const std::size_t count = std::min<std::size_t>(current.MapEntryCount, currentMap.size());
    LaceMap map(count); // value-initialised: bytes 5 to 7 of each entry go out zero
    for (std::size_t i = 0; i < count; ++i) {
        map[i].Lux = currentMap[i].Lux;
        map[i].Aggressiveness = currentMap[i].Aggressiveness;
    }
    set.MapEntryCount = static_cast<std::uint32_t>(count);
    set.MapEntries = Address(map);
    return vklSetLACEConfig(display, &set);
}

} // namespace

bool Wrapper::GetSetLace(std::uint32_t adapterIndex, LaceSettingRequest& request) {
    bool succeeded = false;
    DisplayWalk::Walk(*this, adapterIndex, [&](const DisplayDetails& details, _vkl_display_output_handle_t* display) {
        if (!details.powerCaps.Lace) {
            return WalkStep::Next;
        }
        _vkl_lace_config_t limits = MakeRecord<_vkl_lace_config_t>();
        limits.LaceGetOperation = kGetMaxMapEntries;
        _vkl_result_t result = vklGetLACEConfig(display, &limits);
        if (result != VKL_RESULT_SUCCESS) {
            Shared::LogFailure(kLace, result,
                               u"Failed to get Lace config for display: " + Shared::ToDecimal(details.displayId));
            return WalkStep::Next;
        }
        LaceMap currentMap(limits.MaxMapEntries);
        _vkl_lace_config_t current = MakeRecord<_vkl_lace_config_t>();
        current.LaceGetOperation = kGetCurrentValues;
        current.MapEntryCount = limits.MaxMapEntries;
        current.MapEntries = Address(currentMap);
        result = vklGetLACEConfig(display, &current);
        if (result != VKL_RESULT_SUCCESS) {
            Shared::LogFailure(kLace, result,
                               u"Failed to get current Lace values for display: " +
                                   Shared::ToDecimal(details.displayId));
            return WalkStep::Next;
        }
        // From here this display decides the result.
        if (!request.IsSet) {
            request.Enable = request.Enable || VendorBool(current.LaceEnabled);
            succeeded = true;
            return WalkStep::Stop;
        }
        result = Apply(display, request.Enable, current, currentMap);
        if (result != VKL_RESULT_SUCCESS) {
            Shared::LogFailure(kLace, result, std::u16string(u"Failed to ") + u"Set" + u" Lace Config");
        }
        succeeded = result == VKL_RESULT_SUCCESS;
        return WalkStep::Stop;
    });
    return succeeded;
}

} // namespace VorkalApi
