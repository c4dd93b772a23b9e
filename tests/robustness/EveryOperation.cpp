/*
 * Builds a list of named calls on a Wrapper by expanding the operations table, so that one loop
 * can run operations of different signatures. A row's shape selects a runner template, which is
 * instantiated with the member function and its record type and adapts them to the common
 * signature of Wrapper and Target. Runners with a record zero it, fill it through the Fill
 * overload for its type, and then let Keeping make the call and compare the bytes. No state is
 * kept between calls: each runner makes a fresh record, and the list is built anew on each
 * request.
 */
#include "robustness/EveryOperation.h"

#include "support/RecordFields.h"

namespace RobustnessTests {

namespace {

using namespace VorkalApi;

bool AnyCapability(const PowerOptimizationSettings& caps) {
    return !SupportTests::SameFields(caps, PowerOptimizationSettings{});
}

// A request each operation could act on, per record (zero-filled before): every field set that
// a failure must leave alone. A record without a filler of its own goes in as its default
// request.
template <auto Operation, class T>
void Fill(T& record) {
    // Chosen when no overload below matches the record's type. An overload added later must stand
    // above the runners, or their lookup will not find it and this one is used silently.
    record = T{};
}

template <auto Operation>
void Fill(PowerSettingsRequest& request) {
    request.IsSet = false;
    request.Setting = VKL_POWER_OPTIMIZATION_FLAG_FBC;
    request.PowerSource = VKL_POWER_SOURCE_DC;
    request.PowerPlan = VKL_POWER_OPTIMIZATION_PLAN_POWER_SAVER;
}

template <auto Operation>
void Fill(DpstSettingRequest& request) {
    request.RequestType = GetAll;
    request.PowerSource = VKL_POWER_SOURCE_DC;
    // Three different levels, with 3 lying between 2 and 5, so a level overwritten by another
    // shows in the byte comparison.
    request.DpstInfo.MinLevel = 2;
    request.DpstInfo.MaxLevel = 5;
    request.DpstInfo.Level = 3;
}

template <auto Operation>
void Fill(DisplayScalingValues& scaling) {
    scaling.ScalingType = ScalingRequestType::Custom;
    scaling.Enable = true;
    scaling.CustomScalingX = 50;
    scaling.CustomScalingY = 60;
    scaling.HardwareModeSet = true;
}

template <auto Operation>
void Fill(OverrideOutputFormatValues& format) {
    format.SupportedBPC = OverrideOutputBPCValues::ColorDepthFlag1;
    format.SupportedEncoding = OverrideOutputEncodingValues::ColorModel1;
    format.OutputBPC = OverrideOutputBPCValues::ColorDepthFlag2;
    format.OutputEncoding = OverrideOutputEncodingValues::ColorModel2;
}

// The one feature is read, all seven are written.
template <auto Operation>
void Fill(VideoSettingsRequest& request) {
    // Settled for each instantiation: true for GetSetAllVideoSettings, false for any other
    // operation that takes this record.
    request.IsSet = Operation == &Wrapper::GetSetAllVideoSettings;
    request.Setting = VKL_VIDEO_PROCESSING_FEATURE_SHARPNESS;
    request.Sharpness = {true, 7};
    request.NoiseReduction = {true, false, 9};
    request.StandardColorCorrection.Contrast = 1.5f;
    request.TotalColorCorrection.Red = 40;
    request.SkinToneEnhancement = {true, 2};
}

// One runner per shape of the operations table.
template <auto Operation, class Record>
Outcome RunList(Wrapper& wrapper, const Target&) {
    // There is no caller's record here, so recordUnchanged keeps its default of true; Record and
    // the target go unused but keep the signature the table expansion needs.
    return Outcome{!(wrapper.*Operation)().empty()};
}

template <auto Operation, class Record>
Outcome RunAdapterValue(Wrapper& wrapper, const Target& target) {
    return Outcome{AnyCapability((wrapper.*Operation)(target.adapterIndex))};
}

template <auto Operation, class Record>
Outcome RunAdapterRecord(Wrapper& wrapper, const Target& target) {
    Record record;
    // Zeroing must come before Fill, as it wipes the record's default values too, and both before
    // Keeping, which takes its copy of the bytes on entry.
    ZeroFill(record);
    Fill<Operation>(record);
    return Keeping(record, [&](Record& r) { return (wrapper.*Operation)(target.adapterIndex, r); });
}

template <auto Operation, class Record>
Outcome RunDisplayRecord(Wrapper& wrapper, const Target& target) {
    Record record;
    ZeroFill(record);
    Fill<Operation>(record);
    return Keeping(record, [&](Record& r) { return (wrapper.*Operation)(target.adapterIndex, target.displayId, r); });
}

template <auto Operation, class Record>
Outcome RunDisplay(Wrapper& wrapper, const Target& target) {
    return Outcome{(wrapper.*Operation)(target.adapterIndex, target.displayId)};
}

} // namespace

std::vector<Operation> EveryOperation() {
    // The shape is pasted onto Run, so AdapterRecord gives RunAdapterRecord, and a shape without a
    // runner does not compile.
    return {
#define VORKAL_OPERATION(name, shape, Record, needs, cName, in, out, reads, writes, throws, argument, doc)             \
    {#name, Run##shape<&Wrapper::name, Record>},
#include "wrapper/Operations.inc"
#undef VORKAL_OPERATION
    };
}

std::vector<std::string> OperationNames() {
    std::vector<std::string> names;
    // Taken from the list itself, so names and operations cannot differ in order or number.
    for (const Operation& operation : EveryOperation()) {
        names.push_back(operation.name);
    }
    return names;
}

} // namespace RobustnessTests
