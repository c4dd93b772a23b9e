// vorkalctl report: what the library, the vendor library and the machine can do, feature by
// feature, read only (tools/ReportWalk.h, docs/Report.md). vorkalctl record: the same walk
// through the recording VorkalLib, which writes what the vendor library answered into a
// scenario file of the simulated VorkalLib, for a developer to replay. vorkalctl support: both,
// with the versions, the log file's last lines and the environment, in one file to send.
//
// Both still run when the vendor library cannot be loaded or opened: the report then tells the
// library, the file or name the loader tried and why it failed, and the tool exits 1.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>

#include "platform/Platform.h"
#include "recorder/RecorderVariables.h"
#include "tools/ManPage.h"
#include "tools/ReportWalk.h"
#include "tools/SupportFile.h"

namespace {

using Vorkalctl::Cell;
using Vorkalctl::kRecorderLibraryVariable;

// A file of the temporary folder, named afresh, removed with this object.
class TemporaryFile {
public:
    TemporaryFile(const std::string& purpose, const std::string& extension) {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("vorkalctl-" + purpose + "-" + std::to_string(random()) + extension);
    }
    ~TemporaryFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The reads of a walk that failed, with the session's listings that failed in part first (a
// listing that failed whole is main's to tell, once the report is shown).
std::vector<Vorkalctl::Failure> WalkFailures(const Vorkalctl::Session& session, std::vector<Vorkalctl::Failure> reads) {
    for (const std::optional<VorkalApi::LoggedFailure>& listing : {session.displaysFailure, session.adaptersFailure}) {
        if (listing && !session.adapters.empty()) {
            reads.insert(reads.begin(), Vorkalctl::Failure::Logged({}, *listing));
        }
    }
    return reads;
}

// A report whose listing or reads failed ends as a single read that failed does: the document
// it could read, and the failure (exit status 1); the first one in full, the others counted.
void FailAsTheReadsDid(std::vector<Vorkalctl::Failure> failures) {
    if (failures.empty()) {
        return;
    }
    Vorkalctl::Failure first = std::move(failures.front());
    if (failures.size() > 1) {
        first.text = std::to_string(failures.size()) + " reads of the report failed; the first: " + first.text;
    }
    throw Vorkalctl::CommandError(std::move(first));
}

int RunReport(Vorkalctl::Session& session, Vorkalctl::Document& document) {
    FailAsTheReadsDid(
        WalkFailures(session, Vorkalctl::Report::Walk(session, Vorkalctl::Report::ReadLibraryFacts(), document)));
    return Vorkalctl::kExitSuccess;
}

struct RecordOptions {
    std::string command; // "record" or "support", for its messages
    std::string output;
    bool redact = false;
    // Set once the session goes through the recording VorkalLib: the file it writes, and what
    // the vendor library behind it is (the session itself sees only the recorder).
    std::optional<TemporaryFile> recording;
    std::optional<Vorkalctl::Report::LibraryFacts> facts;
    // The VORKAL_* environment as the tool was given it, before the recorder's are set.
    std::vector<std::pair<std::string, std::u16string>> environment;
};

std::u16string RecorderLibraryPath() {
    return Vorkalctl::ModuleForTool(kRecorderLibraryVariable, VORKALCTL_INSTALLED_RECORDER_LIBRARY,
                                    VORKALCTL_RECORDER_LIBRARY);
}

bool SetVariable(const char* name, const std::u16string& value) {
    if (!Platform::SetEnvironmentValue(name, value)) {
        throw std::runtime_error(std::string("cannot set ") + name);
    }
    return true;
}

// Confines a bare file name to the system folder on Windows, as the loader does.
constexpr std::uint32_t kLoadLibrarySearchSystem32 = 0x00000800;

// What the report would say of the vendor library itself, read from its file: which file the
// system loads for it and which entries it lacks, in the order the library's own report gives.
Vorkalctl::Report::LibraryFacts FactsOfFile(Platform::ModuleHandle module, const std::u16string& requested,
                                            bool fromRuntimePath) {
    Vorkalctl::Report::LibraryFacts facts;
    facts.vendorLibrary.Source =
        fromRuntimePath ? VorkalApi::VendorLibrarySource::RuntimePath : VorkalApi::VendorLibrarySource::DefaultName;
    facts.vendorLibrary.RequestedPath = requested;
    facts.vendorLibrary.LoadedFile = Platform::ModuleFilePath(module);
    const auto lacks = [&](const char* name) {
        if (Platform::LookUp(module, name) == nullptr) {
            facts.missingEntries.push_back(Platform::Utf8ToUtf16(name));
        }
    };
#define VKL_LOADER_FUNCTION(name, params, args) lacks(#name);
#define VKL_FUNCTION(name, params, args)
#include "vendor/Functions.inc"
#undef VKL_FUNCTION
#undef VKL_LOADER_FUNCTION
#define VKL_FUNCTION(name, params, args) lacks(#name);
#include "vendor/Functions.inc"
#undef VKL_FUNCTION
    return facts;
}

// Sends the session through the recording VorkalLib, which loads the vendor library the options
// name and forwards to it, so that the recording is of the very session the report walks.
// A vendor library that cannot be loaded is left to the session, whose report tells why.
std::u16string PrepareRecording(RecordOptions& options, const std::u16string& vendorPath) {
    options.environment = Platform::EnvironmentWithPrefix(Vorkalctl::Support::kVariablePrefix);
    const std::u16string recorder = RecorderLibraryPath();
    Vorkalctl::CheckModuleForTool("the recording VorkalLib", recorder, kRecorderLibraryVariable);
    if (options.output == "-") {
        throw Vorkalctl::UsageError(options.command + " -o -: the " +
                                    (options.command == "record" ? "recording" : "support file") +
                                    " needs a file (standard output tells where it went)");
    }
    const std::u16string requested = vendorPath.empty() ? Vorkalctl::DefaultVendorLibraryName() : vendorPath;
    const Platform::ModuleHandle module = Platform::LoadLibrary(requested.c_str(), kLoadLibrarySearchSystem32);
    if (module == nullptr || Platform::IsOwnModule(module)) {
        Platform::FreeLibrary(module);
        return vendorPath;
    }
    options.facts = FactsOfFile(module, requested, !vendorPath.empty());
    Platform::FreeLibrary(module);
    options.recording.emplace("record", ".json");
    SetVariable(VKLREC_VENDOR_LIBRARY_VARIABLE, vendorPath);
    SetVariable(VKLREC_OUTPUT_VARIABLE, options.recording->path().u16string());
    SetVariable(VKLREC_REDACT_VARIABLE, options.redact ? u"1" : u"0");
    return recorder;
}

// The report of the session that went through the recording VorkalLib, then the recording it
// wrote at the context's close (nothing when none was made): written whatever the machine
// answered, so that a replay fails where it failed.
struct Walked {
    std::vector<Vorkalctl::Failure> failures; // the reads that failed, as the report tells them
    std::optional<std::string> recording;
};

Walked WalkAndRecord(Vorkalctl::Session& session, Vorkalctl::Document& document, const RecordOptions& options) {
    Walked walked;
    // Without the recorder's facts nothing is recorded, and the report tells why.
    walked.failures = WalkFailures(
        session, Vorkalctl::Report::Walk(
                     session, options.facts ? *options.facts : Vorkalctl::Report::ReadLibraryFacts(), document));
    if (!options.facts || !session.opened) {
        return walked; // not recorded, or the vendor library loaded but opened no context
    }
    // The recorder writes its file when the last context closes, whatever the close answers;
    // the session's own close afterwards finds nothing open.
    session.wrapper.CloseVorkalLibraryHandle();

    std::ifstream in(options.recording->path(), std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in || !nlohmann::json::accept(written)) {
        throw std::runtime_error("the recording VorkalLib wrote no recording");
    }
    walked.recording = std::move(written);
    return walked;
}

Vorkalctl::Record Written(const std::string& file, bool redact) {
    const std::filesystem::path output = std::filesystem::absolute(std::filesystem::path(Platform::Utf8ToUtf16(file)));
    Vorkalctl::Record record;
    record.Add({"File", "File"}, Cell::Text(Platform::Utf16ToUtf8(output.u16string())))
        .Add({"Redacted", "Redacted"}, Cell::Flag(redact));
    return record;
}

int RunRecord(Vorkalctl::Session& session, Vorkalctl::Document& document, const RecordOptions& options) {
    if (options.facts && session.opened) {
        Vorkalctl::CheckOutputFile(options.output, Platform::Utf16ToUtf8(session.logFile));
    }
    Walked walked = WalkAndRecord(session, document, options);
    if (walked.recording) {
        Vorkalctl::WriteOutputFile(options.output, *walked.recording);
        document.Add("Recording", Written(options.output, options.redact));
    }
    FailAsTheReadsDid(std::move(walked.failures)); // after the file: the recording is most wanted then
    return Vorkalctl::kExitSuccess;
}

// The support file is written whatever the session could do: it is most wanted where little works.
int RunSupport(Vorkalctl::Session& session, Vorkalctl::Document& document, const RecordOptions& options) {
    Vorkalctl::CheckOutputFile(options.output, Platform::Utf16ToUtf8(session.logFile));
    Vorkalctl::Document report;
    const std::optional<std::string> recording = WalkAndRecord(session, report, options).recording;
    Vorkalctl::WriteOutputFile(options.output, Vorkalctl::Support::Build(session.adapters, report.ToJson(), recording,
                                                                         options.environment, options.redact));
    document.Add("Support", Written(options.output, options.redact));
    return Vorkalctl::kExitSuccess;
}

// Registers a command that walks the report through the recording VorkalLib and writes what it
// makes to its -o file.
void AddRecordingCommand(Vorkalctl::Commands& commands, const std::string& name, const std::string& description,
                         int (*run)(Vorkalctl::Session&, Vorkalctl::Document&, const RecordOptions&),
                         const std::string& outputHelp, const std::string& redactHelp) {
    auto options = std::make_shared<RecordOptions>();
    options->command = name;
    CLI::App* command =
        commands.Add(name, description, [options, run](Vorkalctl::Session& session, Vorkalctl::Document& document) {
            return run(session, document, *options);
        });
    Vorkalctl::Commands::InGroup(command, Vorkalctl::CommandGroup::Machine);
    commands.RunsWithoutLibrary(command);
    commands.PreparesLoad(
        command, [options](const std::u16string& vendorPath) { return PrepareRecording(*options, vendorPath); });
    command->add_option("-o,--output", options->output, outputHelp)->required();
    command->add_flag("--redact", options->redact, redactHelp);
}

void RegisterReportCommands(Vorkalctl::Commands& commands) {
    CLI::App* report =
        commands.Add("report",
                     "Show the library, the vendor library it loaded (or why none could be) and the entries that "
                     "library lacks, every adapter and display, and whether each feature is supported, and why not; "
                     "reads only",
                     RunReport);
    Vorkalctl::Commands::InGroup(report, Vorkalctl::CommandGroup::Machine);
    commands.RunsWithoutLibrary(report);

    AddRecordingCommand(
        commands, "record",
        "Record the vendor library's answers to the report's reads into a scenario file of the simulated VorkalLib "
        "(changes nothing on the machine)",
        RunRecord, "The recording to write (a scenario file)",
        "Replace the adapters' names and ids, and the folders of the vendor library's path");
    AddRecordingCommand(commands, "support",
                        "Write one file to send with a question or a fault: the versions, the report, the recording, "
                        "the log file's last lines and the VORKAL_* environment (changes nothing on the machine)",
                        RunSupport, "The support file to write (JSON)",
                        "Leave out the adapters' names and ids, and the folders of every path");
}

const Vorkalctl::Registrar registrar{RegisterReportCommands};

} // namespace
