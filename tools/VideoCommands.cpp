// vorkalctl video get|set|fields: an adapter's video post-processing features, one (--feature)
// or all seven, through GetSetVideoSetting and GetSetAllVideoSettings. A set starts from the
// values read, changes the fields named on the command line (Field=value with --feature, else
// Feature.Field=value, in the public records' names), checks them against the ranges the
// adapter reports (Diagnostics::VideoFeatureRanges; a named value outside is refused unless
// --force, any value outside is named in a warning, since the library sends the default in its
// place), writes them, and shows the values read back after it, each feature's judged against
// what was asked (tools/JudgedSet.h). A vendor range whose maximum is
// below its minimum ends the set with the library's exception: exit 1 with its message.
// `fields` lists every field with its range and default.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/Platform.h"
#include "tools/Commands.h"
#include "tools/JudgedSet.h"
#include "tools/Names.h"
#include "tools/ResultNames.h"
#include "wrapper/Diagnostics.h"

namespace {

using VorkalApi::VideoSettingsRequest;
using Vorkalctl::Cell;
using Vorkalctl::Record;

using Feature = Vorkalctl::Names::VideoFeature;
using Field = Vorkalctl::Names::VideoField;
using Vorkalctl::Names::FieldRef;
// These are references to the shared tables, not copies. Rows are compared and looked up by
// address further down (Apply, Named), so loops over them must also bind by reference.
const auto& kFeatures = Vorkalctl::Names::kVideoFeatures;
const auto& kFields = Vorkalctl::Names::kVideoFields;

// The result has to be a row of kFeatures itself, because Apply compares its address with the rows
// it walks.
const Feature& FeatureOf(VorkalApi::vkl_video_processing_feature_t setting) {
    return Vorkalctl::Names::VideoFeatureOf(setting);
}

std::string FloatText(float value) {
    char text[32];
    // %g keeps six significant digits, so 0.1f reads "0.1" and not the longer expansion of its
    // double. VideoText compares values by this text.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// JSON has no NaN or infinity: such a value is null in the document (its schema says why) and
// its text ("nan", "inf") in the table.
Cell RealCell(double value, std::string text) {
    return std::isfinite(value) ? Cell::Json(value, std::move(text)) : Cell::Json(nullptr, std::move(text));
}

Cell FieldCell(const FieldRef& field) {
    // A FieldRef holds a pointer into a request, hence the double dereference: once for the
    // pointer to the alternative, once for the value.
    if (const auto* flag = std::get_if<bool*>(&field)) {
        return Cell::Flag(**flag);
    }
    if (const auto* number = std::get_if<std::uint32_t*>(&field)) {
        return Cell::Number(**number);
    }
    // What is neither flag nor number must be a float; std::get throws if the variant holds
    // another kind.
    const float value = *std::get<float*>(field);
    return RealCell(value, FloatText(value));
}

// `request` is not const because field.in gives writable pointers into it, though nothing is
// changed here. The record's fields follow the order of kFields.
void AddFeature(Vorkalctl::Document& document, VideoSettingsRequest& request,
                VorkalApi::vkl_video_processing_feature_t setting) {
    Record record;
    for (const Field& field : kFields) {
        if (field.feature == setting) {
            record.Add({field.name, field.name}, FieldCell(field.in(request)));
        }
    }
    document.Add(FeatureOf(setting).key, std::move(record));
}

// ---- Parsing Field=value ----

[[noreturn]] void Refuse(const std::string& message) {
    // Since this never returns, callers need no return after it; Apply ends with such a call.
    throw Vorkalctl::UsageError(message);
}

void Assign(const FieldRef& field, const std::string& text, const std::string& assignment) {
    // The kind of pointer in `field` decides how `text` is read. The whole `assignment` serves the
    // messages only, and the request is written only once the text has passed its checks.
    if (auto* flag = std::get_if<bool*>(&field)) {
        const std::vector<Vorkalctl::NamedNumber>& words = Vorkalctl::SwitchWords();
        const auto found = std::find_if(words.begin(), words.end(), [&text](const Vorkalctl::NamedNumber& word) {
            return Vorkalctl::SameName(text, word.name);
        });
        if (found == words.end()) {
            Refuse(assignment + ": '" + text + "' is not one of " + Vorkalctl::NamesText(words, false));
        }
        **flag = found->number != 0;
        return;
    }
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would refuse a good number.
    errno = 0;
    if (auto* number = std::get_if<std::uint32_t*>(&field)) {
        // Base 0 lets the prefix choose the base: "40" is 40, "0x10" is 16 and "010" is 8.
        const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
        // Empty text has to be tested by itself, since there `end` stands on the terminator as
        // after a good number. strtoull accepts a minus sign and wraps the value round, so the
        // sign is refused too. "40px" stops at the "p", and 4294967296 would become 0 in the cast
        // below.
        if (text.empty() || text[0] == '-' || *end != 0 || errno != 0 || value > 0xFFFFFFFFull) {
            Refuse(assignment + ": expected an unsigned 32-bit number");
        }
        **number = static_cast<std::uint32_t>(value);
        return;
    }
    // Signs, fractions and exponents are all read: "-12.5" is -12.5 and "1e2" is 100.
    const float value = std::strtof(text.c_str(), &end);
    if (text.empty() || *end != 0) {
        Refuse(assignment + ": expected a number");
    }
    *std::get<float*>(field) = value;
}

// The names of the features ("Sharpness") and of one feature's fields ("Enable", "Value").
std::vector<std::string> FeatureNames() {
    std::vector<std::string> names;
    for (const Feature& feature : kFeatures) {
        names.emplace_back(feature.key);
    }
    return names;
}

// Field names recur between features, so the list is limited to one feature; the names offered
// after a typing error are then ones that feature really has.
std::vector<std::string> FieldNames(VorkalApi::vkl_video_processing_feature_t feature) {
    std::vector<std::string> names;
    for (const Field& field : kFields) {
        if (field.feature == feature) {
            names.emplace_back(field.name);
        }
    }
    return names;
}

// "'Sharpnes' is not one of FilmModeDetection, ...; did you mean 'Sharpness'?"
std::string NotOneOf(const std::string& word, const std::vector<std::string>& names) {
    std::string text = "'" + word + "' is not one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i > 0 ? ", " : "") + names[i];
    }
    // The hint is added only when ClosestName finds a name; otherwise the message ends with the
    // list.
    if (const std::string closest = Vorkalctl::ClosestName(word, names); !closest.empty()) {
        text += "; did you mean '" + closest + "'?";
    }
    return text;
}

// Applies "Field=value" (of `only`'s record) or "Feature.Field=value" to the request, the names
// in any case; returns the field it assigned.
const Field& Apply(VideoSettingsRequest& request, const std::string& assignment,
                   std::optional<VorkalApi::vkl_video_processing_feature_t> only) {
    // The first equals sign divides name from value; any later one stays in the value and is left
    // for Assign to judge.
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos) {
        Refuse(assignment + ": expected Field=value");
    }
    std::string name = assignment.substr(0, equals);
    // With --feature the feature is known from the start and a bare field name is enough; without
    // it the pointer stays null until a prefix names one.
    const Feature* feature = only ? &FeatureOf(*only) : nullptr;
    // The dot is sought in the name alone, so the one in "Value=1.5" is not taken for the end of a
    // feature's name.
    if (const std::size_t dot = name.find('.'); dot != std::string::npos) {
        const std::string key = name.substr(0, dot);
        const Feature* named = nullptr;
        for (const Feature& row : kFeatures) {
            if (Vorkalctl::SameName(key, row.key)) {
                named = &row;
            }
        }
        if (named == nullptr) {
            Refuse(assignment + ": " + NotOneOf(key, FeatureNames()) + " (the video features)");
        }
        // Naming the feature again is allowed beside --feature as long as both mean the same row
        // of the table.
        if (feature != nullptr && named != feature) {
            Refuse(assignment + ": " + named->key + " is not the --feature chosen, " + feature->key);
        }
        feature = named;
        // For "Sharpness.Value=40" the equals sign is at 15 and the dot at 9, so the key is
        // "Sharpness", the name becomes "Value" and Assign gets "40".
        name = name.substr(dot + 1);
    } else if (feature == nullptr) {
        Refuse(assignment + ": without --feature a field is named Feature.Field, e.g. Sharpness.Value");
    }
    for (const Field& field : kFields) {
        // The feature has to match as well as the name, because names such as Enable belong to
        // several features.
        if (field.feature == feature->setting && Vorkalctl::SameName(name, field.name)) {
            Assign(field.in(request), assignment.substr(equals + 1), assignment);
            // The caller uses the address of this row as the key in Named, so it must be the
            // table's own row.
            return field;
        }
    }
    Refuse(assignment + ": " + NotOneOf(name, FieldNames(feature->setting)) + " (the fields of " + feature->key + ")");
}

// ---- Checks before a set ----

struct VideoOptions {
    // The command line parser fills this object and RunVideo reads it later; get and set each have
    // their own.
    std::uint32_t adapterIndex = 0;
    std::optional<VorkalApi::vkl_video_processing_feature_t> feature; // absent: all seven
    std::vector<std::string> assignments;
    bool isSet = false;
    bool force = false; // send what the adapter does not take
};

// The fields the command line named, with the assignment that named each.
using Named = std::map<const Field*, std::string>;

// Finds the table row for a field the library names in UTF-16. The match is exact in case, unlike
// the names typed by a user, and the returned row can be looked up in Named by its address.
const Field& FieldNamed(VorkalApi::vkl_video_processing_feature_t feature, std::u16string_view name) {
    for (const Field& field : kFields) {
        if (field.feature == feature && std::u16string_view(Platform::Utf8ToUtf16(field.name)) == name) {
            return field;
        }
    }
    // Reaching this means that the library reports a range the table of fields does not know: a
    // mismatch between the two, not an error in the command line, hence no UsageError.
    throw std::logic_error("a video range without a field");
}

std::string Key(const Field& field) {
    return std::string(FeatureOf(field.feature).key) + "." + field.name;
}

// For numeric fields only: a flag has no range, and std::get would throw on one. A double holds
// every 32-bit unsigned value exactly.
double NumberIn(const FieldRef& field) {
    if (const auto* number = std::get_if<std::uint32_t*>(&field)) {
        return **number;
    }
    return *std::get<float*>(field);
}

// A number of the field's kind as the document shows it.
std::string NumberText(const FieldRef& field, double value) {
    // Ranges are kept as doubles for both kinds. For an unsigned field the cast drops the fraction
    // part, so 40.0 is shown as "40" and not "40.000000".
    return std::holds_alternative<float*>(field) ? FloatText(static_cast<float>(value))
                                                 : std::to_string(static_cast<std::uint64_t>(value));
}

// Before a set, what the adapter's info records say of the values about to be sent: a named
// value outside the vendor's range is refused (unless forced); any value outside it, named or
// not, is sent by the library as the range's default, which a warning says first. A feature
// whose info cannot be read, or whose range is inverted, is left to the library's own
// failure.
void CheckRanges(Vorkalctl::Session& session, const VideoOptions& options, VideoSettingsRequest& request,
                 const Named& named) {
    // Without the info there is nothing to check against, and the set goes on unchecked.
    const auto features = VorkalApi::Diagnostics::VideoFeatureRanges(session.wrapper, options.adapterIndex);
    if (!features) {
        return;
    }
    // Warnings are gathered and told after the loop, so a refusal at a later field is not preceded
    // by warnings about a set that never happens.
    std::vector<std::string> warnings;
    for (const VorkalApi::VideoFeatureInfo& feature : *features) {
        // With --feature the other features are passed over, as their values are not sent. One
        // inverted range skips the whole feature, including its other fields and the coexistence
        // check.
        if ((options.feature && *options.feature != feature.Feature) || feature.Result != 0 ||
            std::any_of(feature.Ranges.begin(), feature.Ranges.end(),
                        [](const VorkalApi::VideoFieldRange& range) { return range.Inverted(); })) {
            continue;
        }
        for (const VorkalApi::VideoFieldRange& range : feature.Ranges) {
            const Field& field = FieldNamed(feature.Feature, range.Field);
            const FieldRef value = field.in(request);
            if (range.Contains(NumberIn(value))) {
                continue;
            }
            const std::string bounds =
                "the adapter's range " + NumberText(value, range.MinValue) + " to " + NumberText(value, range.MaxValue);
            const std::string fallback = "its default " + NumberText(value, range.DefaultValue);
            // The range check covers fields the user did not name too, because a set sends them as
            // they were read. Whether the field is in `named` decides between a warning and a
            // refusal.
            const auto assignment = named.find(&field);
            if (assignment == named.end()) {
                warnings.push_back(Key(field) + " (not named) is " + NumberText(value, NumberIn(value)) + ", outside " +
                                   bounds + ": the library sends " + fallback);
            } else if (!options.force) {
                // The message joins the table's spelling of the name to the user's own value:
                // "sharpness.value=400" is reported as "Sharpness.Value=400".
                throw Vorkalctl::UsageError(Key(field) + assignment->second.substr(assignment->second.find('=')) +
                                                " is outside " + bounds + ", so the library would send " + fallback +
                                                " (--force sends it anyway)",
                                            session.subject);
            } else {
                // Only reached with --force: the set goes on, but the user is told that another
                // value takes its place.
                warnings.push_back(Key(field) + assignment->second.substr(assignment->second.find('=')) +
                                   " is outside " + bounds + ": the library sends " + fallback);
            }
        }
        // Coexistence is a flag and has no lowest and highest value, so the loop over the ranges
        // cannot cover it.
        if (feature.CoexistenceSupported == false) {
            const Field& field = FieldNamed(feature.Feature, u"Coexistence");
            const auto assignment = named.find(&field);
            // The request already holds the assigned value here. Naming the field with "off"
            // passes, and a field that is on but not named gives no warning.
            if (assignment != named.end() && *std::get<bool*>(field.in(request))) {
                if (!options.force) {
                    throw Vorkalctl::UsageError(Key(field) +
                                                    "=on: the adapter does not support coexistence, so the library "
                                                    "would send off (--force sends it anyway)",
                                                session.subject);
                }
                warnings.push_back(Key(field) + "=on: the adapter does not support coexistence: the library sends off");
            }
        }
    }
    // Reached only when nothing was refused, and still before the caller writes to the adapter.
    for (const std::string& warning : warnings) {
        Vorkalctl::Warn(warning);
    }
}

// ---- video fields ----

// What the library does with a field's value in a set, by what the adapter's info says.
struct FieldFacts {
    // Points into the vector given to FactsOf, so it is valid only while that vector lives; null
    // when there is no range to show.
    const VorkalApi::VideoFieldRange* range = nullptr;
    std::string sent;
};

FieldFacts FactsOf(const Field& field, const std::vector<VorkalApi::VideoFeatureInfo>& features) {
    for (const VorkalApi::VideoFeatureInfo& feature : features) {
        if (feature.Feature != field.feature) {
            continue;
        }
        // A failed query is answered before the ranges are searched, so that the field is shown as
        // unknown and not as one without limits.
        if (feature.Result != 0) {
            return {nullptr, "unknown: the info query failed with " + VorkalApi::DescribeResult(feature.Result)};
        }
        for (const VorkalApi::VideoFieldRange& range : feature.Ranges) {
            if (range.Field == Platform::Utf8ToUtf16(field.name)) {
                // An inverted range is still returned: the table shows its bounds beside the text
                // that says what a set would do.
                return {&range, range.Inverted() ? "none: the range is inverted, so a set raises the range exception"
                                                 : "the value inside the range, else the default"};
            }
        }
        if (std::string_view(field.name) == "Coexistence" && feature.CoexistenceSupported == false) {
            return {nullptr, "off: coexistence is not supported"};
        }
    }
    // Covers a field without a range as well as a feature the library did not report.
    return {nullptr, "as given"};
}

// The member pointer chooses the bound, so one function fills the lowest, highest and default
// columns. `kind` matters for its type alone; its value is not read.
Cell RangeCell(const FieldFacts& facts, const FieldRef& kind, double VorkalApi::VideoFieldRange::*member) {
    if (facts.range == nullptr) {
        // An empty optional keeps a missing bound apart from a bound of 0.
        return Cell::Text(std::optional<std::u16string>());
    }
    const double value = facts.range->*member;
    const std::string text = NumberText(kind, value);
    return std::holds_alternative<float*>(kind) ? RealCell(value, text)
                                                : Cell::Number(static_cast<std::uint64_t>(value));
}

int RunFields(Vorkalctl::Session& session, Vorkalctl::Document& document, std::optional<std::uint32_t> adapter) {
    Vorkalctl::Table table({{"Adapter", "AdapterIndex"},
                            {"Feature", "Feature"},
                            {"Field", "Field"},
                            {"Type", "Type"},
                            {"Lowest", "MinValue"},
                            {"Highest", "MaxValue"},
                            {"Default", "DefaultValue"},
                            {"A set sends", "Sent"}});
    for (const VorkalApi::GfxAdapter& listed : session.adapters) {
        if (adapter && listed.AdapterIndex != *adapter) {
            continue;
        }
        // Declared outside the loop over the fields because the FieldFacts made there point into
        // it.
        const auto features = VorkalApi::Diagnostics::VideoFeatureRanges(session.wrapper, listed.AdapterIndex);
        if (!features) {
            // An adapter whose info is not available adds no rows, and the listing goes on with
            // the next one.
            continue;
        }
        VideoSettingsRequest kinds; // only the kinds of its fields are read
        for (const Field& field : kFields) {
            const FieldRef kind = field.in(kinds);
            const FieldFacts facts = FactsOf(field, *features);
            const char* type = std::holds_alternative<bool*>(kind)            ? "flag"
                               : std::holds_alternative<std::uint32_t*>(kind) ? "unsigned"
                                                                              : "float";
            table.AddRow({Cell::Number(listed.AdapterIndex), Cell::Text(std::string_view(FeatureOf(field.feature).key)),
                          Cell::Text(std::string_view(field.name)), Cell::Text(std::string_view(type)),
                          RangeCell(facts, kind, &VorkalApi::VideoFieldRange::MinValue),
                          RangeCell(facts, kind, &VorkalApi::VideoFieldRange::MaxValue),
                          RangeCell(facts, kind, &VorkalApi::VideoFieldRange::DefaultValue), Cell::Text(facts.sent)});
        }
    }
    document.Add("Fields", std::move(table));
    return Vorkalctl::kExitSuccess;
}

// ---- Commands ----

void Exchange(Vorkalctl::Session& session, const VideoOptions& options, VideoSettingsRequest& request, bool isSet) {
    // The same library calls read and write, and this flag chooses. After a read `request` holds
    // the adapter's values, so a caller that needs the old ones must copy them first.
    request.IsSet = isSet;
    if (!options.feature) {
        session.Require("GetSetAllVideoSettings",
                        [&] { return session.wrapper.GetSetAllVideoSettings(options.adapterIndex, request); });
        return;
    }
    // Only the call for a single feature is told which one; the call for all features does without
    // it.
    request.Setting = *options.feature;
    session.Require("GetSetVideoSetting",
                    [&] { return session.wrapper.GetSetVideoSetting(options.adapterIndex, request); });
}

// A field's value as Field=value takes it: "on", "40", "-12.5".
std::string FieldText(const FieldRef& field) {
    // Writes what Assign can read back: "on" and "off" for a flag, decimal digits for an unsigned
    // number, and %g text for a float.
    if (const auto* flag = std::get_if<bool*>(&field)) {
        return **flag ? "on" : "off";
    }
    if (const auto* number = std::get_if<std::uint32_t*>(&field)) {
        return std::to_string(**number);
    }
    return FloatText(*std::get<float*>(field));
}

// "Value=40", "Enable=off, Level=3": the feature's fields in which `value` differs from
// `other`, all of them when it differs in none.
std::string VideoText(VorkalApi::vkl_video_processing_feature_t feature, const VorkalApi::SettingValue& value,
                      const VorkalApi::SettingValue& other) {
    // Copies are needed because field.in takes a request it may write to, while both values come
    // in as const.
    VideoSettingsRequest mine = value.Video;
    VideoSettingsRequest theirs = other.Video;
    std::string differing;
    std::string all;
    for (const Field& field : kFields) {
        if (field.feature != feature) {
            continue;
        }
        const std::string text = std::string(field.name) + "=" + FieldText(field.in(mine));
        all += (all.empty() ? "" : ", ") + text;
        // Comparing the texts means that floats alike in six significant digits count as equal, so
        // the result does not list a difference the user could not see.
        if (FieldText(field.in(mine)) != FieldText(field.in(theirs))) {
            differing += (differing.empty() ? "" : ", ") + text;
        }
    }
    // With Enable=off, Level=3 against Enable=on, Level=3 the result is "Enable=off"; against
    // equal values it is "Enable=off, Level=3", so the text is not empty for a feature that has
    // fields.
    return differing.empty() ? all : differing;
}

// The set of one feature from `before` to `sent`, to be judged once read back. A field the
// command line does not name asks for what the set brings for it (a value the library replaces
// has had its warning).
Vorkalctl::JudgedSet VideoSet(Vorkalctl::Session& session, const VideoOptions& options,
                              VorkalApi::vkl_video_processing_feature_t feature, const VideoSettingsRequest& before,
                              const VideoSettingsRequest& sent, const Named& named) {
    // The members are set by position, so the empty braces must keep their number and order. The
    // function captures `feature` by value because it is called after this one has returned.
    Vorkalctl::JudgedSet judged{"adapter " + std::to_string(options.adapterIndex),
                                FeatureOf(feature).option,
                                {},
                                {},
                                {},
                                {},
                                {},
                                [feature](const VorkalApi::SettingValue& value, const VorkalApi::SettingValue& other) {
                                    return VideoText(feature, value, other);
                                }};
    judged.key.Kind = VorkalApi::SettingKind::Video;
    judged.key.VideoFeature = feature;
    judged.before.Video = before;
    judged.asked.Video = sent;
    // Expected works from the key and from both values, so these have to be filled in first.
    judged.expected = VorkalApi::SettingsProfile::Expected(session.wrapper, options.adapterIndex, judged.key,
                                                           judged.before, judged.asked);
    // If an unnamed value was read as 120 and the library will send its default of 50, `asked`
    // becomes 50 here, so the replacement does not count against the user's request. Named fields
    // keep what was typed, and a replacement there stays visible.
    for (const Field& field : kFields) {
        if (field.feature == feature && !named.contains(&field)) {
            const FieldRef asked = field.in(judged.asked.Video);
            // Both pointers come from the same Field and so have the same type; std::get would
            // throw if they did not.
            std::visit([&asked](auto* brought) { *std::get<decltype(brought)>(asked) = *brought; },
                       field.in(judged.expected.Video));
        }
    }
    return judged;
}

int RunVideo(Vorkalctl::Session& session, Vorkalctl::Document& document, const VideoOptions& options) {
    if (options.feature) {
        // Set before the range checks, which pass the session's subject on with their refusals.
        session.subject.feature = FeatureOf(*options.feature).option;
    }
    VideoSettingsRequest request;
    // A set needs this read too: the write sends whole records, and the fields not named go back
    // with the values found here.
    Exchange(session, options, request, false);
    std::vector<VorkalApi::vkl_video_processing_feature_t> features;
    if (options.feature) {
        features.push_back(*options.feature);
    } else {
        for (const Feature& feature : kFeatures) {
            features.push_back(feature.setting);
        }
    }
    std::vector<Vorkalctl::JudgedSet> sets;
    if (options.isSet) {
        // Copied before Apply changes the request, since the judging needs the values as they
        // were.
        const VideoSettingsRequest before = request;
        Named named;
        for (const std::string& assignment : options.assignments) {
            // If a field is named twice the last one wins in both places: "Value=40 Value=60"
            // leaves 60 in the request and one entry, "Value=60".
            named[&Apply(request, assignment, options.feature)] = assignment;
        }
        // Runs after all assignments and before the write, so a refusal leaves the adapter as it
        // was.
        CheckRanges(session, options, request, named);
        for (const VorkalApi::vkl_video_processing_feature_t feature : features) {
            Vorkalctl::JudgedSet set = VideoSet(session, options, feature, before, request, named);
            // Of all seven, those the set changes: one sent as read cannot but read back so.
            const auto same = [&set](const VorkalApi::SettingValue& value) {
                return VorkalApi::SettingsProfile::SameValue(set.key, value, set.before);
            };
            // A feature chosen with --feature is judged even when nothing changes. `expected` is
            // tested as well as `asked`: forcing a field to the out-of-range value it already has
            // asks for no change, yet the library would send its default.
            if (options.feature || !same(set.asked) || !same(set.expected)) {
                sets.push_back(std::move(set));
            }
        }
        // The sets are built before this write, while `request` still holds what is sent.
        Exchange(session, options, request, true);
        // Starting from a fresh request keeps the values just sent from passing for values read
        // back.
        request = VideoSettingsRequest{};
        Exchange(session, options, request, false);
    }
    // For a get this shows the first read, for a set the one after the write.
    for (const VorkalApi::vkl_video_processing_feature_t feature : features) {
        AddFeature(document, request, feature);
    }
    if (options.isSet) {
        for (Vorkalctl::JudgedSet& set : sets) {
            // The second read covers all features in question, so each judged set takes a copy of
            // the same request and its key picks the part that counts.
            set.now.Video = request;
        }
        Vorkalctl::TellSets(session, document, sets);
    }
    return Vorkalctl::kExitSuccess;
}

void RegisterVideoCommands(Vorkalctl::Commands& commands) {
    CLI::App* video = commands.AddGroup("video", "Video post-processing features of an adapter");
    Vorkalctl::Commands::InGroup(video, Vorkalctl::CommandGroup::Features);
    // The parser writes to this after the function has returned, and the handler reads it later
    // still. The handler's copy of the shared pointer keeps it alive.
    auto fieldsAdapter = std::make_shared<std::optional<std::uint32_t>>();
    CLI::App* fields = commands.Add(
        "fields",
        "List each video feature's fields with the range, default and treatment the adapter reports for a set "
        "(Diagnostics::VideoFeatureRanges); reads only",
        [fieldsAdapter](Vorkalctl::Session& session, Vorkalctl::Document& document) {
            // Dereferenced when the command runs, after parsing; reading it at registration would
            // always give an empty option.
            return RunFields(session, document, *fieldsAdapter);
        },
        video);
    fields->add_option("--adapter", *fieldsAdapter,
                       "AdapterIndex of the adapter, as `vorkalctl adapters` lists it (default: every adapter)");
    std::vector<Vorkalctl::NamedNumber> names;
    for (const Feature& feature : kFeatures) {
        names.push_back({feature.key, feature.setting});
    }
    // Each pass makes its own options, so what is parsed for one command cannot reach the other.
    for (const bool isSet : {false, true}) {
        auto options = std::make_shared<VideoOptions>();
        options->isSet = isSet;
        CLI::App* command = commands.Add(
            isSet ? "set" : "get",
            isSet ? "Change fields of one video feature (GetSetVideoSetting) or of all seven (GetSetAllVideoSettings), "
                    "then show the values read back"
                  : "Show one video feature (GetSetVideoSetting) or all seven (GetSetAllVideoSettings)",
            [options](Vorkalctl::Session& session, Vorkalctl::Document& document) {
                return RunVideo(session, document, *options);
            },
            video);
        Vorkalctl::AddAdapterOption(command, options->adapterIndex);
        // The transform turns a name into its number before the value is stored. Without the
        // option `feature` stays empty, which RunVideo and Exchange take to mean all of them.
        command
            ->add_option("--feature", options->feature,
                         "The feature, by the name the documents give it (in any case, hyphens optional: "
                         "noise-reduction) or its number (default: all)")
            ->transform(Vorkalctl::NamedValues(names, Vorkalctl::Numbers::Members));
        // On a get these options do not exist, so `assignments` stays empty and `force` false. For
        // a set the values are required, so the parser refuses one without any before the
        // session's work starts.
        if (isSet) {
            command
                ->add_option("values", options->assignments,
                             "Field=value with --feature (Enable=on, Level=3), else Feature.Field=value "
                             "(Sharpness.Value=40); fields not named keep the values read")
                ->required();
            command->add_flag("--force", options->force,
                              "Send values outside the ranges the adapter reports (the library sends its defaults "
                              "in their place)");
        }
    }
}

// Registers the group during static initialisation, as long as this source is linked into the
// program.
const Vorkalctl::Registrar registrar{RegisterVideoCommands};

} // namespace
