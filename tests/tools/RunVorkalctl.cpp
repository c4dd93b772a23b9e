#include "RunVorkalctl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/Platform.h"
#include "support/LogCapture.h"

namespace ToolsTests {

namespace {

// Arguments carry no quote of their own, so one pair of quotes keeps spaces in paths together
// for both shells.
std::string Quote(const std::string& text) {
#if defined(_WIN32)
    return "\"" + text + "\"";
#else
    return "'" + text + "'";
#endif
}

int ExitStatus(int systemResult) {
#if defined(_WIN32)
    return systemResult;
#else
    return WIFEXITED(systemResult) ? WEXITSTATUS(systemResult) : -1; // from <cstdlib> on glibc
#endif
}

// Every command a help text lists, whatever its heading.
std::vector<std::string> Subcommands(const std::string& help) {
    std::vector<std::string> names;
    for (const CommandHeading& heading : CommandHeadings(help)) {
        names.insert(names.end(), heading.commands.begin(), heading.commands.end());
    }
    return names;
}

} // namespace

std::vector<CommandHeading> CommandHeadings(const std::string& help) {
    std::vector<CommandHeading> headings;
    std::istringstream lines(help);
    bool listing = false;
    for (std::string line; std::getline(lines, line);) {
        const bool heading = !line.empty() && line.back() == ':' && line.find(' ') == std::string::npos &&
                             std::isupper(static_cast<unsigned char>(line[0])) != 0;
        if (heading) {
            listing = line != "Options:" && line != "Positionals:" && line != "Examples:";
            if (listing) {
                headings.push_back({line.substr(0, line.size() - 1), {}});
            }
        } else if (listing && line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ') {
            headings.back().commands.push_back(line.substr(2, line.find(' ', 2) - 2));
        } else {
            listing = false;
        }
    }
    return headings;
}

ToolRun RunVorkalctl(const SupportTests::TempFolder& folder, const std::vector<std::string>& arguments,
                     const std::vector<std::pair<std::string, std::string>>& environment, int timeoutSeconds) {
    const std::string outPath = (folder / "stdout.txt").string();
    const std::string errPath = (folder / "stderr.txt").string();
    std::string command;
    for (const auto& [name, value] : environment) {
#if defined(_WIN32)
        command += "set " + Quote(name + "=" + value) + "&& ";
#else
        command += name + "=" + Quote(value) + " ";
#endif
    }
#if !defined(_WIN32)
    if (timeoutSeconds > 0) {
        command += "timeout -k 5 " + std::to_string(timeoutSeconds) + " ";
    }
#else
    static_cast<void>(timeoutSeconds);
#endif
    command += Quote(VORKALCTL_PATH);
    // Appended piece by piece: g++ 12 at -O3 takes `" " + text` for an overlapping copy
    // (-Wrestrict).
    for (const std::string& argument : arguments) {
        command.append(" ").append(Quote(argument));
    }
    command.append(" >").append(Quote(outPath)).append(" 2>").append(Quote(errPath));
#if defined(_WIN32)
    command = "\"" + command + "\""; // cmd /c drops the outer quotes and keeps the inner ones
#endif
    ToolRun run;
#if defined(_WIN32)
    // The command is UTF-8; cmd.exe gets it in UTF-16, as a narrow one would be read in the
    // ANSI code page.
    const std::u16string wide = Platform::Utf8ToUtf16(command);
    run.status = ExitStatus(_wsystem(reinterpret_cast<const wchar_t*>(wide.c_str())));
#else
    run.status = ExitStatus(std::system(command.c_str()));
#endif
    run.out = SupportTests::ReadFileBytes(outPath);
    run.err = SupportTests::ReadFileBytes(errPath);
    // The tool's own lines end as text lines do on the system; compared here as "\n".
    for (std::size_t at = run.err.find("\r\n"); at != std::string::npos; at = run.err.find("\r\n", at)) {
        run.err.erase(at, 1);
    }
    return run;
}

std::string ExampleScenario() {
    return VORKAL_EXAMPLE_SCENARIOS "/laptop-and-monitor.json";
}

std::string WriteFile(const SupportTests::TempFolder& folder, const std::string& name, const std::string& text) {
    const std::string path = (folder / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string WriteScenario(const SupportTests::TempFolder& folder, const SupportTests::Scenario& scenario,
                          const std::string& name) {
    return WriteFile(folder, name, scenario.ToJson());
}

std::vector<SupportTests::JournalEntry> ReadJournal(const std::string& path) {
    std::vector<SupportTests::JournalEntry> calls;
    std::istringstream in(SupportTests::ReadFileBytes(path));
    for (std::string line; std::getline(in, line);) {
        if (!nlohmann::json::parse(line).contains("dropped")) {
            calls.push_back(SupportTests::ParseJournalEntry(line));
        }
    }
    return calls;
}

std::vector<std::string> NonLogLines(const std::string& text) {
    static const std::regex logEntry(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \|(Info|Error)\| .*)");
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!std::regex_match(line, logEntry)) {
            lines.push_back(line);
        }
    }
    return lines;
}

CommandHelp HelpOf(const SupportTests::TempFolder& folder, std::vector<std::string> path) {
    std::vector<std::string> arguments = {"help"};
    arguments.insert(arguments.end(), path.begin(), path.end());
    const ToolRun run = RunVorkalctl(folder, arguments);
    EXPECT_EQ(run.status, 0) << "vorkalctl help: " << run.err;
    std::string help = run.out;
    help.erase(std::remove(help.begin(), help.end(), '\r'), help.end());
    std::vector<std::string> subcommands = Subcommands(help);
    return {std::move(path), std::move(help), std::move(subcommands)};
}

std::vector<CommandHelp> CommandTree(const SupportTests::TempFolder& folder) {
    std::vector<CommandHelp> tree;
    std::vector<std::vector<std::string>> pending = {{}};
    while (!pending.empty()) {
        CommandHelp command = HelpOf(folder, pending.front());
        pending.erase(pending.begin());
        for (const std::string& subcommand : command.subcommands) {
            std::vector<std::string> longer = command.path;
            longer.push_back(subcommand);
            pending.push_back(longer);
        }
        tree.push_back(std::move(command));
    }
    return tree;
}

std::string SubcommandList(const CommandHelp& command) {
    std::vector<std::string> names = command.subcommands;
    std::sort(names.begin(), names.end());
    std::string list;
    for (const std::string& name : names) {
        list += (list.empty() ? "" : ", ") + name;
    }
    return list;
}

std::vector<std::string> LeafCommands(const std::vector<CommandHelp>& tree) {
    std::vector<std::string> leaves;
    for (const CommandHelp& command : tree) {
        if (command.subcommands.empty() && !command.path.empty()) {
            std::string words;
            for (const std::string& word : command.path) {
                words += (words.empty() ? "" : " ") + word;
            }
            leaves.push_back(words);
        }
    }
    return leaves;
}

ToolRun ToolOnMachine::Run(std::vector<std::string> arguments, bool json) {
    arguments.insert(arguments.begin(), {"--sim", scenario_});
    if (json) {
        arguments.insert(arguments.begin(), "--json");
    }
    return RunVorkalctl(folder_, arguments);
}

nlohmann::json ToolOnMachine::Json(const std::vector<std::string>& arguments) {
    const ToolRun run = Run(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(nlohmann::json::accept(run.out)) << run.out;
    return nlohmann::json::accept(run.out) ? nlohmann::json::parse(run.out) : nlohmann::json();
}

} // namespace ToolsTests
