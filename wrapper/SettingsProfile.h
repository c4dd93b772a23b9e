// A machine's display and video settings kept as plain records: captured from a Wrapper,
// compared with another capture, and applied back, so the same settings return after a driver
// update, on the next machine of a fleet, or after someone changed them. Built on the public
// operations of Wrapper, at the grain they give, and on what Diagnostics tells of them (the
// video ranges a set tests, the adapters whose display listing failed): per adapter the on/off
// power features and display power saving for each plan and power source, local adaptive
// contrast and each video feature; per display its scaling and output format. What a machine
// cannot read is not in its capture.
//
// Adapters are matched by PCI vendor and device id first (an adapter id changes across boots);
// among those by revision id and name, and identical ones by their order. When none of a
// profile's adapters of those ids has the revision and name of one of the machine's, as after a
// driver update that bumped the revision or renamed the adapter, the i-th of the profile's
// adapters of those ids matches the i-th of the machine's, and the match says what differs
// (AdapterMatch). AdapterMatching::Exact keeps the strict rule: ids, revision, name and order
// alike. Displays are matched by target id within their adapter. What cannot be matched is
// reported, never applied elsewhere. A failed listing is
// never taken for absence: a failed adapter listing fails the capture (and sets nothing), and
// the display settings of an adapter whose display listing failed are reported as unknown.
//
// A setting names the fields of its value that it sets (SettingValue::Named): Diff compares those
// alone, and Apply sends them merged into the value the machine reports, so what a profile
// leaves out keeps the machine's value.
//
// Apply reports what happened to each setting (Judge decides it, for every caller that sets a
// setting), and keeps what it replaced as a profile, which Revert sets back.
//
// Threads: like Wrapper, the Wrapper passed in is used by the calling thread only. The static
// functions that take no Wrapper may be called from any thread. Apply and Revert judge each set
// by the failures the calling thread logged during it: another thread's never count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "shared/Export.h"
#include "wrapper/Diagnostics.h"
#include "wrapper/Wrapper.h"

namespace VorkalApi {

enum class SettingKind : std::uint8_t {
    PowerFeature, // adapter: FBC, PSR or LRR (Feature) on or off for Plan and Source: Enable
    DpstEnable,   // adapter: display power saving on or off for Plan and Source: Enable
    DpstLevel,    // adapter: its level for Plan and Source: Level
    DpstEpsm,     // adapter: its EPSM sub-mode for Plan and Source: Enable
    Lace,         // adapter: local adaptive contrast: Enable
    Video,        // adapter: one video feature (VideoFeature): that feature's record of Video
    Scaling,      // display: Scaling.ScalingType and Enable, and the custom values for Custom
    OutputFormat, // display: OutputFormat.OutputBPC and OutputEncoding
};

// Which setting: the kind and the members it names. Two keys are the same setting when their
// kinds and the members the kind names are equal; the others are not looked at.
struct SettingKey {
    SettingKind Kind = SettingKind::PowerFeature;
    vkl_power_optimization_flag_t Feature = VKL_POWER_OPTIMIZATION_FLAG_FBC;   // PowerFeature
    vkl_power_optimization_plan_t Plan = VKL_POWER_OPTIMIZATION_PLAN_BALANCED; // PowerFeature, Dpst*
    vkl_power_source_t Source = VKL_POWER_SOURCE_AC;                           // PowerFeature, Dpst*
    vkl_video_processing_feature_t VideoFeature = VKL_VIDEO_PROCESSING_FEATURE_FILM_MODE_DETECTION; // Video

    bool operator==(const SettingKey& other) const {
        const bool power = Kind == SettingKind::PowerFeature;
        const bool planned =
            power || Kind == SettingKind::DpstEnable || Kind == SettingKind::DpstLevel || Kind == SettingKind::DpstEpsm;
        return Kind == other.Kind && (!power || Feature == other.Feature) &&
               (!planned || (Plan == other.Plan && Source == other.Source)) &&
               (Kind != SettingKind::Video || VideoFeature == other.VideoFeature);
    }
};

// Which fields of a setting's value are named: bit i for the i-th of SettingsProfile::Fields.
using FieldSet = std::uint32_t;
inline constexpr FieldSet kEveryField = ~FieldSet{0};

// A setting's value; only the members its kind names are meaningful, and of those only the fields
// in Named: a profile changes only what it names, and what it leaves out keeps the value the
// machine has when the setting is set. A capture names every field it read and can set back (a
// scaling's custom values only for Custom, its Enable only when on: a set always turns it on).
struct SettingValue {
    bool Enable = false;
    std::uint32_t Level = 0;
    VideoSettingsRequest Video;
    DisplayScalingValues Scaling;
    OverrideOutputFormatValues OutputFormat;
    FieldSet Named = kEveryField;
};

// One field of a setting's value, reached in a value.
using FieldRef = std::variant<bool*, std::uint32_t*, float*, ScalingRequestType*, OverrideOutputBPCValues*,
                              OverrideOutputEncodingValues*>;
struct SettingField {
    const char* Name; // the public record's field: "Enable", "Brightness", "ScalingType"
    FieldRef (*In)(SettingValue& value);
};

struct Setting {
    SettingKey Key;
    SettingValue Value;
};

// Why a setting's value cannot be set as it names it: the field of SettingsProfile::Fields it is
// about (their count: none of them), and why.
struct SettingRefusal {
    std::size_t Field = 0;
    std::u16string Reason;
};

// What identifies an adapter from one boot or machine to the next.
struct AdapterIdentity {
    std::uint32_t VendorId = 0;
    std::uint32_t DeviceId = 0;
    std::uint32_t RevisionId = 0;
    std::u16string Name;
    std::uint32_t Ordinal = 0; // among the adapters of the same ids and name, in enumeration order
};

struct DisplayProfile {
    std::uint32_t TargetId = 0;
    std::vector<Setting> Settings;
};

struct AdapterProfile {
    AdapterIdentity Identity;
    std::uint32_t AdapterIndex = 0; // where it was captured; not used for matching
    LUID AdapterId;                 // likewise
    std::vector<Setting> Settings;
    std::vector<DisplayProfile> Displays;
    // A capture whose display listing of this adapter logged a failure: Displays may lack some
    // of its displays, so a display missing from them is unknown, not absent.
    std::optional<LoggedFailure> DisplaysFailure;
};

struct Profile {
    std::vector<AdapterProfile> Adapters;
};

enum class DifferenceKind : std::uint8_t {
    Differs,           // the current value is another
    NotSupported,      // the matched adapter or display has no such setting
    AdapterNotPresent, // no adapter matches the wanted one
    DisplayNotPresent, // the matched adapter has no attached display of that target id
    DisplaysUnknown,   // the matched adapter's display listing failed (Failure): a display it did not
                       // list, or an adapter setting it lacks (the power features are the adapter's
                       // through its displays), is unknown
};

// How the adapters of a wanted profile find those of the current one.
enum class AdapterMatching : std::uint8_t {
    ByIds, // vendor and device id, then revision and name, then order; else the i-th of those ids
    Exact, // vendor, device and revision id, name and order alike
};

// How a wanted adapter was matched.
struct AdapterMatch {
    enum class Kind : std::uint8_t {
        None,  // no adapter of the current profile matches
        Exact, // ids, revision, name and order alike
        ByIds, // the same vendor and device id, and the same place among the adapters of those
               // ids; its revision or name differs: Differences
    };
    Kind MatchKind = Kind::None;
    AdapterIdentity Matched;    // the current profile's adapter (Exact, ByIds)
    std::u16string Differences; // ByIds: "revision 12 is now 13", "name \"A\" is now \"B\"", by "; "
};

// One wanted setting that the current profile does not hold as wanted.
struct SettingDifference {
    DifferenceKind Kind = DifferenceKind::Differs;
    AdapterIdentity Adapter;               // the wanted adapter
    std::optional<std::uint32_t> TargetId; // a display's setting: its target id
    SettingKey Key;
    SettingValue Wanted;
    std::optional<SettingValue> Current;  // Differs
    std::optional<LoggedFailure> Failure; // DisplaysUnknown: the display listing's failure
    AdapterMatch Match;                   // how the wanted adapter was matched (None: AdapterNotPresent)
};

enum class ApplyOutcome : std::uint8_t {
    Applied,           // set, and read back as expected and as wanted
    Adjusted,          // set, and read back as expected but not as wanted (clamped, the vendor's
                       // default), or as another value: Now names it
    Failed,            // the operation answered false or one of its set calls failed: Failure
    NotSupported,      // the matched adapter or display has no such setting
    AdapterNotPresent, // nothing was set
    DisplayNotPresent, // nothing was set
    NotTaken,          // set without a failure, but read back as before, not as expected
    DisplaysUnknown,   // nothing was set: the adapter's display listing failed (Failure)
};

struct SettingResult {
    SettingDifference Difference;
    ApplyOutcome Outcome = ApplyOutcome::Applied;
    std::optional<SettingValue> Now;      // read back after the set, when it could be read
    std::optional<SettingValue> Expected; // what the set sends by its operation's rules
    // Failed (always given): the set call's failure line when one failed (the first), else the
    // last failure the library logged during the set; when it logged none, what is known: the
    // setting's operation, code 0 and "the set answered false without a reason logged" (or
    // "the value could not be read back, without a reason logged"); for the video range
    // exception operation "GetSetVideoSetting", code 0 and the exception's message. A set that
    // succeeded but whose read-back failed is Failed with the read's failure. DisplaysUnknown:
    // the display listing's failure.
    std::optional<LoggedFailure> Failure;
    // The other failures logged while the setting was set and read back: those of the
    // operation's preparatory reads and of its walk over the displays, which do not make the
    // set fail.
    std::vector<LoggedFailure> Warnings;
};

// What Apply and Revert did.
struct ApplyReport {
    // The adapter listing of the run's own capture failed: nothing was set and Results is empty.
    std::optional<LoggedFailure> InventoryFailure;
    std::vector<SettingResult> Results;
    // The values the run replaced, as the capture before it read them, by the adapters and
    // displays as the machine has them: one setting for each result that made a set call
    // (Applied, Adjusted, NotTaken and Failed), in the order they were set.
    Profile Undo;
};

// The outcome of one setting's set calls, as Judge decides it.
struct Judgement {
    ApplyOutcome Outcome = ApplyOutcome::Applied; // Applied, Adjusted, NotTaken or Failed
    std::optional<LoggedFailure> Failure;         // Failed: as SettingResult's
    std::vector<LoggedFailure> Warnings;          // the failures that did not make it fail
};

class VORKAL_API SettingsProfile final {
public:
    // Takes a fresh adapter and display inventory through `wrapper` (which rebuilds its handle
    // tables) and reads every setting the machine answers. Nothing when the adapter listing
    // failed (its failure is the thread's last, Diagnostics::LastFailure); a machine that
    // answers "no adapter" gives an empty profile. An adapter whose display listing logged a
    // failure carries it (AdapterProfile::DisplaysFailure). REQUIRES: an open context.
    static std::optional<Profile> Capture(Wrapper& wrapper);

    // How each adapter of `wanted` matches one of `current`, in the order of `wanted` (see the
    // top of this file).
    static std::vector<AdapterMatch> MatchAdapters(const Profile& wanted, const Profile& current,
                                                   AdapterMatching matching = AdapterMatching::ByIds);

    // The settings of `wanted` that `current` lacks or holds otherwise, in the order of
    // `wanted`; empty when `current` holds every wanted setting as wanted. Settings only
    // `current` has are not listed. Each carries how its adapter was matched.
    static std::vector<SettingDifference> Diff(const Profile& wanted, const Profile& current,
                                               AdapterMatching matching = AdapterMatching::ByIds);

    // Captures the machine, sets only what differs from `wanted`, in each setting's own order of
    // steps (custom scaling in two sets when the type changes to Custom: the switch, then the
    // values; the output format's encoding before its depth), reads each back, and gives one
    // result per difference, judged by Judge. A second Diff with a new capture then comes out
    // empty, unless the machine adjusted or refused a value. When the capture's adapter listing
    // fails nothing is set and the report carries that failure. REQUIRES: an open context.
    static ApplyReport Apply(Wrapper& wrapper, const Profile& wanted,
                             AdapterMatching matching = AdapterMatching::ByIds);

    // Sets back the values of `undo` (an ApplyReport's Undo) in the reverse of their order, each
    // only when the machine holds it otherwise now, each with its own result; the report's Undo
    // holds what the revert replaced in turn. REQUIRES: an open context.
    static ApplyReport Revert(Wrapper& wrapper, const Profile& undo);

    // What one set call of the setting's operation with `sent` leaves, by the operation's rules,
    // on the adapter at `adapterIndex` whose value is `before`: a DPST level is the one sent
    // moved into the level range the display reports, as GetSetDpst moves it; a noise reduction level
    // and a colour correction value outside the vendor's range are that range's default;
    // adaptive contrast's coexistence is false where the adapter does not support it; scaling
    // is always enabled, a switch to Custom from another type brings 100 x 100, and other types
    // carry no custom values; an output format's depth goes without bit 1 and keeps the
    // encoding, or, with the depth None, the encoding's lowest bit (none: model 0) comes with a
    // depth the display picks, which no read tells beforehand: the expected depth is then None,
    // and SameExpected compares the encoding only. Reads the ranges as the set reads them (a
    // read's failure is logged as the operations log it); where they cannot be read, the value
    // is the one sent.
    static SettingValue Expected(Wrapper& wrapper, std::uint32_t adapterIndex, const SettingKey& key,
                                 const SettingValue& before, const SettingValue& sent);

    // The one judge of a setting's set: `answered`, whether every set call of the operation
    // answered true; `logged`, every failure the library logged from the first set call to the
    // end of the read-back, in order; `before`, the value read before; `now`, the value read
    // back (none when the read failed).
    //  - Failed: the operation answered false, or it logged a failure of one of its own set
    //    calls (a description that begins "Failed to Set" or "Failed: SetOverrideOutputFormat:
    //    vklGetSetWireFormat: Set", or is "Set error"; GetSetPowerOptimizationSetting acts on
    //    every display and fails when any display's set does); or the value cannot be read back.
    //    Failure: that set call's line, else the last line logged.
    //  - NotTaken: read back as before, and not as expected.
    //  - Applied: read back as expected and as wanted.
    //  - Adjusted: read back as expected but not as wanted, or as another value.
    // Only the fields `wanted` names are compared with it and with `expected`; a field it leaves
    // out that reads back otherwise than `before` (the depth an encoding brings) makes it
    // Adjusted. Every logged failure that is not the Failure is a warning: preparatory reads and
    // the walk over the displays log lines that do not make the set fail.
    static Judgement Judge(const SettingKey& key, bool answered, const std::vector<LoggedFailure>& logged,
                           const SettingValue& before, const SettingValue& wanted, const SettingValue& expected,
                           const std::optional<SettingValue>& now);

    // The fields of a value of a setting of that key, in its record's order: one ("Enable" or
    // "Level") for a power feature, display power saving and local adaptive contrast; the
    // feature's record for a video feature; ScalingType, Enable, CustomScalingX and
    // CustomScalingY; OutputBPC and OutputEncoding.
    static std::span<const SettingField> Fields(const SettingKey& key);

    // The fields of Fields(key) that `value` names: its Named, where kEveryField is every field a
    // capture names (see SettingValue).
    static FieldSet NamedFields(const SettingKey& key, const SettingValue& value);

    // Why `value` cannot be set (nothing when it can): it names none of its fields; a scaling
    // names Enable false (its set always turns scaling on) or custom values without naming the
    // type Custom. A profile document holding one is refused, as is the C interface's setting.
    static std::optional<SettingRefusal> Refuse(const SettingKey& key, const SettingValue& value);

    // `current` with the fields `wanted` names taken from `wanted`: what a set of `wanted` sends.
    // Names every field.
    static SettingValue Merged(const SettingKey& key, const SettingValue& current, const SettingValue& wanted);

    // Whether two values of a setting of that key are the same setting in the fields of `fields`
    // (floats by their bits, so a NaN equals itself; a scaling's custom values only where both
    // are Custom).
    static bool SameValue(const SettingKey& key, const SettingValue& a, const SettingValue& b,
                          FieldSet fields = kEveryField);

    // Whether `now` is what Expected gave in the fields of `fields`: SameValue, except that for an
    // output format whose expected depth is None the depth is not compared.
    static bool SameExpected(const SettingKey& key, const SettingValue& expected, const SettingValue& now,
                             FieldSet fields = kEveryField);
};

} // namespace VorkalApi
