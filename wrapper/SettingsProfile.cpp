/*
 * Reads the power, video and display settings of each adapter into a Profile, compares two
 * profiles, and sets what differs while keeping the earlier values for an undo. Apply and Revert
 * share one path: capture the machine, pair its adapters with the wanted ones, list the
 * differences, then take each one that can be set through its set calls, reading back after each
 * call. The result is judged from three values: the one before, the one wanted and the one
 * expected after the library's own corrections. A FieldSet ties these parts together: bit i stands
 * for entry i of the span Fields gives for the key, and it decides what is merged, sent and
 * compared.
 */
#include "wrapper/SettingsProfile.h"

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <iterator>
#include <type_traits>

#include "power/DpstLevel.h"
#include "shared/FailureMessage.h"
#include "video/Features.h"
#include "video/RecordChannels.h"
#include "wrapper/Inventory.h"

namespace VorkalApi {
namespace {

// The lambda in CaptureAdapter that looks up the capability tests for FBC and PSR and takes
// anything else as LRR, so a flag added here needs a branch of its own there.
constexpr vkl_power_optimization_flag_t kOnOffFeatures[] = {
    VKL_POWER_OPTIMIZATION_FLAG_FBC, VKL_POWER_OPTIMIZATION_FLAG_PSR, VKL_POWER_OPTIMIZATION_FLAG_LRR};
constexpr vkl_power_optimization_plan_t kPlans[] = {VKL_POWER_OPTIMIZATION_PLAN_BALANCED,
                                                    VKL_POWER_OPTIMIZATION_PLAN_HIGH_PERFORMANCE,
                                                    VKL_POWER_OPTIMIZATION_PLAN_POWER_SAVER};
constexpr vkl_power_source_t kSources[] = {VKL_POWER_SOURCE_AC, VKL_POWER_SOURCE_DC};
// The features with an operation of their own, in the vendor's order.
constexpr vkl_video_processing_feature_t kVideoFeatures[] = {
#define VORKAL_VIDEO_FEATURE(number, Name, ENUMERATOR, c_name, kind) VKL_VIDEO_PROCESSING_FEATURE_##ENUMERATOR,
#include "video/Features.inc"
};

// The members a kind does not use keep their defaults, so two keys built here for one kind are
// alike and MatchSetting can find one by the other.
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

// Compares the bits, not the numbers: a NaN equals a NaN of the same pattern, so it does not show
// up as a difference forever, while 0.0 and -0.0 (0x00000000 and 0x80000000) count as different.
bool SameFloat(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// ---- The fields of each kind's value --------------------------------------------------------

#define SETTING_FIELD(member, field)                                                                                   \
    SettingField {                                                                                                     \
#field, [](SettingValue & value) { return FieldRef{&value.member.field}; }                                     \
    }
#define VIDEO_FIELD(record, field) SETTING_FIELD(Video.record, field)

// An accessor returns a pointer into the value it is given, so the same table serves for reading
// and for writing. It needs a value it may change, which is why Merged and SameValue copy their
// const arguments first.
constexpr SettingField kEnableFields[] = {{"Enable", [](SettingValue& value) { return FieldRef{&value.Enable}; }}};
constexpr SettingField kLevelFields[] = {{"Level", [](SettingValue& value) { return FieldRef{&value.Level}; }}};
// Every video feature's fields, a feature's in a row, as the field rows of video/Features.inc
// give them, and the feature of each.
constexpr SettingField kVideoFields[] = {
#define VORKAL_VIDEO_FIELD(Feature, Field, c_field, type) VIDEO_FIELD(Feature, Field),
#include "video/Features.inc"
};
// Entry i is the feature of kVideoFields[i]. Both tables expand the same rows, which keeps their
// length and order equal; VideoFields finds a range here and cuts the same range out there.
constexpr vkl_video_processing_feature_t kVideoFieldFeatures[] = {
#define VORKAL_VIDEO_FIELD(Feature, Field, c_field, type) VideoFeatures::NumberOf::Feature,
#include "video/Features.inc"
};
// The position is the bit: ScalingType is bit 0, Enable bit 1, CustomScalingX bit 2 and
// CustomScalingY bit 3. A new order here has to be carried into the masks below and into the field
// numbers that Refuse returns.
constexpr SettingField kScalingFields[] = {SETTING_FIELD(Scaling, ScalingType), SETTING_FIELD(Scaling, Enable),
                                           SETTING_FIELD(Scaling, CustomScalingX),
                                           SETTING_FIELD(Scaling, CustomScalingY)};
// HardwareModeSet of the scaling values and the two Supported members of the output format are in
// neither table, so no merge copies them from the wanted value and no comparison looks at them.
constexpr SettingField kOutputFormatFields[] = {SETTING_FIELD(OutputFormat, OutputBPC),
                                                SETTING_FIELD(OutputFormat, OutputEncoding)};

#undef VIDEO_FIELD
#undef SETTING_FIELD

// The bits of kScalingFields and kOutputFormatFields.
constexpr FieldSet kScalingType = 1u << 0;
constexpr FieldSet kScalingEnable = 1u << 1;
// 4 | 8 = 12, the bits of CustomScalingX and CustomScalingY. They are masked as a pair where the
// type is not Custom, but a profile may name just one of them.
constexpr FieldSet kCustomValues = (1u << 2) | (1u << 3);
constexpr FieldSet kOutputBpc = 1u << 0;
constexpr FieldSet kOutputEncoding = 1u << 1;

// Finds the feature's first row and then the first row of another feature, so a feature's rows
// must stand together. With the rows A, A, B, feature A gives offset 0 and count 2, and B gives
// offset 2 and count 1. When nothing is found both searches end at the table's end, and the span
// is empty.
std::span<const SettingField> VideoFields(vkl_video_processing_feature_t feature) {
    const auto* first = std::find(std::begin(kVideoFieldFeatures), std::end(kVideoFieldFeatures), feature);
    const auto* end = std::find_if(first, std::end(kVideoFieldFeatures),
                                   [feature](vkl_video_processing_feature_t other) { return other != feature; });
    // None for a number without a feature.
    return std::span(kVideoFields)
        .subspan(static_cast<std::size_t>(first - std::begin(kVideoFieldFeatures)),
                 static_cast<std::size_t>(end - first));
}

FieldSet AllOf(std::span<const SettingField> fields) {
    // Four fields give (1 << 4) - 1 = 15, and no fields give 0. The early case avoids a shift by
    // the full width of a 32-bit number, which is undefined.
    return fields.size() >= 32 ? kEveryField : (FieldSet{1} << fields.size()) - 1;
}

// Copies a field of the same type; a type that differs is no field of the same record.
template <class To, class From>
void CopyField(To* to, const From* from) {
    // std::visit compiles its lambda for each pairing of the field types, also those that do not
    // occur when both pointers come from one accessor. Without this test such a pairing would fail
    // to compile or convert silently.
    if constexpr (std::is_same_v<To, From>) {
        *to = *from;
    }
}

template <class A, class B>
bool SameField(const A* a, const B* b) {
    // Like CopyField, this has to compile for pairings that do not occur. Floats go through
    // SameFloat, so a value read back counts as the same only when it is identical to the bit.
    if constexpr (!std::is_same_v<A, B>) {
        return false;
    } else if constexpr (std::is_same_v<A, float>) {
        return SameFloat(*a, *b);
    } else {
        return *a == *b;
    }
}

// The Ordinal takes part, so two cards that agree in ids, revision and name are still two
// identities. CaptureMachine gives the ordinals.
bool SameIdentity(const AdapterIdentity& a, const AdapterIdentity& b) {
    return a.VendorId == b.VendorId && a.DeviceId == b.DeviceId && a.RevisionId == b.RevisionId && a.Name == b.Name &&
           a.Ordinal == b.Ordinal;
}

// ---- Reading one setting ------------------------------------------------------------------

// The setting's value on the adapter (or the display with `targetId`), or none when the
// operation does not answer.
std::optional<SettingValue> Read(Wrapper& wrapper, std::uint32_t adapterIndex, std::uint32_t targetId,
                                 const SettingKey& key) {
    SettingValue value;
    switch (key.Kind) {
        case SettingKind::PowerFeature: {
            // The set flag is left alone here; SetOnce is where it is passed as true. The call
            // writes its answer into the same request.
            PowerSettingsRequest request;
            request.Setting = key.Feature;
            request.PowerPlan = key.Plan;
            request.PowerSource = key.Source;
            if (!wrapper.GetSetPowerOptimizationSetting(adapterIndex, request)) {
                return std::nullopt;
            }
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
            // For DpstLevel, Enable takes the EPSM flag, which has no effect: Fields gives that
            // kind Level alone, so Enable is neither compared nor merged for it.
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
            // Expected clears this as well, so a value read and a value expected agree in the
            // members outside the field table too.
            value.Scaling.HardwareModeSet = false;
            return value;
        case SettingKind::OutputFormat:
            if (!wrapper.GetOverrideOutputFormat(adapterIndex, targetId, value.OutputFormat)) {
                return std::nullopt;
            }
            // These are no fields of the setting, and Expected resets them in the same way.
            value.OutputFormat.SupportedBPC = OverrideOutputBPCValues::None;
            value.OutputFormat.SupportedEncoding = OverrideOutputEncodingValues::None;
            return value;
    }
    // Each case above returns, so this is reached only for a Kind that has no case.
    return std::nullopt;
}

// A setting that does not answer leaves no entry and no error in the profile. A profile that wants
// it then finds nothing to compare with, and DiffSettings reports it with its `absent` kind.
void Keep(std::vector<Setting>& settings, Wrapper& wrapper, std::uint32_t adapterIndex, std::uint32_t targetId,
          const SettingKey& key) {
    if (std::optional<SettingValue> value = Read(wrapper, adapterIndex, targetId, key)) {
        settings.push_back({key, *value});
    }
}

std::vector<Setting> CaptureAdapter(Wrapper& wrapper, std::uint32_t adapterIndex) {
    std::vector<Setting> settings;
    const PowerOptimizationSettings caps = wrapper.GetPowerOptimizationCaps(adapterIndex);
    // Anything but FBC and PSR falls to Lrr, which is right for the three flags of kOnOffFeatures.
    const auto supported = [&caps](vkl_power_optimization_flag_t feature) {
        return feature == VKL_POWER_OPTIMIZATION_FLAG_FBC   ? caps.Fbc
               : feature == VKL_POWER_OPTIMIZATION_FLAG_PSR ? caps.Psr
                                                            : caps.Lrr;
    };
    for (vkl_power_optimization_flag_t feature : kOnOffFeatures) {
        for (vkl_power_optimization_plan_t plan : kPlans) {
            for (vkl_power_source_t source : kSources) {
                if (supported(feature)) {
                    // Read passes the target id on for Scaling and OutputFormat alone, so 0 merely
                    // fills the place. The video feature in the key is not used for this kind
                    // either, but giving the same one each time keeps the keys of two captures
                    // equal.
                    Keep(settings, wrapper, adapterIndex, 0,
                         {SettingKind::PowerFeature, feature, plan, source,
                          VKL_VIDEO_PROCESSING_FEATURE_FILM_MODE_DETECTION});
                }
            }
        }
    }
    if (caps.Dpst) {
        // Three plans with two sources take six reads and give up to 18 settings. Going through
        // Keep would take a read for each of the 18.
        for (vkl_power_optimization_plan_t plan : kPlans) {
            for (vkl_power_source_t source : kSources) {
                // One read gives the three; each is a setting of its own, with a set of its own.
                DpstSettingRequest request;
                request.PowerPlan = plan;
                request.PowerSource = source;
                if (wrapper.GetSetDpst(adapterIndex, request)) {
                    SettingKey key{SettingKind::DpstEnable, VKL_POWER_OPTIMIZATION_FLAG_DPST, plan, source,
                                   VKL_VIDEO_PROCESSING_FEATURE_FILM_MODE_DETECTION};
                    settings.push_back({key, EnableValue(request.DpstEnable)});
                    // The key is reused with just its Kind changed, so the three settings share
                    // plan and source. They are pushed in the order enable, level, EPSM, and a
                    // profile applied as captured sets them in that order.
                    key.Kind = SettingKind::DpstLevel;
                    settings.push_back({key, LevelValue(request.DpstInfo.Level)});
                    key.Kind = SettingKind::DpstEpsm;
                    settings.push_back({key, EnableValue(request.DpstInfo.EpsmEnable)});
                }
            }
        }
    }
    // Lace has one value for the adapter, without a plan or a source, so the key is built from the
    // kind alone.
    if (caps.Lace) {
        Keep(settings, wrapper, adapterIndex, 0, KeyOf(SettingKind::Lace));
    }
    // No capability is asked for here; a feature the adapter does not answer for is left out by
    // Keep.
    for (vkl_video_processing_feature_t feature : kVideoFeatures) {
        Keep(settings, wrapper, adapterIndex, 0, VideoKey(feature));
    }
    return settings;
}

// ---- Matching -----------------------------------------------------------------------------

bool SameIds(const AdapterIdentity& a, const AdapterIdentity& b) {
    // The loosest likeness used in matching: revision, name and ordinal may all differ.
    return a.VendorId == b.VendorId && a.DeviceId == b.DeviceId;
}

// The Ordinal is left out, so each of several equal cards fits. Match uses this to ask whether the
// machine has such a card at all, not which one it is.
bool SameRevisionAndName(const AdapterIdentity& a, const AdapterIdentity& b) {
    return SameIds(a, b) && a.RevisionId == b.RevisionId && a.Name == b.Name;
}

// "revision 12 is now 13", "name "A" is now "B"": what differs from `was` in `now`.
std::u16string Differences(const AdapterIdentity& was, const AdapterIdentity& now) {
    // Not empty for a match by ids: Match leaves out the wanted adapters whose revision and name
    // the machine has, so at least one of the two differs here. When both do, "; " separates them.
    std::u16string text;
    if (was.RevisionId != now.RevisionId) {
        text += u"revision " + Shared::ToDecimal(was.RevisionId) + u" is now " + Shared::ToDecimal(now.RevisionId);
    }
    if (was.Name != now.Name) {
        text += (text.empty() ? u"" : u"; ") + (u"name \"" + was.Name + u"\" is now \"" + now.Name + u"\"");
    }
    return text;
}

// Each wanted adapter's match with the current adapter it matched (null: none).
struct Matched {
    AdapterMatch match;
    // Points into the Adapters of the current profile, so that profile must outlive the matches
    // and its vector must not change meanwhile.
    const AdapterProfile* adapter = nullptr;
};

// Entry i of the result belongs to wanted.Adapters[i], and MatchOf and Diff rely on that. Exact
// matches are made for all the wanted adapters first; the second pass fills in by ids and leaves
// alone what is matched already.
std::vector<Matched> Match(const Profile& wanted, const Profile& current, AdapterMatching matching) {
    std::vector<Matched> matches(wanted.Adapters.size());
    for (std::size_t i = 0; i < wanted.Adapters.size(); ++i) {
        for (const AdapterProfile& adapter : current.Adapters) {
            if (SameIdentity(wanted.Adapters[i].Identity, adapter.Identity)) {
                matches[i] = {{AdapterMatch::Kind::Exact, adapter.Identity, {}}, &adapter};
                break;
            }
        }
    }
    if (matching == AdapterMatching::Exact) {
        return matches;
    }
    for (std::size_t i = 0; i < wanted.Adapters.size(); ++i) {
        const AdapterIdentity& identity = wanted.Adapters[i].Identity;
        // The ids of an adapter the machine has by revision and name are matched strictly.
        const bool strict = std::any_of(wanted.Adapters.begin(), wanted.Adapters.end(), [&](const AdapterProfile& w) {
            // Say the profile wants revision 2 and then revision 1 of a card, and the machine has
            // revision 1 alone. Without this test revision 2 would be matched by ids to the very
            // card that revision 1 has matched exactly, and both sets of settings would go to one
            // adapter. With it revision 2 stays unmatched.
            return SameIds(w.Identity, identity) &&
                   std::any_of(current.Adapters.begin(), current.Adapters.end(),
                               [&](const AdapterProfile& c) { return SameRevisionAndName(w.Identity, c.Identity); });
        });
        if (matches[i].adapter != nullptr || strict) {
            continue;
        }
        // Counts the wanted adapters with these ids before this one, so that equal ids are paired
        // in order. The third wanted card has place 2 and takes the third current card with those
        // ids; when the machine has just two, it stays unmatched.
        std::size_t place = 0;
        for (std::size_t j = 0; j < i; ++j) {
            place += SameIds(wanted.Adapters[j].Identity, identity) ? 1 : 0;
        }
        for (const AdapterProfile& adapter : current.Adapters) {
            // The order of the two tests matters: `place` goes down for cards with the right ids
            // alone. At 0 the card is taken and the loop ends, so the wrap of the unsigned counter
            // after that last step is not used.
            if (SameIds(adapter.Identity, identity) && place-- == 0) {
                matches[i] = {{AdapterMatch::Kind::ByIds, adapter.Identity, Differences(identity, adapter.Identity)},
                              &adapter};
                break;
            }
        }
    }
    return matches;
}

// The match of the wanted adapter of that identity.
const Matched* MatchOf(const Profile& wanted, const std::vector<Matched>& matches, const AdapterIdentity& identity) {
    // Index i serves both vectors, so `matches` must come from Match with this same `wanted`. Of
    // wanted adapters with one identity the first is found.
    for (std::size_t i = 0; i < wanted.Adapters.size(); ++i) {
        if (SameIdentity(wanted.Adapters[i].Identity, identity)) {
            return &matches[i];
        }
    }
    // Not reached for an identity taken from Diff over the same `wanted`, which is why
    // ApplyDifferences uses the result without a test.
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

// The pointer leads into `settings` and is good for as long as that vector is unchanged. Where a
// key occurs twice, the first entry counts.
const Setting* MatchSetting(const std::vector<Setting>& settings, const SettingKey& key) {
    for (const Setting& setting : settings) {
        if (setting.Key == key) {
            return &setting;
        }
    }
    return nullptr;
}

// Adds a difference for each wanted setting the machine lacks or holds with another value. A null
// `current` means that the adapter or display was not found, so each wanted setting gets the kind
// `absent`.
void DiffSettings(std::vector<SettingDifference>& differences, const AdapterIdentity& adapter,
                  const AdapterMatch& match, std::optional<std::uint32_t> targetId, const std::vector<Setting>& wanted,
                  const std::vector<Setting>* current, DifferenceKind absent,
                  const std::optional<LoggedFailure>& failure = std::nullopt) {
    for (const Setting& setting : wanted) {
        const Setting* found = current != nullptr ? MatchSetting(*current, setting.Key) : nullptr;
        // Just the fields the wanted value names are compared. A value that names none equals
        // anything and gives no difference.
        if (found != nullptr && SettingsProfile::SameValue(setting.Key, setting.Value, found->Value,
                                                           SettingsProfile::NamedFields(setting.Key, setting.Value))) {
            continue;
        }
        SettingDifference difference{found != nullptr ? DifferenceKind::Differs : absent,
                                     adapter,
                                     targetId,
                                     setting.Key,
                                     setting.Value,
                                     std::nullopt,
                                     std::nullopt,
                                     match};
        // A Current value is there exactly when the kind is Differs, and ApplyDifferences
        // dereferences it on that ground. The failure is kept for DisplaysUnknown alone, the one
        // kind it explains.
        if (found != nullptr) {
            difference.Current = found->Value;
        } else if (absent == DifferenceKind::DisplaysUnknown) {
            difference.Failure = failure;
        }
        differences.push_back(std::move(difference));
    }
}

// ---- Applying one setting -----------------------------------------------------------------

// Whether the failure is that of a set call of the operation, not of a read before it or of
// the walk over the displays.
bool IsSetCallFailure(const LoggedFailure& failure) {
    // The text is the only mark that tells these failures apart, so these literals have to follow
    // the wording of the operations' messages. If they drift apart, Judge takes a failed set for a
    // mere warning whenever the call still answered true.
    const std::u16string& text = failure.Description;
    return text.starts_with(u"Failed to Set") || text == u"Set error" ||
           text.starts_with(u"Failed: SetOverrideOutputFormat: vklGetSetWireFormat: Set");
}

// The operation that sets a setting of this kind.
std::u16string_view OperationOf(SettingKind kind) {
    switch (kind) {
        case SettingKind::PowerFeature:
            return u"GetSetPowerOptimizationSetting";
        case SettingKind::DpstEnable:
        case SettingKind::DpstLevel:
        case SettingKind::DpstEpsm:
            return u"GetSetDpst";
        case SettingKind::Lace:
            return u"GetSetLace";
        case SettingKind::Video:
            return u"GetSetVideoSetting";
        case SettingKind::Scaling:
            return u"SetCurrentScaling";
        case SettingKind::OutputFormat:
            return u"SetOverrideOutputFormat";
    }
    return u"";
}

struct Attempt {
    bool set = false;
    // When this is filled, `set` is still false, because the exception leaves the call before its
    // answer is assigned.
    std::optional<LoggedFailure> raised; // the video range exception, which logs nothing
};

// One set call of the setting's operation with the value `sent`.
Attempt SetOnce(Wrapper& wrapper, std::uint32_t adapterIndex, std::uint32_t targetId, const SettingKey& key,
                const SettingValue& sent) {
    Attempt attempt;
    switch (key.Kind) {
        case SettingKind::PowerFeature: {
            // The request takes the source before the plan, while a SettingKey lists the plan
            // before the source.
            PowerSettingsRequest request{true, key.Feature, key.Source, key.Plan, sent.Enable};
            attempt.set = wrapper.GetSetPowerOptimizationSetting(adapterIndex, request);
            break;
        }
        case SettingKind::DpstEnable:
        case SettingKind::DpstLevel:
        case SettingKind::DpstEpsm: {
            DpstSettingRequest request;
            // The request has room for all three DPST settings; its type says which one this call
            // is for.
            request.RequestType = key.Kind == SettingKind::DpstEnable  ? SetDpst
                                  : key.Kind == SettingKind::DpstLevel ? SetLevel
                                                                       : SetEpsm;
            request.PowerPlan = key.Plan;
            request.PowerSource = key.Source;
            // A SettingValue has one Enable for both kinds, so it goes into both flags, and the
            // RequestType above says which one is meant.
            request.DpstEnable = sent.Enable;
            request.DpstInfo.EpsmEnable = sent.Enable;
            request.DpstInfo.Level = sent.Level;
            attempt.set = wrapper.GetSetDpst(adapterIndex, request);
            break;
        }
        case SettingKind::Lace: {
            LaceSettingRequest request{true, sent.Enable};
            attempt.set = wrapper.GetSetLace(adapterIndex, request);
            break;
        }
        case SettingKind::Video: {
            // A copy, since `sent` is const and the operation writes into the request it is given.
            VideoSettingsRequest request = sent.Video;
            request.IsSet = true;
            request.Setting = key.VideoFeature;
            try {
                attempt.set = wrapper.GetSetVideoSetting(adapterIndex, request);
            } catch (const VideoRangeException& e) {
                // Each byte becomes one UTF-16 unit, which keeps ASCII text as it is. ApplyOne
                // adds this failure to the logged ones, as the collection does not hold it.
                const std::string what = e.what();
                attempt.raised = LoggedFailure{
                    std::u16string(OperationOf(key.Kind)), 0, std::u16string(what.begin(), what.end()), {}};
            }
            break;
        }
        case SettingKind::Scaling: {
            DisplayScalingValues request = sent.Scaling;
            attempt.set = wrapper.SetCurrentScaling(adapterIndex, targetId, request);
            break;
        }
        case SettingKind::OutputFormat: {
            OverrideOutputFormatValues request = sent.OutputFormat;
            attempt.set = wrapper.SetOverrideOutputFormat(adapterIndex, targetId, request);
            break;
        }
    }
    return attempt;
}

// What the set calls that take the setting from `current` to `wanted` set, in its operation's
// order: each step names what it sets and is sent merged into the value read before it, so what
// `wanted` leaves out keeps the machine's value.
std::vector<SettingValue> Steps(const SettingKey& key, const SettingValue& current, const SettingValue& wanted) {
    const FieldSet named = SettingsProfile::NamedFields(key, wanted);
    // The copy carries all the wanted values but names just `fields`, and Merged then takes those
    // and no others.
    const auto step = [&wanted](FieldSet fields) {
        SettingValue value = wanted;
        value.Named = fields;
        return value;
    };
    std::vector<SettingValue> steps;
    if (key.Kind == SettingKind::OutputFormat) {
        if ((named & kOutputEncoding) != 0 &&
            wanted.OutputFormat.OutputEncoding != current.OutputFormat.OutputEncoding) {
            // The encoding goes with the depth None: its set brings the default depth of the
            // display's model. A depth the profile names follows when it is not that one; one it
            // leaves out is the display's.
            SettingValue encoding = step(kOutputBpc | kOutputEncoding);
            // Both fields are named, so that None really replaces the machine's depth in the
            // merge; with the encoding alone named, the old depth would be sent along.
            encoding.OutputFormat.OutputBPC = OverrideOutputBPCValues::None;
            steps.push_back(encoding);
            // Going from encoding A to B with a depth D gives two steps: None with B, then D with
            // the encoding read back after the first. ApplyOne drops the second if the display has
            // already picked D.
            if ((named & kOutputBpc) != 0 && wanted.OutputFormat.OutputBPC != OverrideOutputBPCValues::None) {
                steps.push_back(step(kOutputBpc));
            }
        } else if ((named & kOutputBpc) != 0) {
            // The depth alone, with the current encoding: a depth of None cannot go alone, it is
            // the encoding's set, which the display then answers with its own depth.
            steps.push_back(step(kOutputBpc));
        }
    } else if (key.Kind == SettingKind::Scaling && (named & kScalingType) != 0 &&
               wanted.Scaling.ScalingType == ScalingRequestType::Custom &&
               current.Scaling.ScalingType != ScalingRequestType::Custom) {
        // Switching to Custom sends 100 x 100 with a mode set; values the profile names take a
        // second set.
        steps.push_back(step(kScalingType));
        // For a wanted 150 x 120 the first step switches the type and yields 100 x 100, and the
        // second sends 150 x 120 with Custom already current. For a wanted 100 x 100 the second is
        // dropped once the first has read back as wanted.
        if ((named & kCustomValues) != 0) {
            steps.push_back(wanted);
        }
    } else {
        steps.push_back(wanted);
    }
    return steps;
}

// Sets the setting from `current` to `wanted` in the steps its operation needs, reads it back
// and judges the result.
void ApplyOne(Wrapper& wrapper, std::uint32_t adapterIndex, std::uint32_t targetId, const SettingValue& current,
              SettingResult& result) {
    // Both references lead into `result`, so its Difference must stay in place until the function
    // ends.
    const SettingKey& key = result.Difference.Key;
    const SettingValue& wanted = result.Difference.Wanted;
    const FieldSet named = SettingsProfile::NamedFields(key, wanted);
    // Has to exist before the first call below, so that what the sets and the reads log is
    // gathered. Failures of reads land in it too, which is why Judge looks for those of a set
    // call.
    const FailureCollection collection;
    std::vector<LoggedFailure> raised;
    bool answered = true;
    // `state` is what the next step is merged into. `expected` ends up as the forecast for the
    // last step sent, and that is the one Judge gets.
    SettingValue state = current;
    SettingValue expected = current;
    std::optional<SettingValue> now = current;
    const std::vector<SettingValue> steps = Steps(key, current, wanted);
    for (std::size_t i = 0; i < steps.size() && answered; ++i) {
        // The first step is sent without this test, and a value that could not be read back does
        // not end the loop either: nothing then proves that the goal is reached.
        if (i > 0 && now && SettingsProfile::SameValue(key, *now, wanted, named)) {
            break; // the first step already gave what was wanted
        }
        const SettingValue sent = SettingsProfile::Merged(key, state, steps[i]);
        // Has to come before the set: it compares the value sent with the state it starts from, as
        // in the switch to Custom scaling, and may itself read a range from the adapter.
        expected = SettingsProfile::Expected(wrapper, adapterIndex, key, state, sent);
        const Attempt attempt = SetOnce(wrapper, adapterIndex, targetId, key, sent);
        // A false answer ends the loop, so later steps are not built on one that failed. The value
        // is still read back below, because the result reports what the machine holds now.
        answered = attempt.set;
        if (attempt.raised) {
            raised.push_back(*attempt.raised);
        }
        now = Read(wrapper, adapterIndex, targetId, key);
        // When nothing can be read, the next step goes on from the forecast rather than from the
        // value of two steps ago.
        state = now.value_or(expected);
    }
    std::vector<LoggedFailure> logged = collection.Failures();
    // The exceptions go last, and Judge takes the last entry when none is a set call's, so an
    // exception becomes the reported failure in that case.
    logged.insert(logged.end(), raised.begin(), raised.end());
    Judgement judgement = SettingsProfile::Judge(key, answered, logged, current, wanted, expected, now);
    result.Outcome = judgement.Outcome;
    result.Failure = std::move(judgement.Failure);
    result.Warnings = std::move(judgement.Warnings);
    result.Now = now;
    // What was expected of what the profile names; the rest is the machine's.
    expected.Named = named;
    result.Expected = expected;
}

ApplyOutcome OutcomeOf(DifferenceKind kind) {
    switch (kind) {
        case DifferenceKind::NotSupported:
            return ApplyOutcome::NotSupported;
        case DifferenceKind::AdapterNotPresent:
            return ApplyOutcome::AdapterNotPresent;
        case DifferenceKind::DisplayNotPresent:
            return ApplyOutcome::DisplayNotPresent;
        case DifferenceKind::DisplaysUnknown:
            return ApplyOutcome::DisplaysUnknown;
        case DifferenceKind::Differs:
            break;
    }
    // Stands in for Differs, which ApplyDifferences does not pass: the outcome of those comes from
    // Judge.
    return ApplyOutcome::Applied;
}

// The capture of a fresh inventory; its failure when the adapter listing failed.
struct Captured {
    // CaptureMachine fills exactly one of the two, so testing `profile` is enough.
    std::optional<Profile> profile;
    std::optional<LoggedFailure> failure;
};

Captured CaptureMachine(Wrapper& wrapper) {
    const Inventory inventory = Inventory::Take(wrapper);
    // Without the adapter list there is nothing to capture. A failure to list the displays of one
    // adapter is milder: it is noted on that adapter below, and the capture goes on.
    if (inventory.Failure) {
        return {std::nullopt, inventory.Failure};
    }
    Profile profile;
    for (const GfxAdapter& adapter : inventory.Adapters) {
        AdapterProfile captured;
        captured.Identity = {adapter.VendorId, adapter.DeviceId, adapter.RevisionId, adapter.Name.value_or(u""), 0};
        // Counts up against the earlier cards. A third equal card starts at 0, meets ordinal 0 and
        // becomes 1, then meets ordinal 1 and becomes 2. This works because the earlier ones stand
        // in rising order.
        for (const AdapterProfile& earlier : profile.Adapters) {
            captured.Identity.Ordinal += SameIdentity(earlier.Identity, captured.Identity) ? 1 : 0;
        }
        captured.AdapterIndex = adapter.AdapterIndex;
        captured.AdapterId = adapter.AdapterId;
        if (const LoggedFailure* failure = inventory.DisplaysFailureOf(adapter.AdapterIndex)) {
            captured.DisplaysFailure = *failure;
        }
        captured.Settings = CaptureAdapter(wrapper, adapter.AdapterIndex);
        for (const GfxDisplay& display : inventory.Displays) {
            if (display.AdapterIndex != adapter.AdapterIndex) {
                continue;
            }
            DisplayProfile kept{display.TargetId, {}};
            for (SettingKind kind : {SettingKind::Scaling, SettingKind::OutputFormat}) {
                Keep(kept.Settings, wrapper, adapter.AdapterIndex, display.TargetId, KeyOf(kind));
            }
            // Kept even when neither setting answered, so that Diff can tell a display without the
            // setting (NotSupported) from one that is not there (DisplayNotPresent).
            captured.Displays.push_back(std::move(kept));
        }
        profile.Adapters.push_back(std::move(captured));
    }
    return {std::move(profile), std::nullopt};
}

// Adds the value `before` of a setting of `adapter` (and of the display `targetId`) to `undo`.
void KeepForUndo(Profile& undo, const AdapterProfile& adapter, std::optional<std::uint32_t> targetId,
                 const SettingKey& key, const SettingValue& before) {
    // The undo is kept under the machine's own identity, not the wanted one, which may differ
    // after a match by ids. That is what lets Revert match exactly.
    auto kept = std::find_if(undo.Adapters.begin(), undo.Adapters.end(),
                             [&](const AdapterProfile& a) { return SameIdentity(a.Identity, adapter.Identity); });
    if (kept == undo.Adapters.end()) {
        AdapterProfile added;
        added.Identity = adapter.Identity;
        added.AdapterIndex = adapter.AdapterIndex;
        added.AdapterId = adapter.AdapterId;
        // Inserting may move the vector's storage, so the iterator is taken anew from insert; the
        // one from the search would no longer be good.
        kept = undo.Adapters.insert(undo.Adapters.end(), std::move(added));
    }
    std::vector<Setting>* settings = &kept->Settings;
    if (targetId) {
        auto display = std::find_if(kept->Displays.begin(), kept->Displays.end(),
                                    [&](const DisplayProfile& d) { return d.TargetId == *targetId; });
        if (display == kept->Displays.end()) {
            display = kept->Displays.insert(kept->Displays.end(), {*targetId, {}});
        }
        settings = &display->Settings;
    }
    // Entries are added in the order they were set, and Revert counts on that order when it goes
    // backwards.
    settings->push_back({key, before});
}

// Captures the machine and sets each difference from `wanted`, in the order `order` leaves them.
template <class Order>
ApplyReport ApplyDifferences(Wrapper& wrapper, const Profile& wanted, AdapterMatching matching, Order order) {
    ApplyReport report;
    Captured current = CaptureMachine(wrapper);
    // Nothing has been set at this point, so the report holds the failure and no results.
    if (!current.profile) {
        report.InventoryFailure = std::move(current.failure);
        return report;
    }
    // These point into `current`, which lives until the function returns. Diff makes the same
    // matches again for itself but hands out no pointers, and the adapter index is needed below.
    const std::vector<Matched> matches = Match(wanted, *current.profile, matching);
    std::vector<SettingDifference> differences = SettingsProfile::Diff(wanted, *current.profile, matching);
    order(differences);
    for (SettingDifference& difference : differences) {
        SettingResult result{std::move(difference), ApplyOutcome::Applied, std::nullopt,
                             std::nullopt,          std::nullopt,          {}};
        // There is nothing to set for a setting that is absent or unknown. It still gets a result,
        // so the report has one for each difference.
        if (result.Difference.Kind != DifferenceKind::Differs) {
            result.Outcome = OutcomeOf(result.Difference.Kind);
            result.Failure = result.Difference.Failure;
            report.Results.push_back(std::move(result));
            continue;
        }
        // Differs means that the setting was found on a matched adapter, so both the match and
        // Difference.Current are there to be dereferenced.
        const AdapterProfile* adapter = MatchOf(wanted, matches, result.Difference.Adapter)->adapter;
        ApplyOne(wrapper, adapter->AdapterIndex, result.Difference.TargetId.value_or(0), *result.Difference.Current,
                 result);
        // Kept whatever the outcome was: a failed set may have changed something, for example when
        // the first of two steps was taken and the second was not.
        KeepForUndo(report.Undo, *adapter, result.Difference.TargetId, result.Difference.Key,
                    *result.Difference.Current);
        report.Results.push_back(std::move(result));
    }
    return report;
}

std::uint32_t LowestBit(std::uint32_t bits) {
    // In two's complement ~bits + 1 is the negative, which shares just the lowest set bit with the
    // number: 12 gives 4, and 0 gives 0.
    return bits & (~bits + 1);
}

} // namespace

// The place of a field in the returned span is its bit in a FieldSet, and Merged, SameValue and
// AllOf all rely on it.
std::span<const SettingField> SettingsProfile::Fields(const SettingKey& key) {
    switch (key.Kind) {
        case SettingKind::PowerFeature:
        case SettingKind::DpstEnable:
        case SettingKind::DpstEpsm:
        case SettingKind::Lace:
            return kEnableFields;
        case SettingKind::DpstLevel:
            return kLevelFields;
        case SettingKind::Video:
            return VideoFields(key.VideoFeature);
        case SettingKind::Scaling:
            return kScalingFields;
        case SettingKind::OutputFormat:
            return kOutputFormatFields;
    }
    return {};
}

FieldSet SettingsProfile::NamedFields(const SettingKey& key, const SettingValue& value) {
    // Bits beyond the kind's own fields are cut off, so kEveryField becomes 1 for a kind with one
    // field and 3 for the output format. Scaling names given one by one are taken as they stand,
    // conflicting ones too; Refuse finds those.
    if (value.Named != kEveryField || key.Kind != SettingKind::Scaling) {
        return value.Named & AllOf(Fields(key));
    }
    // Every field a capture can set back: custom values belong to Custom, and a set always turns
    // scaling on.
    return kScalingType | (value.Scaling.Enable ? kScalingEnable : 0) |
           (value.Scaling.ScalingType == ScalingRequestType::Custom ? kCustomValues : 0);
}

std::optional<SettingRefusal> SettingsProfile::Refuse(const SettingKey& key, const SettingValue& value) {
    const FieldSet named = NamedFields(key, value);
    if (named == 0) {
        // The number of fields, one past the last, stands for no field in particular.
        return SettingRefusal{Fields(key).size(), u"it names none of its fields, so it would change nothing"};
    }
    if (key.Kind != SettingKind::Scaling) {
        return std::nullopt;
    }
    // A captured value does not fail here, because NamedFields leaves a false Enable out of it.
    // This concerns values whose fields were named one by one.
    if ((named & kScalingEnable) != 0 && !value.Scaling.Enable) {
        return SettingRefusal{1, u"Enable cannot be false: a scaling set always turns scaling on"};
    }
    // The type has to be named in this same value: custom values without it are refused even if
    // the machine is on Custom already.
    const bool custom = (named & kScalingType) != 0 && value.Scaling.ScalingType == ScalingRequestType::Custom;
    if ((named & kCustomValues) != 0 && !custom) {
        // The number is that of the first custom field named. With the type and CustomScalingY
        // named, 1 | 8 = 9, bit 2 is clear and the answer is 3.
        return SettingRefusal{(named & (1u << 2)) != 0 ? 2u : 3u,
                              u"custom values are set with the ScalingType custom only"};
    }
    return std::nullopt;
}

// Starts from the current value and overwrites the named fields. With Custom at 100 x 100 and a
// wanted value that names the type and X = 150, the result is 150 x 100.
SettingValue SettingsProfile::Merged(const SettingKey& key, const SettingValue& current, const SettingValue& wanted) {
    SettingValue merged = current;
    SettingValue from = wanted;
    const std::span<const SettingField> fields = Fields(key);
    const FieldSet named = NamedFields(key, wanted);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if ((named & (FieldSet{1} << i)) != 0) {
            // Both pointers come from the same accessor, so they have the same type and CopyField
            // really copies.
            std::visit([](auto* to, auto* value) { CopyField(to, value); }, fields[i].In(merged), fields[i].In(from));
        }
    }
    // The result is complete, whatever `wanted` named, so it counts as naming everything.
    merged.Named = kEveryField;
    return merged;
}

bool SettingsProfile::SameValue(const SettingKey& key, const SettingValue& a, const SettingValue& b, FieldSet fields) {
    SettingValue x = a;
    SettingValue y = b;
    const std::span<const SettingField> all = Fields(key);
    if (key.Kind == SettingKind::Scaling &&
        (a.Scaling.ScalingType != ScalingRequestType::Custom || b.Scaling.ScalingType != ScalingRequestType::Custom)) {
        // One side without Custom is enough, since its numbers mean nothing. Custom against
        // another type still differs through ScalingType, provided that field is asked for.
        fields &= ~kCustomValues; // read, and sent, for Custom only
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        if ((fields & (FieldSet{1} << i)) != 0 &&
            !std::visit([](auto* p, auto* q) { return SameField(p, q); }, all[i].In(x), all[i].In(y))) {
            return false;
        }
    }
    // With no fields left to compare, two values count as the same.
    return true;
}

std::optional<Profile> SettingsProfile::Capture(Wrapper& wrapper) {
    // Empty when the adapters could not be listed. The reason is dropped here; Apply and Revert
    // report it as InventoryFailure.
    return CaptureMachine(wrapper).profile;
}

std::vector<AdapterMatch> SettingsProfile::MatchAdapters(const Profile& wanted, const Profile& current,
                                                         AdapterMatching matching) {
    std::vector<AdapterMatch> matches;
    // One entry for each wanted adapter, in the profile's order, unmatched ones included. The
    // pointer into `current` stays behind, so the result does not depend on that profile's life.
    for (Matched& matched : Match(wanted, current, matching)) {
        matches.push_back(std::move(matched.match));
    }
    return matches;
}

// Goes through the wanted profile, each adapter's own settings before those of its displays. What
// the machine has beyond the profile gives no difference.
std::vector<SettingDifference> SettingsProfile::Diff(const Profile& wanted, const Profile& current,
                                                     AdapterMatching matching) {
    std::vector<SettingDifference> differences;
    const std::vector<Matched> matches = Match(wanted, current, matching);
    for (std::size_t i = 0; i < wanted.Adapters.size(); ++i) {
        const AdapterProfile& adapter = wanted.Adapters[i];
        const AdapterProfile* matched = matches[i].adapter;
        const AdapterMatch& match = matches[i].match;
        // The power features are the adapter's through its displays: unknown with them.
        const DifferenceKind absent = matched == nullptr                     ? DifferenceKind::AdapterNotPresent
                                      : matched->DisplaysFailure.has_value() ? DifferenceKind::DisplaysUnknown
                                                                             : DifferenceKind::NotSupported;
        DiffSettings(differences, adapter.Identity, match, std::nullopt, adapter.Settings,
                     matched != nullptr ? &matched->Settings : nullptr, absent,
                     matched != nullptr ? matched->DisplaysFailure : std::nullopt);
        for (const DisplayProfile& display : adapter.Displays) {
            const DisplayProfile* found = matched != nullptr ? MatchDisplay(*matched, display.TargetId) : nullptr;
            // A display that is missing while the displays could not be listed may well be there,
            // so it is unknown rather than not present.
            const bool unknown = found == nullptr && matched != nullptr && matched->DisplaysFailure.has_value();
            DiffSettings(differences, adapter.Identity, match, display.TargetId, display.Settings,
                         found != nullptr ? &found->Settings : nullptr,
                         found != nullptr     ? DifferenceKind::NotSupported
                         : unknown            ? DifferenceKind::DisplaysUnknown
                         : matched != nullptr ? DifferenceKind::DisplayNotPresent
                                              : DifferenceKind::AdapterNotPresent,
                         unknown ? matched->DisplaysFailure : std::nullopt);
        }
    }
    return differences;
}

ApplyReport SettingsProfile::Apply(Wrapper& wrapper, const Profile& wanted, AdapterMatching matching) {
    // The differences keep the order of the profile.
    return ApplyDifferences(wrapper, wanted, matching, [](std::vector<SettingDifference>&) {});
}

ApplyReport SettingsProfile::Revert(Wrapper& wrapper, const Profile& undo) {
    // The undo names the machine's adapters as the run found them.
    return ApplyDifferences(wrapper, undo, AdapterMatching::Exact, [](std::vector<SettingDifference>& differences) {
        // The setting changed last is put back first. The report of this run has an Undo of its
        // own, holding the values the revert replaced.
        std::reverse(differences.begin(), differences.end());
    });
}

// Foretells what should read back after `sent` is set from the state `before`. `sent` must be a
// whole value as Merged gives it, since fields the profile left out are used here too.
SettingValue SettingsProfile::Expected(Wrapper& wrapper, std::uint32_t adapterIndex, const SettingKey& key,
                                       const SettingValue& before, const SettingValue& sent) {
    SettingValue expected = sent;
    switch (key.Kind) {
        case SettingKind::PowerFeature:
        case SettingKind::DpstEnable:
        case SettingKind::DpstEpsm:
        case SettingKind::Lace:
            break;
        case SettingKind::DpstLevel: {
            DpstSettingRequest range;
            range.PowerPlan = key.Plan;
            range.PowerSource = key.Source;
            // The range is read afresh for the key's plan and source. When it cannot be read, the
            // level is expected as sent.
            if (wrapper.GetSetDpst(adapterIndex, range)) {
                expected.Level = ClampedDpstLevel(sent.Level, static_cast<std::uint8_t>(range.DpstInfo.MinLevel),
                                                  static_cast<std::uint8_t>(range.DpstInfo.MaxLevel));
            }
            break;
        }
        case SettingKind::Video: {
            const vkl_video_processing_feature_t feature = key.VideoFeature;
            if (feature != VKL_VIDEO_PROCESSING_FEATURE_NOISE_REDUCTION &&
                feature != VKL_VIDEO_PROCESSING_FEATURE_ADAPTIVE_CONTRAST_ENHANCEMENT &&
                feature != VKL_VIDEO_PROCESSING_FEATURE_STANDARD_COLOR_CORRECTION &&
                feature != VKL_VIDEO_PROCESSING_FEATURE_TOTAL_COLOR_CORRECTION) {
                break; // sent untested
            }
            const std::optional<std::vector<VideoFeatureInfo>> infos =
                Diagnostics::VideoFeatureRanges(wrapper, adapterIndex);
            if (!infos) {
                break;
            }
            const auto info = std::find_if(infos->begin(), infos->end(),
                                           [&](const VideoFeatureInfo& i) { return i.Feature == feature; });
            // Without usable information on the feature no correction can be foretold, so the
            // value sent stands.
            if (info == infos->end() || info->Result != 0) {
                break;
            }
            // The ranges come in the order the set tests them, that of the channel tables.
            const auto ranged = [&](std::size_t i, double value) {
                // A value outside its range becomes the default, not the nearest bound: 80 in a
                // range that ends at 64 with default 32 gives 32. A value without a range at its
                // index stays as it is. The double holds both the floats and the 32-bit integers
                // of the callers exactly.
                return i < info->Ranges.size() && !info->Ranges[i].Contains(value) ? info->Ranges[i].DefaultValue
                                                                                   : value;
            };
            VideoSettingsRequest& video = expected.Video;
            if (feature == VKL_VIDEO_PROCESSING_FEATURE_NOISE_REDUCTION) {
                video.NoiseReduction.Level = static_cast<std::uint32_t>(ranged(0, video.NoiseReduction.Level));
            } else if (feature == VKL_VIDEO_PROCESSING_FEATURE_ADAPTIVE_CONTRAST_ENHANCEMENT) {
                // No answer about the support counts as no support.
                if (!info->CoexistenceSupported.value_or(false)) {
                    video.AdaptiveContrastEnhancement.Coexistence = false;
                }
            } else if (feature == VKL_VIDEO_PROCESSING_FEATURE_STANDARD_COLOR_CORRECTION) {
                std::size_t i = 0;
                // `i` moves on with the channels, so the table must list them in the order of the
                // ranges. channel.value is a pointer to a member and picks the field.
                for (const auto& channel : VideoChannels::kStandardChannels) {
                    float& value = video.StandardColorCorrection.*channel.value;
                    value = static_cast<float>(ranged(i++, value));
                }
            } else {
                std::size_t i = 0;
                for (const auto& channel : VideoChannels::kTotalChannels) {
                    std::uint32_t& value = video.TotalColorCorrection.*channel.value;
                    value = static_cast<std::uint32_t>(ranged(i++, value));
                }
            }
            break;
        }
        case SettingKind::Scaling:
            expected.Scaling.Enable = true;
            expected.Scaling.HardwareModeSet = false;
            // Three cases: any type but Custom reads back as 0 x 0, entering Custom gives 100 x
            // 100, and a set made while Custom is already current keeps the values sent.
            if (sent.Scaling.ScalingType != ScalingRequestType::Custom) {
                expected.Scaling.CustomScalingX = 0;
                expected.Scaling.CustomScalingY = 0;
            } else if (before.Scaling.ScalingType != ScalingRequestType::Custom) {
                // The switch to Custom sends its own values, with a mode set.
                expected.Scaling.CustomScalingX = 100;
                expected.Scaling.CustomScalingY = 100;
            }
            break;
        case SettingKind::OutputFormat: {
            OverrideOutputFormatValues& format = expected.OutputFormat;
            format.SupportedBPC = OverrideOutputBPCValues::None;
            format.SupportedEncoding = OverrideOutputEncodingValues::None;
            if (sent.OutputFormat.OutputBPC == OverrideOutputBPCValues::None) {
                // The encoding's lowest bit decides its model; none of them is model 0.
                const std::uint32_t bits =
                    LowestBit(static_cast<std::uint32_t>(sent.OutputFormat.OutputEncoding) & 30u);
                // The mask 30 keeps bits 1 to 4. An encoding of 12 gives 4; an encoding of 1 gives
                // 0 and so ColorModel0.
                format.OutputEncoding = bits != 0 ? static_cast<OverrideOutputEncodingValues>(bits)
                                                  : OverrideOutputEncodingValues::ColorModel0;
                format.OutputBPC = OverrideOutputBPCValues::None; // the display's pick
            } else {
                // With a depth in the call the encoding stays what it was, whatever was sent,
                // which is why Steps changes the encoding in a call of its own.
                format.OutputEncoding = before.OutputFormat.OutputEncoding;
                format.OutputBPC =
                    static_cast<OverrideOutputBPCValues>(static_cast<std::uint32_t>(sent.OutputFormat.OutputBPC) & 30u);
            }
            break;
        }
    }
    return expected;
}

bool SettingsProfile::SameExpected(const SettingKey& key, const SettingValue& expected, const SettingValue& now,
                                   FieldSet fields) {
    if (key.Kind == SettingKind::OutputFormat && expected.OutputFormat.OutputBPC == OverrideOutputBPCValues::None) {
        // None means that the depth cannot be foretold, so whatever depth is read back meets the
        // expectation. SameValue alone would call it different.
        fields &= ~kOutputBpc; // the display's pick
    }
    return SameValue(key, expected, now, fields);
}

Judgement SettingsProfile::Judge(const SettingKey& key, bool answered, const std::vector<LoggedFailure>& logged,
                                 const SettingValue& before, const SettingValue& wanted, const SettingValue& expected,
                                 const std::optional<SettingValue>& now) {
    Judgement judgement;
    const FieldSet named = NamedFields(key, wanted);
    // The first failure of a set call is preferred as the reason. Failing that it is the last one
    // logged, and with an empty log `failure` is the end iterator.
    const auto setCall = std::find_if(logged.begin(), logged.end(), IsSetCallFailure);
    const auto failure = setCall != logged.end() ? setCall : logged.empty() ? logged.end() : std::prev(logged.end());
    // A set call's logged failure counts even if the operation answered true, and so does a value
    // that cannot be read back. Below this test `now` holds a value.
    if (!answered || setCall != logged.end() || !now) {
        judgement.Outcome = ApplyOutcome::Failed;
        if (failure != logged.end()) {
            judgement.Failure = *failure;
        } else {
            // What is known of a failure the library logged nothing of.
            judgement.Failure = LoggedFailure{std::u16string(OperationOf(key.Kind)),
                                              0,
                                              !answered ? u"the set answered false without a reason logged"
                                                        : u"the value could not be read back, without a reason logged",
                                              {}};
        }
    } else if (SameValue(key, *now, before, named) && !SameExpected(key, expected, *now, named)) {
        // Unchanged alone is not enough. With level 6 before, 9 wanted and 6 expected, reading 6
        // is what was foretold, so it ends as Adjusted and not as NotTaken.
        judgement.Outcome = ApplyOutcome::NotTaken;
    } else if (SameExpected(key, expected, *now, named) && SameValue(key, *now, wanted, named) &&
               SameValue(key, before, *now, AllOf(Fields(key)) & ~named)) {
        // Needs all three: the forecast met, the named fields as wanted, and the fields the
        // profile left out as they were before. A set that also moved an unnamed field is
        // Adjusted.
        judgement.Outcome = ApplyOutcome::Applied;
    } else {
        judgement.Outcome = ApplyOutcome::Adjusted;
    }
    for (auto at = logged.begin(); at != logged.end(); ++at) {
        // All logged failures but the reported one are kept as warnings, in order. Unless the
        // outcome is Failed there is no reported one, and the whole log goes into the warnings.
        if (!judgement.Failure || at != failure) {
            judgement.Warnings.push_back(*at);
        }
    }
    return judgement;
}

} // namespace VorkalApi
