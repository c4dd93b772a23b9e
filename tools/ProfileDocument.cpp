/*
 * Turns a profile into its JSON document and back, and supplies the texts that name settings,
 * adapters, outcomes and differences. Writing runs from ToJson through SettingsToJson to
 * SettingName and ValueToJson; reading runs from FromJson through SettingsFromJson to KeyOf and
 * ValueFromJson, so each writer has to change together with its reader. Both directions take their
 * words from the tables of tools/Names.h. While reading, a Reader carries the place in the
 * document along with the value, so that a refusal can name it. FromJson keeps floats that are not
 * finite; dropping them is a separate call to LeaveOutNotFinite, due before ToJson.
 */
#include "tools/ProfileDocument.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/Platform.h"
#include "tools/Commands.h"
#include "tools/Names.h"

namespace Vorkalctl::ProfileDocument {
namespace {

using json = nlohmann::ordered_json;
using nlohmann::ordered_json;
using VorkalApi::SettingKey;
using VorkalApi::SettingKind;
using VorkalApi::SettingValue;

// Searches the table backwards, by value. If two names share a value, the first in the map's
// alphabetical order wins; a value without a name gives its number, so there is always some text.
template <class Value>
std::string NameOf(const std::map<std::string, Value>& names, Value value) {
    for (const auto& [name, named] : names) {
        if (named == value) {
            return name;
        }
    }
    return std::to_string(static_cast<long long>(value));
}

// The match is exact, case included, and a number in place of a name finds nothing.
template <class Value>
std::optional<Value> ValueOf(const std::map<std::string, Value>& names, const std::string& name) {
    const auto found = names.find(name);
    return found != names.end() ? std::optional<Value>(found->second) : std::nullopt;
}

// A flag's name, or its number when it has none.
template <std::size_t N>
ordered_json FlagToJson(std::uint32_t bits, const Names::FlagName (&names)[N]) {
    // The whole value is compared, not bit by bit: two flags set together match no single flag's
    // entry and are written as a number, which Reader::Flag accepts back.
    for (const Names::FlagName& name : names) {
        if (name.bit == bits) {
            return name.name;
        }
    }
    return bits;
}

// Reads a document while knowing where it is, so every refusal names the place.
class Reader {
public:
    // The place is empty for the whole document and grows by one "/step" with each At.
    Reader(const json& value, std::string place, const std::string& origin, int version)
        : value_(value), place_(std::move(place)), origin_(origin), version_(version) {}

    // For example, a 1 where lace needs a flag gives "p.json: /Adapters/0/Settings/lace: expected
    // true or false, got 1". Being noreturn, it lets the reading methods end on a Fail without
    // returning a value.
    [[noreturn]] void Fail(const std::string& expected) const {
        throw UsageError(origin_ + ": " + (place_.empty() ? "(document)" : place_) + ": expected " + expected +
                         ", got " + value_.dump());
    }
    // This is what makes a key required: a missing one is refused at the parent's place, with the
    // parent's whole value shown. Optional keys have to be asked for with Has first.
    Reader At(const std::string& key) const {
        if (!value_.is_object() || !value_.contains(key)) {
            Fail("an object with \"" + key + "\"");
        }
        return Reader(value_.at(key), place_ + "/" + key, origin_, version_);
    }
    // An index past the end would raise the JSON library's own exception instead of a UsageError,
    // so callers keep it below Size.
    Reader At(std::size_t index) const {
        return Reader(value_.at(index), place_ + "/" + std::to_string(index), origin_, version_);
    }
    bool Has(const std::string& key) const { return value_.is_object() && value_.contains(key); }
    const json& Json() const { return value_; }

    // Refuses keys outside the list but does not demand those in it; At does that. A misspelt
    // optional key is thus reported instead of being silently taken as absent.
    void ExpectObject(std::initializer_list<const char*> keys) const {
        if (!value_.is_object()) {
            Fail("an object");
        }
        for (const auto& [key, member] : value_.items()) {
            bool known = false;
            for (const char* name : keys) {
                known = known || key == name;
            }
            if (!known) {
                // Going through At puts the extra key itself into the reported place, not just the
                // object around it.
                At(key).Fail("no key \"" + key + "\" here");
            }
        }
    }
    // The text says what was expected if this is no array. The loops call it in their condition,
    // so the type is checked before the first element is touched.
    std::size_t Size(const char* what) const {
        if (!value_.is_array()) {
            Fail(what);
        }
        return value_.size();
    }
    bool Bool() const {
        if (!value_.is_boolean()) {
            Fail("true or false");
        }
        return value_.get<bool>();
    }
    std::uint32_t U32() const {
        // The parser stores only whole numbers without a minus sign as unsigned, so -1 and 1.0 are
        // refused. The range is checked on 64 bits because 4294967296 would otherwise narrow to 0.
        if (!value_.is_number_unsigned() || value_.get<std::uint64_t>() > UINT32_MAX) {
            Fail("an unsigned 32-bit number");
        }
        return value_.get<std::uint32_t>();
    }
    std::string Text() const {
        if (!value_.is_string()) {
            Fail("a text");
        }
        return value_.get<std::string>();
    }
    // Version 1 wrote NaN and the infinities as texts; they are read, and such a setting is then
    // left out (see Finite).
    float Float() const {
        // Whole numbers count too, so 1 reads as 1.0.
        if (value_.is_number()) {
            return value_.get<float>();
        }
        // Outside version 1 a text never gets through, "nan" included, and neither does null in
        // any version.
        const std::string text = value_.is_string() && version_ == 1 ? value_.get<std::string>() : "";
        if (text == "nan" || text == "inf" || text == "-inf") {
            return text == "nan" ? NAN : text == "inf" ? INFINITY : -INFINITY;
        }
        Fail(version_ == 1 ? "a number, \"nan\", \"inf\" or \"-inf\"" : "a number");
    }
    template <std::size_t N>
    std::uint32_t Flag(const Names::FlagName (&names)[N]) const {
        // A text has to be one of the names. A number is taken as it is, without a look at the
        // table, because that is how FlagToJson writes a value that has no name.
        if (value_.is_string()) {
            for (const Names::FlagName& name : names) {
                if (value_.get<std::string>() == name.name) {
                    return name.bit;
                }
            }
            std::string list;
            for (const Names::FlagName& name : names) {
                list += (list.empty() ? "" : ", ") + std::string(name.name);
            }
            Fail("one of " + list + ", or a number");
        }
        return U32();
    }

private:
    // The value and the origin are references, so the document and the origin text must outlive
    // this Reader and those made from it by At.
    const json& value_;
    std::string place_;
    const std::string& origin_;
    // Only Float depends on it. FromJson passes 0 while the version is still unknown.
    int version_;
};

// JSON has no NaN or infinity; a profile never holds one (see Finite), diff and apply show null.
ordered_json FloatToJson(float value) {
    // Reader::Float refuses null, so a document holding one cannot be read back as a profile.
    return std::isfinite(value) ? ordered_json(value) : ordered_json(nullptr);
}

// The request is a copy because field.in gives writable pointers into it. Fields come out in the
// order of kVideoFields, and only those of the given feature.
ordered_json VideoToJson(VorkalApi::vkl_video_processing_feature_t feature, VorkalApi::VideoSettingsRequest request) {
    ordered_json fields = ordered_json::object();
    for (const Names::VideoField& field : Names::kVideoFields) {
        if (field.feature != feature) {
            continue;
        }
        const Names::FieldRef ref = field.in(request);
        if (const auto* flag = std::get_if<bool*>(&ref)) {
            fields[field.name] = **flag;
        } else if (const auto* number = std::get_if<std::uint32_t*>(&ref)) {
            fields[field.name] = **number;
        } else {
            // The last branch takes the variant to be a float pointer; std::get throws for another
            // type, so a new field type needs a branch here and in VideoFromJson.
            fields[field.name] = FloatToJson(*std::get<float*>(ref));
        }
    }
    return fields;
}

// Walks the document's keys, not the table, so every field is optional: one that is absent keeps
// the value the request came with.
void VideoFromJson(const Reader& reader, VorkalApi::vkl_video_processing_feature_t feature,
                   VorkalApi::VideoSettingsRequest& request) {
    if (!reader.Json().is_object()) {
        reader.Fail("an object of the feature's fields");
    }
    for (const auto& [key, member] : reader.Json().items()) {
        const Names::VideoField* found = nullptr;
        for (const Names::VideoField& field : Names::kVideoFields) {
            // Both feature and name have to match, so a field name that belongs only to another
            // feature is refused.
            found = field.feature == feature && key == field.name ? &field : found;
        }
        if (found == nullptr) {
            reader.At(key).Fail("no field \"" + key + "\" in this feature");
        }
        const Names::FieldRef ref = found->in(request);
        // The pointer's type picks the check: a bool field refuses 1 and a number field refuses
        // true.
        if (auto* const* flag = std::get_if<bool*>(&ref)) {
            **flag = reader.At(key).Bool();
        } else if (auto* const* number = std::get_if<std::uint32_t*>(&ref)) {
            **number = reader.At(key).U32();
        } else {
            *std::get<float*>(ref) = reader.At(key).Float();
        }
    }
}

// The key a setting name stands for.
std::optional<SettingKey> KeyOf(const std::string& name) {
    // The name is split at every slash and empty parts are kept: "dpst/balanced/ac/level" gives
    // four parts, while "lace/" gives two and so is not taken for lace.
    SettingKey key;
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t slash = name.find('/', start);
        parts.push_back(name.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) {
            break;
        }
        // After a final slash this equals the name's length, which substr accepts, giving an empty
        // part.
        start = slash + 1;
    }
    // An unknown name leaves the key's field as it was; the false result then makes the caller
    // drop the key.
    const auto planAndSource = [&key](const std::string& plan, const std::string& source) {
        const auto p = ValueOf(Names::kPowerPlans, plan);
        const auto s = ValueOf(Names::kPowerSources, source);
        key.Plan = p.value_or(key.Plan);
        key.Source = s.value_or(key.Source);
        return p && s;
    };
    if (parts.size() == 4 && parts[0] == "power") {
        const auto feature = ValueOf(Names::kPowerFeatures, parts[1]);
        key.Kind = SettingKind::PowerFeature;
        key.Feature = feature.value_or(key.Feature);
        // The condition runs planAndSource, which fills in plan and source, before the key is
        // copied into the result.
        return feature && planAndSource(parts[2], parts[3]) ? std::optional(key) : std::nullopt;
    }
    if (parts.size() == 4 && parts[0] == "dpst") {
        // A dpst name carries no feature, so it is filled in here.
        key.Feature = VorkalApi::VKL_POWER_OPTIMIZATION_FLAG_DPST;
        // DpstEpsm is also what an unknown last part falls to; the check of the aspect below turns
        // that into no key, as for "dpst/balanced/ac/other".
        key.Kind = parts[3] == "enable"  ? SettingKind::DpstEnable
                   : parts[3] == "level" ? SettingKind::DpstLevel
                                         : SettingKind::DpstEpsm;
        const bool aspect = parts[3] == "enable" || parts[3] == "level" || parts[3] == "epsm";
        return aspect && planAndSource(parts[1], parts[2]) ? std::optional(key) : std::nullopt;
    }
    if (parts.size() == 2 && parts[0] == "video") {
        key.Kind = SettingKind::Video;
        for (const Names::VideoFeature& feature : Names::kVideoFeatures) {
            if (parts[1] == feature.option) {
                key.VideoFeature = feature.setting;
                return key;
            }
        }
        return std::nullopt;
    }
    if (parts.size() == 1 && (name == "lace" || name == "scaling" || name == "output-format")) {
        key.Kind = name == "lace"      ? SettingKind::Lace
                   : name == "scaling" ? SettingKind::Scaling
                                       : SettingKind::OutputFormat;
        return key;
    }
    return std::nullopt;
}

// The key's kind decides which JSON shape is expected and which member is filled; the other
// members keep their defaults.
SettingValue ValueFromJson(const Reader& reader, const SettingKey& key) {
    SettingValue value;
    switch (key.Kind) {
        case SettingKind::PowerFeature:
        case SettingKind::DpstEnable:
        case SettingKind::DpstEpsm:
        case SettingKind::Lace:
            value.Enable = reader.Bool();
            break;
        case SettingKind::DpstLevel:
            value.Level = reader.U32();
            break;
        case SettingKind::Video:
            VideoFromJson(reader, key.VideoFeature, value.Video);
            break;
        case SettingKind::Scaling:
            reader.ExpectObject({"ScalingType", "Enable", "CustomScalingX", "CustomScalingY"});
            value.Scaling.ScalingType =
                static_cast<VorkalApi::ScalingRequestType>(reader.At("ScalingType").Flag(Names::kScalingTypes));
            value.Scaling.Enable = reader.At("Enable").Bool();
            // The custom size may be absent, since ValueToJson writes it only for the Custom type;
            // it then reads as 0.
            value.Scaling.CustomScalingX = reader.Has("CustomScalingX") ? reader.At("CustomScalingX").U32() : 0;
            value.Scaling.CustomScalingY = reader.Has("CustomScalingY") ? reader.At("CustomScalingY").U32() : 0;
            break;
        case SettingKind::OutputFormat:
            reader.ExpectObject({"OutputBPC", "OutputEncoding"});
            value.OutputFormat.OutputBPC =
                static_cast<VorkalApi::OverrideOutputBPCValues>(reader.At("OutputBPC").Flag(Names::kBpcFlags));
            value.OutputFormat.OutputEncoding = static_cast<VorkalApi::OverrideOutputEncodingValues>(
                reader.At("OutputEncoding").Flag(Names::kEncodingFlags));
            break;
    }
    return value;
}

ordered_json SettingsToJson(const std::vector<VorkalApi::Setting>& settings) {
    ordered_json object = ordered_json::object();
    for (const VorkalApi::Setting& setting : settings) {
        // Settings keep the profile's order. Should two share a name, the later value replaces the
        // earlier one in its place.
        object[SettingName(setting.Key)] = ValueToJson(setting.Key, setting.Value);
    }
    return object;
}

std::vector<VorkalApi::Setting> SettingsFromJson(const Reader& reader) {
    if (!reader.Json().is_object()) {
        reader.Fail("an object of settings by name");
    }
    std::vector<VorkalApi::Setting> settings;
    for (const auto& [name, member] : reader.Json().items()) {
        // The name has to be resolved first, because the key tells how its value is to be read.
        const std::optional<SettingKey> key = KeyOf(name);
        if (!key) {
            reader.At(name).Fail("a setting name (power/FEATURE/PLAN/SOURCE, dpst/PLAN/SOURCE/enable|level|epsm, "
                                 "lace, video/FEATURE, scaling, output-format)");
        }
        settings.push_back({*key, ValueFromJson(reader.At(name), *key)});
    }
    return settings;
}

} // namespace

std::string SettingName(const SettingKey& key) {
    // Built for every kind, though only the power and dpst names use it; NameOf has a text for any
    // value, so this does no harm to the others.
    const std::string planAndSource =
        NameOf(Names::kPowerPlans, key.Plan) + "/" + NameOf(Names::kPowerSources, key.Source);
    switch (key.Kind) {
        case SettingKind::PowerFeature:
            return "power/" + NameOf(Names::kPowerFeatures, key.Feature) + "/" + planAndSource;
        case SettingKind::DpstEnable:
            return "dpst/" + planAndSource + "/enable";
        case SettingKind::DpstLevel:
            return "dpst/" + planAndSource + "/level";
        case SettingKind::DpstEpsm:
            return "dpst/" + planAndSource + "/epsm";
        case SettingKind::Lace:
            return "lace";
        case SettingKind::Video:
            return std::string("video/") + Names::VideoFeatureOf(key.VideoFeature).option;
        case SettingKind::Scaling:
            return "scaling";
        case SettingKind::OutputFormat:
            return "output-format";
    }
    return "?";
}

// The shapes must stay within what ValueFromJson accepts: it refuses keys it does not know.
ordered_json ValueToJson(const SettingKey& key, const SettingValue& value) {
    switch (key.Kind) {
        case SettingKind::PowerFeature:
        case SettingKind::DpstEnable:
        case SettingKind::DpstEpsm:
        case SettingKind::Lace:
            return value.Enable;
        case SettingKind::DpstLevel:
            return value.Level;
        case SettingKind::Video:
            return VideoToJson(key.VideoFeature, value.Video);
        case SettingKind::Scaling: {
            ordered_json scaling = {{"ScalingType", FlagToJson(static_cast<std::uint32_t>(value.Scaling.ScalingType),
                                                               Names::kScalingTypes)},
                                    {"Enable", value.Scaling.Enable}};
            // A size held under another type is not written, and reads back as 0.
            if (value.Scaling.ScalingType == VorkalApi::ScalingRequestType::Custom) {
                scaling["CustomScalingX"] = value.Scaling.CustomScalingX;
                scaling["CustomScalingY"] = value.Scaling.CustomScalingY;
            }
            return scaling;
        }
        case SettingKind::OutputFormat:
            // The JSON library makes an object of a list of pairs that each begin with a text.
            return {
                {"OutputBPC", FlagToJson(static_cast<std::uint32_t>(value.OutputFormat.OutputBPC), Names::kBpcFlags)},
                {"OutputEncoding",
                 FlagToJson(static_cast<std::uint32_t>(value.OutputFormat.OutputEncoding), Names::kEncodingFlags)}};
    }
    return nullptr;
}

const char* OutcomeText(VorkalApi::ApplyOutcome outcome) {
    // The outcome's numeric value is the index, so the texts must follow the order of
    // ApplyOutcome, and a new outcome needs its text at the same position.
    static const char* const kTexts[] = {
        "applied", "adjusted", "failed", "not supported", "adapter not present", "display not present"};
    return kTexts[static_cast<std::size_t>(outcome)];
}

const char* DifferenceText(VorkalApi::DifferenceKind kind) {
    using VorkalApi::ApplyOutcome;
    using VorkalApi::DifferenceKind;
    // The last branch takes whatever is left, so a new kind would read as "display not present"
    // until it gets its own case.
    return kind == DifferenceKind::Differs             ? "differs"
           : kind == DifferenceKind::NotSupported      ? OutcomeText(ApplyOutcome::NotSupported)
           : kind == DifferenceKind::AdapterNotPresent ? OutcomeText(ApplyOutcome::AdapterNotPresent)
                                                       : OutcomeText(ApplyOutcome::DisplayNotPresent);
}

std::string AdapterText(const VorkalApi::AdapterIdentity& identity) {
    // With 32-bit numbers the longest text is 39 characters and the terminator: eight hex digits
    // for each id, as %04X is only a minimum width, and ten digits for the revision.
    char ids[64];
    std::snprintf(ids, sizeof ids, " (0x%04X:0x%04X rev %u)", static_cast<unsigned>(identity.VendorId),
                  static_cast<unsigned>(identity.DeviceId), static_cast<unsigned>(identity.RevisionId));
    std::string text = Platform::Utf16ToUtf8(identity.Name) + ids;
    // Ordinals count from 0: the first adapter gets no suffix, and ordinal 1 gives "#2".
    if (identity.Ordinal > 0) {
        text += " #" + std::to_string(identity.Ordinal + 1);
    }
    return text;
}

namespace {

// The first field of a value that is NaN or an infinity; nullptr when there is none.
const char* NotFiniteField(const SettingKey& key, const SettingValue& value) {
    // The other kinds hold only flags, whole numbers and enumerations in the document.
    if (key.Kind != SettingKind::Video) {
        return nullptr;
    }
    VorkalApi::VideoSettingsRequest request = value.Video;
    for (const Names::VideoField& field : Names::kVideoFields) {
        if (field.feature != key.VideoFeature) {
            continue;
        }
        const Names::FieldRef ref = field.in(request);
        if (auto* const* number = std::get_if<float*>(&ref); number != nullptr && !std::isfinite(**number)) {
            return field.name;
        }
    }
    return nullptr;
}

} // namespace

// Works on the profile in place. One bad field removes the whole setting, and the line names the
// first such field.
std::vector<std::string> LeaveOutNotFinite(VorkalApi::Profile& profile) {
    std::vector<std::string> leftOut;
    for (VorkalApi::AdapterProfile& adapter : profile.Adapters) {
        const auto leave = [&](std::vector<VorkalApi::Setting>& settings, const std::string& where) {
            // The line is made inside the predicate, while the setting still exists. std::erase_if
            // calls it once per element, so each removed setting gives one line.
            std::erase_if(settings, [&](const VorkalApi::Setting& setting) {
                const char* field = NotFiniteField(setting.Key, setting.Value);
                if (field != nullptr) {
                    leftOut.push_back(SettingName(setting.Key) + where + " left out of the profile: its " + field +
                                      " is not a finite number, which the library does not set");
                }
                return field != nullptr;
            });
        };
        leave(adapter.Settings, " of " + AdapterText(adapter.Identity));
        for (VorkalApi::DisplayProfile& display : adapter.Displays) {
            leave(display.Settings,
                  " of " + AdapterText(adapter.Identity) + ", display " + std::to_string(display.TargetId));
        }
    }
    return leftOut;
}

ordered_json ToJson(const VorkalApi::Profile& profile) {
    ordered_json machine = ordered_json::array();
    ordered_json adapters = ordered_json::array();
    // The two arrays grow in step, so the position i of an adapter profile is also that of its
    // identity under "Machine", and "Adapter" records it as the link.
    for (std::size_t i = 0; i < profile.Adapters.size(); ++i) {
        const VorkalApi::AdapterProfile& adapter = profile.Adapters[i];
        machine.push_back({{"VendorId", adapter.Identity.VendorId},
                           {"DeviceId", adapter.Identity.DeviceId},
                           {"RevisionId", adapter.Identity.RevisionId},
                           {"Name", Platform::Utf16ToUtf8(adapter.Identity.Name)},
                           {"Ordinal", adapter.Identity.Ordinal}});
        ordered_json displays = ordered_json::array();
        for (const VorkalApi::DisplayProfile& display : adapter.Displays) {
            displays.push_back({{"TargetId", display.TargetId}, {"Settings", SettingsToJson(display.Settings)}});
        }
        adapters.push_back(
            {{"Adapter", i},
             {"AdapterIndex", adapter.AdapterIndex},
             {"AdapterId", {{"LowPart", adapter.AdapterId.LowPart}, {"HighPart", adapter.AdapterId.HighPart}}},
             {"Settings", SettingsToJson(adapter.Settings)},
             {"Displays", displays}});
    }
    return {{"Version", kVersion}, {"Machine", {{"Adapters", machine}}}, {"Adapters", adapters}};
}

// The identities are read before the adapter profiles that point at them. A refusal throws, so the
// caller gets a complete profile or none.
VorkalApi::Profile FromJson(const json& document, const std::string& origin) {
    // Version 1 had lower-case keys for the profile's own structure.
    struct Keys {
        const char *version, *machine, *adapters, *adapter, *settings, *displays;
    };
    // The spelling of the version key picks the spelling of the other structural keys. A document
    // with both spellings counts as version 1, and its "Version" is then refused as an unknown
    // key.
    const bool first = document.is_object() && document.contains("version");
    const Keys keys = first ? Keys{"version", "machine", "adapters", "adapter", "settings", "displays"}
                            : Keys{"Version", "Machine", "Adapters", "Adapter", "Settings", "Displays"};
    const Reader probe(document, "", origin, 0);
    const json& version = probe.At(keys.version).Json();
    // Number and spelling must agree: "Version": 1 is refused, and so is "version": 2.
    if (version != (first ? 1 : kVersion)) {
        probe.At(keys.version)
            .Fail("a profile of version 1 (\"version\") or " + std::to_string(kVersion) +
                  " (\"Version\"): this vorkalctl does not read version " + version.dump());
    }
    // After the comparison above the version is a number equal to 1 or kVersion, so this
    // conversion cannot fail. The number lets Reader::Float accept version 1's texts.
    const Reader root(document, "", origin, version.get<int>());
    // "$schema" is let through but not read.
    root.ExpectObject({"$schema", keys.version, keys.machine, keys.adapters});
    const Reader machine = root.At(keys.machine);
    machine.ExpectObject({keys.adapters});
    const Reader identities = machine.At(keys.adapters);
    std::vector<VorkalApi::AdapterIdentity> known;
    for (std::size_t i = 0; i < identities.Size("an array of adapters"); ++i) {
        const Reader entry = identities.At(i);
        // These keys are the same in both versions; only the ones in Keys differ.
        entry.ExpectObject({"VendorId", "DeviceId", "RevisionId", "Name", "Ordinal"});
        known.push_back({entry.At("VendorId").U32(), entry.At("DeviceId").U32(), entry.At("RevisionId").U32(),
                         Platform::Utf8ToUtf16(entry.At("Name").Text()), entry.At("Ordinal").U32()});
    }
    VorkalApi::Profile profile;
    const Reader adapters = root.At(keys.adapters);
    for (std::size_t i = 0; i < adapters.Size("an array of adapter profiles"); ++i) {
        const Reader entry = adapters.At(i);
        entry.ExpectObject({keys.adapter, "AdapterIndex", "AdapterId", keys.settings, keys.displays});
        VorkalApi::AdapterProfile adapter;
        const std::uint32_t which = entry.At(keys.adapter).U32();
        // With two identities, 0 and 1 pass and 2 is refused; with none, every position is.
        if (which >= known.size()) {
            entry.At(keys.adapter)
                .Fail(std::string("the position of an adapter of /") + keys.machine + "/" + keys.adapters);
        }
        // Copied, not moved, as a later entry may name the same position.
        adapter.Identity = known[which];
        adapter.AdapterIndex = entry.Has("AdapterIndex") ? entry.At("AdapterIndex").U32() : 0;
        // "AdapterId" may be absent, which leaves the member's default, but when present it needs
        // both parts.
        if (entry.Has("AdapterId")) {
            const Reader id = entry.At("AdapterId");
            id.ExpectObject({"LowPart", "HighPart"});
            adapter.AdapterId = {id.At("LowPart").U32(), id.At("HighPart").U32()};
        }
        // "Settings" and "Displays" are required even when there is nothing in them; an empty
        // object or array is accepted.
        adapter.Settings = SettingsFromJson(entry.At(keys.settings));
        const Reader displays = entry.At(keys.displays);
        for (std::size_t j = 0; j < displays.Size("an array of display profiles"); ++j) {
            const Reader display = displays.At(j);
            display.ExpectObject({"TargetId", keys.settings});
            adapter.Displays.push_back({display.At("TargetId").U32(), SettingsFromJson(display.At(keys.settings))});
        }
        profile.Adapters.push_back(std::move(adapter));
    }
    return profile;
}

} // namespace Vorkalctl::ProfileDocument
