/*
 * Turns a settings profile into a JSON document and back, and does the same for a single setting.
 * Reading runs in stages: a SAX parse that also refuses deep nesting and repeated keys, then a
 * walk with Reader that fills the profile, then the removal of settings holding a number that is
 * not finite. Writing removes those from a copy first, then builds the tree and dumps it. Setting
 * names are made by SettingName and taken apart by KeyOf, so the two must change together. A
 * refusal finds its line and column by parsing the text a second time, so that text must stay
 * alive while a Reader uses it.
 */
#include "profile/ProfileDocument.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <map>
#include <system_error>
#include <tuple>
#include <type_traits>
#include <variant>
#include <unordered_map>

#include "platform/Platform.h"
#include "profile/Names.h"

namespace VorkalProfile {

DocumentError::DocumentError(const std::string& message) : std::runtime_error(message) {}

namespace {

using json = nlohmann::ordered_json;
using nlohmann::ordered_json;
using VorkalApi::SettingKey;
using VorkalApi::SettingKind;
using VorkalApi::SettingValue;

// Searches by value, the reverse of the map's order. A value without a name comes back as its
// number, so it can still be shown; ValueOf knows no numbers, so a setting name made that way is
// not read back.
template <class Value>
std::string NameOf(const std::map<std::string, Value>& names, Value value) {
    for (const auto& [name, named] : names) {
        if (named == value) {
            return name;
        }
    }
    return std::to_string(static_cast<long long>(value));
}

// The match is exact, case included: "ac" is found, "AC" is not.
template <class Value>
std::optional<Value> ValueOf(const std::map<std::string, Value>& names, const std::string& name) {
    const auto found = names.find(name);
    return found != names.end() ? std::optional<Value>(found->second) : std::nullopt;
}

// A flag's name, or its number when it has none.
template <std::size_t N>
ordered_json FlagToJson(std::uint32_t bits, const Names::FlagName (&names)[N]) {
    // Compares the whole value, not single bits: with kBpcFlags 4 gives "color-depth-flag2", while
    // 6, which is 2 and 4 together, matches no row and is written as the number 6.
    for (const Names::FlagName& name : names) {
        if (name.bit == bits) {
            return name.name;
        }
    }
    return bits;
}

// A value as an error quotes it: a container by its kind alone, a long text cut, so that an
// error never carries the document.
std::string Brief(const json& value) {
    constexpr std::size_t kMaxQuoted = 40;
    if (value.is_object()) {
        return value.empty() ? "an empty object" : "an object";
    }
    if (value.is_array()) {
        return value.empty() ? "an empty array" : "an array";
    }
    if (value.is_string() && value.get_ref<const std::string&>().size() > kMaxQuoted) {
        std::string cut = value.get<std::string>().substr(0, kMaxQuoted);
        // The cut is made at a byte count, so it can split a UTF-8 character. Trailing
        // continuation bytes go first, then the lead byte they belonged to: 39 letters followed by
        // the first byte of an "é" end up as the 39 letters.
        while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) {
            cut.pop_back(); // not in the middle of a character
        }
        if (!cut.empty() && static_cast<unsigned char>(cut.back()) >= 0xC0) {
            cut.pop_back();
        }
        return json(cut).dump(-1, ' ', false, json::error_handler_t::replace) + "...";
    }
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A parsed document and the text it was parsed from, in which a refusal finds its place again.
struct Located {
    // Readers keep references into this tree, so it must not change or go away while one is in
    // use.
    json document;
    // A view, not a copy: the text belongs to the caller and must outlive this record.
    std::string_view text;
};

// Where the member or element at `place` (as Reader names it) begins in `text`: its key's
// opening quote, an element's bracket; none when it is not found.
std::optional<std::size_t> OffsetOf(std::string_view text, const std::string& place);

// "line 3, column 14", counted in characters as an editor shows them.
std::string LineColumn(std::string_view text, std::size_t offset) {
    // Both numbers start at 1. In "a", newline, "bc" the offset 3 is the "c": the newline raises
    // the line to 2 and sets the column back to 1, and the "b" makes it 2.
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // UTF-8 continuation bytes are not counted, so an "é" of two bytes moves the column by
            // one.
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Reads a document while knowing where it is, so every refusal names the place.
class Reader {
public:
    // Keeps references to `value` and `origin` and the pointer `located`, so all of them must
    // outlive the Reader and the Readers that At makes from it. Without `located` a refusal still
    // names the place, but no line.
    Reader(const json& value, std::string place, const std::string& origin, int version,
           const Located* located = nullptr)
        : value_(value), place_(std::move(place)), origin_(origin), version_(version), located_(located) {}

    // For a value of the wrong form; the message ends with the value found, as in: expected true
    // or false, got "yes". What is wrong for another reason goes to Refuse directly.
    [[noreturn]] void Fail(const std::string& expected) const {
        Refuse("expected " + expected + ", got " + Brief(value_));
    }
    // "office.json: line 3, column 5: /Adapters/0/Settings/lace: WHAT".
    [[noreturn]] void Refuse(const std::string& what) const {
        throw DocumentError(origin_ + ": " + Where() + (place_.empty() ? "(document)" : place_) + ": " + what);
    }
    // "line 3, column 5: " where the member begins, when it is known.
    std::string Where() const { return WhereOf(place_); }
    // Costs a whole second parse of the text, which is acceptable because it is done only when
    // something is being refused. The document itself has an empty place and gets no line.
    std::string WhereOf(const std::string& place) const {
        const std::optional<std::size_t> offset =
            located_ != nullptr && !place.empty() ? OffsetOf(located_->text, place) : std::nullopt;
        return offset ? LineColumn(located_->text, *offset) + ": " : "";
    }
    const std::string& Place() const { return place_; }
    // A missing member is refused at the enclosing object, since the member itself has no place in
    // the text. Optional members are therefore asked for with Has first.
    Reader At(const std::string& key) const {
        if (!value_.is_object() || !value_.contains(key)) {
            Fail("an object with \"" + key + "\"");
        }
        return Reader(value_.at(key), place_ + "/" + key, origin_, version_, located_);
    }
    // An index past the end is not turned into a DocumentError here. Callers keep below Size,
    // which also makes sure that the value is an array.
    Reader At(std::size_t index) const {
        return Reader(value_.at(index), place_ + "/" + std::to_string(index), origin_, version_, located_);
    }
    bool Has(const std::string& key) const { return value_.is_object() && value_.contains(key); }
    const json& Json() const { return value_; }

    // Refuses unknown keys only; a required key that is missing is noticed later, when At asks for
    // it. A stray key "x" with the value 5 reads: expected no key "x" here, got 5.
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
                At(key).Fail("no key \"" + key + "\" here");
            }
        }
    }
    // `what` completes the sentence "expected ..." when the value is no array. Loops call this as
    // their bound, so the check comes before the first element is touched.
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
    // The parser stores a whole number without a sign as unsigned, so -1 and 1.0 are both refused.
    // The value is compared at 64 bits before it is narrowed: 4294967295 passes, and 4294967296 is
    // refused instead of wrapping to 0.
    std::uint32_t U32() const {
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
        // Integers count as numbers too, so 2 is as good as 2.0.
        if (value_.is_number()) {
            return value_.get<float>();
        }
        // Stays empty unless the document is of version 1, so in a later version the text "nan"
        // ends at Fail like any other text.
        const std::string text = value_.is_string() && version_ == 1 ? value_.get<std::string>() : "";
        if (text == "nan" || text == "inf" || text == "-inf") {
            return text == "nan" ? NAN : text == "inf" ? INFINITY : -INFINITY;
        }
        Fail(version_ == 1 ? "a number, \"nan\", \"inf\" or \"-inf\"" : "a number");
    }
    // Takes a name from the table or a plain number. The number is not compared with the table, so
    // the 6 that FlagToJson writes for two flags together can be read again.
    template <std::size_t N>
    std::uint32_t Flag(const Names::FlagName (&names)[N]) const {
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
    const json& value_;
    std::string place_;
    const std::string& origin_;
    // At hands it on to every member; only Float acts on it.
    int version_;
    // Null when refusals are to name no line, as for the first look at the version in FromJson.
    const Located* located_;
};

// JSON has no NaN or infinity; a profile never holds one (see Finite), diff and apply show null.
ordered_json FloatToJson(float value) {
    return std::isfinite(value) ? ordered_json(value) : ordered_json(nullptr);
}

using VorkalApi::FieldSet;
using VorkalApi::SettingsProfile;

// The fields a value names, as an object; flags by their names.
ordered_json FieldsToJson(const SettingKey& key, const SettingValue& value) {
    ordered_json fields = ordered_json::object();
    // In() hands out writable pointers, and `value` is const, so the pointers are taken from a
    // copy.
    SettingValue copy = value;
    const std::span<const VorkalApi::SettingField> all = SettingsProfile::Fields(key);
    const FieldSet named = SettingsProfile::NamedFields(key, value);
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Bit i of the set stands for field i of the span: a set of 5 names fields 0 and 2. A
        // field that is not named is left out, so reading the object back does not name it either.
        if ((named & (FieldSet{1} << i)) == 0) {
            continue;
        }
        // The pointer's type decides how the field is written: the three flag enumerations by
        // name, a float through FloatToJson, and the rest, such as bool and 32-bit numbers, as
        // JSON has them.
        std::visit(
            [&](auto* field) {
                using Type = std::remove_pointer_t<decltype(field)>;
                if constexpr (std::is_same_v<Type, float>) {
                    fields[all[i].Name] = FloatToJson(*field);
                } else if constexpr (std::is_same_v<Type, VorkalApi::ScalingRequestType>) {
                    fields[all[i].Name] = FlagToJson(static_cast<std::uint32_t>(*field), Names::kScalingTypes);
                } else if constexpr (std::is_same_v<Type, VorkalApi::OverrideOutputBPCValues>) {
                    fields[all[i].Name] = FlagToJson(static_cast<std::uint32_t>(*field), Names::kBpcFlags);
                } else if constexpr (std::is_same_v<Type, VorkalApi::OverrideOutputEncodingValues>) {
                    fields[all[i].Name] = FlagToJson(static_cast<std::uint32_t>(*field), Names::kEncodingFlags);
                } else {
                    fields[all[i].Name] = *field;
                }
            },
            all[i].In(copy));
    }
    return fields;
}

// Reads the fields the object names into `value` and names them; a field the setting has not,
// and an object that names none (it would change nothing), are refused.
void FieldsFromJson(const Reader& reader, const SettingKey& key, SettingValue& value) {
    const std::span<const VorkalApi::SettingField> all = SettingsProfile::Fields(key);
    // Gathered before anything is checked, because two of the refusals below list the fields a
    // setting has.
    std::string list;
    for (const VorkalApi::SettingField& field : all) {
        list += (list.empty() ? "" : ", ") + std::string(field.Name);
    }
    if (!reader.Json().is_object() || reader.Json().empty()) {
        reader.Fail("an object of at least one of the setting's fields (" + list + ")");
    }
    // Starts from no field, so that afterwards exactly the members of the object are named.
    value.Named = 0;
    for (const auto& [name, member] : reader.Json().items()) {
        std::size_t i = 0;
        // Ends with i at the field's index, or at all.size() when the setting has no such field.
        while (i < all.size() && name != all[i].Name) {
            ++i;
        }
        const Reader field = reader.At(name);
        if (i == all.size()) {
            field.Refuse("this setting has no field \"" + name + "\" (its fields: " + list + ")");
        }
        // The last branch takes whatever type is left and reads it as an encoding flag. A new
        // field type needs its own branch before it, or it would be read with the wrong names.
        std::visit(
            [&](auto* to) {
                using Type = std::remove_pointer_t<decltype(to)>;
                if constexpr (std::is_same_v<Type, bool>) {
                    *to = field.Bool();
                } else if constexpr (std::is_same_v<Type, std::uint32_t>) {
                    *to = field.U32();
                } else if constexpr (std::is_same_v<Type, float>) {
                    *to = field.Float();
                } else if constexpr (std::is_same_v<Type, VorkalApi::ScalingRequestType>) {
                    *to = static_cast<Type>(field.Flag(Names::kScalingTypes));
                } else if constexpr (std::is_same_v<Type, VorkalApi::OverrideOutputBPCValues>) {
                    *to = static_cast<Type>(field.Flag(Names::kBpcFlags));
                } else {
                    *to = static_cast<Type>(field.Flag(Names::kEncodingFlags));
                }
            },
            all[i].In(value));
        // Uses the same bit numbering as FieldsToJson: the field's position in Fields(key).
        value.Named |= FieldSet{1} << i;
    }
    // Runs after the loop because it is given the whole value with its complete set of named
    // fields. A Field index at or past the number of fields means that the refusal concerns the
    // setting as a whole, so it is reported at the setting's own place.
    if (const std::optional<VorkalApi::SettingRefusal> refusal = SettingsProfile::Refuse(key, value)) {
        const std::string reason = Platform::Utf16ToUtf8(refusal->Reason);
        if (refusal->Field < all.size()) {
            reader.At(all[refusal->Field].Name).Refuse(reason);
        }
        reader.Refuse(reason);
    }
}

// The key a setting name stands for.
std::optional<SettingKey> KeyOf(const std::string& name) {
    // Starts with the defaults of SettingKey; the branches below fill in only what their kind of
    // setting uses.
    SettingKey key;
    std::vector<std::string> parts;
    // Cuts the name at each slash and keeps empty parts: "power/fbc/balanced/ac" gives four parts,
    // "lace/" gives "lace" and an empty one and is therefore not taken for "lace".
    for (std::size_t start = 0;;) {
        const std::size_t slash = name.find('/', start);
        parts.push_back(name.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    // An unknown word leaves the key's default in place and makes the result false, so the callers
    // must drop the key in that case.
    const auto planAndSource = [&key](const std::string& plan, const std::string& source) {
        const auto p = ValueOf(Names::kPowerPlans, plan);
        const auto s = ValueOf(Names::kPowerSources, source);
        key.Plan = p.value_or(key.Plan);
        key.Source = s.value_or(key.Source);
        return p && s;
    };
    // Requiring exactly four parts here makes the indexes up to 3 valid.
    if (parts.size() == 4 && parts[0] == "power") {
        const auto feature = ValueOf(Names::kPowerFeatures, parts[1]);
        key.Kind = SettingKind::PowerFeature;
        key.Feature = feature.value_or(key.Feature);
        return feature && planAndSource(parts[2], parts[3]) ? std::optional(key) : std::nullopt;
    }
    if (parts.size() == 4 && parts[0] == "dpst") {
        key.Feature = VorkalApi::VKL_POWER_OPTIMIZATION_FLAG_DPST;
        // Any word but "enable" and "level" lands on DpstEpsm at first; `aspect` below is what
        // refuses an unknown one.
        key.Kind = parts[3] == "enable"  ? SettingKind::DpstEnable
                   : parts[3] == "level" ? SettingKind::DpstLevel
                                         : SettingKind::DpstEpsm;
        const bool aspect = parts[3] == "enable" || parts[3] == "level" || parts[3] == "epsm";
        return aspect && planAndSource(parts[1], parts[2]) ? std::optional(key) : std::nullopt;
    }
    if (parts.size() == 2 && parts[0] == "video") {
        key.Kind = SettingKind::Video;
        // The option is the part after "video/", so "video/film-mode-detection" is compared as
        // "film-mode-detection".
        for (const Names::VideoFeature& feature : Names::kVideoFeatures) {
            if (parts[1] == feature.option) {
                key.VideoFeature = feature.setting;
                return key;
            }
        }
        return std::nullopt;
    }
    // With a single part there was no slash, so the whole name can be compared.
    if (parts.size() == 1 && (name == "lace" || name == "scaling" || name == "output-format")) {
        key.Kind = name == "lace"      ? SettingKind::Lace
                   : name == "scaling" ? SettingKind::Scaling
                                       : SettingKind::OutputFormat;
        return key;
    }
    return std::nullopt;
}

// Reads the form that ValueToJson writes for the same kind: true or false, a number, or an object
// of fields. The two switches have to stay in step, or a written document would not read back.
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
            value.Video.Setting = key.VideoFeature; // as a capture holds it: the request of that feature
            FieldsFromJson(reader, key, value);
            break;
        case SettingKind::Scaling:
        case SettingKind::OutputFormat:
            FieldsFromJson(reader, key, value);
            break;
    }
    return value;
}

// Declared here because SettingsToJson needs it before its definition, which stands in a later
// unnamed namespace. All unnamed namespaces of one source file are the same one, so the two match.
ordered_json ValueToJson(const SettingKey& key, const SettingValue& value);

// Worded to follow "expected ", as Fail puts it.
constexpr const char* kSettingNames = "a setting name (power/FEATURE/PLAN/SOURCE, "
                                      "dpst/PLAN/SOURCE/enable|level|epsm, lace, video/FEATURE, scaling, "
                                      "output-format)";

// Keeps the order of the vector, as ordered_json does not sort its keys. Two settings with the
// same name would leave one member holding the later value.
ordered_json SettingsToJson(const std::vector<VorkalApi::Setting>& settings) {
    ordered_json object = ordered_json::object();
    for (const VorkalApi::Setting& setting : settings) {
        object[SettingName(setting.Key)] = ValueToJson(setting.Key, setting.Value);
    }
    return object;
}

// The result has the document's order. A name cannot come twice, since Parse has already refused
// repeated keys.
std::vector<VorkalApi::Setting> SettingsFromJson(const Reader& reader) {
    if (!reader.Json().is_object()) {
        reader.Fail("an object of settings by name");
    }
    std::vector<VorkalApi::Setting> settings;
    for (const auto& [name, member] : reader.Json().items()) {
        const std::optional<SettingKey> key = KeyOf(name);
        if (!key) {
            // Fail also quotes the value found, so the message shows the setting's place, the
            // forms a name may have and what stood there.
            reader.At(name).Fail(kSettingNames);
        }
        settings.push_back({*key, ValueFromJson(reader.At(name), *key)});
    }
    return settings;
}

} // namespace

// Builds the name that KeyOf takes apart: the PSR feature with the balanced plan on battery power,
// the DC source, becomes "power/psr/balanced/dc". For a video feature without a row VideoFeatureOf
// throws std::logic_error.
std::string SettingName(const SettingKey& key) {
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
    // Reached only when Kind holds a value that none of the cases names.
    return "?";
}

namespace {

// Gives the form that ValueFromJson expects for the kind. A float that is not finite becomes null
// inside the object, so callers that write a profile remove such settings first.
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
        case SettingKind::Scaling:
        case SettingKind::OutputFormat:
            return FieldsToJson(key, value);
    }
    return nullptr;
}

} // namespace

// An adapter named "Card" with vendor 0x1234, device 0x56, revision 8 and ordinal 1 reads "Card
// (0x1234:0x0056 rev 8) #2".
std::string AdapterText(const VorkalApi::AdapterIdentity& identity) {
    // 64 bytes are enough: with eight hexadecimal digits for each id and ten digits for the
    // revision the text has 39 characters and its ending zero.
    char ids[64];
    std::snprintf(ids, sizeof ids, " (0x%04X:0x%04X rev %u)", static_cast<unsigned>(identity.VendorId),
                  static_cast<unsigned>(identity.DeviceId), static_cast<unsigned>(identity.RevisionId));
    std::string text = Platform::Utf16ToUtf8(identity.Name) + ids;
    // The ordinal counts from 0, the text from 1. The first adapter gets no number, so a machine
    // with a single one shows none.
    if (identity.Ordinal > 0) {
        text += " #" + std::to_string(identity.Ordinal + 1);
    }
    return text;
}

namespace {

// The first field of a value that is NaN or an infinity; nullptr when there is none.
const char* NotFiniteField(const SettingKey& key, const SettingValue& value) {
    // Copied for the same reason as in FieldsToJson: In() needs a value it may hand out writable
    // pointers to.
    SettingValue copy = value;
    const std::span<const VorkalApi::SettingField> all = SettingsProfile::Fields(key);
    const FieldSet named = SettingsProfile::NamedFields(key, value);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const VorkalApi::FieldRef ref = all[i].In(copy);
        // get_if gives null for a field that is no float, so that test has to come before the
        // dereference. A NaN in a field that is not named does not count, as such a field is not
        // written either.
        if (auto* const* number = std::get_if<float*>(&ref);
            number != nullptr && (named & (FieldSet{1} << i)) != 0 && !std::isfinite(**number)) {
            return all[i].Name;
        }
    }
    return nullptr;
}

} // namespace

// Changes the profile in place and returns one line for each setting removed. The whole setting
// goes, even when just one of several fields is not finite. An adapter or display whose settings
// are all removed stays in the profile with an empty list.
std::vector<std::string> LeaveOutNotFinite(VorkalApi::Profile& profile) {
    std::vector<std::string> leftOut;
    for (VorkalApi::AdapterProfile& adapter : profile.Adapters) {
        const auto leave = [&](std::vector<VorkalApi::Setting>& settings, const std::string& where) {
            // The predicate also records the line. That works because erase_if calls it exactly
            // once for each element, and the setting is still intact at that moment.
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

namespace {

ordered_json IdentityToJson(const VorkalApi::AdapterIdentity& identity) {
    // nlohmann's library makes an object of a braced list only when every entry is a pair that
    // starts with a text; otherwise the same braces give an array.
    return {{"VendorId", identity.VendorId},
            {"DeviceId", identity.DeviceId},
            {"RevisionId", identity.RevisionId},
            {"Name", Platform::Utf16ToUtf8(identity.Name)},
            {"Ordinal", identity.Ordinal}};
}

// The values must stand in the order of AdapterIdentity's own fields. Braces are evaluated from
// left to right, so when several members are missing the first in this order is the one refused.
VorkalApi::AdapterIdentity IdentityFromJson(const Reader& entry) {
    entry.ExpectObject({"VendorId", "DeviceId", "RevisionId", "Name", "Ordinal"});
    return {entry.At("VendorId").U32(), entry.At("DeviceId").U32(), entry.At("RevisionId").U32(),
            Platform::Utf8ToUtf16(entry.At("Name").Text()), entry.At("Ordinal").U32()};
}

// Splits each adapter in two: its identity goes into the list under Machine, its settings into the
// list under Adapters.
ordered_json ToJson(const VorkalApi::Profile& profile) {
    ordered_json machine = ordered_json::array();
    ordered_json adapters = ordered_json::array();
    for (std::size_t i = 0; i < profile.Adapters.size(); ++i) {
        const VorkalApi::AdapterProfile& adapter = profile.Adapters[i];
        machine.push_back(IdentityToJson(adapter.Identity));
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

// Checks the version first, then reads the identities, and then the adapter profiles that refer to
// them by position. The profile is returned only when everything has been read; the first refusal
// throws and nothing of it is kept.
VorkalApi::Profile FromJson(const Located& located, const std::string& origin) {
    const json& document = located.document;
    // Version 1 had lower-case keys for the profile's own structure.
    struct Keys {
        const char *version, *machine, *adapters, *adapter, *settings, *displays;
    };
    // The lower-case key alone decides. A document with both "version" and "Version" is read as
    // version 1, and the second key is then refused as unknown.
    const bool first = document.is_object() && document.contains("version");
    const Keys keys = first ? Keys{"version", "machine", "adapters", "adapter", "settings", "displays"}
                            : Keys{"Version", "Machine", "Adapters", "Adapter", "Settings", "Displays"};
    // Used before the version is known, hence the 0, and without the text, so that its refusals
    // name no line.
    const Reader probe(document, "", origin, 0);
    // The Reader made here is gone after this statement, but the reference leads into the document
    // and stays valid.
    const json& version = probe.At(keys.version).Json();
    // Compared as JSON values, so the text "1" is not the number 1. Past this point the version is
    // known to be a number, which get<int>() below relies on.
    if (version != (first ? 1 : kVersion)) {
        probe.At(keys.version)
            .Fail("a profile of version 1 (\"version\") or " + std::to_string(kVersion) +
                  " (\"Version\"): this library does not read version " + Brief(version));
    }
    const Reader root(document, "", origin, version.get<int>(), &located);
    root.ExpectObject({"$schema", keys.version, keys.machine, keys.adapters});
    const Reader machine = root.At(keys.machine);
    machine.ExpectObject({keys.adapters});
    const Reader identities = machine.At(keys.adapters);
    std::vector<VorkalApi::AdapterIdentity> known;
    // An entry twice would be applied twice, the last winning: each is refused at its second place.
    const auto twice = [](const Reader& second, const Reader& first, const std::string& what) {
        second.Refuse(what + " as at " + first.WhereOf(first.Place()) + first.Place());
    };
    using Identity = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::u16string, std::uint32_t>;
    // An ordered map, because the standard library can compare tuples but has no hash for them.
    std::map<Identity, std::size_t> identified; // the first of each identity
    for (std::size_t i = 0; i < identities.Size("an array of adapters"); ++i) {
        // The reference into the vector holds only until the next emplace_back, so it is used in
        // this round alone.
        const VorkalApi::AdapterIdentity& identity = known.emplace_back(IdentityFromJson(identities.At(i)));
        // `first` is the map's entry here and hides the version flag of that name. When emplace
        // adds nothing, the entry holds the position of the earlier adapter with the same
        // identity.
        if (const auto [first, added] = identified.emplace(
                Identity{identity.VendorId, identity.DeviceId, identity.RevisionId, identity.Name, identity.Ordinal},
                i);
            !added) {
            twice(identities.At(i), identities.At(first->second), "the same adapter");
        }
    }
    // Keyed by the position in `known`. An identity that no profile refers to is accepted; two
    // profiles for one identity are not.
    std::unordered_map<std::uint32_t, std::size_t> used; // the first profile of each adapter
    VorkalApi::Profile profile;
    const Reader adapters = root.At(keys.adapters);
    for (std::size_t i = 0; i < adapters.Size("an array of adapter profiles"); ++i) {
        const Reader entry = adapters.At(i);
        entry.ExpectObject({keys.adapter, "AdapterIndex", "AdapterId", keys.settings, keys.displays});
        VorkalApi::AdapterProfile adapter;
        const std::uint32_t which = entry.At(keys.adapter).U32();
        // Must come before known[which] below, which checks nothing. With two identities only 0
        // and 1 pass.
        if (which >= known.size()) {
            entry.At(keys.adapter)
                .Fail(std::string("the position of an adapter of /") + keys.machine + "/" + keys.adapters);
        }
        if (const auto [first, added] = used.emplace(which, i); !added) {
            twice(entry.At(keys.adapter), adapters.At(first->second).At(keys.adapter), "the same adapter");
        }
        adapter.Identity = known[which];
        // AdapterIndex and AdapterId may be missing. The index is then 0 and the id keeps its
        // default; neither is used here to find the adapter.
        adapter.AdapterIndex = entry.Has("AdapterIndex") ? entry.At("AdapterIndex").U32() : 0;
        if (entry.Has("AdapterId")) {
            const Reader id = entry.At("AdapterId");
            id.ExpectObject({"LowPart", "HighPart"});
            adapter.AdapterId = {id.At("LowPart").U32(), id.At("HighPart").U32()};
        }
        adapter.Settings = SettingsFromJson(entry.At(keys.settings));
        const Reader displays = entry.At(keys.displays);
        // Made anew for each adapter, so the same target id may occur under two different
        // adapters.
        std::unordered_map<std::uint32_t, std::size_t> targets; // the first display of each target id
        for (std::size_t j = 0; j < displays.Size("an array of display profiles"); ++j) {
            const Reader display = displays.At(j);
            display.ExpectObject({"TargetId", keys.settings});
            const std::uint32_t targetId = display.At("TargetId").U32();
            if (const auto [first, added] = targets.emplace(targetId, j); !added) {
                twice(display.At("TargetId"), displays.At(first->second).At("TargetId"), "the same display");
            }
            adapter.Displays.push_back({targetId, SettingsFromJson(display.At(keys.settings))});
        }
        // The adapter is finished at this point and made anew in the next round, so moving its
        // lists out is harmless.
        profile.Adapters.push_back(std::move(adapter));
    }
    return profile;
}

// Thrown while parsing when a container opens below kMaxDepth levels.
struct TooDeep {};

// A character as an error names it: printable ASCII quoted, any other byte in hexadecimal.
std::string CharacterText(unsigned char c) {
    if (c >= 0x20 && c < 0x7F) {
        return std::string("'") + static_cast<char>(c) + "'";
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "byte 0x%02X", static_cast<unsigned>(c));
    return hex;
}

// Thrown while parsing when a key comes twice in one object.
struct Twice {
    std::string place;
    // The offsets of the two opening quotes, which Parse turns into lines and columns.
    std::size_t first = 0;
    std::size_t second = 0;
};

// Over the text, telling how far the parser has read: it calls back as soon as it has read a
// token (a key up to its closing quote, a bracket), so the place of what it reports is known.
class CountingIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator() = default;
    // `read` must point to a live pointer for as long as any copy is advanced. The default
    // constructor leaves it null, and such an iterator must not be advanced.
    CountingIterator(const char* at, const char** read) : at_(at), read_(read) {}
    reference operator*() const { return *at_; }
    CountingIterator& operator++() {
        ++at_;
        *read_ = at_;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

private:
    const char* at_ = nullptr;
    const char** read_ = nullptr;
};

// The places of a document as the parser reports them: refuses a key twice in one object, and
// finds where one place begins (Found).
class Places {
public:
    // Thrown as a result rather than an error: it ends the second parse as soon as the wanted
    // place is reached, and OffsetOf catches it.
    struct Found {
        std::size_t offset = 0;
    };

    // With `wanted` null the walk looks for repeated keys; with a place it looks for that place
    // only. Both the text and the place must outlive this object.
    Places(std::string_view text, const std::string* wanted) : text_(text), wanted_(wanted) {}

    std::size_t Depth() const { return frames_.size(); }
    // A container opens at `at`, its bracket.
    void Start(bool array, std::size_t at) {
        // Before the push: the container counts as an element of the array around it, and its own
        // frame must not be on the stack while that array's path is compared.
        Element(at);
        frames_.push_back({array, 0, {}, {}});
    }
    void End() { frames_.pop_back(); }
    // A key that ends before `end`.
    void Key(const std::string& key, std::size_t end) {
        Frame& frame = frames_.back();
        frame.key = key;
        // The parser tells only where a key ends, so its beginning is searched for backwards.
        const std::size_t at = KeyStart(end);
        // Repeated keys need no second check: the text got through the first walk, so recording
        // its keys again would be wasted work.
        if (wanted_ != nullptr) {
            Begins(at);
            return;
        }
        const auto [seen, added] = frame.seen.emplace(frame.key, at);
        if (!added) {
            throw Twice{Path(), seen->second, at};
        }
    }
    // A value that is no container.
    void Value(std::size_t end) { Element(end); }

private:
    struct Frame {
        bool array = false;
        std::size_t next = 0; // an array's next index
        std::string key;      // an object's current key
        // Belongs to one object and goes with its frame, so the same key may occur in different
        // objects.
        std::unordered_map<std::string, std::size_t> seen;
    };

    // Joins the parts with slashes and without escaping, exactly as Reader::At does. That keeps a
    // setting name with slashes of its own comparable: /Adapters/0/Settings/power/fbc/balanced/ac.
    std::string Path() const {
        std::string path;
        for (const Frame& frame : frames_) {
            // `next` is already one past the element being read, hence the minus 1. The path is
            // asked for only after that step or after a key is set, so it never goes below 0.
            path += "/" + (frame.array ? std::to_string(frame.next - 1) : frame.key);
        }
        return path;
    }
    // The place that begins at `at` is the one wanted.
    void Begins(std::size_t at) const {
        if (Path() == *wanted_) {
            throw Found{at};
        }
    }
    // An array's element: its index is the next one.
    void Element(std::size_t at) {
        // A value inside an object has been announced by its key already, so only array elements
        // are counted here.
        if (!frames_.empty() && frames_.back().array) {
            ++frames_.back().next;
            if (wanted_ != nullptr) {
                Begins(at);
            }
        }
    }
    // The opening quote of the key that ends before `end`: the first quote back that no odd
    // number of backslashes escapes.
    std::size_t KeyStart(std::size_t end) const {
        // `end` is just past the closing quote, so the search starts two back. In {"a":1} the key
        // ends before 4: position 2 is the letter and position 1 the opening quote. For an empty
        // key, position end - 2 is the opening quote itself.
        for (std::size_t i = end >= 2 ? end - 2 : 0; i > 0; --i) {
            if (text_[i] != '"') {
                continue;
            }
            std::size_t slashes = 0;
            while (slashes < i && text_[i - 1 - slashes] == '\\') {
                ++slashes;
            }
            // An odd number of backslashes means that the quote is escaped and part of the key; an
            // even number means that they escape each other and the quote is a real one.
            if (slashes % 2 == 0) {
                return i;
            }
        }
        return 0;
    }

    std::string_view text_;
    const std::string* wanted_; // finding a place; null: reading the document
    std::vector<Frame> frames_;
};

// The parser's events, handed to the library's own document builder (none when a place is only
// found) and to `places`, with how far the parser has read: it reports a token as soon as it has
// read it (a key up to its closing quote, a bracket). A SAX handler of our own, as the parser's
// callback walks the enclosing container at the end of every object, which made an array of n
// objects cost n * n.
class Events {
public:
    using Builder = nlohmann::detail::json_sax_dom_parser<json>;

    // Keeps `read` by reference, so each event sees how far the iterators have come by then. A
    // null builder is allowed and means that nothing is built.
    Events(Builder* builder, Places& places, const char* begin, const char* const& read)
        : builder_(builder), places_(places), begin_(begin), read_(read) {}

    bool null() {
        return Value([&] { return builder_->null(); });
    }
    bool boolean(bool value) {
        return Value([&] { return builder_->boolean(value); });
    }
    bool number_integer(json::number_integer_t value) {
        return Value([&] { return builder_->number_integer(value); });
    }
    bool number_unsigned(json::number_unsigned_t value) {
        return Value([&] { return builder_->number_unsigned(value); });
    }
    bool number_float(json::number_float_t value, const json::string_t& text) {
        return Value([&] { return builder_->number_float(value, text); });
    }
    bool string(json::string_t& value) {
        return Value([&] { return builder_->string(value); });
    }
    bool binary(json::binary_t& value) {
        return Value([&] { return builder_->binary(value); });
    }
    bool start_object(std::size_t size) {
        // Before the builder, so that a container that is too deep is refused without being
        // created.
        Start(false);
        return builder_ == nullptr || builder_->start_object(size);
    }
    bool key(json::string_t& key) {
        // Places has to see the key first: it refuses a repeated one by throwing before the
        // builder replaces the earlier member.
        places_.Key(key, Read());
        return builder_ == nullptr || builder_->key(key);
    }
    bool end_object() {
        places_.End();
        return builder_ == nullptr || builder_->end_object();
    }
    bool start_array(std::size_t size) {
        Start(true);
        return builder_ == nullptr || builder_->start_array(size);
    }
    bool end_array() {
        places_.End();
        return builder_ == nullptr || builder_->end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error) {
        // Thrown with its own type, so that Parse can catch json::parse_error and take the
        // position from it.
        throw error;
    }

private:
    std::size_t Read() const { return static_cast<std::size_t>(read_ - begin_); }
    // A container opening below kMaxDepth levels is refused before it is built.
    void Start(bool array) {
        // Depth() counts the containers already open. With kMaxDepth of them open the next one is
        // refused, and exactly kMaxDepth levels are accepted.
        if (places_.Depth() >= static_cast<std::size_t>(kMaxDepth)) {
            throw TooDeep{};
        }
        // The bracket has just been read, so it stands one before the reading position.
        places_.Start(array, Read() - 1);
    }
    template <class Build>
    bool Value(Build build) {
        places_.Value(Read());
        // Returning true lets the parser go on when there is no builder to ask.
        return builder_ == nullptr || build();
    }

    Builder* builder_;
    Places& places_;
    const char* begin_;
    const char* const& read_;
};

// Parses `text` into `document` (none: only its places are walked).
void ParseCounted(std::string_view text, Places& places, json* document) {
    const char* const begin = text.data();
    // Advanced through the iterators and read by Events, so it must be declared before both and
    // outlive the parse.
    const char* read = begin;
    std::optional<Events::Builder> builder;
    if (document != nullptr) {
        // The builder fills `*document` while parsing, so after an exception it holds only a part.
        // Parse does not hand it out in that case.
        builder.emplace(*document, true);
    }
    // Events takes a plain pointer, which is null when only places are walked.
    Events events(builder ? &*builder : nullptr, places, begin, read);
    json::sax_parse(CountingIterator(begin, &read), CountingIterator(begin + text.size(), &read), &events);
}

std::optional<std::size_t> OffsetOf(std::string_view text, const std::string& place) {
    // Parsed once already: a second walk finds the place, and keeps nothing else.
    Places places(text, &place);
    // TooDeep and Twice are not caught: the text has passed the first walk, which throws on both.
    // A JSON error here gives no place, so the refusal being reported is not replaced by another
    // one.
    try {
        ParseCounted(text, places, nullptr);
    } catch (const Places::Found& found) {
        return found.offset;
    } catch (const json::exception&) {
    }
    return std::nullopt;
}

// The JSON parser keeps its levels in a list of its own, but the walks of a document afterwards
// (a copy, a dump) recurse, one stack frame a level: Events refuses a document when it opens
// its level kMaxDepth + 1, before any walk. A key twice in one object is refused, naming
// both places (the parser would keep the last). A syntax error is told by its line and column,
// counted in characters as an editor shows them.
Located Parse(std::string_view text, const std::string& origin) {
    // Checked before parsing, so a text that is too large costs nothing but the comparison.
    if (text.size() > kMaxBytes) {
        throw DocumentError(origin + ": larger than 16 MiB (" + std::to_string(text.size()) + " bytes)");
    }
    Located located;
    located.text = text;
    // No wanted place, which switches on the search for repeated keys.
    Places places(text, nullptr);
    try {
        ParseCounted(text, places, &located.document);
    } catch (const TooDeep&) {
        throw DocumentError(origin + ": nested more than " + std::to_string(kMaxDepth) + " levels deep");
    } catch (const Twice& twice) {
        throw DocumentError(origin + ": " + LineColumn(text, twice.second) + ": " + twice.place +
                            ": comes twice in one object, first at " + LineColumn(text, twice.first));
    } catch (const json::parse_error& error) {
        // `byte` counts from 1 and names the character at which the parse stopped.
        const std::size_t at = error.byte > 0 ? std::min<std::size_t>(error.byte - 1, text.size()) : 0;
        const std::string what = at >= text.size()
                                     ? "the document ends before it is complete"
                                     : "unexpected " + CharacterText(static_cast<unsigned char>(text[at]));
        throw DocumentError(origin + ": " + LineColumn(text, at) + ": not JSON: " + what);
    }
    return located;
}

// An empty path is shown as two quotes, so that the message does not have a gap where the name
// belongs.
[[noreturn]] void RefuseRead(const std::string& path, const std::string& reason) {
    throw DocumentError("cannot read " + (path.empty() ? std::string("\"\"") : path) + ": " + reason);
}

// The bytes of the file at `path`, refused before it is opened when it is not a regular file.
std::string ReadBytes(const std::string& path) {
    namespace fs = std::filesystem;
    const auto refuse = [&path](const std::string& reason) { RefuseRead(path, reason); };
    if (path.empty()) {
        refuse("no file named");
    }
    const fs::path file(Platform::Utf8ToUtf16(path));
    std::error_code error;
    // status follows links, so a link to a regular file is accepted. It has to come before the
    // open, because opening a FIFO waits until something writes to it.
    const fs::file_status status = fs::status(file, error);
    if (error) {
        refuse(error.message());
    }
    // RefuseRead is called directly instead of through the lambda because it is declared as not
    // returning, so no case runs into the next.
    switch (status.type()) {
        case fs::file_type::regular:
            break;
        case fs::file_type::directory:
            RefuseRead(path, "it is a folder");
        case fs::file_type::fifo:
            RefuseRead(path, "it is a FIFO, not a file");
        case fs::file_type::character:
        case fs::file_type::block:
            RefuseRead(path, "it is a device, not a file");
        case fs::file_type::socket:
            RefuseRead(path, "it is a socket, not a file");
        default:
            RefuseRead(path, "it is not a regular file");
    }
    // Refuses a large file without reading it. When the size cannot be had, the error is passed
    // over, and the limit in the loop below still holds.
    const std::uintmax_t size = fs::file_size(file, error);
    if (!error && size > kMaxBytes) {
        refuse("it is larger than 16 MiB (" + std::to_string(size) + " bytes)");
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        refuse(std::error_code(errno, std::generic_category()).message());
    }
    // Bounded even when the file grows while it is read.
    std::string bytes;
    char chunk[64 * 1024];
    // Goes on while the size is at the limit or below, so a file that is too large gets past it
    // and is noticed after the loop. At most one chunk of 64 KiB is held beyond the limit.
    while (in && bytes.size() <= kMaxBytes) {
        in.read(chunk, sizeof chunk);
        // The last read usually ends short and puts the stream in a failed state; gcount still
        // tells how many bytes came, so they are added before the loop tests the stream again.
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) {
        refuse(std::error_code(errno, std::generic_category()).message());
    }
    if (bytes.size() > kMaxBytes) {
        refuse("it is larger than 16 MiB");
    }
    return bytes;
}

// A null `leftOut` drops the lines only; the settings are removed all the same. Lines are added
// after those the caller already has there.
void LeaveOut(VorkalApi::Profile& profile, std::vector<std::string>* leftOut) {
    std::vector<std::string> lines = LeaveOutNotFinite(profile);
    if (leftOut != nullptr) {
        leftOut->insert(leftOut->end(), lines.begin(), lines.end());
    }
}

} // namespace

// The parsed tree is a temporary that lives until FromJson returns, which is as long as the
// Readers need it. The profile keeps nothing of the text, so the caller may release it afterwards.
VorkalApi::Profile Read(std::string_view text, const std::string& origin, std::vector<std::string>* leftOut) {
    VorkalApi::Profile profile = FromJson(Parse(text, origin), origin);
    LeaveOut(profile, leftOut);
    return profile;
}

// The path serves as the origin too, so refusals of the content begin with it, while a file that
// cannot be read is reported as "cannot read ...".
VorkalApi::Profile ReadFile(const std::string& path, std::vector<std::string>* leftOut) {
    return Read(ReadBytes(path), path, leftOut);
}

// Works on a copy, so the caller's profile keeps the settings that are left out. Without that step
// such numbers would be written as null, which Reader::Float refuses when the document is read
// again.
std::string Write(const VorkalApi::Profile& profile, std::vector<std::string>* leftOut) {
    VorkalApi::Profile finite = profile;
    LeaveOut(finite, leftOut);
    // Invalid UTF-8 in a text is replaced instead of making dump throw.
    return ToJson(finite).dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// The text is complete before the file is touched, so a failure while building it leaves the file
// as it was. The lines in `leftOut` are added even when the writing fails afterwards.
void WriteFile(const std::string& path, const VorkalApi::Profile& profile, std::vector<std::string>* leftOut) {
    const std::string text = Write(profile, leftOut);
    if (path.empty()) {
        throw DocumentError("cannot write \"\": no file named");
    }
    if (const std::optional<std::string> reason = Platform::ReplaceFile(Platform::Utf8ToUtf16(path), text)) {
        throw DocumentError("cannot write " + path + ": " + *reason);
    }
}

// Gives one line without a version. Numbers that are not finite are not removed here but appear as
// null, and ReadSetting refuses such a line.
std::string WriteSetting(const SettingEntry& entry) {
    ordered_json json = {{"Adapter", IdentityToJson(entry.Adapter)}};
    // Left out for a setting of the adapter itself; ReadSetting leaves the target empty in the
    // same case.
    if (entry.TargetId) {
        json["TargetId"] = *entry.TargetId;
    }
    json["Setting"] = SettingName(entry.Setting.Key);
    json["Value"] = ValueToJson(entry.Setting.Key, entry.Setting.Value);
    // The variable hides the type of the same name, but a name before :: is looked up among types
    // and namespaces only, so json:: still means the type.
    return json.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Reads what WriteSetting gives, with the same limits on size, depth and repeated keys as a whole
// profile.
SettingEntry ReadSetting(std::string_view text, const std::string& origin) {
    const Located located = Parse(text, origin);
    // There is no version member to read, so the current one is assumed, and texts such as "nan"
    // are not accepted as numbers.
    const Reader root(located.document, "", origin, kVersion, &located);
    root.ExpectObject({"Adapter", "TargetId", "Setting", "Value"});
    SettingEntry entry;
    entry.Adapter = IdentityFromJson(root.At("Adapter"));
    if (root.Has("TargetId")) {
        entry.TargetId = root.At("TargetId").U32();
    }
    const std::string name = root.At("Setting").Text();
    // The key must be known before the value is read, since its kind decides which form the value
    // has to have.
    const std::optional<SettingKey> key = KeyOf(name);
    if (!key) {
        root.At("Setting").Fail(kSettingNames);
    }
    entry.Setting = {*key, ValueFromJson(root.At("Value"), *key)};
    return entry;
}

// The value alone, on one line and in the form a document has, with null for a number that is not
// finite.
std::string ValueText(const SettingKey& key, const SettingValue& value) {
    return ValueToJson(key, value).dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace VorkalProfile
