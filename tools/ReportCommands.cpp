// vorkalctl report: what the library, the vendor library and the machine can do, feature by
// feature, read only (tools/ReportWalk.h, docs/Report.md). vorkalctl record: the same walk
// through the recording VorkalLib, which writes what the vendor library answered into a
// scenario file of the simulated VorkalLib, for a developer to replay.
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
#include "tools/ReportWalk.h"

namespace {

using Vorkalctl::Cell;

constexpr char kRecorderLibraryVariable[] = "VORKAL_RECORDER_LIBRARY";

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

int RunReport(Vorkalctl::Session& session, Vorkalctl::Document& document) {
    Vorkalctl::Report::Walk(session, Vorkalctl::Report::ReadLibraryFacts(), document);
    return Vorkalctl::kExitSuccess;
}

struct RecordOptions {
    std::string output;
    bool redact = false;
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

// Reopens the session on the recording VorkalLib, pointed at the vendor library the session
// had loaded, runs the walk through it and closes it, so that it writes the recording.
int RunRecord(Vorkalctl::Session& session, Vorkalctl::Document& document, const RecordOptions& options) {
    if (!session.opened) {
        return RunReport(session, document); // nothing to record; the report tells why
    }
    const Vorkalctl::Report::LibraryFacts facts = Vorkalctl::Report::ReadLibraryFacts();
    const VorkalApi::VendorLibraryInfo& real = facts.vendorLibrary;
    const std::u16string realPath = real.LoadedFile.empty() ? real.RequestedPath : real.LoadedFile;
    const std::u16string recorder = RecorderLibraryPath();
    if (!std::filesystem::is_regular_file(std::filesystem::path(recorder))) {
        throw Vorkalctl::UsageError("the recording VorkalLib is not at " + Platform::Utf16ToUtf8(recorder) + " (set " +
                                    kRecorderLibraryVariable + ")");
    }
    if (options.output == "-") {
        throw Vorkalctl::UsageError("record -o -: the recording needs a file (the report goes to standard output)");
    }
    Vorkalctl::CheckOutputFile(options.output, Platform::Utf16ToUtf8(session.logFile));
    const std::filesystem::path output =
        std::filesystem::absolute(std::filesystem::path(Platform::Utf8ToUtf16(options.output)));
    // The recorder writes a file of its own, which then replaces the output whole.
    const TemporaryFile recording("record", ".json");

    // Closing unloads the vendor library, so that the next open loads the recorder instead.
    session.wrapper.CloseVorkalLibraryHandle();
    if (VorkalApi::Diagnostics::VendorLibrary().Source != VorkalApi::VendorLibrarySource::NotLoaded) {
        throw std::runtime_error("the vendor library stayed loaded after its context was closed");
    }
    SetVariable(VKLREC_VENDOR_LIBRARY_VARIABLE, realPath);
    SetVariable(VKLREC_OUTPUT_VARIABLE, recording.path().u16string());
    SetVariable(VKLREC_REDACT_VARIABLE, options.redact ? u"1" : u"0");
    // The loader keeps the record and its text until the library is loaded.
    static std::u16string runtimePath;
    static _vkl_runtime_path_args_t args{};
    runtimePath = recorder;
    args = {};
    args.Size = sizeof args;
    args.RuntimePath = runtimePath.c_str();
    if (vklSetRuntimePath(&args) != VKL_RESULT_SUCCESS || !session.wrapper.InitializeVorkalLibraryHandle()) {
        throw std::runtime_error("the recording VorkalLib could not be loaded or opened");
    }
    session.adapters = session.wrapper.GetAdaptersInfo();
    session.displays = session.wrapper.GetDisplaysInfo();
    Vorkalctl::Report::Walk(session, facts, document);
    // The recorder writes its file when the last context closes; the session's own close
    // afterwards finds nothing open.
    session.wrapper.CloseVorkalLibraryHandle();

    std::ifstream in(recording.path(), std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in || !nlohmann::json::accept(written)) {
        throw std::runtime_error("the recording VorkalLib wrote no recording");
    }
    Vorkalctl::WriteOutputFile(options.output, written);
    Vorkalctl::Record record;
    record.Add({"File", "File"}, Cell::Text(Platform::Utf16ToUtf8(output.u16string())))
        .Add({"Redacted", "Redacted"}, Cell::Flag(options.redact));
    document.Add("Recording", std::move(record));
    return Vorkalctl::kExitSuccess;
}

void RegisterReportCommands(Vorkalctl::Commands& commands) {
    commands.RunsWithoutLibrary(
        commands.Add("report",
                     "Show the library, the vendor library it loaded (or why none could be) and the entries that "
                     "library lacks, every adapter and display, and whether each feature is supported, and why not; "
                     "reads only",
                     RunReport));

    auto options = std::make_shared<RecordOptions>();
    CLI::App* record = commands.Add(
        "record",
        "Record the vendor library's answers to the report's reads into a scenario file of the simulated VorkalLib "
        "(changes nothing on the machine)",
        [options](Vorkalctl::Session& session, Vorkalctl::Document& document) {
            return RunRecord(session, document, *options);
        });
    commands.RunsWithoutLibrary(record);
    record->add_option("-o,--output", options->output, "The recording to write (a scenario file)")->required();
    record->add_flag("--redact", options->redact,
                     "Replace the adapters' names, and the folders of the vendor library's path");
}

const Vorkalctl::Registrar registrar{RegisterReportCommands};

} // namespace
