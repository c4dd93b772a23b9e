// The power operations on one adapter of 1, 4 and 16 attached displays that support every
// power feature: the capabilities, FBC read and switched on every display, DPST read and its
// level set on the first DPST display, LACE read and switched on the first LACE display. Each
// floor makes its records and buffers afresh and fills in the caller's record as ours does.
#include <algorithm>
#include <memory>
#include <vector>

#include "DetailsFloor.h"
#include "Pairs.h"
#include "wrapper/Records.h"

namespace Bench {

using namespace VorkalApi; // the power enumerations
namespace {

using VorkalApi::MakeRecord;

// Bits of the DPST feature masks: DpstFloor tests both in the supported features, and kEpsm also
// in the enabled ones.
constexpr std::uint32_t kOpst = 4;
constexpr std::uint32_t kEpsm = 16;

// GetPowerOptimizationCaps: the details, their flags ORed together.
struct CapsFloor {
    DetailsFloor details;
    // Kept in the floor, which Shared builds once per opened machine, so it outlives a single call
    // and has to be reset by the next.
    PowerOptimizationSettings all;
    explicit CapsFloor(Machine& machine) : details(machine) {}
    void operator()() {
        details();
        // Without this reset a flag found by an earlier call would stay set, since the loop below
        // can only turn flags on.
        all = {};
        for (const FloorDetails& display : details.Details()) {
            const PowerOptimizationSettings& caps = display.powerCaps;
            all.Fbc = all.Fbc || caps.Fbc;
            all.Psr = all.Psr || caps.Psr;
            all.Dpst = all.Dpst || caps.Dpst;
            all.Lrr = all.Lrr || caps.Lrr;
            all.Drrs = all.Drrs || caps.Drrs;
            all.Lace = all.Lace || caps.Lace;
        }
    }
};

// GetSetPowerOptimizationSetting of FBC: the details, then the read or the change on every
// display that supports FBC, a read ORed into the request.
struct FbcFloor {
    DetailsFloor details;
    // The floor's own copy, which lives across calls: what a read writes into Enable is still
    // there on the next call, as it is for the request held by the check that Ours makes.
    PowerSettingsRequest request;
    FbcFloor(Machine& machine, PowerSettingsRequest request) : details(machine), request(request) {}
    void operator()() {
        details();
        for (const FloorDetails& display : details.Details()) {
            if (!display.powerCaps.Fbc) {
                continue;
            }
            // A new record for each display, so that nothing a vendor call wrote for one display
            // reaches the next.
            auto settings = MakeRecord<_vkl_power_optimization_settings_t>();
            settings.OptimizationFeature = request.Setting;
            settings.OptimizationPowerSource = request.PowerSource;
            settings.OptimizationPlan = request.PowerPlan;
            if (request.IsSet) {
                settings.OptimizationEnable = VendorByte(request.Enable);
                // The result is not looked at: a display that refuses the change does not keep the
                // following ones from getting theirs.
                vklSetPowerOptimizationSetting(details.Handle(display), &settings);
            } else if (vklGetPowerOptimizationSetting(details.Handle(display), &settings) == VKL_RESULT_SUCCESS) {
                // The OR comes after the vendor call and not around it, so an Enable that is
                // already true does not skip the read of a display. The sequence of vendor calls
                // therefore does not depend on the answers. A failed read leaves Enable as it was.
                request.Enable = request.Enable || VendorBool(settings.OptimizationEnable);
            }
        }
    }
};

// GetSetDpst: the details, the first DPST display's read, and for GetAll the request filled
// from it, otherwise the write of the record read with the request's change.
struct DpstFloor {
    DetailsFloor details;
    DpstSettingRequest request;
    DpstFloor(Machine& machine, DpstSettingRequest request) : details(machine), request(request) {}
    void operator()() {
        details();
        for (const FloorDetails& display : details.Details()) {
            if (!display.powerCaps.Dpst) {
                continue;
            }
            // Plan, feature and power source select the setting and must be filled in before the
            // read. The same record later serves as the base of the write.
            auto read = MakeRecord<_vkl_power_optimization_settings_t>();
            read.OptimizationPlan = request.PowerPlan;
            read.OptimizationFeature = VKL_POWER_OPTIMIZATION_FLAG_DPST;
            read.OptimizationPowerSource = request.PowerSource;
            if (vklGetPowerOptimizationSetting(details.Handle(display), &read) != VKL_RESULT_SUCCESS) {
                // A failed read moves on to the next display with DPST, so the "first" display is
                // the first one that answers.
                continue;
            }
            // GetAll is answered from this one read and returns without a write; the remaining
            // displays are not asked.
            if (request.RequestType == GetAll) {
                request.DpstEnable = VendorBool(read.OptimizationEnable);
                request.DpstInfo.Level = read.DpstLevel;
                request.DpstInfo.MaxLevel = read.DpstMaxLevel;
                request.DpstInfo.MinLevel = read.DpstMinLevel;
                request.DpstInfo.EpsmEnable = (read.DpstEnabledFeatures & kEpsm) != 0;
                request.DpstInfo.EpsmSupported = (read.DpstSupportedFeatures & kEpsm) != 0;
                request.DpstInfo.OpstSupported = (read.DpstSupportedFeatures & kOpst) != 0;
                return;
            }
            // SetLevel, the one change measured.
            _vkl_power_optimization_settings_t set = read;
            // The copy carries the Size that the read left behind. Capping it keeps the write from
            // announcing more bytes than this record holds.
            if (set.Size > sizeof set) {
                set.Size = sizeof set;
            }
            const std::uint32_t level = request.DpstInfo.Level;
            // The level is brought into the range the display reported, so 60 becomes 50 where the
            // maximum is 50. It is compared at full width and narrowed only once it is known to
            // lie inside: 300 against a maximum of 100 gives 100, where narrowing first would turn
            // it into 44.
            set.DpstLevel = level > read.DpstMaxLevel   ? read.DpstMaxLevel
                            : level < read.DpstMinLevel ? read.DpstMinLevel
                                                        : static_cast<std::uint8_t>(level);
            // Only the kEpsm bit survives from the enabled features: a mask of 20 is written back
            // as 16.
            set.DpstEnabledFeatures = read.DpstEnabledFeatures & kEpsm;
            // The first accepted write ends the call; after a refused one the next DPST display is
            // read and tried.
            if (vklSetPowerOptimizationSetting(details.Handle(display), &set) == VKL_RESULT_SUCCESS) {
                return;
            }
        }
    }
};

// GetSetLace: the details, both queries of the first LACE display with the map buffer sized
// by the vendor's maximum and, for a change, the write with a copy of the current map.
struct LaceFloor {
    DetailsFloor details;
    LaceSettingRequest request;
    LaceFloor(Machine& machine, LaceSettingRequest request) : details(machine), request(request) {}
    void operator()() {
        details();
        for (const FloorDetails& display : details.Details()) {
            if (!display.powerCaps.Lace) {
                continue;
            }
            _vkl_display_output_handle_t* const handle = details.Handle(display);
            // The first of two queries. Its MaxMapEntries sizes the buffer that the second one
            // needs, so the order cannot be changed.
            auto limits = MakeRecord<_vkl_lace_config_t>();
            limits.LaceGetOperation = 4;
            if (vklGetLACEConfig(handle, &limits) != VKL_RESULT_SUCCESS) {
                continue;
            }
            std::vector<_vkl_lace_lux_aggr_map_entry_t> currentMap(limits.MaxMapEntries);
            auto current = MakeRecord<_vkl_lace_config_t>();
            // MapEntryCount goes in as the room in the buffer and is read below as the number of
            // entries delivered. currentMap has to stay alive and unresized while the record
            // points into it. A maximum of 0 gives an empty buffer and a null pointer.
            current.LaceGetOperation = 1;
            current.MapEntryCount = limits.MaxMapEntries;
            current.MapEntries = currentMap.empty() ? nullptr : currentMap.data();
            if (vklGetLACEConfig(handle, &current) != VKL_RESULT_SUCCESS) {
                continue;
            }
            // A read ends at the first LACE display that answered both queries; a display that
            // failed either one was passed over above.
            if (!request.IsSet) {
                request.Enable = request.Enable || VendorBool(current.LaceEnabled);
                return;
            }
            auto set = MakeRecord<_vkl_lace_config_t>();
            set.LaceEnabled = VendorByte(request.Enable);
            set.LaceSetOperation = 1;
            // The record for the write is new, so the current trigger has to be carried over by
            // hand.
            set.LaceTrigger = current.LaceTrigger;
            // The reported count is held to the size of the buffer: a report of 10 entries with
            // room for 8 copies 8, and the loop stays inside currentMap.
            const std::size_t count = std::min<std::size_t>(current.MapEntryCount, currentMap.size());
            // Entries are copied field by field into a fresh list, so any other field of an entry
            // keeps its initial value. The list must live until the vendor call below returns.
            std::vector<_vkl_lace_lux_aggr_map_entry_t> map(count);
            for (std::size_t i = 0; i < count; ++i) {
                map[i].Lux = currentMap[i].Lux;
                map[i].Aggressiveness = currentMap[i].Aggressiveness;
            }
            set.MapEntryCount = static_cast<std::uint32_t>(count);
            set.MapEntries = map.empty() ? nullptr : map.data();
            vklSetLACEConfig(handle, &set);
            // Unlike in DpstFloor, the change ends here whether or not the vendor accepted it.
            return;
        }
    }
};

// Builds the "ours" member of a Pair. The request is copied into each check, so every opened
// machine starts from the request as registered, while the calls of one check share their copy;
// `mutable` lets the operation write into it. The machine is held by reference, so a check must
// not outlive it. What the operation returns is the check's answer.
template <class Request, class Operation>
std::function<Check(Machine&)> Ours(Request request, Operation operation) {
    return [request, operation](Machine& machine) -> Check {
        return [&machine, request, operation]() mutable { return operation(machine.wrapper, request); };
    };
}

// The pairs are registered as a side effect of initialising this constant; its value carries
// nothing.
const bool registered = [] {
    for (const std::uint32_t displays : kDisplayCounts) {
        const std::string label = DisplaysLabel(displays);
        const SupportTests::Scenario scenario = AttachedDisplays(displays);

        Register({"GetPowerOptimizationCaps", label, scenario,
                  [](Machine& machine) -> Check {
                      // Answers with the LACE flag, which the scenario's displays are expected to
                      // support; a false here makes RunPair refuse the pair.
                      return [&machine] { return machine.wrapper.GetPowerOptimizationCaps(0).Lace; };
                  },
                  [](Machine& machine) -> Step { return Shared<CapsFloor>(machine); }});

        for (const bool isSet : {false, true}) {
            VorkalApi::PowerSettingsRequest request;
            request.IsSet = isSet;
            request.Setting = VKL_POWER_OPTIMIZATION_FLAG_FBC;
            request.Enable = true;
            // The word after the space tells the read and the change apart in the report, while
            // Register records only the part before it, so both count for the same operation.
            Register({std::string("GetSetPowerOptimizationSetting ") + (isSet ? "set" : "get"), label, scenario,
                      Ours(request,
                           [](VorkalApi::Wrapper& wrapper, VorkalApi::PowerSettingsRequest& r) {
                               return wrapper.GetSetPowerOptimizationSetting(0, r);
                           }),
                      [request](Machine& machine) -> Step { return Shared<FbcFloor>(machine, request); }});
        }

        // Both sides take this request by value, so the changes made to it for SetLevel below do
        // not reach the GetAll pair.
        VorkalApi::DpstSettingRequest dpst;
        Register({"GetSetDpst GetAll", label, scenario,
                  Ours(dpst, [](VorkalApi::Wrapper& wrapper,
                                VorkalApi::DpstSettingRequest& r) { return wrapper.GetSetDpst(0, r); }),
                  [dpst](Machine& machine) -> Step { return Shared<DpstFloor>(machine, dpst); }});
        dpst.RequestType = VorkalApi::SetLevel;
        // A request only: the floor limits it to the range each display reports.
        dpst.DpstInfo.Level = 60;
        Register({"GetSetDpst SetLevel", label, scenario,
                  Ours(dpst, [](VorkalApi::Wrapper& wrapper,
                                VorkalApi::DpstSettingRequest& r) { return wrapper.GetSetDpst(0, r); }),
                  [dpst](Machine& machine) -> Step { return Shared<DpstFloor>(machine, dpst); }});

        // Both sides start from the same request, whose IsSet decides whether the floor stops
        // after the two queries or goes on to write.
        for (const bool isSet : {false, true}) {
            VorkalApi::LaceSettingRequest lace;
            lace.IsSet = isSet;
            lace.Enable = true;
            Register({std::string("GetSetLace ") + (isSet ? "set" : "get"), label, scenario,
                      Ours(lace, [](VorkalApi::Wrapper& wrapper,
                                    VorkalApi::LaceSettingRequest& r) { return wrapper.GetSetLace(0, r); }),
                      [lace](Machine& machine) -> Step { return Shared<LaceFloor>(machine, lace); }});
        }
    }
    return true;
}();

} // namespace
} // namespace Bench
