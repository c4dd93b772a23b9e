// vorkalctl: the command-line host. Parses the global options, opens the session around the one
// command chosen, and prints the command's document. Written against the public interface
// only (wrapper/Wrapper.h, shared/Logger.h, vendor/VorkalLib.h), plus the platform layer for
// its own console and environment.
#include "platform/Platform.h"
#include "shared/FailureMessage.h"
#include "shared/Logger.h"
#include "sim/SimControl.h"
#include "tools/CommandLine.h"
#include "tools/Commands.h"
#include "tools/LibraryOutput.h"
#include "tools/Completion.h"
#include "tools/Examples.h"
#include "tools/ManPage.h"
#include "vendor/VorkalLib.h"
#include "wrapper/Wrapper.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

using Vorkalctl::kSimulatorLibraryVariable;
using Vorkalctl::kSimulatorScenarioVariable;

constexpr char kSimulatorNote[] = R"(

--sim loads the simulated VorkalLib installed (or built) with this tool; set VORKAL_SIM_LIBRARY
to the path of another build of it.)";

struct GlobalOptions {
    std::string vendorLib;
    std::string simScenario;
    bool json = false;
    std::string outputFile;
    bool service = false;
    std::string logFile;
    bool quiet = false;
    Vorkalctl::ColorChoice color = Vorkalctl::ColorChoice::Auto;
};

// Why the library will not append to the --log-file, which it would not tell: it drops such
// lines for the file silently. Its rule (shared/Logger.h): no link, no file of more than one hard
// link, nothing but a regular file, no zero character. Told from what the path names, without
// opening anything but a regular file: a FIFO would block the open until a reader came. Empty
// when the library can append.
std::string LogFileProblem(const std::string& path) {
    namespace fs = std::filesystem;
    if (!Vorkalctl::IsUtf8(path)) {
        return "the name is not valid UTF-8, so the library would write to another name";
    }
    const std::u16string name = Platform::Utf8ToUtf16(path);
    if (name.find(u'\0') != std::u16string::npos) {
        return "it holds a zero character, which the library refuses";
    }
    const fs::path file(name);
    std::error_code error;
    const fs::file_status status = fs::symlink_status(file, error);
    if (fs::is_symlink(status)) {
        return "it is a link, which the library does not follow";
    }
    if (fs::is_directory(status)) {
        return "it is a folder";
    }
    if (fs::is_character_file(status) || fs::is_block_file(status)) {
        return "it is a device, not a file that keeps lines, and the library appends to regular files only";
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        return std::string("it is ") + (fs::is_fifo(status) ? "a FIFO" : "no regular file") +
               ", and the library appends to regular files only";
    }
    if (fs::exists(status)) {
        if (fs::hard_link_count(file, error) > 1) {
            return "it has more than one hard link, which the library refuses";
        }
    } else if (const fs::path folder = fs::absolute(file, error).parent_path(); !fs::is_directory(folder, error)) {
        return "the folder " + Platform::Utf16ToUtf8(folder.u16string()) + " does not exist";
    }
    if (!std::ofstream(file, std::ios::binary | std::ios::app)) {
        return "it cannot be opened for writing";
    }
    return {};
}

Vorkalctl::Failure UsageFailure(const std::string& text) {
    Vorkalctl::Failure failure;
    failure.status = Vorkalctl::kExitUsage;
    failure.text = text;
    return failure;
}

// The record and its text stay alive until the session is over: the loader keeps the caller's
// record and reads it inside vklInit.
class RuntimePath {
public:
    bool Set(std::u16string path) {
        path_ = std::move(path);
        args_ = {};
        args_.Size = sizeof args_;
        args_.RuntimePath = path_.c_str();
        return vklSetRuntimePath(&args_) == VKL_RESULT_SUCCESS;
    }

private:
    std::u16string path_;
    _vkl_runtime_path_args_t args_{};
};

std::u16string SimulatorLibraryPath() {
    return Vorkalctl::ModuleForTool(kSimulatorLibraryVariable, VORKALCTL_INSTALLED_SIM_LIBRARY, VORKALCTL_SIM_LIBRARY);
}

[[noreturn]] void FailWith(int status, std::string text) {
    Vorkalctl::Failure failure;
    failure.status = status;
    failure.text = std::move(text);
    throw Vorkalctl::CommandError(std::move(failure));
}

// Points the loader at the vendor library the options name (the system's own otherwise), or at
// what the chosen command loads in its place.
void ChooseVendorLibrary(const GlobalOptions& options, const Vorkalctl::Commands& commands, RuntimePath& runtimePath) {
    std::u16string path;
    if (!options.simScenario.empty()) {
        const std::u16string simulator = SimulatorLibraryPath();
        Vorkalctl::CheckModuleForTool("the simulated VorkalLib", simulator, kSimulatorLibraryVariable);
        // The tool reports a refused scenario itself, once (SimulatorRefusal).
        if (!Platform::SetEnvironmentValue(VKLSIM_QUIET_VARIABLE, u"1")) {
            FailWith(Vorkalctl::kExitLibraryFailure, std::string("cannot set ") + VKLSIM_QUIET_VARIABLE);
        }
        if (!Platform::SetEnvironmentValue(kSimulatorScenarioVariable, Platform::Utf8ToUtf16(options.simScenario))) {
            FailWith(Vorkalctl::kExitLibraryFailure, std::string("cannot set ") + kSimulatorScenarioVariable);
        }
        path = simulator;
    } else if (!options.vendorLib.empty()) {
        path = Platform::Utf8ToUtf16(options.vendorLib);
    }
    path = commands.PrepareChosenLoad(path);
    if (!path.empty() && !runtimePath.Set(path)) {
        FailWith(Vorkalctl::kExitLibraryFailure, "vklSetRuntimePath refused " + Platform::Utf16ToUtf8(path));
    }
}

// The simulator's own account of a scenario its vklInit refused; empty when
// it refused nothing. Asked of the simulator's file, which is loaded already whether the loader
// loaded it or the recording VorkalLib did on its behalf.
std::string SimulatorRefusal() {
    if (VorkalApi::Diagnostics::VendorLibrary().Source == VorkalApi::VendorLibrarySource::NotLoaded) {
        return {};
    }
    // One more reference to the module, so that it stays loaded meanwhile.
    const Platform::ModuleHandle module = Platform::LoadLibrary(SimulatorLibraryPath().c_str(), 0);
    if (module == nullptr) {
        return {};
    }
    std::string refusal;
    if (const auto lastError = reinterpret_cast<vklsim_last_error_fn>(Platform::LookUp(module, VKLSIM_LAST_ERROR))) {
        const char* text = lastError();
        refusal = text != nullptr ? text : "";
    }
    Platform::FreeLibrary(module);
    return refusal;
}

// Points the library's log at --log-file, when given; after the Wrapper is made, whose service
// form moves it to the service's file.
void ChooseLogFile(const GlobalOptions& options) {
    if (!options.logFile.empty()) {
        Shared::Logger::Instance().SetLogFilePath(Platform::Utf8ToUtf16(options.logFile));
    }
}

// The file the library's log lines of this command line go to, as the logger tells it once the
// session's Wrapper would be made: --log-file, else with --service the service's file, else the
// default one of the day.
std::string LogFileInUse(const GlobalOptions& options) {
    const VorkalApi::Wrapper wrapper(options.service);
    ChooseLogFile(options);
    return Platform::Utf16ToUtf8(Shared::Logger::Instance().LogFilePath());
}

// Why InitializeVorkalLibraryHandle failed: the loader's account, and the failure the library
// logged.
Vorkalctl::Failure OpenFailure() {
    Vorkalctl::Failure failure;
    failure.text = "the vendor library could not be loaded or opened";
    if (const std::string problem = Vorkalctl::VendorLibraryProblem(); !problem.empty()) {
        failure.text += ": " + problem;
    }
    if (std::optional<VorkalApi::LoggedFailure> logged = VorkalApi::Diagnostics::LastFailure()) {
        failure.text += "; " + Vorkalctl::Failure::Logged({}, *logged).text;
        failure.logged = std::move(logged);
    }
    return failure;
}

// Opens the vendor context, takes both inventories, checks what the command line names, runs
// the action and closes the context on every path. `emit` writes a line of a command that
// reports as it goes.
int RunSession(const GlobalOptions& options, const Vorkalctl::Commands& commands, Vorkalctl::Document& document,
               Vorkalctl::LibraryOutput& aside, std::function<bool(std::string_view)> emit) {
    const Vorkalctl::Action& action = *commands.Chosen();
    const Vorkalctl::Subject subject = commands.ChosenSubject();
    VorkalApi::Wrapper wrapper(options.service);
    ChooseLogFile(options);
    VorkalApi::Diagnostics::ClearLastFailure();
    if (!wrapper.InitializeVorkalLibraryHandle()) {
        if (!options.simScenario.empty()) {
            if (const std::string refusal = SimulatorRefusal(); !refusal.empty()) {
                // The refusal is the whole account: the library's line of the failed open tells
                // no more (the log file keeps it).
                if (const std::optional<VorkalApi::LoggedFailure> logged = VorkalApi::Diagnostics::LastFailure()) {
                    aside.Withhold(Platform::Utf16ToUtf8(
                        Shared::FailureMessage(logged->Operation, logged->Code, logged->Description)));
                }
                throw Vorkalctl::UsageError("the simulated VorkalLib refused the scenario: " + refusal);
            }
        }
        Vorkalctl::Failure failure = OpenFailure();
        if (commands.ChosenRunsWithoutLibrary()) {
            Vorkalctl::Session unopened{
                wrapper, {}, {}, Platform::Utf8ToUtf16(options.logFile), subject, false, {}, {}, {}, options.json};
            action(unopened, document);
        }
        throw Vorkalctl::CommandError(std::move(failure));
    }
    struct Closer {
        VorkalApi::Wrapper& wrapper;
        ~Closer() { wrapper.CloseVorkalLibraryHandle(); }
    } closer{wrapper};
    Vorkalctl::Session session{
        wrapper, {}, {}, Platform::Utf8ToUtf16(options.logFile), subject, true, {}, {}, std::move(emit), options.json};
    VorkalApi::Diagnostics::ClearLastFailure();
    session.adapters = wrapper.GetAdaptersInfo();
    session.adaptersFailure = VorkalApi::Diagnostics::LastFailure();
    const bool noAdapterYet = session.adaptersFailure && session.adaptersFailure->Code == VKL_RESULT_ERROR_NO_ADAPTER;
    if (session.adapters.empty() && !(noAdapterYet && commands.ChosenRunsWithoutAdapters())) {
        Vorkalctl::Failure failure;
        failure.text = "the library listed no adapter";
        if (session.adaptersFailure) {
            failure.text += ": " + Vorkalctl::Failure::Logged({}, *session.adaptersFailure).text;
            failure.logged = session.adaptersFailure;
        }
        // The commands that tell what a machine answered (report, record) tell it of this
        // machine too, then fail.
        if (commands.ChosenRunsWithoutLibrary()) {
            action(session, document);
        }
        throw Vorkalctl::CommandError(std::move(failure));
    }
    VorkalApi::Diagnostics::ClearLastFailure();
    session.displays = wrapper.GetDisplaysInfo();
    session.displaysFailure = VorkalApi::Diagnostics::LastFailure();
    commands.DefaultTarget(session);
    // In place of the library's notice, which it logs at every listing; not for the adapter the
    // command works on, whose failure says it when it matters.
    if (!options.quiet) {
        for (const VorkalApi::GfxAdapter& adapter : session.adapters) {
            if (adapter.AdapterIndex != session.subject.adapter &&
                std::none_of(session.displays.begin(), session.displays.end(),
                             [&adapter](const VorkalApi::GfxDisplay& display) {
                                 return display.AdapterIndex == adapter.AdapterIndex;
                             })) {
                const std::string line =
                    "vorkalctl: adapter " + std::to_string(adapter.AdapterIndex) + ": no attached displays\n";
                std::fwrite(line.data(), 1, line.size(), stderr);
            }
        }
        std::fflush(stderr);
    }
    Vorkalctl::CheckSubject(session);
    return action(session, document);
}

// A file the tool hands on to be read (Vorkalctl::InputFileProblem), named in UTF-8: checked by
// a wide path where the system has them, which CLI's own check (the narrow path, so the ANSI code
// page on Windows) would not find. A scenario is a document, held whole by the simulator.
CLI::Validator InputFile(std::uintmax_t maxBytes) {
    return CLI::Validator(
        [maxBytes](std::string& path) {
            const std::string problem = Vorkalctl::InputFileProblem(path, maxBytes);
            return problem.empty() ? problem : path + ": " + problem;
        },
        "FILE");
}

bool Write(std::FILE* stream, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
}

// Tells the failure: its line on standard error and, with --json, the document with its
// "Error" member on standard output. What the command read before failing is shown too, on
// standard output (never into the -o file, which stays as it was). The failure of a command that
// reports as it goes (`asLine`) is one JSON line with its "Time", like the command's other lines.
int Report(const Vorkalctl::Failure& failure, bool json, const Vorkalctl::Document& partial, bool partialToOutput,
           bool asLine = false) {
    Write(stderr,
          Vorkalctl::InRed("vorkalctl: " + Vorkalctl::EscapeControls(failure.text), Vorkalctl::MessageColor()) + "\n");
    if (json && asLine) {
        Write(stdout, Vorkalctl::JsonText(Vorkalctl::WithTime({{"Error", failure.ToJson()}}), -1) + "\n");
    } else if (json) {
        nlohmann::ordered_json document =
            partialToOutput ? partial.ToJson() : nlohmann::ordered_json(nlohmann::ordered_json::object());
        document["Error"] = failure.ToJson();
        Write(stdout, Vorkalctl::JsonText(document) + "\n");
    } else if (partialToOutput && !partial.empty()) {
        Write(stdout, partial.ToText());
    }
    return failure.status;
}

// --version: the tool's and the library's versions, the system, the vendor library the command
// line would load and the log file its library lines would go to.
Vorkalctl::Document VersionDocument(const GlobalOptions& options) {
    std::string vendor;
    if (!options.simScenario.empty()) {
        vendor = Platform::Utf16ToUtf8(SimulatorLibraryPath()) + " (the simulated VorkalLib, --sim)";
    } else if (!options.vendorLib.empty()) {
        vendor = options.vendorLib + " (--vendor-lib)";
    } else {
        // The loader's own name for it, looked up by the system loader's rules.
        std::string pattern = Platform::Utf16ToUtf8(Platform::LibraryFileNamePattern());
        pattern.replace(pattern.find("%s"), 2, "VorkalLib");
        vendor = pattern + " (the system's, by the system loader's search)";
    }
    Vorkalctl::Record record;
    record.Add({"vorkalctl", "ToolVersion"}, Vorkalctl::Cell::Text(std::string_view(VORKALCTL_VERSION)))
        .Add({"library", "LibraryVersion"},
             Vorkalctl::Cell::Text(std::u16string_view(VorkalApi::Diagnostics::LibraryVersion())))
        .Add({"platform", "Platform"},
             Vorkalctl::Cell::Text(std::u16string_view(VorkalApi::Diagnostics::PlatformName())))
        .Add({"vendor library", "VendorLibrary"}, Vorkalctl::Cell::Text(vendor))
        .Add({"log file", "LogFile"}, Vorkalctl::Cell::Text(LogFileInUse(options)));
    Vorkalctl::Document document;
    document.Add("Version", record);
    return document;
}

// vorkalctl help [COMMAND...]: the help of that command, as its --help shows it.
int ShowHelp(const CLI::App& app, const std::vector<std::string>& path, bool json) {
    const CLI::App* command = &app;
    for (const std::string& word : path) {
        const CLI::App* child = Vorkalctl::ChildCommand(*command, word);
        if (child == nullptr) {
            return Report(UsageFailure(Vorkalctl::NotACommand(word, *command) + " " + Vorkalctl::HelpPointer(*command)),
                          json, {}, false);
        }
        command = child;
    }
    const std::string text =
        app.get_formatter()->make_help(command, Vorkalctl::PathOf(*command), CLI::AppFormatMode::Normal);
    return Write(stdout, text) ? Vorkalctl::kExitSuccess : Vorkalctl::kExitLibraryFailure;
}

// What --color asks for, read from the words as given ("--color always", "--color=always");
// auto when it is absent or not one of the three.
Vorkalctl::ColorChoice ColorOfArguments(int argc, const char* const* argv) {
    Vorkalctl::ColorChoice choice = Vorkalctl::ColorChoice::Auto;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        std::string_view value;
        if (word == "--color" && i + 1 < argc) {
            value = argv[++i];
        } else if (word.rfind("--color=", 0) == 0) {
            value = word.substr(8);
        } else {
            continue;
        }
        choice = value == "always"  ? Vorkalctl::ColorChoice::Always
                 : value == "never" ? Vorkalctl::ColorChoice::Never
                                    : Vorkalctl::ColorChoice::Auto;
    }
    return choice;
}

bool JsonRequested(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--json") {
            return true;
        }
    }
    return false;
}

// The tool's command line: the global options, every command file's commands, help and the
// hidden options the build uses, as the parser fills them in.
struct ToolCommandLine {
    ToolCommandLine();
    ToolCommandLine(const ToolCommandLine&) = delete;
    ToolCommandLine& operator=(const ToolCommandLine&) = delete;

    CLI::App app{"vorkalctl: list graphics adapters and displays and read or change their settings through "
                 "VorkalLib"};
    GlobalOptions options;
    bool showVersion = false;
    std::vector<std::string> helpPath;          // vorkalctl help WORDS...
    std::optional<std::size_t> completionShell; // --completion SHELL
    bool manPage = false;                       // --man
    Vorkalctl::Commands commands{app};

private:
    void AddGlobalOptions();
    void AddCommands();
};

ToolCommandLine::ToolCommandLine() {
    app.name("vorkalctl"); // the usage line and the man page name the tool, not the path it was run by
    app.formatter(Vorkalctl::GroupedHelpFormatter()); // before the commands, which take it over
    AddGlobalOptions();
    AddCommands();
    // Set after the commands, which would otherwise each repeat it under their own help.
    app.footer(std::string(Vorkalctl::kExitStatusTable) + kSimulatorNote);
    Vorkalctl::AddExamples(app);
}

void ToolCommandLine::AddGlobalOptions() {
    app.add_flag("--version", showVersion,
                 "Show the tool's and the library's versions, the system, the vendor library the command line "
                 "would load and the log file it would write");
    // No require_subcommand: CLI11 would report a mistyped command as a missing one.
    app.fallthrough(); // global options may follow the command
    CLI::Option* vendorLib = app.add_option("--vendor-lib", options.vendorLib,
                                            "Load the vendor library from this full path (vklSetRuntimePath)")
                                 ->check(InputFile(0));
    app.add_option("--sim", options.simScenario,
                   "Run on the simulated VorkalLib with this scenario file (its format: Simulator.md, beside the "
                   "guide)")
        ->check(InputFile(Vorkalctl::kMaxDocumentBytes))
        ->excludes(vendorLib);
    app.add_flag("--json", options.json, "Print one JSON document");
    app.add_option("-o,--output", options.outputFile,
                   "Write the document to this file, replaced whole once the command has succeeded (-: standard "
                   "output)");
    app.add_flag("--service", options.service,
                 "Run as the background service does: log to the all-users service log file");
    app.add_option("--log-file", options.logFile, "Append the library's log lines to this file");
    app.add_flag("-q,--quiet", options.quiet,
                 "Keep the library's log lines off the terminal (they still reach the log files) and the notice "
                 "of an adapter without displays");
    app.add_option("--color", options.color,
                   "Colour the library's error lines and the tool's own errors and warnings: auto (on a terminal, "
                   "unless NO_COLOR is set or TERM is dumb), "
                   "always or never")
        ->transform(Vorkalctl::NamedValues({{"auto", static_cast<std::int64_t>(Vorkalctl::ColorChoice::Auto)},
                                            {"always", static_cast<std::int64_t>(Vorkalctl::ColorChoice::Always)},
                                            {"never", static_cast<std::int64_t>(Vorkalctl::ColorChoice::Never)}},
                                           Vorkalctl::Numbers::None));
}

// Every command file's commands, then help, then the hidden options the build uses.
void ToolCommandLine::AddCommands() {
    for (Vorkalctl::RegisterFunction registerCommands : Vorkalctl::RegisteredCommandFiles()) {
        registerCommands(commands);
    }
    // Listed like the others; main answers it before parsing (ShowHelp).
    CLI::App* help = app.add_subcommand("help", "Show the help of a command: vorkalctl help power set");
    help->group("Help");
    help->add_option("command", helpPath, "The command's words");
    // Hidden: the build writes the completion scripts it installs with it.
    std::vector<Vorkalctl::NamedNumber> shells;
    for (const std::string_view shell : Vorkalctl::kCompletionShells) {
        shells.push_back({std::string(shell), static_cast<std::int64_t>(shells.size())});
    }
    app.add_option("--completion", completionShell, "Print the completion script for this shell")
        ->transform(Vorkalctl::NamedValues(shells, Vorkalctl::Numbers::None))
        ->group("");
    // Hidden: the build writes the manual page it installs with it.
    app.add_flag("--man", manPage, "Print the manual page")->group("");
}

// Reads the command line into `line`; the exit status when that ends the run: help shown, or
// a usage error told. The tool's own checks come before the parser's, whose texts never reach
// the user.
std::optional<int> ParseCommandLine(ToolCommandLine& line, int argc, const char* const* argv) {
    // The messages before the parser's (a mistyped command line) follow --color already.
    Vorkalctl::SetMessageColor(Vorkalctl::UseColor(ColorOfArguments(argc, argv), true));
    // Before the parser, which would take the words after "help" for the commands they name.
    if (std::optional<std::vector<std::string>> path = Vorkalctl::HelpPath(line.app, argc, argv)) {
        return ShowHelp(line.app, *path, JsonRequested(argc, argv));
    }
    // Before the parser, which tells a missing option before a mistyped one, in its own words.
    if (const std::optional<Vorkalctl::UsageProblem> problem = Vorkalctl::CommandLineProblem(line.app, argc, argv)) {
        return Report(UsageFailure(problem->text), JsonRequested(argc, argv), {}, false,
                      line.commands.ReportsAsItGoes(problem->command));
    }
    try {
        line.app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            return line.app.exit(e);
        }
        return Report(UsageFailure(Vorkalctl::UsageText(line.app, e)), JsonRequested(argc, argv), {}, false,
                      line.commands.ReportsAsItGoes(Vorkalctl::Reached(line.app)));
    }
    Vorkalctl::SetMessageColor(Vorkalctl::UseColor(line.options.color, true));
    return std::nullopt;
}

// --version, --man and --completion, which need no session: their exit status, or nothing when
// the command line asks for none of them.
std::optional<int> AnswerWithoutSession(const ToolCommandLine& line) {
    std::string text;
    if (line.showVersion) {
        const Vorkalctl::Document version = VersionDocument(line.options);
        text = line.options.json ? Vorkalctl::JsonText(version.ToJson()) + "\n" : version.ToText();
    } else if (line.manPage) {
        text = Vorkalctl::ManPage(line.app, VORKALCTL_VERSION);
    } else if (line.completionShell) {
        text = Vorkalctl::CompletionScript(line.app, Vorkalctl::kCompletionShells[*line.completionShell]);
    } else {
        return std::nullopt;
    }
    return Write(stdout, text) ? Vorkalctl::kExitSuccess : Vorkalctl::kExitLibraryFailure;
}

// The checks of the files the command line names, before anything is loaded: an -o file that
// cannot be written ends the run; a --log-file the library will not append to is a warning.
void CheckNamedFiles(const GlobalOptions& options) {
    if (!options.outputFile.empty()) {
        Vorkalctl::CheckOutputFile(options.outputFile, options.logFile);
    }
    if (!options.logFile.empty()) {
        if (const std::string problem = LogFileProblem(options.logFile); !problem.empty()) {
            Vorkalctl::Warn("--log-file " + options.logFile + " cannot be written (" + problem +
                            "): the library's lines reach no file");
        }
    }
}

// Runs the chosen command in its session and prints what it made: the document, on standard
// output or into the -o file, or its failure (Report).
int RunChosenCommand(const GlobalOptions& options, const Vorkalctl::Commands& commands) {
    const bool toOutput = options.outputFile.empty() || options.outputFile == "-";
    const bool asItGoes = commands.ChosenReportsAsItGoes();
    Vorkalctl::Document document;
    std::string streamed;
    std::optional<Vorkalctl::LineOutputFile> lineFile;
    if (asItGoes && !toOutput) {
        lineFile.emplace(options.outputFile);
    }
    int status = Vorkalctl::kExitSuccess;
    try {
        if (commands.Chosen() == nullptr) {
            throw Vorkalctl::UsageError("no command given (see vorkalctl --help)");
        }
        CheckNamedFiles(options);
        RuntimePath runtimePath;
        ChooseVendorLibrary(options, commands, runtimePath);
        // Standard output carries only the document, even with -o: the error's.
        Vorkalctl::LibraryOutput aside({options.quiet, options.color});
        if (!aside.active()) {
            FailWith(Vorkalctl::kExitLibraryFailure, "cannot take the library's lines off standard output");
        }
        // The lines a command emits: on standard output at once; into the -o file at once for
        // a command that reports as it goes (the library's lines so far handed on meanwhile),
        // else with the document.
        const auto emit = [&aside, &streamed, &lineFile, toOutput](std::string_view line) {
            const std::string text = std::string(line) + "\n";
            if (lineFile) {
                lineFile->Write(text);
                aside.Forward();
                return true;
            }
            if (!toOutput) {
                streamed += text;
                return true;
            }
            return aside.WriteToOutput(text);
        };
        status = RunSession(options, commands, document, aside, emit);
    } catch (const Vorkalctl::CommandError& e) {
        return Report(e.failure(), options.json, document, toOutput, asItGoes);
    } catch (const std::exception& e) {
        Vorkalctl::Failure failure;
        failure.text = e.what();
        return Report(failure, options.json, document, toOutput, asItGoes);
    }

    if (!document.empty() || !streamed.empty()) {
        const std::string text = streamed + (document.empty() ? std::string()
                                             : options.json   ? Vorkalctl::JsonText(document.ToJson()) + "\n"
                                                              : document.ToText());
        try {
            Vorkalctl::WriteOutputFile(toOutput ? "-" : options.outputFile, text);
        } catch (const Vorkalctl::CommandError& e) {
            return Report(e.failure(), options.json, {}, false, asItGoes);
        }
    }
    return status;
}

int Run(int argc, const char* const* argv) {
    ToolCommandLine line;
    if (const std::optional<int> ended = ParseCommandLine(line, argc, argv)) {
        return *ended;
    }
    if (const std::optional<int> answered = AnswerWithoutSession(line)) {
        return *answered;
    }
    return RunChosenCommand(line.options, line.commands);
}

} // namespace

#if defined(_WIN32)
// Windows gives a program its arguments in UTF-16 only through wmain (main's are in the ANSI code
// page, which cannot hold every file name); the tool reads them as UTF-8 everywhere.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    std::vector<const char*> pointers;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(Platform::Utf16ToUtf8(reinterpret_cast<const char16_t*>(argv[i])));
    }
    for (const std::string& argument : arguments) {
        pointers.push_back(argument.c_str());
    }
    return Run(argc, pointers.data());
}
#else
// What escapes Run is a fault of the tool itself: std::terminate's abort shows it as one.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char** argv) {
    return Run(argc, argv);
}
#endif
