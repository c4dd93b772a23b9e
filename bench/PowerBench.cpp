// The power operations on one adapter of 1, 4 and 16 attached displays that support every
// power feature: the capabilities, FBC read and switched on every display, DPST read and its
// level set on the first DPST display, LACE read and switched on the first LACE display.
#include <memory>

#include "DetailsFloor.h"
#include "Pairs.h"
#include "wrapper/Records.h"

namespace Bench {

using namespace VorkalApi; // the power enumerations
namespace {

using VorkalApi::MakeRecord;

// Registers, during static initialisation, seven pairs for each display count. Each pair sets a
// call on the machine's wrapper against a floor made of DetailsFloor and the vendor calls that
// follow it. Ours turns a request and an operation into the maker that Pair wants, while the floor
// structs keep their records from one call to the next and are built once through Shared. RunPair
// refuses a pair whose sides make different vendor calls, so a floor must change together with the
// operation it mirrors.
_vkl_power_optimization_settings_t FbcRecord() {
    auto settings = MakeRecord<_vkl_power_optimization_settings_t>();
    settings.OptimizationFeature = VKL_POWER_OPTIMIZATION_FLAG_FBC;
    settings.OptimizationPlan = VKL_POWER_OPTIMIZATION_PLAN_BALANCED;
    settings.OptimizationPowerSource = VKL_POWER_SOURCE_AC;
    return settings;
}

// The details, then `Call` on every display of the row (with its own record) or on the first.
template <class Record, _vkl_result_t (*Call)(_vkl_display_output_handle_t*, Record*)>
struct DetailsThen {
    DetailsFloor details;
    std::vector<Record> records;
    // details is declared before records and so is built first, which lets the length of records
    // come from details.Count(). With everyDisplay on a row of 16 displays there are 16 copies of
    // record; without it there is one, and operator() stops after display 0.
    DetailsThen(Machine& machine, Record record, bool everyDisplay)
        : details(machine), records(everyDisplay ? details.Count() : 1, record) {}
    void operator()() {
        details();
        for (std::size_t d = 0; d < records.size(); ++d) {
            Call(details.Display(d), &records[d]);
        }
    }
};

// GetSetDpst SetLevel: the details, the first display's read, the write of the record read.
struct DpstSetFloor {
    DetailsFloor details;
    _vkl_power_optimization_settings_t record;
    explicit DpstSetFloor(Machine& machine) : details(machine) {
        record = MakeRecord<_vkl_power_optimization_settings_t>();
        record.OptimizationFeature = VKL_POWER_OPTIMIZATION_FLAG_DPST;
    }
    void operator()() {
        details();
        // The read fills the same record that the write then sends, so the write must come second.
        vklGetPowerOptimizationSetting(details.Display(0), &record);
        vklSetPowerOptimizationSetting(details.Display(0), &record);
    }
};

// GetSetLace: the details, both queries of the first display and, for a change, the write,
// with map buffers made ready.
struct LaceFloor {
    DetailsFloor details;
    bool change;
    _vkl_lace_lux_aggr_map_entry_t current[4]{};
    _vkl_lace_lux_aggr_map_entry_t sent[4]{};
    _vkl_lace_config_t first = MakeRecord<_vkl_lace_config_t>();
    _vkl_lace_config_t values = MakeRecord<_vkl_lace_config_t>();
    _vkl_lace_config_t set = MakeRecord<_vkl_lace_config_t>();
    // values and set point into this object's own arrays, so a copy would still point at the
    // arrays of the object it came from. Shared builds the floor in place on the heap and copies
    // just the pointer to it.
    LaceFloor(Machine& machine, bool change) : details(machine), change(change) {
        first.LaceGetOperation = 4;
        values.LaceGetOperation = 1;
        // The entry count and the array length go together: current and sent both have four
        // entries.
        values.MapEntryCount = 4;
        values.MapEntries = current;
        set.LaceSetOperation = 1;
        set.LaceEnabled = 1;
        set.MapEntryCount = 4;
        set.MapEntries = sent;
    }
    void operator()() {
        details();
        vklGetLACEConfig(details.Display(0), &first);
        vklGetLACEConfig(details.Display(0), &values);
        if (change) {
            vklSetLACEConfig(details.Display(0), &set);
        }
    }
};

// Works in two stages: the outer function waits for the machine, the inner one is the timed call.
// The inner lambda is mutable because the operation may take its request by non-const reference,
// so whatever it writes there is still present at the next call. It holds the machine by reference
// and must not outlive it.
template <class Request, class Operation>
std::function<Check(Machine&)> Ours(Request request, Operation operation) {
    return [request, operation](Machine& machine) -> Check {
        return [&machine, request, operation]() mutable { return operation(machine.wrapper, request); };
    };
}

const bool registered = [] {
    for (const std::uint32_t displays : kDisplayCounts) {
        const std::string label = DisplaysLabel(displays);
        const Sim::Scenario scenario = AttachedDisplays(displays);

        Register({"GetPowerOptimizationCaps", label, scenario,
                  [](Machine& machine) -> Check {
                      return [&machine] { return machine.wrapper.GetPowerOptimizationCaps(0).Lace; };
                  },
                  [](Machine& machine) -> Step { return Shared<DetailsFloor>(machine); }});

        for (const bool isSet : {false, true}) {
            VorkalApi::PowerSettingsRequest request;
            request.IsSet = isSet;
            request.Setting = VKL_POWER_OPTIMIZATION_FLAG_FBC;
            request.Enable = true;
            Register(
                {std::string("GetSetPowerOptimizationSetting ") + (isSet ? "set" : "get"), label, scenario,
                 Ours(request,
                      [](VorkalApi::Wrapper& wrapper, VorkalApi::PowerSettingsRequest& r) {
                          return wrapper.GetSetPowerOptimizationSetting(0, r);
                      }),
                 [isSet](Machine& machine) -> Step {
                     // The vendor function is a template argument, so set or get is chosen here,
                     // when the floor is built, and not in the timed call.
                     if (isSet) {
                         return Shared<DetailsThen<_vkl_power_optimization_settings_t, vklSetPowerOptimizationSetting>>(
                             machine, FbcRecord(), true);
                     }
                     return Shared<DetailsThen<_vkl_power_optimization_settings_t, vklGetPowerOptimizationSetting>>(
                         machine, FbcRecord(), true);
                 }});
        }

        VorkalApi::DpstSettingRequest dpst;
        Register({"GetSetDpst GetAll", label, scenario,
                  Ours(dpst, [](VorkalApi::Wrapper& wrapper,
                                VorkalApi::DpstSettingRequest& r) { return wrapper.GetSetDpst(0, r); }),
                  [](Machine& machine) -> Step {
                      auto record = MakeRecord<_vkl_power_optimization_settings_t>();
                      record.OptimizationFeature = VKL_POWER_OPTIMIZATION_FLAG_DPST;
                      // False gives one record, so the first display alone is read, whatever the
                      // display count.
                      return Shared<DetailsThen<_vkl_power_optimization_settings_t, vklGetPowerOptimizationSetting>>(
                          machine, record, false);
                  }});
        // Ours has already copied dpst for the GetAll pair, so the changes here reach the SetLevel
        // pair alone.
        dpst.RequestType = VorkalApi::SetLevel;
        dpst.DpstInfo.Level = 60;
        Register({"GetSetDpst SetLevel", label, scenario,
                  Ours(dpst, [](VorkalApi::Wrapper& wrapper,
                                VorkalApi::DpstSettingRequest& r) { return wrapper.GetSetDpst(0, r); }),
                  [](Machine& machine) -> Step { return Shared<DpstSetFloor>(machine); }});

        for (const bool isSet : {false, true}) {
            VorkalApi::LaceSettingRequest lace;
            lace.IsSet = isSet;
            lace.Enable = true;
            Register({std::string("GetSetLace ") + (isSet ? "set" : "get"), label, scenario,
                      Ours(lace, [](VorkalApi::Wrapper& wrapper,
                                    VorkalApi::LaceSettingRequest& r) { return wrapper.GetSetLace(0, r); }),
                      [isSet](Machine& machine) -> Step { return Shared<LaceFloor>(machine, isSet); }});
        }
    }
    return true;
}();

} // namespace
} // namespace Bench
