// Registration of subcommands and the options shared by the command files.
#include "tools/Commands.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/Platform.h"

namespace Vorkalctl {

namespace {

// Built on first use, so a Registrar of any file may run before or after this file's statics.
std::vector<RegisterFunction>& Registered() {
    static std::vector<RegisterFunction> functions;
    return functions;
}

} // namespace

std::u16string ModuleForTool(const char* variable, std::string_view besideTool, std::string_view built) {
    const std::optional<std::u16string> given = Platform::GetEnvironmentValue(variable);
    if (given && !given->empty()) {
        return *given;
    }
    const std::filesystem::path tool(Platform::ExecutableFilePath());
    if (!tool.empty()) {
        std::error_code error;
        const std::filesystem::path installed =
            (tool.parent_path() / std::filesystem::path(Platform::Utf8ToUtf16(besideTool))).lexically_normal();
        if (std::filesystem::is_regular_file(installed, error)) {
            return installed.u16string();
        }
    }
    return Platform::Utf8ToUtf16(built);
}

std::string VendorLibraryProblem() {
    if (const std::optional<VorkalApi::VendorLoadFailure> load = VorkalApi::Diagnostics::LastLoadFailure()) {
        const std::string tried = Platform::Utf16ToUtf8(load->TriedPath);
        const std::string reason = Platform::Utf16ToUtf8(load->Reason);
        // dlerror's text names the file itself.
        return tried.empty() || reason.find(tried) != std::string::npos ? reason : tried + ": " + reason;
    }
    const VorkalApi::VendorLibraryInfo loaded = VorkalApi::Diagnostics::VendorLibrary();
    if (loaded.Source != VorkalApi::VendorLibrarySource::NotLoaded && !VorkalApi::Diagnostics::HasEntry(u"vklInit")) {
        return Platform::Utf16ToUtf8(loaded.RequestedPath) + ": loaded, but it has no entry vklInit";
    }
    return {};
}

Commands::Commands(CLI::App& app) : app_(app) {}

CLI::App* Commands::Add(const std::string& name, const std::string& description, Action action, CLI::App* parent) {
    CLI::App* command = (parent != nullptr ? parent : &app_)->add_subcommand(name, description);
    const Action* stored = &actions_.emplace_back(std::move(action));
    // Runs when parsing has finished with this command chosen; the action itself runs later,
    // once main has opened the session.
    command->callback([this, stored, command] {
        chosen_ = stored;
        chosenCommand_ = command;
    });
    return command;
}

Subject Commands::ChosenSubject() const {
    Subject subject;
    if (chosenCommand_ == nullptr) {
        return subject;
    }
    const auto given = [this](const char* name) -> std::optional<std::uint32_t> {
        const CLI::Option* option = chosenCommand_->get_option_no_throw(name);
        if (option == nullptr || option->count() == 0) {
            return std::nullopt;
        }
        return option->as<std::uint32_t>();
    };
    subject.adapter = given("--adapter");
    subject.display = given("--display");
    return subject;
}

void Commands::RunsWithoutLibrary(CLI::App* command) {
    withoutLibrary_.push_back(command);
}

bool Commands::ChosenRunsWithoutLibrary() const {
    return std::find(withoutLibrary_.begin(), withoutLibrary_.end(), chosenCommand_) != withoutLibrary_.end();
}

CLI::App* Commands::AddGroup(const std::string& name, const std::string& description, CLI::App* parent) {
    CLI::App* group = (parent != nullptr ? parent : &app_)->add_subcommand(name, description);
    group->require_subcommand(1);
    return group;
}

CLI::Option* AddAdapterOption(CLI::App* command, std::uint32_t& adapterIndex) {
    return command
        ->add_option("--adapter", adapterIndex, "AdapterIndex of the adapter, as `vorkalctl adapters` lists it")
        ->required();
}

void AddDisplayTargetOptions(CLI::App* command, DisplayTarget& target) {
    AddAdapterOption(command, target.adapterIndex);
    command->add_option("--display", target.targetId, "TargetId of the display, as `vorkalctl displays` lists it")
        ->required();
}

namespace {

// "adapter 0", "adapters 0 and 1", "adapters 0, 1 and 2".
std::string AdapterList(const std::vector<VorkalApi::GfxAdapter>& adapters) {
    std::string text = adapters.size() == 1 ? "adapter " : "adapters ";
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        if (i > 0) {
            text += i + 1 == adapters.size() ? " and " : ", ";
        }
        text += std::to_string(adapters[i].AdapterIndex);
    }
    return text;
}

} // namespace

void CheckSubject(const Session& session) {
    const Subject& subject = session.subject;
    if (!subject.adapter) {
        return;
    }
    const std::uint32_t adapterIndex = *subject.adapter;
    const bool adapterKnown = std::any_of(
        session.adapters.begin(), session.adapters.end(),
        [adapterIndex](const VorkalApi::GfxAdapter& adapter) { return adapter.AdapterIndex == adapterIndex; });
    if (!adapterKnown) {
        throw UsageError("adapter " + std::to_string(adapterIndex) + " is out of range: the machine has " +
                             AdapterList(session.adapters),
                         subject);
    }
    if (subject.display &&
        std::none_of(session.displays.begin(), session.displays.end(), [&](const VorkalApi::GfxDisplay& display) {
            return display.AdapterIndex == adapterIndex && display.TargetId == *subject.display;
        })) {
        throw UsageError("adapter " + std::to_string(adapterIndex) + " has no attached display " +
                             std::to_string(*subject.display) + " (see vorkalctl displays)",
                         subject);
    }
}

Registrar::Registrar(RegisterFunction registerCommands) {
    Registered().push_back(registerCommands);
}

const std::vector<RegisterFunction>& RegisteredCommandFiles() {
    return Registered();
}

} // namespace Vorkalctl
