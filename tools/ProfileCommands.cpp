// vorkalctl save, diff, apply: a machine's settings kept in a profile document
// (profile/ProfileDocument.h) and brought back. save captures every setting the machine answers;
// diff lists what differs from a profile; apply shows the differences, sets only those, and
// shows a result per setting, as the library judges it: exit status 1 when any set failed or
// was not taken, or the machine's displays could not be listed; a warning for each value the
// machine adjusted. A failed adapter listing ends each of them with exit status 1. --dry-run
// makes no set call. apply --atomic takes back every change of the run when a setting failed
// or was not taken; --confirm SECONDS asks on the terminal and takes them back unless kept in
// time; --undo FILE keeps what the run replaced as a profile.
#include "tools/ProfileCommands.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Platform.h"
#include "profile/ProfileDocument.h"
#include "wrapper/Diagnostics.h"
#include "tools/Commands.h"

namespace Vorkalctl {

const char* OutcomeText(VorkalApi::ApplyOutcome outcome) {
    static const char* const kTexts[] = {
        "applied",   "adjusted",        "failed", "not supported", "adapter not present", "display not present",
        "not taken", "displays unknown"};
    return kTexts[static_cast<std::size_t>(outcome)];
}

bool ResultFails(VorkalApi::ApplyOutcome outcome) {
    using VorkalApi::ApplyOutcome;
    return outcome == ApplyOutcome::Failed || outcome == ApplyOutcome::NotTaken ||
           outcome == ApplyOutcome::DisplaysUnknown;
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
           : kind == DifferenceKind::DisplaysUnknown   ? OutcomeText(ApplyOutcome::DisplaysUnknown)
                                                       : OutcomeText(ApplyOutcome::DisplayNotPresent);
}

using Json = nlohmann::ordered_json;

// A value of no fields as a table shows it: a flag yes or no, a number or a name as it is.
std::string ScalarText(const Json& value) {
    return value.is_boolean()  ? (value.get<bool>() ? "yes" : "no")
           : value.is_string() ? value.get<std::string>()
                               : JsonText(value, -1);
}

// The values of one line of a table, as its cells: each value's JSON as the profile gives it,
// and as text without JSON (ScalarText), a record as "Field=value ..." of the fields the line is
// about, those its values do not all hold alike (every field when they agree), so that a line
// of a few settings' values stays short and tells what changes. An absent value is "-".
std::vector<Cell> ValueCells(const VorkalApi::SettingKey& key,
                             const std::vector<std::optional<VorkalApi::SettingValue>>& values) {
    std::vector<Json> jsons;
    std::vector<std::string> fields;
    for (const std::optional<VorkalApi::SettingValue>& value : values) {
        jsons.push_back(value ? Json::parse(VorkalProfile::ValueText(key, *value)) : Json(nullptr));
        if (!jsons.back().is_object()) {
            continue;
        }
        for (const auto& item : jsons.back().items()) {
            if (std::find(fields.begin(), fields.end(), item.key()) == fields.end()) {
                fields.push_back(item.key());
            }
        }
    }
    std::vector<std::string> differing;
    for (const std::string& field : fields) {
        const auto held = [&field](const Json& json) { return json.is_object() && json.contains(field); };
        const bool alike = std::all_of(jsons.begin(), jsons.end(), [&](const Json& json) {
            return json.is_null() || (held(json) && held(jsons.front()) && json[field] == jsons.front()[field]);
        });
        if (!alike) {
            differing.push_back(field);
        }
    }
    const std::vector<std::string>& shown = differing.empty() ? fields : differing;
    std::vector<Cell> cells;
    for (Json& json : jsons) {
        std::string text;
        if (json.is_object()) {
            for (const std::string& field : shown) {
                if (json.contains(field)) {
                    text += (text.empty() ? "" : " ") + field + "=" + ScalarText(json[field]);
                }
            }
        } else if (!json.is_null()) {
            text = ScalarText(json);
        }
        cells.push_back(Cell::Json(std::move(json), text.empty() ? "-" : text));
    }
    return cells;
}

Cell ValueCell(const VorkalApi::SettingKey& key, const std::optional<VorkalApi::SettingValue>& value) {
    return ValueCells(key, {value}).front();
}

// No target id means that the setting belongs to the adapter itself and not to one display.
Cell DisplayCell(const std::optional<std::uint32_t>& targetId) {
    return targetId ? Cell::Number(*targetId) : Cell::Json(nullptr, "-");
}

std::vector<Cell> WhereCells(const VorkalApi::SettingDifference& difference) {
    return {Cell::Text(VorkalProfile::AdapterText(difference.Adapter)), DisplayCell(difference.TargetId),
            Cell::Text(VorkalProfile::SettingName(difference.Key))};
}

const std::vector<Column> kWhereColumns = {{"Adapter", "Adapter"}, {"Display", "TargetId"}, {"Setting", "Setting"}};

// Puts the shared columns in front, so a table given Wanted, Current and State has six, matching
// the three cells of WhereCells and the three added per row.
std::vector<Column> WithWhere(std::vector<Column> columns) {
    columns.insert(columns.begin(), kWhereColumns.begin(), kWhereColumns.end());
    return columns;
}

void AddDifferences(Document& document, const std::vector<VorkalApi::SettingDifference>& differences) {
    Table table(WithWhere({{"Wanted", "Wanted"}, {"Current", "Current"}, {"State", "State"}}));
    for (const VorkalApi::SettingDifference& difference : differences) {
        std::vector<Cell> row = WhereCells(difference);
        for (Cell& value : ValueCells(difference.Key, {difference.Wanted, difference.Current})) {
            row.push_back(std::move(value));
        }
        row.push_back(Cell::Text(DifferenceText(difference.Kind)));
        table.AddRow(std::move(row));
    }
    table.ShowAsHeadingLine("Adapter");
    table.FitText(kTextColumns, {"Wanted", "Current"});
    document.Add("Differences", std::move(table));
}

Cell FailureCell(const std::optional<VorkalApi::LoggedFailure>& failure) {
    if (!failure) {
        return Cell::Json(nullptr, "-");
    }
    return Cell::Json(FailureJson(*failure), Failure::Logged({}, *failure).text);
}

// Ends the command with the failure of the library's adapter listing.
[[noreturn]] void FailListing(const std::optional<VorkalApi::LoggedFailure>& logged) {
    Failure failure = logged ? Failure::Logged({}, *logged) : Failure{};
    failure.status = kExitLibraryFailure;
    failure.text = "cannot list the machine's adapters: " +
                   (logged ? failure.text : std::string("the listing failed without a reason logged"));
    throw CommandError(std::move(failure));
}

// The machine's settings, or the command's end when its adapters cannot be listed.
VorkalApi::Profile CaptureOrFail(Session& session) {
    VorkalApi::Diagnostics::ClearLastFailure();
    std::optional<VorkalApi::Profile> profile = SettingsProfile::Capture(session.wrapper);
    if (!profile) {
        FailListing(VorkalApi::Diagnostics::LastFailure());
    }
    return std::move(*profile);
}

// "A (0x7E57:0x46A6 rev 12), B (...)", or `none` for no adapter.
std::string AdapterList(const VorkalApi::Profile& profile, const std::string& none) {
    std::string text;
    for (const VorkalApi::AdapterProfile& adapter : profile.Adapters) {
        text += (text.empty() ? "" : ", ") + VorkalProfile::AdapterText(adapter.Identity);
    }
    return text.empty() ? none : text;
}

// What `wanted` (read from `file`) differs in from the machine, its adapters matched by
// `matching`. Each adapter matched by its ids alone is named in a warning; a profile that names
// adapters of which none matches the machine ends the command (exit status 1), with what it
// wants and what the machine has.
std::vector<VorkalApi::SettingDifference> DiffWithMachine(Session& session, const std::string& file,
                                                          const VorkalApi::Profile& wanted,
                                                          VorkalApi::AdapterMatching matching) {
    using VorkalApi::AdapterMatch;
    const VorkalApi::Profile current = CaptureOrFail(session);
    const std::vector<AdapterMatch> matches = SettingsProfile::MatchAdapters(wanted, current, matching);
    if (!wanted.Adapters.empty() && std::all_of(matches.begin(), matches.end(), [](const AdapterMatch& match) {
            return match.MatchKind == AdapterMatch::Kind::None;
        })) {
        Failure failure;
        failure.status = kExitLibraryFailure;
        failure.text = "nothing in " + file + " matches this machine: it wants " + AdapterList(wanted, "") +
                       "; the machine has " + AdapterList(current, "no adapter");
        throw CommandError(std::move(failure));
    }
    for (std::size_t i = 0; i < matches.size(); ++i) {
        if (matches[i].MatchKind == AdapterMatch::Kind::ByIds) {
            const VorkalApi::AdapterIdentity& identity = wanted.Adapters[i].Identity;
            Warn("matched " +
                 (identity.Name.empty() ? VorkalProfile::AdapterText(identity) : Platform::Utf16ToUtf8(identity.Name)) +
                 " by vendor and device id: " + Platform::Utf16ToUtf8(matches[i].Differences));
        }
    }
    return SettingsProfile::Diff(wanted, current, matching);
}

// --match ids|exact, as diff and apply take it.
void AddMatchOption(CLI::App* command, VorkalApi::AdapterMatching& matching) {
    command
        ->add_option("--match", matching,
                     "How the profile's adapters find the machine's: ids (vendor and device id first, so that a "
                     "driver's new revision or name still matches; the default) or exact (ids, revision and name)")
        ->transform(NamedValues({{"ids", static_cast<std::int64_t>(VorkalApi::AdapterMatching::ByIds)},
                                 {"exact", static_cast<std::int64_t>(VorkalApi::AdapterMatching::Exact)}},
                                Numbers::None));
}

std::string Where(const VorkalApi::SettingDifference& difference) {
    return VorkalProfile::SettingName(difference.Key) +
           (difference.TargetId ? " of display " + std::to_string(*difference.TargetId) : "");
}

// A value as a message quotes it: whole, a record as its JSON on one line.
std::string ValueText(const VorkalApi::SettingKey& key, const std::optional<VorkalApi::SettingValue>& value) {
    const Json json = ValueCell(key, value).json();
    return json.is_null() ? "-" : json.is_string() ? json.get<std::string>() : JsonText(json, -1);
}

// Ends the command with the first setting that failed, after the results are shown.
[[noreturn]] void FailWithFirst(const std::vector<VorkalApi::SettingResult>& results, const std::string& after = "") {
    std::size_t failed = 0;
    const VorkalApi::SettingResult* first = nullptr;
    for (const VorkalApi::SettingResult& result : results) {
        if (ResultFails(result.Outcome)) {
            first = first != nullptr ? first : &result;
            ++failed;
        }
    }
    Failure failure = first->Failure ? Failure::Logged({}, *first->Failure) : Failure{};
    failure.status = kExitLibraryFailure;
    std::string why;
    if (first->Outcome == ApplyOutcome::NotTaken) {
        why = "the set was not taken: it reads back " + ValueText(first->Difference.Key, first->Now) +
              " as before, not " + ValueText(first->Difference.Key, first->Expected);
    } else if (first->Outcome == ApplyOutcome::DisplaysUnknown) {
        why = "the adapter's displays could not be listed" + (first->Failure ? ": " + failure.text : std::string());
    } else {
        why = first->Failure ? failure.text : "the set failed without a reason logged";
    }
    failure.text = std::to_string(failed) + " of the profile's settings failed; the first, " +
                   Where(first->Difference) + ": " + why + after;
    throw CommandError(std::move(failure));
}

Cell WarningsCell(const std::vector<VorkalApi::LoggedFailure>& warnings) {
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    std::string text;
    for (const VorkalApi::LoggedFailure& warning : warnings) {
        json.push_back(FailureJson(warning));
        text += (text.empty() ? "" : "; ") + Failure::Logged({}, warning).text;
    }
    return Cell::Json(std::move(json), text.empty() ? "-" : text);
}

// One line per result, and a warning for each value the machine adjusted; true when any
// setting fails the command. The text keeps a line short: the adapter above its settings, the
// values of the fields the line is about, and of a failure its code beside the result (its
// whole account is the library's line on standard error, and in the JSON).
bool AddResults(Document& document, const std::string& key, const std::vector<VorkalApi::SettingResult>& results,
                bool reverting = false) {
    Table table(WithWhere({{"Wanted", "Wanted"},
                           {"Expected", "Expected"},
                           {"Now", "Now"},
                           {"Result", "Result"},
                           {"Failure", "Failure"},
                           {"Warnings", "Warnings"}}));
    bool failed = false;
    for (const VorkalApi::SettingResult& result : results) {
        std::vector<Cell> row = WhereCells(result.Difference);
        // The value before too decides the fields the line is about; it is diff's to show.
        std::vector<Cell> values = ValueCells(
            result.Difference.Key, {result.Difference.Wanted, result.Expected, result.Now, result.Difference.Current});
        row.insert(row.end(), values.begin(), values.end() - 1);
        const std::string outcome =
            reverting && result.Outcome == ApplyOutcome::Applied ? "reverted" : OutcomeText(result.Outcome);
        row.push_back(
            Cell::Json(outcome, result.Failure ? outcome + " " + Cell::Hex(result.Failure->Code).text() : outcome));
        row.push_back(FailureCell(result.Failure));
        row.push_back(WarningsCell(result.Warnings));
        table.AddRow(std::move(row));
        failed = failed || ResultFails(result.Outcome);
        if (result.Outcome == ApplyOutcome::Adjusted) {
            Warn(Where(result.Difference) + " of " + VorkalProfile::AdapterText(result.Difference.Adapter) +
                 ": adjusted to " + ValueText(result.Difference.Key, result.Now) + " (wanted " +
                 ValueText(result.Difference.Key, result.Difference.Wanted) + ")");
        }
    }
    table.ShowAsHeadingLine("Adapter");
    table.FitText(kTextColumns, {"Wanted", "Now"});
    for (const char* column : {"Expected", "Failure", "Warnings"}) {
        table.LeaveOutOfText(column);
    }
    document.Add(key, std::move(table));
    return failed;
}

// The displays of an adapter whose listing failed make diff fail, after the differences.
void FailOnUnknownDisplays(const std::vector<VorkalApi::SettingDifference>& differences) {
    for (const VorkalApi::SettingDifference& difference : differences) {
        if (difference.Kind == VorkalApi::DifferenceKind::DisplaysUnknown) {
            Failure failure = difference.Failure ? Failure::Logged({}, *difference.Failure) : Failure{};
            failure.status = kExitLibraryFailure;
            failure.text = Where(difference) + ": the adapter's displays could not be listed" +
                           (difference.Failure ? ": " + failure.text : std::string());
            throw CommandError(std::move(failure));
        }
    }
}

struct ApplyOptions {
    std::string file;
    bool dryRun = false;
    bool atomic = false;
    std::optional<std::uint32_t> confirmSeconds;
    std::string undoFile;
    VorkalApi::AdapterMatching matching = VorkalApi::AdapterMatching::ByIds;
};

volatile std::sig_atomic_t confirmInterrupted = 0;

extern "C" void OnConfirmInterrupt(int) {
    confirmInterrupted = 1;
}

// Asks on the terminal whether to keep the settings; true only for an answer of "y" or "yes"
// within `seconds`. No, Ctrl-C (OnConfirmInterrupt, from before the first set on), the end of
// input and the timeout all revert, as the display dialogs of operating systems do.
bool Confirmed(std::uint32_t seconds) {
    std::fprintf(stderr, "Keep these settings? [y/N] (reverting in %u s) ", static_cast<unsigned>(seconds));
    std::fflush(stderr);
    struct Answer {
        std::mutex mutex;
        std::condition_variable given;
        bool done = false;
        bool read = false; // a line came, its end echoed by the terminal
        std::string line;
    };
    // The reader may still wait for a line when the time is up: it is left to the end of the
    // process, with the answer shared with it.
    auto answer = std::make_shared<Answer>();
    std::thread([answer] {
        std::string line;
        const bool read = static_cast<bool>(std::getline(std::cin, line));
        const std::lock_guard<std::mutex> lock(answer->mutex);
        answer->line = read ? line : std::string();
        answer->read = read;
        answer->done = true;
        answer->given.notify_all();
    }).detach();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::unique_lock<std::mutex> lock(answer->mutex);
    // In slices, so that Ctrl-C ends the wait at once.
    while (!answer->done && confirmInterrupted == 0 && std::chrono::steady_clock::now() < until) {
        answer->given.wait_for(lock, std::chrono::milliseconds(20));
    }
    const bool kept = answer->done && (answer->line == "y" || answer->line == "Y" || answer->line == "yes");
    if (!answer->read) {
        std::fputs("\n", stderr); // the line the prompt left open
    }
    return kept;
}

// Takes back every change of the run; the revert's results are shown as "Reverted".
void RevertRun(Session& session, Document& document, const VorkalApi::ApplyReport& report) {
    const VorkalApi::ApplyReport reverted = SettingsProfile::Revert(session.wrapper, report.Undo);
    if (reverted.InventoryFailure) {
        FailListing(reverted.InventoryFailure);
    }
    AddResults(document, "Reverted", reverted.Results, true);
}

int Apply(Session& session, Document& document, const ApplyOptions& options) {
    if (options.confirmSeconds && !Platform::IsInputTerminal()) {
        throw UsageError("--confirm asks on a terminal, and standard input is none: nothing was set");
    }
    const VorkalApi::Profile wanted = ReadProfile(options.file);
    const std::vector<VorkalApi::SettingDifference> differences =
        DiffWithMachine(session, options.file, wanted, options.matching);
    AddDifferences(document, differences);
    if (options.dryRun) {
        FailOnUnknownDisplays(differences);
        return kExitSuccess;
    }
    // With a question to come, Ctrl-C during the sets is an answer too: it takes them back.
    confirmInterrupted = 0;
    struct InterruptKept {
        bool kept;
        void (*previous)(int);
        ~InterruptKept() {
            if (kept) {
                std::signal(SIGINT, previous);
            }
        }
    } interrupt{options.confirmSeconds.has_value(),
                options.confirmSeconds ? std::signal(SIGINT, OnConfirmInterrupt) : nullptr};
    const VorkalApi::ApplyReport report = SettingsProfile::Apply(session.wrapper, wanted, options.matching);
    if (report.InventoryFailure) {
        FailListing(report.InventoryFailure);
    }
    if (!options.undoFile.empty()) {
        WriteProfile(options.undoFile, report.Undo);
    }
    const bool failed = AddResults(document, "Results", report.Results);
    const bool untaken = std::any_of(report.Results.begin(), report.Results.end(), [](const auto& result) {
        return result.Outcome == ApplyOutcome::Failed || result.Outcome == ApplyOutcome::NotTaken;
    });
    if (options.atomic && untaken) {
        RevertRun(session, document, report);
        FailWithFirst(report.Results, "; every change of the run was reverted");
    }
    if (options.confirmSeconds && !report.Undo.Adapters.empty() && !Confirmed(*options.confirmSeconds)) {
        RevertRun(session, document, report);
        Failure failure;
        failure.status = kExitLibraryFailure;
        failure.text = "the settings were not kept: every change of the run was reverted";
        throw CommandError(std::move(failure));
    }
    if (failed) {
        FailWithFirst(report.Results);
    }
    return kExitSuccess;
}

void RegisterProfileCommands(Commands& commands) {
    auto saveFile = std::make_shared<std::string>();
    CLI::App* save = commands.Add(
        "save", "Capture every setting the machine answers into a profile document",
        [saveFile](Session& session, Document& document) {
            VorkalApi::Profile profile = CaptureOrFail(session);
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
            table.ShowAsHeadingLine("Adapter");
            table.FitText(kTextColumns, {"Value"});
            document.Add("Saved", std::move(table));
            return kExitSuccess;
        });
    save->add_option("-o,--output", *saveFile, "The profile file to write (replaced whole; - prints the profile alone)")
        ->required();

    struct DiffOptions {
        std::string file;
        VorkalApi::AdapterMatching matching = VorkalApi::AdapterMatching::ByIds;
    };
    auto diffOptions = std::make_shared<DiffOptions>();
    CLI::App* diff = commands.Add("diff", "List the settings of a profile that the machine holds otherwise",
                                  [diffOptions](Session& session, Document& document) {
                                      const VorkalApi::Profile wanted = ReadProfile(diffOptions->file);
                                      const std::vector<VorkalApi::SettingDifference> differences =
                                          DiffWithMachine(session, diffOptions->file, wanted, diffOptions->matching);
                                      AddDifferences(document, differences);
                                      FailOnUnknownDisplays(differences);
                                      return kExitSuccess;
                                  });
    diff->add_option("profile", diffOptions->file, "The profile file")->required();
    AddMatchOption(diff, diffOptions->matching);

    auto applyOptions = std::make_shared<ApplyOptions>();
    CLI::App* apply = commands.Add(
        "apply", "Show what differs from a profile, set it, and show the result per setting",
        [applyOptions](Session& session, Document& document) { return Apply(session, document, *applyOptions); });
    apply->add_option("profile", applyOptions->file, "The profile file")->required();
    for (CLI::App* command : {save, diff, apply}) {
        Commands::InGroup(command, CommandGroup::Profiles);
    }
    AddMatchOption(apply, applyOptions->matching);
    CLI::Option* dryRun = apply->add_flag("--dry-run", applyOptions->dryRun, "Show the differences only; set nothing");
    apply
        ->add_flag("--atomic", applyOptions->atomic,
                   "Revert every change of the run when any setting failed or was not taken")
        ->excludes(dryRun);
    apply
        ->add_option("--confirm", applyOptions->confirmSeconds,
                     "Ask on the terminal whether to keep the settings; revert unless kept within SECONDS")
        ->check(CLI::Range(1u, 3600u))
        ->excludes(dryRun);
    apply
        ->add_option("--undo", applyOptions->undoFile,
                     "Write the values the run replaced as a profile, for a later apply to set back")
        ->excludes(dryRun);
}

// Hands the three commands over during static initialization; RegisterProfileCommands is not
// called from anywhere else in this file.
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
