// vorkalctl video get|set: an adapter's video post-processing features, one (--feature) or all
// seven, through GetSetVideoSetting and GetSetAllVideoSettings. A set starts from the values
// read, changes the fields named on the command line (Field=value with --feature, else
// Feature.Field=value, in the public records' names), writes them, and shows the values read
// back after it. A vendor range whose maximum is below its minimum ends the set with the
// library's exception: exit 1 with its message.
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

#include "tools/Commands.h"
#include "tools/Names.h"

namespace {

using VorkalApi::VideoSettingsRequest;
using Vorkalctl::Cell;
using Vorkalctl::Record;

using Feature = Vorkalctl::Names::VideoFeature;
using Field = Vorkalctl::Names::VideoField;
using Vorkalctl::Names::FieldRef;
const auto& kFeatures = Vorkalctl::Names::kVideoFeatures;
const auto& kFields = Vorkalctl::Names::kVideoFields;

const Feature& FeatureOf(VorkalApi::vkl_video_processing_feature_t setting) {
    return Vorkalctl::Names::VideoFeatureOf(setting);
}

Cell FieldCell(const FieldRef& field) {
    if (const auto* flag = std::get_if<bool*>(&field)) {
        return Cell::Flag(**flag);
    }
    if (const auto* number = std::get_if<std::uint32_t*>(&field)) {
        return Cell::Number(**number);
    }
    const float value = *std::get<float*>(field);
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    // JSON has no NaN or infinity: those show as text in both outputs.
    return std::isfinite(value) ? Cell::Json(value, text) : Cell::Json(text, text);
}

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
    throw Vorkalctl::UsageError(message);
}

void Assign(const FieldRef& field, const std::string& text, const std::string& assignment) {
    if (auto* flag = std::get_if<bool*>(&field)) {
        static const std::map<std::string, bool> kWords = {{"on", true},     {"off", false}, {"true", true},
                                                           {"false", false}, {"1", true},    {"0", false}};
        const auto found = kWords.find(text);
        if (found == kWords.end()) {
            Refuse(assignment + ": expected on or off");
        }
        **flag = found->second;
        return;
    }
    char* end = nullptr;
    errno = 0;
    if (auto* number = std::get_if<std::uint32_t*>(&field)) {
        const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
        if (text.empty() || text[0] == '-' || *end != 0 || errno != 0 || value > 0xFFFFFFFFull) {
            Refuse(assignment + ": expected an unsigned 32-bit number");
        }
        **number = static_cast<std::uint32_t>(value);
        return;
    }
    const float value = std::strtof(text.c_str(), &end);
    if (text.empty() || *end != 0) {
        Refuse(assignment + ": expected a number");
    }
    *std::get<float*>(field) = value;
}

// Applies "Field=value" (of `only`'s record) or "Feature.Field=value" to the request.
void Apply(VideoSettingsRequest& request, const std::string& assignment,
           std::optional<VorkalApi::vkl_video_processing_feature_t> only) {
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos) {
        Refuse(assignment + ": expected Field=value");
    }
    std::string name = assignment.substr(0, equals);
    const Feature* feature = only ? &FeatureOf(*only) : nullptr;
    if (const std::size_t dot = name.find('.'); dot != std::string::npos) {
        const std::string key = name.substr(0, dot);
        const Feature* named = nullptr;
        for (const Feature& row : kFeatures) {
            if (key == row.key) {
                named = &row;
            }
        }
        if (named == nullptr || (feature != nullptr && named != feature)) {
            Refuse(assignment + ": " + key +
                   (feature != nullptr ? " is not the --feature chosen" : " is no video feature"));
        }
        feature = named;
        name = name.substr(dot + 1);
    } else if (feature == nullptr) {
        Refuse(assignment + ": without --feature a field is named Feature.Field, e.g. Sharpness.Value");
    }
    for (const Field& field : kFields) {
        if (field.feature == feature->setting && name == field.name) {
            Assign(field.in(request), assignment.substr(equals + 1), assignment);
            return;
        }
    }
    Refuse(assignment + ": " + feature->key + " has no field " + name);
}

// ---- Commands ----

struct VideoOptions {
    std::uint32_t adapterIndex = 0;
    std::optional<VorkalApi::vkl_video_processing_feature_t> feature; // absent: all seven
    std::vector<std::string> assignments;
    bool isSet = false;
};

void Exchange(Vorkalctl::Session& session, const VideoOptions& options, VideoSettingsRequest& request, bool isSet) {
    request.IsSet = isSet;
    if (!options.feature) {
        session.Require("GetSetAllVideoSettings",
                        [&] { return session.wrapper.GetSetAllVideoSettings(options.adapterIndex, request); });
        return;
    }
    request.Setting = *options.feature;
    session.Require("GetSetVideoSetting",
                    [&] { return session.wrapper.GetSetVideoSetting(options.adapterIndex, request); });
}

int RunVideo(Vorkalctl::Session& session, Vorkalctl::Document& document, const VideoOptions& options) {
    if (options.feature) {
        session.subject.feature = FeatureOf(*options.feature).option;
    }
    VideoSettingsRequest request;
    Exchange(session, options, request, false);
    if (options.isSet) {
        for (const std::string& assignment : options.assignments) {
            Apply(request, assignment, options.feature);
        }
        Exchange(session, options, request, true);
        request = VideoSettingsRequest{};
        Exchange(session, options, request, false);
    }
    if (options.feature) {
        AddFeature(document, request, *options.feature);
    } else {
        for (const Feature& feature : kFeatures) {
            AddFeature(document, request, feature.setting);
        }
    }
    return Vorkalctl::kExitSuccess;
}

void RegisterVideoCommands(Vorkalctl::Commands& commands) {
    CLI::App* video = commands.AddGroup("video", "Video post-processing features of an adapter");
    std::map<std::string, VorkalApi::vkl_video_processing_feature_t> names;
    for (const Feature& feature : kFeatures) {
        names[feature.option] = feature.setting;
    }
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
        command
            ->add_option("--feature", options->feature,
                         "film-mode-detection, noise-reduction, sharpness, adaptive-contrast-enhancement, "
                         "standard-color-correction, total-color-correction or skin-tone-enhancement (default: all)")
            ->transform(CLI::CheckedTransformer(names, CLI::ignore_case));
        if (isSet) {
            command
                ->add_option("values", options->assignments,
                             "Field=value with --feature (Enable=on, Level=3), else Feature.Field=value "
                             "(Sharpness.Value=40); fields not named keep the values read")
                ->required();
        }
    }
}

const Vorkalctl::Registrar registrar{RegisterVideoCommands};

} // namespace
