// What a vorkalctl command file sees. Each subsystem keeps its subcommands in a file of its own,
// tools/<Subsystem>Commands.cpp, which registers them at start-up through a Registrar (the
// build compiles this example, tests/docs/extract_examples.py):
//
//   namespace {
//   void RegisterScalingCommands(Vorkalctl::Commands& commands) {
//       CLI::App* group = commands.AddGroup("scaling", "A display's scaling");
//       auto target = std::make_shared<Vorkalctl::DisplayTarget>();
//       CLI::App* get = commands.Add(
//           "get", "Show a display's current scaling (GetCurrentScaling)",
//           [target](Vorkalctl::Session& session, Vorkalctl::Document& document) -> int {
//               VorkalApi::DisplayScalingValues scaling;
//               session.Require("GetCurrentScaling", [&] {
//                   return session.wrapper.GetCurrentScaling(target->adapterIndex, target->targetId, scaling);
//               });
//               document.Add("Scaling", Vorkalctl::Record{}.Add({"Enabled", "Enable"},
//                                                               Vorkalctl::Cell::Flag(scaling.Enable)));
//               return Vorkalctl::kExitSuccess;
//           },
//           group);
//       Vorkalctl::AddDisplayTargetOptions(get, *target);
//   }
//   const Vorkalctl::Registrar registrar{RegisterScalingCommands};
//   } // namespace
//
// main (tools/vorkalctl.cpp) parses the command line, then opens the Session (constructs the
// Wrapper, opens the vendor context, lists the adapters and the displays), runs the one action
// the command line chose, closes the session and prints the Document the action filled: as
// aligned columns, or with --json as one JSON document. An action writes nothing to standard
// output itself; the library's own log lines are the only other output there (or, with --json,
// on standard error). An action that cannot do what was asked throws: through Session::Require
// around each operation of the library, or a CommandError or UsageError of its own; main then
// tells the Failure on standard error (and as {"Error": ...} with --json) and exits with its
// status. Every status is one of the table kExitStatusTable.
//
// Threads: everything runs on the main thread, one action per process.
#pragma once

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <list>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "wrapper/Diagnostics.h"
#include "wrapper/Wrapper.h"

namespace Vorkalctl {

// ---- Exit status ----------------------------------------------------------------------------

enum ExitCode : int {
    kExitSuccess = 0,
    kExitLibraryFailure = 1, // the library or the vendor library reported a failure
    kExitUsage = 2,          // the command line asks for something that cannot be done
};

// The exit-status table, as `vorkalctl --help` prints it.
extern const char kExitStatusTable[];

// ---- Failures -------------------------------------------------------------------------------

// What a command works on, named in its failures: the adapter and display of the command line,
// and the feature the command reads or changes ("LRR", "sharpness"), when it has them.
struct Subject {
    std::optional<std::uint32_t> adapter;
    std::optional<std::uint32_t> display;
    std::string feature;

    // "adapter 0, display 4352, feature LRR"; empty when nothing is named.
    std::string Text() const;
};

// A failure as the tool reports it: "vorkalctl: <text>" on standard error, and with --json the
// document {"Error": {...}} with the same facts on standard output.
struct Failure {
    int status = kExitLibraryFailure;
    std::string text;
    Subject subject;
    std::optional<VorkalApi::LoggedFailure> logged; // what the library reported (its last), when it logged it
    // The displays the library's failures concerned (LoggedFailure::TargetId), besides the
    // subject's: those of an adapter-wide read or set that failed on some of its displays.
    std::vector<std::uint32_t> displays;

    // The failure the library logged, introduced by the subject: "adapter 0, feature LRR:
    // GetSetPowerOptimizationSetting failed with 0x40000001 (VKL_RESULT_ERROR_NOT_LOADED): ...".
    static Failure Logged(const Subject& subject, VorkalApi::LoggedFailure logged);
    // The failures the library logged during one operation, oldest first (not empty): the text
    // tells each distinct one in turn, "; " between them, and `logged` is the last.
    static Failure Logged(const Subject& subject, const std::vector<VorkalApi::LoggedFailure>& logged);
    // Every display the failure concerns, ascending, each once: the subject's and `displays`.
    std::vector<std::uint32_t> Displays() const;
    // The member "Error" of the JSON document.
    nlohmann::ordered_json ToJson() const;
};

// Ends a command with its failure; main reports it.
class CommandError : public std::runtime_error {
public:
    explicit CommandError(Failure failure);
    const Failure& failure() const { return failure_; }

private:
    Failure failure_;
};

// A request that turns out impossible once the session is open (a display that is not there, a
// value the command cannot send): exit status 2 with the message.
class UsageError : public CommandError {
public:
    explicit UsageError(const std::string& message, Subject subject = {});
};

// A warning of the tool's own on standard error: "vorkalctl: warning: <text>".
void Warn(const std::string& text);

// ---- Session --------------------------------------------------------------------------------

// The opened library, as every action receives it: the vendor context is open, the adapter
// handle table is built and every adapter's display row is filled. An action may call any
// operation of `wrapper` but never closes it. `adapters` is never empty, and the adapter (and
// display) of `subject` are among them: main checks the command line's --adapter and
// --display before the action runs.
struct Session {
    VorkalApi::Wrapper& wrapper;
    std::vector<VorkalApi::GfxAdapter> adapters; // as GetAdaptersInfo returned them
    std::vector<VorkalApi::GfxDisplay> displays; // as GetDisplaysInfo returned them
    std::u16string logFile;                      // what --log-file set with SetLogFilePath; empty: the default file
    Subject subject;                             // what the command line named; an action adds the feature
    // False only for a command that runs without the library (Commands::RunsWithoutLibrary) when
    // the vendor library could not be loaded or opened: `adapters` is then empty, and main
    // fails with the reason once the action has filled the document.
    bool opened = true;
    // The last failure the library logged while listing the adapters, or the displays.
    std::optional<VorkalApi::LoggedFailure> adaptersFailure;
    std::optional<VorkalApi::LoggedFailure> displaysFailure;

    // Whether the display listing has an attached display of that adapter.
    bool HasAttachedDisplay(std::uint32_t adapterIndex) const;

    // Runs one operation of the library on `subject` and throws a CommandError (exit status 1)
    // when `call` returns false or when the library logged a failure meanwhile (a set that failed
    // on one of its displays, a read whose vendor call failed). The failure tells every one the
    // library logged meanwhile on this thread, and names each display they concerned; when it
    // logged none, the reason the tool sees: an adapter without attached displays, else
    // `silentReason()` when given and not empty, else that `operation` failed without a reason
    // logged.
    void Require(std::string_view operation, const std::function<bool()>& call,
                 const std::function<std::string()>& silentReason = {});
    // Writes one line of the command's own output at once (standard output, or the -o file),
    // for a command that reports as it goes (watch) rather than through its document; false
    // when it cannot be written.
    std::function<bool(std::string_view line)> emit;
    bool json = false; // --json: such lines are JSON Lines
};

// ---- Output ---------------------------------------------------------------------------------

// The time now, as a line of a command that reports as it goes carries it: ISO 8601 in UTC
// with milliseconds, "2027-01-05T02:11:51.123Z".
std::string UtcTimeNow();
// `line` with the member "Time" (UtcTimeNow) before its own members.
nlohmann::ordered_json WithTime(const nlohmann::ordered_json& line);

// `utf8` with every control character (C0, DEL and C1) written as an escape ("\x1B",
// "\u009B"), and every byte that is not part of a valid UTF-8 sequence as "\xFF", so that no
// text from the vendor library, a file or the command line reaches a terminal raw.
std::string EscapeControls(std::string_view utf8);

// The text of a JSON value as the tool prints or writes it (`indent` as nlohmann-json's dump
// takes it: -1 for one line). Every text in it is valid UTF-8: a byte of a string that is not
// (from a file name, a command-line word, a file's content quoted in a message) becomes U+FFFD,
// so that no input can stop the tool in the middle of its output.
std::string JsonText(const nlohmann::ordered_json& value, int indent = 2);

// One value as both outputs show it: its text in the table, its JSON value in the document.
// Text cells show their text through EscapeControls; JSON escapes as JSON does.
class Cell {
public:
    static Cell Number(std::uint64_t value);
    static Cell Signed(std::int64_t value);
    static Cell Hex(std::uint64_t value); // table "0x7E57", JSON the number
    static Cell Flag(bool value);         // table "yes"/"no", JSON true/false
    static Cell Text(std::u16string_view value);
    static Cell Text(std::string_view utf8Value);
    static Cell Text(const std::optional<std::u16string>& value); // absent: table "-", JSON null
    // Anything else, e.g. a nested object, with the text the table shows for it.
    static Cell Json(nlohmann::ordered_json value, std::string text);

    const std::string& text() const { return text_; }
    const nlohmann::ordered_json& json() const { return json_; }
    bool numeric() const { return numeric_; } // numeric columns are right-aligned

private:
    Cell(nlohmann::ordered_json json, std::string text, bool numeric);

    nlohmann::ordered_json json_;
    std::string text_;
    bool numeric_;
};

// A field: its heading in the table and its key in JSON. Keys are the public record's field
// names (e.g. "TargetId"), so the document reads like the records of the interface.
struct Column {
    std::string heading;
    std::string key;
};

// The width the text of a table of many settings keeps to (Table::FitText).
inline constexpr std::size_t kTextColumns = 100;

// A list of records: a JSON array of objects keyed by the columns; in text, aligned columns
// under a heading line.
class Table {
public:
    explicit Table(std::vector<Column> columns);
    // A row holds one cell per column, in the columns' order; anything else is a bug of the
    // command and throws std::logic_error.
    void AddRow(std::vector<Cell> row);

    // How the text shows the column `key` (the JSON is the same whatever is chosen): as a line
    // "heading text" above the rows, once each time its text changes, instead of a column (the
    // adapter of a list of settings, whose name would widen every line); or not at all (what a
    // row holds besides the line the text gives it, a failure's whole account).
    void ShowAsHeadingLine(const std::string& key);
    void LeaveOutOfText(const std::string& key);
    // Keeps every line of the text within `columns` characters: the widest of the columns
    // `narrowed` (keys) are narrowed, never below their heading, a longer cell cut and ended with
    // "…"; the other columns, and the JSON, keep every text whole.
    void FitText(std::size_t columns, const std::vector<std::string>& narrowed);

    const std::vector<Column>& columns() const { return columns_; }
    const std::vector<std::vector<Cell>>& rows() const { return rows_; }
    std::optional<std::size_t> headingLine() const { return headingLine_; }
    std::optional<std::size_t> textWidth() const { return textWidth_; }
    bool Narrowed(std::size_t column) const;
    bool InText(std::size_t column) const;

private:
    std::size_t ColumnOf(const std::string& key) const;

    std::vector<Column> columns_;
    std::vector<std::vector<Cell>> rows_;
    std::optional<std::size_t> headingLine_;
    std::vector<std::size_t> leftOut_;
    std::optional<std::size_t> textWidth_;
    std::vector<std::size_t> narrowed_;
};

// One record: a JSON object; in text, one "heading  value" line per field.
class Record {
public:
    Record& Add(Column column, Cell cell);

    const std::vector<std::pair<Column, Cell>>& fields() const { return fields_; }

private:
    std::vector<std::pair<Column, Cell>> fields_;
};

// What a command prints: sections in the order added. The JSON document is an object with one
// member per section, named by its key; the text shows each section in turn, under its key
// when there is more than one.
class Document {
public:
    void Add(std::string key, Table table);
    void Add(std::string key, Record record);

    bool empty() const { return sections_.empty(); }
    nlohmann::ordered_json ToJson() const;
    std::string ToText() const;

private:
    struct Section {
        std::string key;
        std::variant<Table, Record> content;
    };
    std::vector<Section> sections_;
};

// ---- Commands -------------------------------------------------------------------------------

// Runs once the session is open; returns an ExitCode. The document is printed whatever it
// returns, so an action that fails part-way still shows what it read.
using Action = std::function<int(Session& session, Document& document)>;

// Runs before the vendor library is loaded, with the path the options name for it (empty: the
// system's own file); returns the path to load instead (the recording VorkalLib, say).
using LoadPreparation = std::function<std::u16string(const std::u16string& vendorPath)>;

// The groups vorkalctl's own commands are listed in by its help and its man page, in this
// order: what is there, what each feature holds, profiles of every setting, and the machine as a
// whole (its report, its recording, a support file).
enum class CommandGroup { Inventory, Features, Profiles, Machine };
inline constexpr CommandGroup kCommandGroups[] = {CommandGroup::Inventory, CommandGroup::Features,
                                                  CommandGroup::Profiles, CommandGroup::Machine};
// The group's heading in the help: "Inventory".
const char* GroupHeading(CommandGroup group);

// Handed to every registration function.
class Commands {
public:
    explicit Commands(CLI::App& app);

    // A subcommand (of `parent`, else of vorkalctl itself) that runs `action` when chosen.
    CLI::App* Add(const std::string& name, const std::string& description, Action action, CLI::App* parent = nullptr);
    // Lets `command` run when the vendor library cannot be loaded or opened, to tell what it
    // still can (the report): its action then gets a session that is not opened.
    void RunsWithoutLibrary(CLI::App* command);
    // Lets `command` run on a machine that has no adapter yet (the library's 0x40000007): its
    // session then has no adapter. A listing that failed otherwise still fails it.
    void RunsWithoutAdapters(CLI::App* command);
    // Makes `command` one that reports as it goes (watch): each line it emits reaches standard
    // output, or the -o file, when it is emitted, and with --json its output is JSON Lines from
    // the first byte to the last, its failure one line too, each line with its "Time".
    void ReportsAsItGoes(CLI::App* command);
    bool ReportsAsItGoes(const CLI::App* command) const;
    // Lets `command` choose what the loader loads (see LoadPreparation).
    void PreparesLoad(CLI::App* command, LoadPreparation prepare);
    // A subcommand that only groups others (e.g. "vorkalctl power ..."): one of them is required.
    CLI::App* AddGroup(const std::string& name, const std::string& description, CLI::App* parent = nullptr);
    // Lists a command of vorkalctl itself under `group` (every one is in a group).
    static void InGroup(CLI::App* command, CommandGroup group);

    // The action the parsed command line chose, or null when none was.
    const Action* Chosen() const { return chosen_; }
    // What the chosen command's --adapter and --display name; empty when none was chosen.
    Subject ChosenSubject() const;
    bool ChosenRunsWithoutLibrary() const;
    bool ChosenRunsWithoutAdapters() const;
    bool ChosenReportsAsItGoes() const;
    // The path the chosen command loads for `vendorPath`: `vendorPath` itself unless it
    // prepares the load.
    std::u16string PrepareChosenLoad(const std::u16string& vendorPath) const;
    // Gives the chosen command's --adapter (AddAdapterOption), when the command line left it
    // out, the machine's only graphics adapter (IsGraphicsDevice), else the only graphics adapter
    // with attached displays; and its --display (AddDisplayTargetOptions), when left out, that
    // adapter's only attached display: in the options and in `session.subject`. Throws
    // UsageError, naming the candidates, when there is none or several.
    void DefaultTarget(Session& session) const;

private:
    CLI::App& app_;
    std::list<Action> actions_; // a list: the chosen pointer must survive later additions
    const Action* chosen_ = nullptr;
    const CLI::App* chosenCommand_ = nullptr;
    std::vector<const CLI::App*> withoutLibrary_;
    std::vector<const CLI::App*> withoutAdapters_;
    std::vector<const CLI::App*> asItGoes_;
    std::vector<std::pair<const CLI::App*, LoadPreparation>> preparations_;
};

// The options that name an adapter or a display, spelled alike by every command.
struct DisplayTarget {
    std::uint32_t adapterIndex = 0;
    std::uint32_t targetId = 0;
};
// The shared checks of what the command line names, once the session is open: the adapter of
// `session.subject` is one the machine has, and its display one of that adapter's. Throws
// UsageError ("adapter 5 is out of range: the machine has adapters 0 and 1").
void CheckSubject(const Session& session);
// --adapter INDEX: the AdapterIndex that `vorkalctl adapters` lists; required only where it
// cannot be defaulted (Commands::DefaultTarget).
CLI::Option* AddAdapterOption(CLI::App* command, std::uint32_t& adapterIndex);
// --adapter INDEX (as above) and --display TARGET: TargetId as `vorkalctl displays` lists it,
// required only on an adapter of several attached displays (Commands::DefaultTarget).
void AddDisplayTargetOptions(CLI::App* command, DisplayTarget& target);

// ---- Values by name ---------------------------------------------------------------------------

// The closest of `candidates` to `word` by edit distance (case ignored), when it is close enough
// to be a likely typo (at most a third of the longer one's letters, rounded up, differ); else
// empty.
std::string ClosestName(std::string_view word, const std::vector<std::string>& candidates);

// The commands of `command` (its named subcommands, not its option groups), and the one named so.
std::vector<CLI::App*> ChildCommands(const CLI::App& command);
CLI::App* ChildCommand(const CLI::App& command, const std::string& name); // null when it has none

// A value the command line takes by name: the name the JSON documents print for it, and its
// number there (an enumeration's value, a bit set's bit).
struct NamedNumber {
    std::string name;
    std::int64_t number;
};

// Whether `word` is `name`: letters in any case, hyphens and underscores left out, so that
// noise-reduction, NoiseReduction and NOISE_REDUCTION are one name.
bool SameName(std::string_view word, std::string_view name);

// "fbc (1), psr (2), lrr (8)": the names with their numbers; "auto, always, never" without.
std::string NamesText(const std::vector<NamedNumber>& names, bool withNumbers);

// The numbers an option of names takes besides the names.
enum class Numbers {
    None,    // names only
    Members, // a member's number, as its name
    Any,     // any number, sent as given: the command refuses one that is no member unless --force
};

// The check of an option whose values are names: a name (SameName) becomes its number, and a
// number (decimal or 0x hexadecimal) is taken as `numbers` allows; any other value is refused
// with the list and the closest name ("'alwys' is not one of auto, always, never; did you mean
// 'always'?"). The help shows the names, and the numbers they take: "{fbc,psr,lrr} or 1, 2, 8".
CLI::Validator NamedValues(const std::vector<NamedNumber>& names, Numbers numbers);

// A name table as NamedNumbers, in the order of its numbers.
template <class Value>
std::vector<NamedNumber> NamedNumbers(const std::map<std::string, Value>& names) {
    std::vector<NamedNumber> list;
    list.reserve(names.size());
    for (const auto& [name, value] : names) {
        list.push_back({name, static_cast<std::int64_t>(value)});
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const NamedNumber& a, const NamedNumber& b) { return a.number < b.number; });
    return list;
}

// The words of a switch (--enable, a video flag's Field=value): on/off, yes/no, true/false and
// 1/0, the numbers of true and false.
const std::vector<NamedNumber>& SwitchWords();

// The check of a number option within bounds: "'0' is not a number from 1 to 3600000".
CLI::Validator Between(std::uint64_t lowest, std::uint64_t highest);

// Whether `number` is the number of one of `names`.
bool IsMember(const std::vector<NamedNumber>& names, std::int64_t number);

// ---- Files ----------------------------------------------------------------------------------

// Whether `text` is valid UTF-8 throughout.
bool IsUtf8(std::string_view text);

// The most a scenario the tool hands to the simulator may hold.
inline constexpr std::uintmax_t kMaxDocumentBytes = std::uintmax_t{64} * 1024 * 1024;

// Why the file at `path` cannot be an input of the tool: its name is not UTF-8 (the
// system's file names are reached in UTF-16), nothing is there, it is a folder or anything but a
// regular file (a FIFO would block the read, a device never end it), or it holds more than
// `maxBytes` (0: no limit). Empty when it can be read.
std::string InputFileProblem(const std::string& path, std::uintmax_t maxBytes);

// The checks of an -o file before the command runs, so that a command is not run for nothing:
// "-" is standard output; a folder, a file in a folder that does not exist, and the file
// `logFile` names too (the same file by identity) are refused with a UsageError.
void CheckOutputFile(const std::string& path, const std::string& logFile);

// Writes `text` as the whole content of the file at `path` ("-": standard output). A regular
// file, or a path that does not exist yet, is written to a temporary file beside it and renamed
// over it once every byte is written and flushed (a link is followed, its target replaced and
// its mode kept): on any failure the file is as it was and the temporary file is gone. Anything
// else that exists (/dev/null, a pipe) is written directly. Throws UsageError on failure, with
// the system's reason.
void WriteOutputFile(const std::string& path, std::string_view text);

// The -o file of a command that reports as it goes: created, or emptied, when its first line
// comes, and then each line written and flushed when it is emitted, so that a reader of the
// file sees every line as it is printed; never replaced whole. Throws UsageError with the
// system's reason when a line cannot be written.
class LineOutputFile {
public:
    explicit LineOutputFile(std::string path);
    ~LineOutputFile();
    LineOutputFile(const LineOutputFile&) = delete;
    LineOutputFile& operator=(const LineOutputFile&) = delete;
    void Write(std::string_view text);

private:
    std::string path_;
    std::unique_ptr<std::ofstream> stream_; // open from the first line on
};

// ---- Modules the tool loads ------------------------------------------------------------------

// The simulated or the recording VorkalLib: the file `variable` names when set; else the one
// installed with the tool, at `besideTool` relative to the tool's own folder, when it is there
// (so an installed tool uses its own, wherever the prefix is moved); else the one built with it.
std::u16string ModuleForTool(const char* variable, std::string_view besideTool, std::string_view built);

// Throws UsageError when the system loader cannot load `path`, the `what` (e.g. "the simulated
// VorkalLib") ModuleForTool found through `variable`: the message names the path tried, the
// system's reason and whether `variable` named it.
void CheckModuleForTool(const std::string& what, const std::u16string& path, const char* variable);

// The vendor library's file name on this system ("VorkalLib.dll", "libVorkalLib.so").
std::u16string DefaultVendorLibraryName();

// Why the vendor library is not open, as the loader tells it: the file or name it tried and the
// system loader's reason, or that the file it loaded lacks vklInit; empty when it tells nothing.
std::string VendorLibraryProblem();

// ---- Registration ---------------------------------------------------------------------------

using RegisterFunction = void (*)(Commands& commands);

// A static Registrar in a command file adds its registration function to the list main walks
// after setting up the global options. Files register in link order.
class Registrar {
public:
    explicit Registrar(RegisterFunction registerCommands);
};

// The registration functions of every linked command file.
const std::vector<RegisterFunction>& RegisteredCommandFiles();

} // namespace Vorkalctl
