// A machine's display and video settings kept as plain records: captured from a Wrapper,
// compared with another capture, and applied back, so the same settings return after a driver
// update, on the next machine of a fleet, or after someone changed them. Built on the public
// operations of Wrapper alone, at the grain they give: per adapter the on/off power features
// and display power saving for each plan and power source, local adaptive contrast and each
// video feature; per display its scaling and output format. What a machine cannot read is not
// in its capture.
//
// Adapters are matched by PCI vendor, device and revision id and name, identical adapters by
// their order (an adapter id changes across boots); displays by target id within their
// adapter. What cannot be matched is reported, never applied elsewhere.
//
// Threads: like Wrapper, the Wrapper passed in is used by the calling thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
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

// Which setting: the kind and the members it names.
struct SettingKey {
    SettingKind Kind = SettingKind::PowerFeature;
    vkl_power_optimization_flag_t Feature = VKL_POWER_OPTIMIZATION_FLAG_FBC;   // PowerFeature
    vkl_power_optimization_plan_t Plan = VKL_POWER_OPTIMIZATION_PLAN_BALANCED; // PowerFeature, Dpst*
    vkl_power_source_t Source = VKL_POWER_SOURCE_AC;                           // PowerFeature, Dpst*
    vkl_video_processing_feature_t VideoFeature = VKL_VIDEO_PROCESSING_FEATURE_FILM_MODE_DETECTION; // Video

    bool operator==(const SettingKey& other) const = default;
};

// A setting's value; only the members its kind names are meaningful.
struct SettingValue {
    bool Enable = false;
    std::uint32_t Level = 0;
    VideoSettingsRequest Video;
    DisplayScalingValues Scaling;
    OverrideOutputFormatValues OutputFormat;
};

struct Setting {
    SettingKey Key;
    SettingValue Value;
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
};

struct Profile {
    std::vector<AdapterProfile> Adapters;
};

enum class DifferenceKind : std::uint8_t {
    Differs,           // the current value is another
    NotSupported,      // the matched adapter or display has no such setting
    AdapterNotPresent, // no adapter matches the wanted one
    DisplayNotPresent, // the matched adapter has no attached display of that target id
};

// One wanted setting that the current profile does not hold as wanted.
struct SettingDifference {
    DifferenceKind Kind = DifferenceKind::Differs;
    AdapterIdentity Adapter;               // the wanted adapter
    std::optional<std::uint32_t> TargetId; // a display's setting: its target id
    SettingKey Key;
    SettingValue Wanted;
    std::optional<SettingValue> Current; // Differs
};

enum class ApplyOutcome : std::uint8_t {
    Applied,           // set, and read back as wanted
    Adjusted,          // set, but read back otherwise (clamped, or replaced by the vendor's default)
    Failed,            // the set failed: Failure tells why when the library logged it
    NotSupported,      // the matched adapter or display has no such setting
    AdapterNotPresent, // nothing was set
    DisplayNotPresent, // nothing was set
};

struct SettingResult {
    SettingDifference Difference;
    ApplyOutcome Outcome = ApplyOutcome::Applied;
    std::optional<SettingValue> Now; // read back after the set, when it could be read
    // Failed: the last failure the library logged during the set, or for the video range
    // exception operation "GetSetVideoSetting", code 0 and the exception's message.
    std::optional<LoggedFailure> Failure;
};

class VORKAL_API SettingsProfile final {
public:
    // Takes a fresh adapter and display inventory through `wrapper` (which rebuilds its handle
    // tables) and reads every setting the machine answers. REQUIRES: an open context.
    static Profile Capture(Wrapper& wrapper);

    // The settings of `wanted` that `current` lacks or holds otherwise, in the order of
    // `wanted`; empty when `current` holds every wanted setting as wanted. Settings only
    // `current` has are not listed.
    static std::vector<SettingDifference> Diff(const Profile& wanted, const Profile& current);

    // Captures the machine, sets only what differs from `wanted`, in each setting's own order of
    // steps (custom scaling in two sets when the type changes to Custom: the switch, then the
    // values; the output format's encoding before its depth), reads each back, and returns one
    // result per difference. A second Diff with a new capture then comes out empty, unless the
    // machine adjusted or refused a value. REQUIRES: an open context.
    static std::vector<SettingResult> Apply(Wrapper& wrapper, const Profile& wanted);

    // Whether two values of a setting of that key are the same setting (the members its kind
    // names; floats by their bits, so a NaN equals itself).
    static bool SameValue(const SettingKey& key, const SettingValue& a, const SettingValue& b);
};

} // namespace VorkalApi
