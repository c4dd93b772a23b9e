/*
 * Captures the settings of adapters and their displays into a profile, compares two profiles, and
 * sets on the machine what differs from a wanted one. Capture asks the Wrapper for one setting at
 * a time and keeps those that answer, so a setting missing from a profile means it could not be
 * read. Diff works on two profiles alone, matching adapters by identity, displays by target id and
 * settings by key. Apply captures the present state, runs Diff against it, sends a set for what
 * differs and reads the value back to judge the outcome. SameValue is the one test of equality
 * that Diff and Apply share.
 */
#include "wrapper/SettingsProfile.h"

#include <bit>
#include <initializer_list>

namespace VorkalApi {
namespace {

// DPST and LACE are left out because they have setting kinds and operations of their own. With
// three plans and two sources these features make at most 3 x 3 x 2 = 18 settings per adapter. A
// feature added here also needs a branch in the `supported` lambda of CaptureAdapter.
constexpr vkl_power_optimization_flag_t kOnOffFeatures[] = {
    VKL_POWER_OPTIMIZATION_FLAG_FBC, VKL_POWER_OPTIMIZATION_FLAG_PSR, VKL_POWER_OPTIMIZATION_FLAG_LRR};
// The MAX enumerator is a bound and not a plan, so it must stay out of this list; the same goes
// for the sources below.
constexpr vkl_power_optimization_plan_t kPlans[] = {VKL_POWER_OPTIMIZATION_PLAN_BALANCED,
                                                    VKL_POWER_OPTIMIZATION_PLAN_HIGH_PERFORMANCE,
                                                    VKL_POWER_OPTIMIZATION_PLAN_POWER_SAVER};
constexpr vkl_power_source_t kSources[] = {VKL_POWER_SOURCE_AC, VKL_POWER_SOURCE_DC};
// The features with an operation of their own, in the vendor's order.
constexpr vkl_video_processing_feature_t kVideoFeatures[] = {
    VKL_VIDEO_PROCESSING_FEATURE_FILM_MODE_DETECTION,
    VKL_VIDEO_PROCESSING_FEATURE_NOISE_REDUCTION,
    VKL_VIDEO_PROCESSING_FEATURE_SHARPNESS,
    VKL_VIDEO_PROCESSING_FEATURE_ADAPTIVE_CONTRAST_ENHANCEMENT,
    VKL_VIDEO_PROCESSING_FEATURE_STANDARD_COLOR_CORRECTION,
    VKL_VIDEO_PROCESSING_FEATURE_TOTAL_COLOR_CORRECTION,
    VKL_VIDEO_PROCESSING_FEATURE_SKIN_TONE_ENHANCEMENT,
};

// Leaves the fields the kind does not use at their defaults. MatchSetting finds settings by
// comparing keys, so such fields must get the same filler on every capture or equal settings would
// not meet.
SettingKey KeyOf(SettingKind kind) {
    SettingKey key;
    key.Kind = kind;
    return key;
}

SettingKey VideoKey(vkl_video_processing_feature_t feature) {
    SettingKey key = KeyOf(SettingKind::Video);
    key.VideoFeature = feature;
    return key;
}

// Fills one member and leaves the others at their defaults; SameValue looks just at the members
// the key's kind uses, so the rest do not disturb a comparison.
SettingValue EnableValue(bool enable) {
    SettingValue value;
    value.Enable = enable;
    return value;
}

SettingValue LevelValue(std::uint32_t level) {
    SettingValue value;
    value.Level = level;
    return value;
}

// Compares bit patterns, not numbers: 0.0f (0x00000000) and -0.0f (0x80000000) count as different,
// while a NaN equals a NaN of the same bits. With a plain == a NaN would differ from itself and be
// reported on each Diff.
bool SameFloat(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Compares just the members that belong to `feature`. The request has room for the other features
// too, but a capture reads one feature per request, so the rest carries no captured state.
bool SameVideo(vkl_video_processing_feature_t feature, const VideoSettingsRequest& a, const VideoSettingsRequest& b) {
    switch (feature) {
        case VKL_VIDEO_PROCESSING_FEATURE_FILM_MODE_DETECTION:
            return a.FilmModeDetection.Enable == b.FilmModeDetection.Enable;
        case VKL_VIDEO_PROCESSING_FEATURE_NOISE_REDUCTION:
            return a.NoiseReduction.Enable == b.NoiseReduction.Enable &&
                   a.NoiseReduction.AutoDetect == b.NoiseReduction.AutoDetect &&
                   a.NoiseReduction.Level == b.NoiseReduction.Level;
        case VKL_VIDEO_PROCESSING_FEATURE_SHARPNESS:
            return a.Sharpness.Enable == b.Sharpness.Enable && a.Sharpness.Value == b.Sharpness.Value;
        case VKL_VIDEO_PROCESSING_FEATURE_ADAPTIVE_CONTRAST_ENHANCEMENT:
            return a.AdaptiveContrastEnhancement.Enable == b.AdaptiveContrastEnhancement.Enable &&
                   a.AdaptiveContrastEnhancement.Coexistence == b.AdaptiveContrastEnhancement.Coexistence &&
                   a.AdaptiveContrastEnhancement.Value == b.AdaptiveContrastEnhancement.Value;
        case VKL_VIDEO_PROCESSING_FEATURE_STANDARD_COLOR_CORRECTION: {
            const StandardColorCorrectionValues& x = a.StandardColorCorrection;
            const StandardColorCorrectionValues& y = b.StandardColorCorrection;
            return x.Enable == y.Enable && SameFloat(x.Brightness, y.Brightness) && SameFloat(x.Contrast, y.Contrast) &&
                   SameFloat(x.Hue, y.Hue) && SameFloat(x.Saturation, y.Saturation);
        }
        case VKL_VIDEO_PROCESSING_FEATURE_TOTAL_COLOR_CORRECTION: {
            const TotalColorCorrectionValues& x = a.TotalColorCorrection;
            const TotalColorCorrectionValues& y = b.TotalColorCorrection;
            return x.Enable == y.Enable && x.Red == y.Red && x.Green == y.Green && x.Blue == y.Blue &&
                   x.Cyan == y.Cyan && x.Magenta == y.Magenta && x.Yellow == y.Yellow;
        }
        case VKL_VIDEO_PROCESSING_FEATURE_SKIN_TONE_ENHANCEMENT:
            return a.SkinToneEnhancement.Enable == b.SkinToneEnhancement.Enable &&
                   a.SkinToneEnhancement.Value == b.SkinToneEnhancement.Value;
        // A feature without a case counts as equal, so Diff would stay silent about it when both
        // profiles hold it. A feature added to kVideoFeatures therefore needs a case here.
        default:
            return true;
    }
}

// The adapter's index and LUID are left out on purpose: the index is a position in the current
// handle table, and a LUID is not kept across a restart, so neither can recognise an adapter in a
// stored profile. Ordinal separates adapters that agree in the other four fields.
bool SameIdentity(const AdapterIdentity& a, const AdapterIdentity& b) {
    return a.VendorId == b.VendorId && a.DeviceId == b.DeviceId && a.RevisionId == b.RevisionId && a.Name == b.Name &&
           a.Ordinal == b.Ordinal;
}

// ---- Reading one setting ------------------------------------------------------------------

// The setting's value on the adapter (or the display with `targetId`), or none when the
// operation does not answer.
std::optional<SettingValue> Read(Wrapper& wrapper, std::uint32_t adapterIndex, std::uint32_t targetId,
                                 const SettingKey& key) {
    // Serves both Capture and the read-back in ApplyOne, so the two yield values of the same form.
    // `targetId` matters to Scaling and OutputFormat alone; adapter settings pass 0 there.
    SettingValue value;
    switch (key.Kind) {
        case SettingKind::PowerFeature: {
            PowerSettingsRequest request;
            request.Setting = key.Feature;
            request.PowerPlan = key.Plan;
            request.PowerSource = key.Source;
            if (!wrapper.GetSetPowerOptimizationSetting(adapterIndex, request)) {
                return std::nullopt;
            }
            // The operation answers inside the request it was given, so the result is taken from
            // there after the call.
            value.Enable = request.Enable;
            return value;
        }
        case SettingKind::DpstEnable:
        case SettingKind::DpstLevel:
        case SettingKind::DpstEpsm: {
            DpstSettingRequest request;
            request.PowerPlan = key.Plan;
            request.PowerSource = key.Source;
            if (!wrapper.GetSetDpst(adapterIndex, request)) {
                return std::nullopt;
            }
            // One record answers for the three DPST kinds, and the key's kind picks the part
            // wanted. For DpstLevel the Enable member receives the EPSM switch, which does no harm
            // because SameValue compares just Level for that kind.
            value.Enable = key.Kind == SettingKind::DpstEnable ? request.DpstEnable : request.DpstInfo.EpsmEnable;
            value.Level = key.Kind == SettingKind::DpstLevel ? request.DpstInfo.Level : 0;
            return value;
        }
        case SettingKind::Lace: {
            LaceSettingRequest request;
            if (!wrapper.GetSetLace(adapterIndex, request)) {
                return std::nullopt;
            }
            value.Enable = request.Enable;
            return value;
        }
        case SettingKind::Video: {
            // One feature at a time: the all-features call answers only for the last one.
            value.Video.Setting = key.VideoFeature;
            if (!wrapper.GetSetVideoSetting(adapterIndex, value.Video)) {
                return std::nullopt;
            }
            return value;
        }
        case SettingKind::Scaling:
            // The custom values are read only for Custom, so they stay zero for any other type.
            if (!wrapper.GetCurrentScaling(adapterIndex, targetId, value.Scaling)) {
                return std::nullopt;
            }
            // Cleared so that a profile holds the scaling itself and a later set built from it
            // does not carry over a flag from the read.
            value.Scaling.HardwareModeSet = false;
            return value;
        case SettingKind::OutputFormat:
            if (!wrapper.GetOverrideOutputFormat(adapterIndex, targetId, value.OutputFormat)) {
                return std::nullopt;
            }
            // The supported sets tell what the display can do, not what is set. They are blanked
            // to keep them out of the profile, and SameValue does not look at them.
            value.OutputFormat.SupportedBPC = OverrideOutputBPCValues::None;
            value.OutputFormat.SupportedEncoding = OverrideOutputEncodingValues::None;
            return value;
    }
    // Reached just when Kind holds a value outside the cases above; the setting is then treated as
    // one that does not answer.
    return std::nullopt;
}

void Keep(std::vector<Setting>& settings, Wrapper& wrapper, std::uint32_t adapterIndex, std::uint32_t targetId,
          const SettingKey& key) {
    // A setting that does not answer is dropped without an error. When the other profile holds it,
    // Diff later reports it as NotSupported.
    if (std::optional<SettingValue> value = Read(wrapper, adapterIndex, targetId, key)) {
        settings.push_back({key, *value});
    }
}

std::vector<Setting> CaptureAdapter(Wrapper& wrapper, std::uint32_t adapterIndex) {
    std::vector<Setting> settings;
    // The capabilities decide which power settings are asked for at all, which spares calls for
    // features the adapter lacks. Video features have no such flag here and are simply tried.
    const PowerOptimizationSettings caps = wrapper.GetPowerOptimizationCaps(adapterIndex);
    // Whatever is neither FBC nor PSR is answered with the LRR flag, which is right just as long
    // as kOnOffFeatures holds these three.
    const auto supported = [&caps](vkl_power_optimization_flag_t feature) {
        return feature == VKL_POWER_OPTIMIZATION_FLAG_FBC   ? caps.Fbc
               : feature == VKL_POWER_OPTIMIZATION_FLAG_PSR ? caps.Psr
                                                            : caps.Lrr;
    };
    for (vkl_power_optimization_flag_t feature : kOnOffFeatures) {
        for (vkl_power_optimization_plan_t plan : kPlans) {
            for (vkl_power_source_t source : kSources) {
                if (supported(feature)) {
                    // The video feature in the key is mere filler for a power setting. Displays
                    // play no part either, hence the target id 0.
                    Keep(settings, wrapper, adapterIndex, 0,
                         {SettingKind::PowerFeature, feature, plan, source,
                          VKL_VIDEO_PROCESSING_FEATURE_FILM_MODE_DETECTION});
                }
            }
        }
    }
    if (caps.Dpst) {
        for (vkl_power_optimization_plan_t plan : kPlans) {
            for (vkl_power_source_t source : kSources) {
                // One read gives the three; each is a setting of its own, with a set of its own.
                DpstSettingRequest request;
                request.PowerPlan = plan;
                request.PowerSource = source;
                if (wrapper.GetSetDpst(adapterIndex, request)) {
                    // The same key is reused for the three settings with just its Kind changed, so
                    // one successful read adds three entries: six plan and source pairs give up to
                    // 18.
                    SettingKey key{SettingKind::DpstEnable, VKL_POWER_OPTIMIZATION_FLAG_DPST, plan, source,
                                   VKL_VIDEO_PROCESSING_FEATURE_FILM_MODE_DETECTION};
                    settings.push_back({key, EnableValue(request.DpstEnable)});
                    key.Kind = SettingKind::DpstLevel;
                    settings.push_back({key, LevelValue(request.DpstInfo.Level)});
                    key.Kind = SettingKind::DpstEpsm;
                    settings.push_back({key, EnableValue(request.DpstInfo.EpsmEnable)});
                }
            }
        }
    }
    if (caps.Lace) {
        Keep(settings, wrapper, adapterIndex, 0, KeyOf(SettingKind::Lace));
    }
    for (vkl_video_processing_feature_t feature : kVideoFeatures) {
        Keep(settings, wrapper, adapterIndex, 0, VideoKey(feature));
    }
    return settings;
}

// ---- Matching -----------------------------------------------------------------------------

const AdapterProfile* MatchAdapter(const Profile& profile, const AdapterIdentity& identity) {
    for (const AdapterProfile& adapter : profile.Adapters) {
        if (SameIdentity(adapter.Identity, identity)) {
            return &adapter;
        }
    }
    return nullptr;
}

const DisplayProfile* MatchDisplay(const AdapterProfile& adapter, std::uint32_t targetId) {
    for (const DisplayProfile& display : adapter.Displays) {
        if (display.TargetId == targetId) {
            return &display;
        }
    }
    return nullptr;
}

const Setting* MatchSetting(const std::vector<Setting>& settings, const SettingKey& key) {
    for (const Setting& setting : settings) {
        if (setting.Key == key) {
            return &setting;
        }
    }
    return nullptr;
}

// Walks the wanted settings alone: one that exists just in `current` is not reported. A null
// `current` means that the adapter or display was not found, and each wanted setting is then
// listed with the kind given as `absent`.
void DiffSettings(std::vector<SettingDifference>& differences, const AdapterIdentity& adapter,
                  std::optional<std::uint32_t> targetId, const std::vector<Setting>& wanted,
                  const std::vector<Setting>* current, DifferenceKind absent) {
    for (const Setting& setting : wanted) {
        const Setting* found = current != nullptr ? MatchSetting(*current, setting.Key) : nullptr;
        if (found != nullptr && SettingsProfile::SameValue(setting.Key, setting.Value, found->Value)) {
            continue;
        }
        SettingDifference difference{found != nullptr ? DifferenceKind::Differs : absent,
                                     adapter,
                                     targetId,
                                     setting.Key,
                                     setting.Value,
                                     std::nullopt};
        // Current stays empty for an absent setting. Apply relies on the reverse, that a Differs
        // entry has it filled.
        if (found != nullptr) {
            difference.Current = found->Value;
        }
        differences.push_back(std::move(difference));
    }
}

// ---- Applying one setting -----------------------------------------------------------------

struct Attempt {
    bool set = false;
    std::optional<LoggedFailure> failure;
};

// One set call of the setting's operation with the wanted value.
Attempt SetOnce(Wrapper& wrapper, std::uint32_t adapterIndex, std::uint32_t targetId, const SettingKey& key,
                const SettingValue& wanted) {
    // Clears the record first, so that a failure read after the call belongs to this call and not
    // to an earlier one.
    Diagnostics::ClearLastFailure();
    Attempt attempt;
    switch (key.Kind) {
        case SettingKind::PowerFeature: {
            // The request takes the source before the plan, the reverse of the order in
            // SettingKey. The two are distinct enum types, so swapping them does not compile.
            PowerSettingsRequest request{true, key.Feature, key.Source, key.Plan, wanted.Enable};
            attempt.set = wrapper.GetSetPowerOptimizationSetting(adapterIndex, request);
            break;
        }
        case SettingKind::DpstEnable:
        case SettingKind::DpstLevel:
        case SettingKind::DpstEpsm: {
            DpstSettingRequest request;
            request.RequestType = key.Kind == SettingKind::DpstEnable  ? SetDpst
                                  : key.Kind == SettingKind::DpstLevel ? SetLevel
                                                                       : SetEpsm;
            request.PowerPlan = key.Plan;
            request.PowerSource = key.Source;
            request.DpstEnable = wanted.Enable;
            request.DpstInfo.EpsmEnable = wanted.Enable;
            request.DpstInfo.Level = wanted.Level;
            attempt.set = wrapper.GetSetDpst(adapterIndex, request);
            break;
        }
        case SettingKind::Lace: {
            LaceSettingRequest request{true, wanted.Enable};
            attempt.set = wrapper.GetSetLace(adapterIndex, request);
            break;
        }
        case SettingKind::Video: {
            // The stored value came from a read request, so it is copied and turned into a set;
            // the feature is written again from the key, which decides what is set.
            VideoSettingsRequest request = wanted.Video;
            request.IsSet = true;
            request.Setting = key.VideoFeature;
            try {
                attempt.set = wrapper.GetSetVideoSetting(adapterIndex, request);
            } catch (const VideoRangeException& e) {
                // A value out of range arrives as an exception, not as a logged failure. It is
                // turned into one here so that a single bad value does not end Apply and lose the
                // results gathered so far. The text is widened char by char, which is correct for
                // ASCII.
                const std::string what = e.what();
                attempt.failure = LoggedFailure{u"GetSetVideoSetting", 0, std::u16string(what.begin(), what.end())};
                return attempt;
            }
            break;
        }
        case SettingKind::Scaling: {
            DisplayScalingValues request = wanted.Scaling;
            attempt.set = wrapper.SetCurrentScaling(adapterIndex, targetId, request);
            break;
        }
        case SettingKind::OutputFormat: {
            OverrideOutputFormatValues request = wanted.OutputFormat;
            attempt.set = wrapper.SetOverrideOutputFormat(adapterIndex, targetId, request);
            break;
        }
    }
    // A set that reports failure without having logged one leaves the reason as whatever
    // LastFailure gives after the clearing above.
    if (!attempt.set) {
        attempt.failure = Diagnostics::LastFailure();
    }
    return attempt;
}

// Sets the setting from `current` to `wanted` in the steps its operation needs; fills the
// outcome, the value read back and the failure.
void ApplyOne(Wrapper& wrapper, std::uint32_t adapterIndex, std::uint32_t targetId, const SettingValue& current,
              SettingResult& result) {
    // These references, and `current` as Apply passes it, point into `result`. The function
    // therefore writes just Outcome, Failure and Now, and must not touch Difference while they are
    // in use.
    const SettingKey& key = result.Difference.Key;
    const SettingValue& wanted = result.Difference.Wanted;
    std::vector<SettingValue> steps;
    // Suppose another encoding and 10 bits are wanted. The first step sends the encoding with
    // depth None; if the display then reads back 8 bits, the second sends 10 bits with encoding
    // None, and if it already reads 10, the loop below stops after one step.
    if (key.Kind == SettingKind::OutputFormat &&
        wanted.OutputFormat.OutputEncoding != current.OutputFormat.OutputEncoding) {
        // The encoding first: its set brings the lowest depth of the display's model, and the
        // depth follows when that is not the one wanted.
        SettingValue encoding = wanted;
        encoding.OutputFormat.OutputBPC = OverrideOutputBPCValues::None;
        steps.push_back(encoding);
        if (wanted.OutputFormat.OutputBPC != OverrideOutputBPCValues::None) {
            SettingValue depth = wanted;
            depth.OutputFormat.OutputEncoding = OverrideOutputEncodingValues::None;
            steps.push_back(depth);
        }
    } else if (key.Kind == SettingKind::OutputFormat) {
        // A depth of None cannot be sent alone (it would change the encoding): it is set as
        // None, which the display then answers with its own.
        SettingValue depth = wanted;
        depth.OutputFormat.OutputEncoding = OverrideOutputEncodingValues::None;
        steps.push_back(depth);
    } else if (key.Kind == SettingKind::Scaling && wanted.Scaling.ScalingType == ScalingRequestType::Custom &&
               current.Scaling.ScalingType != ScalingRequestType::Custom) {
        // Switching to Custom sends 100 x 100 with a mode set; the values take a second set.
        steps.push_back(wanted);
        // The same value is sent twice. For a wanted 80 x 90 the first set reads back as 100 x
        // 100, so the second is needed; for a wanted 100 x 100 the read-back already matches and
        // the loop skips it.
        steps.push_back(wanted);
    } else {
        steps.push_back(wanted);
    }

    // Each branch above adds at least one step, and the first is sent without a comparison, so
    // this starting value is replaced by a read-back before it is used. When a read-back gives
    // nothing, the next step is still sent.
    std::optional<SettingValue> now = current;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i > 0 && now && SettingsProfile::SameValue(key, *now, wanted)) {
            break; // the first step already gave what was wanted
        }
        const Attempt attempt = SetOnce(wrapper, adapterIndex, targetId, key, steps[i]);
        // Read back even after a failed set, so that Now shows where the setting ended up, such as
        // a new encoding whose depth step failed. The attempt already holds its own failure, so
        // nothing logged by this read can replace it.
        now = Read(wrapper, adapterIndex, targetId, key);
        if (!attempt.set) {
            result.Outcome = ApplyOutcome::Failed;
            result.Failure = attempt.failure;
            result.Now = now;
            return;
        }
    }
    result.Now = now;
    // Success of the set calls is not enough for Applied: the value read back must equal the
    // wanted one. A different value, or none at all, gives Adjusted.
    result.Outcome =
        now && SettingsProfile::SameValue(key, *now, wanted) ? ApplyOutcome::Applied : ApplyOutcome::Adjusted;
}

// Translates the kinds for which nothing can be set. Apply handles Differs itself before coming
// here, so the Applied at the end is not reached from there.
ApplyOutcome OutcomeOf(DifferenceKind kind) {
    switch (kind) {
        case DifferenceKind::NotSupported:
            return ApplyOutcome::NotSupported;
        case DifferenceKind::AdapterNotPresent:
            return ApplyOutcome::AdapterNotPresent;
        case DifferenceKind::DisplayNotPresent:
            return ApplyOutcome::DisplayNotPresent;
        case DifferenceKind::Differs:
            break;
    }
    return ApplyOutcome::Applied;
}

} // namespace

bool SettingsProfile::SameValue(const SettingKey& key, const SettingValue& a, const SettingValue& b) {
    switch (key.Kind) {
        case SettingKind::PowerFeature:
        case SettingKind::DpstEnable:
        case SettingKind::DpstEpsm:
        case SettingKind::Lace:
            return a.Enable == b.Enable;
        case SettingKind::DpstLevel:
            return a.Level == b.Level;
        case SettingKind::Video:
            return SameVideo(key.VideoFeature, a.Video, b.Video);
        case SettingKind::Scaling:
            // The custom percentages count just when both sides are Custom. HardwareModeSet is
            // ignored, as it belongs to the way of setting and not to the state.
            return a.Scaling.ScalingType == b.Scaling.ScalingType && a.Scaling.Enable == b.Scaling.Enable &&
                   (a.Scaling.ScalingType != ScalingRequestType::Custom ||
                    (a.Scaling.CustomScalingX == b.Scaling.CustomScalingX &&
                     a.Scaling.CustomScalingY == b.Scaling.CustomScalingY));
        case SettingKind::OutputFormat:
            return a.OutputFormat.OutputBPC == b.OutputFormat.OutputBPC &&
                   a.OutputFormat.OutputEncoding == b.OutputFormat.OutputEncoding;
    }
    // A kind without a case counts as different, the opposite of the default in SameVideo.
    return false;
}

Profile SettingsProfile::Capture(Wrapper& wrapper) {
    Profile profile;
    const std::vector<GfxAdapter> adapters = wrapper.GetAdaptersInfo();
    const std::vector<GfxDisplay> displays = wrapper.GetDisplaysInfo();
    for (const GfxAdapter& adapter : adapters) {
        AdapterProfile captured;
        // An adapter without a name gets an empty one. Adapters of another vendor have just their
        // index and id filled, so they all look alike here and are told apart by Ordinal.
        captured.Identity = {adapter.VendorId, adapter.DeviceId, adapter.RevisionId, adapter.Name.value_or(u""), 0};
        for (const AdapterProfile& earlier : profile.Adapters) {
            // Works because the ordinal grows while the earlier adapters are passed in order. For
            // a third identical adapter it starts at 0, equals the first (0) and becomes 1, then
            // equals the second (1) and becomes 2. The result depends on the order in which
            // adapters are listed.
            captured.Identity.Ordinal += SameIdentity(earlier.Identity, captured.Identity) ? 1 : 0;
        }
        captured.AdapterIndex = adapter.AdapterIndex;
        captured.AdapterId = adapter.AdapterId;
        captured.Settings = CaptureAdapter(wrapper, adapter.AdapterIndex);
        for (const GfxDisplay& display : displays) {
            if (display.AdapterIndex != adapter.AdapterIndex) {
                continue;
            }
            DisplayProfile kept{display.TargetId, {}};
            for (SettingKind kind : {SettingKind::Scaling, SettingKind::OutputFormat}) {
                Keep(kept.Settings, wrapper, adapter.AdapterIndex, display.TargetId, KeyOf(kind));
            }
            captured.Displays.push_back(std::move(kept));
        }
        profile.Adapters.push_back(std::move(captured));
    }
    return profile;
}

std::vector<SettingDifference> SettingsProfile::Diff(const Profile& wanted, const Profile& current) {
    std::vector<SettingDifference> differences;
    for (const AdapterProfile& adapter : wanted.Adapters) {
        const AdapterProfile* matched = MatchAdapter(current, adapter.Identity);
        // Tells a setting missing on a present adapter from an adapter that is missing altogether.
        // Displays below add a third case between the two.
        const DifferenceKind absent =
            matched != nullptr ? DifferenceKind::NotSupported : DifferenceKind::AdapterNotPresent;
        DiffSettings(differences, adapter.Identity, std::nullopt, adapter.Settings,
                     matched != nullptr ? &matched->Settings : nullptr, absent);
        for (const DisplayProfile& display : adapter.Displays) {
            const DisplayProfile* found = matched != nullptr ? MatchDisplay(*matched, display.TargetId) : nullptr;
            DiffSettings(differences, adapter.Identity, display.TargetId, display.Settings,
                         found != nullptr ? &found->Settings : nullptr,
                         found != nullptr     ? DifferenceKind::NotSupported
                         : matched != nullptr ? DifferenceKind::DisplayNotPresent
                                              : DifferenceKind::AdapterNotPresent);
        }
    }
    return differences;
}

std::vector<SettingResult> SettingsProfile::Apply(Wrapper& wrapper, const Profile& wanted) {
    // Captured once, before the first set. The steps for each later setting are chosen from these
    // values, even if an earlier set has changed them since, and a setting that matched here is
    // not looked at again.
    const Profile current = Capture(wrapper);
    std::vector<SettingResult> results;
    for (SettingDifference& difference : Diff(wanted, current)) {
        // The difference is moved into the result, so from here on it must be read through
        // `result.Difference`.
        SettingResult result{std::move(difference), ApplyOutcome::Applied, std::nullopt, std::nullopt};
        if (result.Difference.Kind != DifferenceKind::Differs) {
            result.Outcome = OutcomeOf(result.Difference.Kind);
            results.push_back(std::move(result));
            continue;
        }
        // Cannot be null: Differs arises just when Diff found this identity in the same `current`.
        // The index is taken from there because the one stored in `wanted` may belong to an
        // earlier listing of the adapters.
        const AdapterProfile* adapter = MatchAdapter(current, result.Difference.Adapter);
        ApplyOne(wrapper, adapter->AdapterIndex, result.Difference.TargetId.value_or(0), *result.Difference.Current,
                 result);
        results.push_back(std::move(result));
    }
    return results;
}

} // namespace VorkalApi
