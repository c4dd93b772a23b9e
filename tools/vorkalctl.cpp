// vorkalctl: the command-line host. Parses the global options, opens the session around the one
// command chosen, and prints the command's document. Written against the public interface
// only (wrapper/Wrapper.h, shared/Logger.h, vendor/VorkalLib.h), plus the platform layer for
// its own console and environment.
#include "platform/Platform.h"
#include "shared/Logger.h"
#include "tools/Commands.h"
#include "vendor/VorkalLib.h"
#include "wrapper/Wrapper.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr char kSimulatorScenarioVariable[] = "VORKAL_SIM_SCENARIO";
constexpr char kSimulatorLibraryVariable[] = "VORKAL_SIM_LIBRARY";

constexpr char kFooter[] = R"(Exit status:
  0  success
  1  the library reported a failure: the vendor library could not be loaded or opened, it
     listed no adapter, or the command's operation failed; the library's log line (on
     standard output, or on standard error with --json) says which
  2  usage error: an unknown command or option, a missing or malformed value, a file that
     cannot be read or written

--sim loads the simulated VorkalLib installed (or built) with this tool; set VORKAL_SIM_LIBRARY
to the path of another build of it.)";

struct GlobalOptions {
    std::string vendorLib;
    std::string simScenario;
    bool json = false;
    std::string outputFile;
    bool service = false;
    std::string logFile;
};

void Complain(const std::string& message) {
    std::fprintf(stderr, "vorkalctl: %s\n", message.c_str());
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

// Points the loader at the vendor library the options name; the system's own otherwise.
bool ChooseVendorLibrary(const GlobalOptions& options, RuntimePath& runtimePath) {
    if (!options.simScenario.empty()) {
        const std::u16string simulator = SimulatorLibraryPath();
        if (!std::filesystem::is_regular_file(std::filesystem::path(simulator))) {
            Complain("the simulated VorkalLib is not at " + Platform::Utf16ToUtf8(simulator) + " (set " +
                     kSimulatorLibraryVariable + ")");
            return false;
        }
        if (!Platform::SetEnvironmentValue(kSimulatorScenarioVariable, Platform::Utf8ToUtf16(options.simScenario))) {
            Complain(std::string("cannot set ") + kSimulatorScenarioVariable);
            return false;
        }
        if (!runtimePath.Set(simulator)) {
            Complain("vklSetRuntimePath refused " + Platform::Utf16ToUtf8(simulator));
            return false;
        }
    } else if (!options.vendorLib.empty() && !runtimePath.Set(Platform::Utf8ToUtf16(options.vendorLib))) {
        Complain("vklSetRuntimePath refused " + options.vendorLib);
        return false;
    }
    return true;
}

// While the library runs with --json, its log lines go to standard error, so that standard
// output carries the document alone.
class StandardOutputAside {
public:
    explicit StandardOutputAside(bool active) : saved_(active ? Platform::RedirectStandardOutputToError() : -1) {}
    ~StandardOutputAside() { Restore(); }
    StandardOutputAside(const StandardOutputAside&) = delete;
    StandardOutputAside& operator=(const StandardOutputAside&) = delete;

    bool active() const { return saved_ >= 0; }
    void Restore() {
        Platform::RestoreStandardOutput(saved_);
        saved_ = -1;
    }

private:
    int saved_;
};

// Opens the vendor context, takes both inventories, runs the action and closes the context on
// every path. The document stays empty when the action never ran.
int RunSession(const GlobalOptions& options, const Vorkalctl::Action& action, Vorkalctl::Document& document) {
    VorkalApi::Wrapper wrapper(options.service);
    if (!options.logFile.empty()) {
        Shared::Logger::Instance().SetLogFilePath(Platform::Utf8ToUtf16(options.logFile));
    }
    if (!wrapper.InitializeVorkalLibraryHandle()) {
        Complain("the vendor library could not be loaded or opened");
        return Vorkalctl::kExitLibraryFailure;
    }
    struct Closer {
        VorkalApi::Wrapper& wrapper;
        ~Closer() { wrapper.CloseVorkalLibraryHandle(); }
    } closer{wrapper};
    Vorkalctl::Session session{wrapper, wrapper.GetAdaptersInfo(), {}, Platform::Utf8ToUtf16(options.logFile)};
    if (session.adapters.empty()) {
        Complain("the library listed no adapter");
        return Vorkalctl::kExitLibraryFailure;
    }
    session.displays = wrapper.GetDisplaysInfo();
    return action(session, document);
}

bool WriteDocument(const std::string& text, std::ofstream* file) {
    if (file != nullptr) {
        *file << text;
        file->flush();
        return static_cast<bool>(*file);
    }
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

// A file that exists, named in UTF-8: opened by a wide path where the system has them, which
// CLI's own check (the narrow path, so the ANSI code page on Windows) would not find.
const CLI::Validator kExistingFile(
    [](std::string& path) {
        std::error_code error;
        return std::filesystem::is_regular_file(std::filesystem::path(Platform::Utf8ToUtf16(path)), error)
                   ? std::string()
                   : "File does not exist: " + path;
    },
    "FILE");

int Run(int argc, const char* const* argv) {
    CLI::App app{"vorkalctl: list graphics adapters and displays and read or change their settings through "
                 "VorkalLib"};
    app.footer(kFooter);
    app.set_version_flag("--version", VORKALCTL_VERSION);
    // No require_subcommand: CLI11 would report a mistyped command as a missing one.
    app.fallthrough(); // global options may follow the command

    GlobalOptions options;
    CLI::Option* vendorLib = app.add_option("--vendor-lib", options.vendorLib,
                                            "Load the vendor library from this full path (vklSetRuntimePath)")
                                 ->check(kExistingFile);
    app.add_option("--sim", options.simScenario,
                   "Run on the simulated VorkalLib with this scenario file (see docs/Simulator.md)")
        ->check(kExistingFile)
        ->excludes(vendorLib);
    app.add_flag("--json", options.json, "Print one JSON document; the library's log lines go to standard error");
    app.add_option("-o,--output", options.outputFile, "Write the document to this file (created or emptied first)");
    app.add_flag("--service", options.service,
                 "Run as the background service does: log to the all-users service log file");
    app.add_option("--log-file", options.logFile, "Append the library's log lines to this file");

    Vorkalctl::Commands commands(app);
    for (Vorkalctl::RegisterFunction registerCommands : Vorkalctl::RegisteredCommandFiles()) {
        registerCommands(commands);
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? Vorkalctl::kExitSuccess : Vorkalctl::kExitUsage;
    }
    const Vorkalctl::Action* action = commands.Chosen();
    if (action == nullptr) {
        Complain("no command given; see --help");
        return Vorkalctl::kExitUsage;
    }

    std::optional<std::ofstream> file;
    if (!options.outputFile.empty()) {
        file.emplace(std::filesystem::path(Platform::Utf8ToUtf16(options.outputFile)),
                     std::ios::binary | std::ios::trunc);
        if (!*file) {
            Complain("cannot write " + options.outputFile);
            return Vorkalctl::kExitUsage;
        }
    }

    RuntimePath runtimePath;
    if (!ChooseVendorLibrary(options, runtimePath)) {
        return Vorkalctl::kExitLibraryFailure;
    }

    Vorkalctl::Document document;
    int status = Vorkalctl::kExitSuccess;
    {
        StandardOutputAside aside(options.json && !file);
        if (options.json && !file && !aside.active()) {
            Complain("cannot send standard output to standard error");
            return Vorkalctl::kExitLibraryFailure;
        }
        try {
            status = RunSession(options, *action, document);
        } catch (const Vorkalctl::UsageError& e) {
            aside.Restore();
            Complain(e.what());
            return Vorkalctl::kExitUsage;
        } catch (const std::exception& e) {
            aside.Restore();
            Complain(e.what());
            return Vorkalctl::kExitLibraryFailure;
        }
    }

    if (!document.empty()) {
        const std::string text = options.json ? document.ToJson().dump(2) + "\n" : document.ToText();
        if (!WriteDocument(text, file ? &*file : nullptr)) {
            Complain("cannot write the document" + (file ? " to " + options.outputFile : std::string()));
            return Vorkalctl::kExitLibraryFailure;
        }
    }
    return status;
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
int main(int argc, char** argv) {
    return Run(argc, argv);
}
#endif
