// vorkalctl save, diff, apply: a machine's settings kept in a profile document
// (profile/ProfileDocument.h) and brought back. save captures every setting the machine answers;
// diff lists what differs from a profile; apply shows the differences, sets only those, and
// shows a result per setting: exit status 1 when any set failed. --dry-run makes no set call.
#include "tools/ProfileCommands.h"

#include <memory>

#include "platform/Platform.h"
#include "profile/ProfileDocument.h"
#include "tools/Commands.h"

namespace Vorkalctl {

const char* OutcomeText(VorkalApi::ApplyOutcome outcome) {
    static const char* const kTexts[] = {
        "applied", "adjusted", "failed", "not supported", "adapter not present", "display not present"};
    return kTexts[static_cast<std::size_t>(outcome)];
}

namespace {

using VorkalApi::ApplyOutcome;
using VorkalApi::SettingsProfile;

// "differs", or the text of the outcome an Apply gives such a difference.
const char* DifferenceText(VorkalApi::DifferenceKind kind) {
    using VorkalApi::DifferenceKind;
    return kind == DifferenceKind::Differs             ? "differs"
           : kind == DifferenceKind::NotSupported      ? OutcomeText(ApplyOutcome::NotSupported)
           : kind == DifferenceKind::AdapterNotPresent ? OutcomeText(ApplyOutcome::AdapterNotPresent)
                                                       : OutcomeText(ApplyOutcome::DisplayNotPresent);
}

Cell ValueCell(const VorkalApi::SettingKey& key, const std::optional<VorkalApi::SettingValue>& value) {
    if (!value) {
        return Cell::Json(nullptr, "-");
    }
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(VorkalProfile::ValueText(key, *value));
    std::string text = json.is_string() ? json.get<std::string>() : JsonText(json, -1);
    return Cell::Json(std::move(json), std::move(text));
}

Cell DisplayCell(const std::optional<std::uint32_t>& targetId) {
    return targetId ? Cell::Number(*targetId) : Cell::Json(nullptr, "-");
}

std::vector<Cell> WhereCells(const VorkalApi::SettingDifference& difference) {
    return {Cell::Text(VorkalProfile::AdapterText(difference.Adapter)), DisplayCell(difference.TargetId),
            Cell::Text(VorkalProfile::SettingName(difference.Key))};
}

const std::vector<Column> kWhereColumns = {{"Adapter", "Adapter"}, {"Display", "TargetId"}, {"Setting", "Setting"}};

std::vector<Column> WithWhere(std::vector<Column> columns) {
    columns.insert(columns.begin(), kWhereColumns.begin(), kWhereColumns.end());
    return columns;
}

void AddDifferences(Document& document, const std::vector<VorkalApi::SettingDifference>& differences) {
    Table table(WithWhere({{"Wanted", "Wanted"}, {"Current", "Current"}, {"State", "State"}}));
    for (const VorkalApi::SettingDifference& difference : differences) {
        std::vector<Cell> row = WhereCells(difference);
        row.push_back(ValueCell(difference.Key, difference.Wanted));
        row.push_back(ValueCell(difference.Key, difference.Current));
        row.push_back(Cell::Text(DifferenceText(difference.Kind)));
        table.AddRow(std::move(row));
    }
    document.Add("Differences", std::move(table));
}

Cell FailureCell(const std::optional<VorkalApi::LoggedFailure>& failure) {
    if (!failure) {
        return Cell::Json(nullptr, "-");
    }
    return Cell::Json(FailureJson(*failure), Failure::Logged({}, *failure).text);
}

// Ends apply with the first failed setting, after the results are shown.
[[noreturn]] void FailWithFirst(const std::vector<VorkalApi::SettingResult>& results) {
    std::size_t failed = 0;
    const VorkalApi::SettingResult* first = nullptr;
    for (const VorkalApi::SettingResult& result : results) {
        if (result.Outcome == ApplyOutcome::Failed) {
            first = first != nullptr ? first : &result;
            ++failed;
        }
    }
    Failure failure = first->Failure ? Failure::Logged({}, *first->Failure) : Failure{};
    failure.status = kExitLibraryFailure;
    failure.text = std::to_string(failed) + " of the profile's settings failed; the first, " +
                   VorkalProfile::SettingName(first->Difference.Key) +
                   (first->Difference.TargetId ? " of display " + std::to_string(*first->Difference.TargetId) : "") +
                   ": " + (first->Failure ? failure.text : "the set failed without a reason logged");
    throw CommandError(std::move(failure));
}

// One line per result; true when any set failed.
bool AddResults(Document& document, const std::vector<VorkalApi::SettingResult>& results) {
    Table table(WithWhere({{"Wanted", "Wanted"}, {"Now", "Now"}, {"Result", "Result"}, {"Failure", "Failure"}}));
    bool failed = false;
    for (const VorkalApi::SettingResult& result : results) {
        std::vector<Cell> row = WhereCells(result.Difference);
        row.push_back(ValueCell(result.Difference.Key, result.Difference.Wanted));
        row.push_back(ValueCell(result.Difference.Key, result.Now));
        row.push_back(Cell::Text(OutcomeText(result.Outcome)));
        row.push_back(FailureCell(result.Failure));
        table.AddRow(std::move(row));
        failed = failed || result.Outcome == ApplyOutcome::Failed;
    }
    document.Add("Results", std::move(table));
    return failed;
}

void RegisterProfileCommands(Commands& commands) {
    auto saveFile = std::make_shared<std::string>();
    CLI::App* save = commands.Add(
        "save", "Capture every setting the machine answers into a profile document",
        [saveFile](Session& session, Document& document) {
            VorkalApi::Profile profile = SettingsProfile::Capture(session.wrapper);
            for (const std::string& line : VorkalProfile::LeaveOutNotFinite(profile)) {
                Warn(line);
            }
            if (*saveFile == "-") {
                // The profile is then the command's whole output, so that it can be kept as it is
                // printed (`save -o - > profile.json`): no table of what was saved beside it.
                const std::string text = VorkalProfile::Write(profile);
                if (!session.emit(std::string_view(text).substr(0, text.size() - 1))) { // emit ends the line
                    throw UsageError("cannot write the profile to standard output");
                }
                return kExitSuccess;
            }
            WriteProfile(*saveFile, profile);
            Table table({{"Adapter", "Adapter"}, {"Display", "TargetId"}, {"Setting", "Setting"}, {"Value", "Value"}});
            for (const VorkalApi::AdapterProfile& adapter : profile.Adapters) {
                const auto add = [&](std::optional<std::uint32_t> targetId, const VorkalApi::Setting& setting) {
                    table.AddRow({Cell::Text(VorkalProfile::AdapterText(adapter.Identity)), DisplayCell(targetId),
                                  Cell::Text(VorkalProfile::SettingName(setting.Key)),
                                  ValueCell(setting.Key, setting.Value)});
                };
                for (const VorkalApi::Setting& setting : adapter.Settings) {
                    add(std::nullopt, setting);
                }
                for (const VorkalApi::DisplayProfile& display : adapter.Displays) {
                    for (const VorkalApi::Setting& setting : display.Settings) {
                        add(display.TargetId, setting);
                    }
                }
            }
            document.Add("Saved", std::move(table));
            return kExitSuccess;
        });
    save->add_option("-o,--output", *saveFile, "The profile file to write (replaced whole; - prints the profile alone)")
        ->required();

    auto diffFile = std::make_shared<std::string>();
    CLI::App* diff = commands.Add(
        "diff", "List the settings of a profile that the machine holds otherwise",
        [diffFile](Session& session, Document& document) {
            const VorkalApi::Profile wanted = ReadProfile(*diffFile);
            AddDifferences(document, SettingsProfile::Diff(wanted, SettingsProfile::Capture(session.wrapper)));
            return kExitSuccess;
        });
    diff->add_option("profile", *diffFile, "The profile file")->required();

    struct ApplyOptions {
        std::string file;
        bool dryRun = false;
    };
    auto applyOptions = std::make_shared<ApplyOptions>();
    CLI::App* apply = commands.Add(
        "apply", "Show what differs from a profile, set it, and show the result per setting",
        [applyOptions](Session& session, Document& document) {
            const VorkalApi::Profile wanted = ReadProfile(applyOptions->file);
            AddDifferences(document, SettingsProfile::Diff(wanted, SettingsProfile::Capture(session.wrapper)));
            if (applyOptions->dryRun) {
                return kExitSuccess;
            }
            const std::vector<VorkalApi::SettingResult> results = SettingsProfile::Apply(session.wrapper, wanted);
            if (AddResults(document, results)) {
                FailWithFirst(results);
            }
            return kExitSuccess;
        });
    apply->add_option("profile", applyOptions->file, "The profile file")->required();
    apply->add_flag("--dry-run", applyOptions->dryRun, "Show the differences only; set nothing");
}

const Registrar registrar{RegisterProfileCommands};

} // namespace

VorkalApi::Profile ReadProfile(const std::string& path) {
    std::vector<std::string> leftOut;
    VorkalApi::Profile profile;
    try {
        profile = VorkalProfile::ReadFile(path, &leftOut);
    } catch (const VorkalProfile::DocumentError& e) {
        throw UsageError(e.what());
    }
    for (const std::string& line : leftOut) {
        Warn(path + ": " + line);
    }
    return profile;
}

nlohmann::ordered_json FailureJson(const VorkalApi::LoggedFailure& failure) {
    return {{"Operation", Platform::Utf16ToUtf8(failure.Operation)},
            {"Code", failure.Code},
            {"Description", Platform::Utf16ToUtf8(failure.Description)}};
}

void WriteProfile(const std::string& path, const VorkalApi::Profile& profile) {
    WriteOutputFile(path, VorkalProfile::Write(profile));
}

} // namespace Vorkalctl
