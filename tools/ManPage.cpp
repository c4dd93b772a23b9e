/*
 * Builds the manual page as one roff string by walking the CLI11 command tree, so a command or
 * option added there appears without a change here. ManPage writes the fixed sections and calls
 * AppendOptions for the global options and AppendCommands for the rest, which recurses through the
 * subcommands. Text from outside passes through Roff, while the literals here already hold their
 * roff escapes and must not be escaped twice.
 */
#include "tools/ManPage.h"

#include <sstream>
#include <vector>

#include "tools/CommandLine.h"
#include "tools/Commands.h"

namespace Vorkalctl {

namespace {

// A text as roff shows it as written: backslashes escaped, hyphens as hyphens, a line that
// starts with a control character shielded.
std::string Roff(std::string_view text) {
    std::string out;
    bool lineStart = true;
    for (const char c : text) {
        // A dot or apostrophe is a request only at the start of a line. The zero-width "\&" before
        // it makes ".5" print as ".5" instead of being read as a request.
        if (lineStart && (c == '.' || c == '\'')) {
            out += "\\&";
        }
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
        lineStart = c == '\n';
    }
    return out;
}

// One .TP entry per option a user is offered at `command` (its option groups' too).
void AppendOptions(std::string& page, const CLI::App& command) {
    // CLI11 keeps option groups as subcommands without a name, so their options have to be
    // gathered separately. Only groups directly below the command are taken.
    std::vector<const CLI::App*> parts = {&command};
    for (const CLI::App* group :
         const_cast<CLI::App&>(command).get_subcommands([](const CLI::App* sub) { return sub->get_name().empty(); })) {
        parts.push_back(group);
    }
    for (const CLI::App* part : parts) {
        for (const CLI::Option* option : part->get_options()) {
            // An empty group name is how CLI11 hides an option. The help option is left out as
            // well, both the command's own and a group's.
            if (option->get_group().empty() || option == command.get_help_ptr() ||
                (part != &command && option == part->get_help_ptr())) {
                continue;
            }
            page += ".TP\n\\fB" + Roff(option->get_name(true, true)) + "\\fR";
            // A plain flag takes no items, so it gets no value placeholder after its name.
            if (option->get_items_expected_max() > 0 && !option->get_type_name().empty()) {
                page += " \\fI" + Roff(option->get_type_name()) + "\\fR";
            }
            if (option->get_required()) {
                page += " (required)";
            }
            page += "\n" + Roff(option->get_description()) + "\n";
        }
    }
}

// The command's examples, as its help ends in them.
void AppendExamples(std::string& page, const CLI::App& command) {
    const std::string footer = command.get_footer();
    const std::string heading = "Examples:";
    // rfind from position 0 tests whether the footer starts with the heading; a footer that starts
    // otherwise adds nothing to the page.
    if (footer.rfind(heading, 0) != 0) {
        return;
    }
    page += ".PP\nExamples:\n.RS\n.nf\n";
    // What follows the heading on its own line comes out as the first line here, and is skipped
    // below when blank.
    std::istringstream lines(footer.substr(heading.size()));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t text = line.find_first_not_of(' ');
        if (text != std::string::npos) {
            // The help's indentation is dropped because .RS indents the block; .nf keeps each
            // example on its own line.
            page += Roff(line.substr(text)) + "\n";
        }
    }
    page += ".fi\n.RE\n";
}

// Every command below `command`, in the order the help lists them; `withHeadings`: under the
// help's headings (the tool's own groups), each with the names of its commands.
void AppendCommands(std::string& page, const CLI::App& command, bool withHeadings) {
    for (const ListedGroup& group : ListedCommands(command)) {
        if (withHeadings) {
            std::string names;
            for (const CLI::App* child : group.commands) {
                names += (names.empty() ? "" : ", ") + child->get_name();
            }
            page += ".SS \"" + Roff(group.heading) + "\"\n" + Roff(names) + "\n";
        }
        for (const CLI::App* child : group.commands) {
            page += ".SS \"" + Roff(PathOf(*child)) + "\"\n" + Roff(child->get_description()) + "\n";
            AppendOptions(page, *child);
            AppendExamples(page, *child);
            // Subcommands follow their parent at once, depth first, without group headings. The
            // recursion ends at a command for which ListedCommands gives no groups.
            AppendCommands(page, *child, false);
        }
    }
}

} // namespace

std::string ManPage(const CLI::App& app, std::string_view version) {
    std::string page = ".TH VORKALCTL \"1\" \"\" \"vorkalctl " + Roff(version) + "\" \"User Commands\"\n";
    page += ".SH NAME\nvorkalctl \\- list graphics adapters and displays and change their settings\n";
    page += ".SH SYNOPSIS\n.B vorkalctl\n[\\fIOPTIONS\\fR] \\fICOMMAND\\fR [\\fIOPTIONS\\fR]\n";
    // A full stop is added after the description, so the application's description has to come
    // without one.
    page += ".SH DESCRIPTION\n" + Roff(app.get_description()) +
            ". Each command opens the library, runs once and closes it; vorkalctl help COMMAND shows a "
            "command's help.\n";
    page += ".SH OPTIONS\nThese may also follow the command.\n";
    AppendOptions(page, app);
    page += ".SH COMMANDS\n";
    AppendCommands(page, app, true);
    page += ".SH ENVIRONMENT\n";
    for (const EnvironmentVariable& variable : kEnvironment) {
        page += ".TP\n\\fB" + Roff(variable.name) + "\\fR\n" + Roff(variable.meaning) + "\n";
    }
    page += ".SH FILES\n"
            ".TP\n\\fIlumbra_pexa_wrapper_log_YYYY\\-MM\\-DD.txt\\fR, "
            "\\fIlumbra_svc_lace_log_YYYY\\-MM\\-DD.txt\\fR\n"
            "The library's log file, a new one each day (the second with --service), in the folders the guide's "
            "log section gives (see ENVIRONMENT); vorkalctl --version names the one a command line writes, "
            "--log-file chooses another.\n"
            ".TP\n\\fIlib/vorkal\\-sim/\\fR, \\fIlib/vorkal\\-recorder/\\fR\n"
            "Of the tool's installation prefix: the simulated and the recording VorkalLib, and the example "
            "scenarios (lib/vorkal\\-sim/scenarios/).\n"
            ".TP\n\\fIshare/doc/Vorkal/\\fR\n"
            "Of the prefix: the guide (Guide.md) and the simulator's scenario format (Simulator.md).\n";
    std::string table = kExitStatusTable;
    // Without a newline find gives npos, and npos + 1 wraps to 0, so the whole table would stay.
    table = table.substr(table.find('\n') + 1); // after its heading
    // The table is laid out in lines, which .nf keeps from being filled into a paragraph.
    page += ".SH \"EXIT STATUS\"\n.nf\n" + Roff(table) + "\n.fi\n";
    return page;
}

} // namespace Vorkalctl
