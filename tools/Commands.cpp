// Registration of subcommands and the options shared by the command files.
#include "tools/Commands.h"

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

Commands::Commands(CLI::App& app) : app_(app) {}

CLI::App* Commands::Add(const std::string& name, const std::string& description, Action action, CLI::App* parent) {
    CLI::App* command = (parent != nullptr ? parent : &app_)->add_subcommand(name, description);
    const Action* stored = &actions_.emplace_back(std::move(action));
    // Runs when parsing has finished with this command chosen; the action itself runs later,
    // once main has opened the session.
    command->callback([this, stored] { chosen_ = stored; });
    return command;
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

Registrar::Registrar(RegisterFunction registerCommands) {
    Registered().push_back(registerCommands);
}

const std::vector<RegisterFunction>& RegisteredCommandFiles() {
    return Registered();
}

} // namespace Vorkalctl
