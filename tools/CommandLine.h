// The command line in the tool's own words: what main checks before the option parser (CLI11)
// reads it, and the parser's refusals told again, so that no text of the parser reaches the
// user. Every message names where to read more: the help of the command it concerns, or the
// tool's own help for a global option.
//
// Threads: the main thread only, like the rest of the tool.
#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vorkalctl {

// "vorkalctl power get".
std::string PathOf(const CLI::App& command);
// "(see vorkalctl help power get)"; for the tool itself "(see vorkalctl --help)".
std::string HelpPointer(const CLI::App& command);
// The commands of `command` a user is offered (hidden ones left out), in the order of the alphabet.
std::vector<std::string> CommandNames(const CLI::App& command);
// The commands of `command` as its help and the man page list them, under their headings: the
// groups of CommandGroup in its order, then any other heading (a command group's
// "Subcommands", the help command's own) in the order its first command was added; within a
// heading, in the order added. Hidden commands are left out.
struct ListedGroup {
    std::string heading;
    std::vector<const CLI::App*> commands;
};
std::vector<ListedGroup> ListedCommands(const CLI::App& command);
// The help's formatter: the commands under the headings of ListedCommands, the rest as CLI11
// writes it. Set on the tool before its commands are added, which take it over.
std::shared_ptr<CLI::Formatter> GroupedHelpFormatter();
// "'powr' is not a command of vorkalctl (adapters, apply, ...); did you mean 'power'?"
std::string NotACommand(const std::string& word, const CLI::App& command);

// What is wrong with the command line by the command tree alone, in the order the words come: a
// word that is no option where options are taken (with the closest of the options there, and
// their list), no command where a command is expected, or a value where the command takes
// none; an option without its value, or one of a single value given twice; a group of commands
// without one of them. With the help pointer. Nothing when none of these holds, and when the
// help is asked for (-h, --help), which the parser shows whatever else is given. An unknown
// option is told before what else is missing: "--featur" before "--feature is required".
struct UsageProblem {
    std::string text;
    const CLI::App* command; // the command the words reached
};
std::optional<UsageProblem> CommandLineProblem(const CLI::App& app, int argc, const char* const* argv);

// The command a parse chose, the deepest one it named.
const CLI::App* Reached(const CLI::App& app);

// The parser's refusal `error` of the command line, in the tool's words, with the help pointer.
std::string UsageText(const CLI::App& app, const CLI::ParseError& error);

// The words after "help" when it is the command the command line names (after global options
// only); nothing otherwise, or when they ask for the help command's own help.
std::optional<std::vector<std::string>> HelpPath(const CLI::App& app, int argc, const char* const* argv);

} // namespace Vorkalctl
