// The C functions of the two extensions beside Wrapper: settings profiles and the topology
// watch. A profile crosses as a flat list of settings, each with its adapter's identity.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "capi/Handle.h"
#include "capi/Records.h"
#include "wrapper/SettingsProfile.h"
#include "wrapper/TopologyWatch.h"

// Wraps the C++ settings profile and topology watch in opaque handles and flat C records. An entry
// point checks its arguments, runs the C++ call on the handle's object and turns the result into
// records through ToC and its neighbours; CopyOut then hands lists to the caller. Apply, revert
// and poll are not repeated just because the caller's list was short: the handle keeps their
// results and a pending flag, and the next call only copies. Changing a profile through Change
// drops that flag. Handles come from the create functions and go back through the destroy
// functions.
struct vorkal_profile {
    const VorkalApi::Profile& Settings() const { return profile; }
    // Every change goes through here: the results kept for a call without room were the old
    // profile's, so they are forgotten.
    VorkalApi::Profile& Change() {
        resultsPending = false;
        return profile;
    }
    std::vector<vorkal_setting_result> results; // of the last apply, kept for a call with more room
    // Set when CopyOut had no room in ApplyKept. While it is set, the next apply or revert on this
    // profile copies the kept results and sets nothing on the adapters.
    bool resultsPending = false;
    VorkalApi::Profile undo; // what the last apply replaced

private:
    VorkalApi::Profile profile;
};

// The watch and the changes of its last poll. They are kept in the library's own type and
// converted on each call, so a call repeated for want of room sees the same list.
struct vorkal_topology_watch {
    explicit vorkal_topology_watch(VorkalApi::Wrapper& wrapper) : watch(wrapper) {}
    VorkalApi::TopologyWatch watch;
    std::vector<VorkalApi::TopologyChange> changes;
    bool changesPending = false;
};

namespace VorkalC {
namespace {

using VorkalApi::AdapterIdentity;
using VorkalApi::Setting;

bool SameIdentity(const AdapterIdentity& a, const AdapterIdentity& b) {
    // All five parts count. Two adapters with the same ids and name are still told apart by
    // Ordinal.
    return a.VendorId == b.VendorId && a.DeviceId == b.DeviceId && a.RevisionId == b.RevisionId && a.Name == b.Name &&
           a.Ordinal == b.Ordinal;
}

vorkal_setting ToC(const AdapterIdentity& adapter, std::optional<std::uint32_t> targetId, const Setting& setting) {
    vorkal_setting c{};
    c.size = sizeof c;
    c.vendor_id = adapter.VendorId;
    c.device_id = adapter.DeviceId;
    c.revision_id = adapter.RevisionId;
    c.ordinal = adapter.Ordinal;
    // The field holds any name the vendor's 232 bytes give; a longer one is refused, never cut.
    const std::string name = ToUtf8(adapter.Name);
    // At least one byte must remain for the ending zero: in a field of 8 bytes, a name of 7 would
    // fit and one of 8 would throw. The throw leaves through the Guard of the entry point that
    // asked.
    if (name.size() >= sizeof c.adapter_name) {
        throw std::length_error("an adapter name longer than vorkal_setting.adapter_name");
    }
    std::memcpy(c.adapter_name, name.data(), name.size());
    // target_id is 0 for a setting of the adapter itself, so a reader has to look at has_display
    // before it.
    c.has_display = targetId.has_value();
    c.target_id = targetId.value_or(0);
    c.kind = static_cast<std::int32_t>(setting.Key.Kind);
    c.feature = setting.Key.Feature;
    c.power_plan = setting.Key.Plan;
    c.power_source = setting.Key.Source;
    c.video_feature = setting.Key.VideoFeature;
    c.enable = setting.Value.Enable;
    c.level = setting.Value.Level;
    VORKAL_INIT(c.video);
    Record<vorkal_video_settings_request>::Out(setting.Value.Video, c.video);
    VORKAL_INIT(c.scaling);
    Record<vorkal_display_scaling_values>::Out(setting.Value.Scaling, c.scaling);
    VORKAL_INIT(c.output_format);
    Record<vorkal_override_output_format_values>::Out(setting.Value.OutputFormat, c.output_format);
    c.named = VorkalApi::SettingsProfile::NamedFields(setting.Key, setting.Value);
    return c;
}

// Takes the key and value only; the adapter comes from IdentityOf and the display from has_display
// and target_id. The casts check nothing, so callers test the kind first, by Settable or
// ValidKind.
Setting FromC(const vorkal_setting& c) {
    Setting setting;
    setting.Key.Kind = static_cast<VorkalApi::SettingKind>(c.kind);
    setting.Key.Feature = static_cast<VorkalApi::vkl_power_optimization_flag_t>(c.feature);
    setting.Key.Plan = static_cast<VorkalApi::vkl_power_optimization_plan_t>(c.power_plan);
    setting.Key.Source = static_cast<VorkalApi::vkl_power_source_t>(c.power_source);
    setting.Key.VideoFeature = static_cast<VorkalApi::vkl_video_processing_feature_t>(c.video_feature);
    setting.Value.Enable = c.enable != 0;
    setting.Value.Level = c.level;
    Record<vorkal_video_settings_request>::In(c.video, setting.Value.Video);
    Record<vorkal_display_scaling_values>::In(c.scaling, setting.Value.Scaling);
    Record<vorkal_override_output_format_values>::In(c.output_format, setting.Value.OutputFormat);
    // A mask of 0 stands for every field, so a caller who leaves named zeroed sets the whole
    // value.
    setting.Value.Named = c.named == 0 ? VorkalApi::kEveryField : c.named;
    return setting;
}

// A setting a profile can hold: of a known kind, naming only fields of its kind, and settable as
// it names them (SettingsProfile::Refuse).
bool Settable(const vorkal_setting& c) {
    // The range test relies on the kinds being numbered without gaps between these two, and it
    // must precede FromC, which casts kind unchecked.
    if (c.kind < VORKAL_SETTING_POWER_FEATURE || c.kind > VORKAL_SETTING_OUTPUT_FORMAT) {
        return false;
    }
    const Setting setting = FromC(c);
    const std::size_t fields = VorkalApi::SettingsProfile::Fields(setting.Key).size();
    // Bits at or above the field count are refused: for 3 fields, 0b111 shifts to 0 and passes,
    // while 0b1000 shifts to 1 and fails. A mask of 0 passes this test too, and FromC has already
    // turned it into every field for Refuse.
    return (c.named >> fields) == 0 && !VorkalApi::SettingsProfile::Refuse(setting.Key, setting.Value).has_value();
}

// The field's name ends at its zero: it is none when the field has no zero.
bool Terminated(const vorkal_setting& c) {
    return std::memchr(c.adapter_name, '\0', sizeof c.adapter_name) != nullptr;
}

AdapterIdentity IdentityOf(const vorkal_setting& c) {
    return {c.vendor_id, c.device_id, c.revision_id, FromUtf8(c.adapter_name), c.ordinal};
}

std::int32_t StateOf(VorkalApi::ApplyOutcome outcome);

template <std::size_t N>
void CopyText(const std::u16string& text, char (&out)[N]) {
    // Cuts a text longer than N - 1 bytes: an array of 8 takes at most 7. No zero is written, so
    // out must come zeroed, as the records here do.
    const std::string utf8 = ToUtf8(text);
    std::memcpy(out, utf8.data(), std::min(utf8.size(), N - 1));
}

vorkal_setting_result ResultToC(const VorkalApi::SettingDifference& difference, std::int32_t state,
                                const std::optional<VorkalApi::SettingValue>& value,
                                const std::optional<VorkalApi::LoggedFailure>& failure) {
    vorkal_setting_result c{};
    c.size = sizeof c;
    c.state = state;
    c.wanted = ToC(difference.Adapter, difference.TargetId, {difference.Key, difference.Wanted});
    c.has_value = value.has_value();
    c.value = ToC(difference.Adapter, difference.TargetId, {difference.Key, value.value_or(VorkalApi::SettingValue{})});
    // has_expected stays 0 here; the overload for applied settings sets it and replaces this
    // record when there is an expected value.
    c.expected = ToC(difference.Adapter, difference.TargetId, {difference.Key, VorkalApi::SettingValue{}});
    if (failure) {
        c.has_failure = 1;
        c.failure_code = failure->Code;
        CopyText(failure->Operation, c.failure_operation);
        CopyText(failure->Description, c.failure_description);
    }
    using Match = VorkalApi::AdapterMatch::Kind;
    const Match match = difference.Match.MatchKind;
    c.adapter_match = match == Match::Exact   ? VORKAL_MATCH_EXACT
                      : match == Match::ByIds ? VORKAL_MATCH_BY_IDS
                                              : VORKAL_MATCH_NONE;
    CopyText(difference.Match.Differences, c.match_differences);
    return c;
}

vorkal_setting_result ResultToC(const VorkalApi::SettingResult& result) {
    vorkal_setting_result c = ResultToC(result.Difference, StateOf(result.Outcome), result.Now, result.Failure);
    if (result.Expected) {
        c.has_expected = 1;
        c.expected =
            ToC(result.Difference.Adapter, result.Difference.TargetId, {result.Difference.Key, *result.Expected});
    }
    c.warning_count = static_cast<std::uint32_t>(result.Warnings.size());
    return c;
}

std::int32_t StateOf(VorkalApi::DifferenceKind kind) {
    switch (kind) {
        case VorkalApi::DifferenceKind::Differs:
            return VORKAL_SETTING_DIFFERS;
        case VorkalApi::DifferenceKind::NotSupported:
            return VORKAL_SETTING_NOT_SUPPORTED;
        case VorkalApi::DifferenceKind::AdapterNotPresent:
            return VORKAL_SETTING_ADAPTER_NOT_PRESENT;
        case VorkalApi::DifferenceKind::DisplayNotPresent:
            return VORKAL_SETTING_DISPLAY_NOT_PRESENT;
        case VorkalApi::DifferenceKind::DisplaysUnknown:
            return VORKAL_SETTING_DISPLAYS_UNKNOWN;
    }
    return VORKAL_SETTING_DIFFERS;
}

std::int32_t StateOf(VorkalApi::ApplyOutcome outcome) {
    // Indexed by the enumerator's value, so the order must be that of ApplyOutcome: value 0 gives
    // VORKAL_SETTING_APPLIED and 2 gives VORKAL_SETTING_FAILED. A new outcome needs its entry at
    // the same place, or the lookup reads a wrong entry or past the end.
    static const std::int32_t kStates[] = {VORKAL_SETTING_APPLIED,
                                           VORKAL_SETTING_ADJUSTED,
                                           VORKAL_SETTING_FAILED,
                                           VORKAL_SETTING_NOT_SUPPORTED,
                                           VORKAL_SETTING_ADAPTER_NOT_PRESENT,
                                           VORKAL_SETTING_DISPLAY_NOT_PRESENT,
                                           VORKAL_SETTING_NOT_TAKEN,
                                           VORKAL_SETTING_DISPLAYS_UNKNOWN};
    return kStates[static_cast<std::size_t>(outcome)];
}

// Copies `items` at the caller's stride when they fit (see Lists in vorkal.h).
template <class C>
vorkal_result CopyOut(const std::vector<C>& items, C* records, std::uint32_t capacity, std::uint32_t* count) {
    *count = static_cast<std::uint32_t>(items.size());
    // count is already written, so the caller learns the size it needs: 5 items and a capacity of
    // 3 give a count of 5, no record copied and VORKAL_ERROR_NO_ROOM.
    if (capacity < items.size()) {
        return VORKAL_ERROR_NO_ROOM;
    }
    // Must come before records is read, because a caller with capacity 0 may pass null.
    if (items.empty()) {
        return VORKAL_OK;
    }
    // The first record's size is the step for the whole array, so the caller must set it there,
    // and the records must all be of one size.
    const std::uint32_t stride = records->size;
    auto* at = reinterpret_cast<unsigned char*>(records);
    // item is a copy, so its size can be changed to the caller's while the source list stays as it
    // is. With a stride of 120 and a record of 100 bytes, 100 are written, 20 are left alone and
    // the next item starts at 120.
    for (C item : items) {
        item.size = stride;
        // A caller of an earlier version gets the fields its record has.
        std::memcpy(at, &item, std::min<std::size_t>(stride, sizeof item));
        at += stride;
    }
    return VORKAL_OK;
}

// The smallest size a caller's list record may have: the record's size in the first version
// that had it. A record grows at its end only, so an earlier caller's records still take it.
template <class C>
constexpr std::size_t kFirstSize = sizeof(C);

template <class C>
bool ValidList(const C* records, std::uint32_t capacity, const std::uint32_t* count) {
    // Null records are allowed only with capacity 0, when a caller has no list to fill yet. The
    // size is read from the first record only.
    return count != nullptr && (records != nullptr || capacity == 0) &&
           (capacity == 0 || (records != nullptr && records->size >= kFirstSize<C>));
}

vorkal_topology_change ChangeToC(const VorkalApi::TopologyChange& change) {
    vorkal_topology_change c{};
    c.size = sizeof c;
    c.kind = static_cast<std::int32_t>(change.ChangeKind);
    VORKAL_INIT(c.adapter);
    Record<vorkal_adapter>::Out(change.Adapter, c.adapter);
    VORKAL_INIT(c.display);
    Record<vorkal_display>::Out(change.Display, c.display);
    VORKAL_INIT(c.previous);
    Record<vorkal_display>::Out(change.Previous, c.previous);
    return c;
}

} // namespace
} // namespace VorkalC

using namespace VorkalC;

// The caller owns the new handle and gives it back to vorkal_profile_destroy. The out pointer is
// written only once the object exists.
extern "C" vorkal_result vorkal_profile_create(vorkal_profile** profile) {
    return Guard("vorkal_profile_create", [&]() -> vorkal_result {
        if (profile == nullptr) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        *profile = new vorkal_profile();
        return VORKAL_OK;
    });
}

extern "C" void vorkal_profile_destroy(vorkal_profile* profile) {
    delete profile;
}

extern "C" vorkal_result vorkal_profile_capture(vorkal_wrapper* wrapper, vorkal_profile* profile) {
    return Guard("Capture", [&]() -> vorkal_result {
        if (wrapper == nullptr || profile == nullptr) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        // Captured into a local first: if the capture gives nothing, the profile keeps its old
        // settings and any pending results.
        std::optional<VorkalApi::Profile> captured = VorkalApi::SettingsProfile::Capture(wrapper->wrapper);
        if (!captured) {
            return VORKAL_ERROR_FAILED;
        }
        profile->Change() = std::move(*captured);
        return VORKAL_OK;
    });
}

extern "C" vorkal_result vorkal_profile_settings(const vorkal_profile* profile, vorkal_setting* settings,
                                                 uint32_t capacity, uint32_t* count) {
    return Guard("vorkal_profile_settings", [&]() -> vorkal_result {
        if (profile == nullptr || !ValidList(settings, capacity, count)) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        // The order is each adapter's own settings, then those of its displays, one display after
        // another. Nothing is kept for a retry, as the list can be rebuilt from the profile.
        std::vector<vorkal_setting> flat;
        for (const VorkalApi::AdapterProfile& adapter : profile->Settings().Adapters) {
            for (const Setting& setting : adapter.Settings) {
                flat.push_back(ToC(adapter.Identity, std::nullopt, setting));
            }
            for (const VorkalApi::DisplayProfile& display : adapter.Displays) {
                for (const Setting& setting : display.Settings) {
                    flat.push_back(ToC(adapter.Identity, display.TargetId, setting));
                }
            }
        }
        return CopyOut(flat, settings, capacity, count);
    });
}

extern "C" vorkal_result vorkal_profile_add(vorkal_profile* profile, const vorkal_setting* setting) {
    return Guard("vorkal_profile_add", [&]() -> vorkal_result {
        // The checks run left to right: ValidRecord before the record's fields are looked at, and
        // Terminated before IdentityOf reads the name as text that ends at its zero.
        if (profile == nullptr || !ValidRecord(setting) || !Terminated(*setting) || !Settable(*setting)) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        const AdapterIdentity identity = IdentityOf(*setting);
        auto& adapters = profile->Change().Adapters;
        auto adapter = std::find_if(adapters.begin(), adapters.end(), [&](const VorkalApi::AdapterProfile& a) {
            return SameIdentity(a.Identity, identity);
        });
        if (adapter == adapters.end()) {
            adapter = adapters.insert(adapters.end(), VorkalApi::AdapterProfile{});
            adapter->Identity = identity;
        }
        // Points at the list the setting belongs to: the adapter's own or, with has_display set,
        // that of one display, which is added when its target id is new.
        std::vector<Setting>* settings = &adapter->Settings;
        if (setting->has_display != 0) {
            auto display =
                std::find_if(adapter->Displays.begin(), adapter->Displays.end(),
                             [&](const VorkalApi::DisplayProfile& d) { return d.TargetId == setting->target_id; });
            if (display == adapter->Displays.end()) {
                display = adapter->Displays.insert(adapter->Displays.end(), {setting->target_id, {}});
            }
            settings = &display->Settings;
        }
        const Setting added = FromC(*setting);
        const auto same =
            std::find_if(settings->begin(), settings->end(), [&](const Setting& s) { return s.Key == added.Key; });
        // Adding a key that is already in the list replaces that setting where it stands, so the
        // last one added wins and the order of the list stays.
        if (same != settings->end()) {
            *same = added;
        } else {
            settings->push_back(added);
        }
        return VORKAL_OK;
    });
}

extern "C" vorkal_result vorkal_profile_diff(const vorkal_profile* wanted, const vorkal_profile* current,
                                             vorkal_setting_result* results, uint32_t capacity, uint32_t* count) {
    return Guard("Diff", [&]() -> vorkal_result {
        if (wanted == nullptr || current == nullptr || !ValidList(results, capacity, count)) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        std::vector<vorkal_setting_result> out;
        // Diff takes both profiles as const and no result is kept, so a call without room is
        // repeated with a larger list and computed again.
        for (const VorkalApi::SettingDifference& difference :
             VorkalApi::SettingsProfile::Diff(wanted->Settings(), current->Settings())) {
            out.push_back(ResultToC(difference, StateOf(difference.Kind), difference.Current, difference.Failure));
        }
        return CopyOut(out, results, capacity, count);
    });
}

namespace VorkalC {
namespace {

// Apply and revert: `run` sets `profile`'s settings; its results and undo are kept in `profile`.
template <class Run>
vorkal_result ApplyKept(vorkal_wrapper* wrapper, vorkal_profile* profile, vorkal_setting_result* results,
                        uint32_t capacity, uint32_t* count, Run run) {
    if (wrapper == nullptr || profile == nullptr || !ValidList(results, capacity, count)) {
        return VORKAL_ERROR_INVALID_ARGUMENT;
    }
    // The settings are applied on the first call even if it has capacity 0. With 5 results it
    // returns a count of 5 and VORKAL_ERROR_NO_ROOM, and a second call with room for 5 copies the
    // kept results without running again.
    if (!profile->resultsPending) {
        profile->results.clear();
        VorkalApi::ApplyReport report = run(wrapper->wrapper, profile->Settings());
        // Neither undo nor resultsPending changes on this path, so the undo of an earlier run
        // survives and the next call runs afresh.
        if (report.InventoryFailure) {
            *count = 0;
            return VORKAL_ERROR_FAILED;
        }
        for (const VorkalApi::SettingResult& result : report.Results) {
            profile->results.push_back(ResultToC(result));
        }
        // Replaces the undo of the run before; a caller who wants the older one must fetch it with
        // vorkal_profile_undo before applying again.
        profile->undo = std::move(report.Undo);
    }
    const vorkal_result copied = CopyOut(profile->results, results, capacity, count);
    profile->resultsPending = copied == VORKAL_ERROR_NO_ROOM;
    return copied;
}

} // namespace
} // namespace VorkalC

extern "C" vorkal_result vorkal_profile_apply(vorkal_wrapper* wrapper, vorkal_profile* wanted,
                                              vorkal_setting_result* results, uint32_t capacity, uint32_t* count) {
    return Guard("Apply", [&]() -> vorkal_result {
        return ApplyKept(wrapper, wanted, results, capacity, count,
                         [](VorkalApi::Wrapper& on, const VorkalApi::Profile& profile) {
                             return VorkalApi::SettingsProfile::Apply(on, profile);
                         });
    });
}

extern "C" vorkal_result vorkal_profile_revert(vorkal_wrapper* wrapper, vorkal_profile* undo,
                                               vorkal_setting_result* results, uint32_t capacity, uint32_t* count) {
    return Guard("Revert", [&]() -> vorkal_result {
        // The kept results and their flag belong to the profile, whichever of apply and revert
        // filled them. A revert in turn keeps an undo of its own.
        return ApplyKept(wrapper, undo, results, capacity, count, VorkalApi::SettingsProfile::Revert);
    });
}

extern "C" vorkal_result vorkal_profile_undo(const vorkal_profile* applied, vorkal_profile* undo) {
    return Guard("vorkal_profile_undo", [&]() -> vorkal_result {
        if (applied == nullptr || undo == nullptr) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        // Copied before undo is changed, so a failed copy leaves undo as it was, and both
        // arguments may be the same handle. The original stays in applied and can be fetched
        // again; before a first apply it is an empty profile.
        VorkalApi::Profile copy = applied->undo;
        undo->Change() = std::move(copy);
        undo->results.clear();
        return VORKAL_OK;
    });
}

namespace {

// Tests the kind alone; whether the setting could be applied is Settable's question and is not
// asked when one is written as text.
bool ValidKind(const vorkal_setting& setting) {
    return setting.kind >= VORKAL_SETTING_POWER_FEATURE && setting.kind <= VORKAL_SETTING_OUTPUT_FORMAT;
}

} // namespace

extern "C" vorkal_result vorkal_profile_read_file(vorkal_profile* profile, const char* path) {
    return Guard("vorkal_profile_read_file", [&]() -> vorkal_result {
        if (profile == nullptr || path == nullptr) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        // Read whole before Change is called, so an exception from reading leaves the profile and
        // its pending results untouched.
        VorkalApi::Profile read = VorkalProfile::ReadFile(path);
        profile->Change() = std::move(read);
        return VORKAL_OK;
    });
}

extern "C" vorkal_result vorkal_profile_read_buffer(vorkal_profile* profile, const char* text, size_t size) {
    return Guard("vorkal_profile_read_buffer", [&]() -> vorkal_result {
        if (profile == nullptr || (text == nullptr && size != 0)) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        VorkalApi::Profile read = VorkalProfile::Read(std::string_view(text == nullptr ? "" : text, size), "(buffer)");
        profile->Change() = std::move(read);
        return VORKAL_OK;
    });
}

extern "C" vorkal_result vorkal_profile_write_file(const vorkal_profile* profile, const char* path) {
    return Guard("vorkal_profile_write_file", [&]() -> vorkal_result {
        if (profile == nullptr || path == nullptr) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        // Only the settings are written; the kept results and undo stay with the handle.
        VorkalProfile::WriteFile(path, profile->Settings());
        return VORKAL_OK;
    });
}

extern "C" vorkal_result vorkal_profile_write_buffer(const vorkal_profile* profile, char* buffer, uint32_t capacity,
                                                     uint32_t* needed) {
    return Guard("vorkal_profile_write_buffer", [&]() -> vorkal_result {
        if (profile == nullptr) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        return PutText(VorkalProfile::Write(profile->Settings()), buffer, capacity, needed);
    });
}

extern "C" vorkal_result vorkal_setting_write_buffer(const vorkal_setting* setting, char* buffer, uint32_t capacity,
                                                     uint32_t* needed) {
    return Guard("vorkal_setting_write_buffer", [&]() -> vorkal_result {
        if (!ValidRecord(setting) || !ValidKind(*setting)) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        // Without has_display the target id is dropped, whatever target_id holds, and the setting
        // is written as the adapter's own.
        const std::optional<std::uint32_t> targetId =
            setting->has_display != 0 ? std::optional(setting->target_id) : std::nullopt;
        return PutText(VorkalProfile::WriteSetting({IdentityOf(*setting), targetId, FromC(*setting)}), buffer, capacity,
                       needed);
    });
}

extern "C" vorkal_result vorkal_setting_read_buffer(vorkal_setting* setting, const char* text, size_t size) {
    return Guard("vorkal_setting_read_buffer", [&]() -> vorkal_result {
        if (!ValidRecord(setting) || (text == nullptr && size != 0)) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        const VorkalProfile::SettingEntry entry =
            VorkalProfile::ReadSetting(std::string_view(text == nullptr ? "" : text, size), "(buffer)");
        vorkal_setting c = ToC(entry.Adapter, entry.TargetId, entry.Setting);
        // The copy below also overwrites size, so the caller's own value is put into c first;
        // otherwise a larger record would afterwards claim this build's size.
        c.size = setting->size;
        std::memcpy(setting, &c, sizeof c); // a larger record of a later version keeps its end
        return VORKAL_OK;
    });
}

extern "C" vorkal_result vorkal_topology_watch_create(vorkal_wrapper* wrapper, vorkal_topology_watch** watch) {
    return Guard("vorkal_topology_watch_create", [&]() -> vorkal_result {
        if (wrapper == nullptr || watch == nullptr) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        *watch = new vorkal_topology_watch(wrapper->wrapper);
        return VORKAL_OK;
    });
}

extern "C" void vorkal_topology_watch_destroy(vorkal_topology_watch* watch) {
    delete watch;
}

extern "C" vorkal_result vorkal_topology_watch_poll(vorkal_topology_watch* watch, vorkal_topology_change* changes,
                                                    uint32_t capacity, uint32_t* count) {
    return Guard("Poll", [&]() -> vorkal_result {
        if (watch == nullptr || !ValidList(changes, capacity, count)) {
            return VORKAL_ERROR_INVALID_ARGUMENT;
        }
        // With 3 changes and capacity 2, a call gives a count of 3 and no record, and the changes
        // are kept. The next call with capacity 3 delivers those same 3 instead of polling again,
        // which would put a new list in their place.
        if (!watch->changesPending) {
            std::optional<std::vector<VorkalApi::TopologyChange>> polled = watch->watch.Poll();
            // No list at all is a failure, unlike an empty list, which succeeds with a count of 0.
            if (!polled) {
                *count = 0;
                return VORKAL_ERROR_FAILED;
            }
            watch->changes = std::move(*polled);
        }
        std::vector<vorkal_topology_change> out;
        for (const VorkalApi::TopologyChange& change : watch->changes) {
            out.push_back(ChangeToC(change));
        }
        const vorkal_result copied = CopyOut(out, changes, capacity, count);
        watch->changesPending = copied == VORKAL_ERROR_NO_ROOM;
        return copied;
    });
}
