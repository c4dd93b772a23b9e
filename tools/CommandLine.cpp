/*
 * Checks the words of a command line against a tree of CLI11 commands, and puts what is wrong with
 * them into one sentence that ends with a pointer to the right help. CommandLineProblem reads the
 * raw argv and walks down the tree by itself, so it needs no parse; UsageText rewrites an
 * exception of the parser and finds the command through Reached, so it needs the state that the
 * failed parse left in the tree. Both look options up from the current command towards the root
 * and build their text with PathOf and HelpPointer. The tree is only read, and the pointers handed
 * back point into it, so it must outlive them. A subcommand without a name is an option group
 * throughout, never a step of the path.
 */
#include "tools/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "tools/Commands.h"

namespace Vorkalctl {

namespace {

std::string Joined(const std::vector<std::string>& names, std::string_view separator = ", ") {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text.append(i > 0 ? separator : "").append(names[i]);
    }
    return text;
}

// "--bpc and --encoding", "--a, --b and --c".
std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The test for the first name comes before the test for the last, so a single name gets no
        // "and" in front of it.
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
}

// The option groups of `command` (nameless subcommands) and the command itself.
std::vector<const CLI::App*> WithGroups(const CLI::App& command) {
    std::vector<const CLI::App*> all = {&command};
    // With a filter, CLI11 searches the registered subcommands, parsed or not, so the groups are
    // found before any parse as well.
    for (const CLI::App* group :
         const_cast<CLI::App&>(command).get_subcommands([](const CLI::App* sub) { return sub->get_name().empty(); })) {
        all.push_back(group);
    }
    return all;
}

// The options a user is offered at `command` itself (its groups' too), help and hidden ones
// left out: each by its name in the help ("--output"), and every spelling ("-o", "--output").
void OfferedOptions(const CLI::App& command, std::vector<std::string>& shown, std::vector<std::string>& spellings) {
    for (const CLI::App* part : WithGroups(command)) {
        for (const CLI::Option* option : part->get_options()) {
            // CLI11 hides an option whose group is empty. Positionals are left out too: they have
            // no spelling with a dash that could be offered.
            if (option->get_group().empty() || option == command.get_help_ptr() || !option->nonpositional()) {
                continue;
            }
            shown.push_back(option->get_name());
            for (const std::string& name : option->get_snames()) {
                spellings.push_back("-" + name);
            }
            for (const std::string& name : option->get_lnames()) {
                spellings.push_back("--" + name);
            }
        }
    }
}

// The option a word names at `command`: the command's own, or one of a command above it (the
// global options may follow the command); `owner` is the command it belongs to.
const CLI::Option* FindOption(const CLI::App& command, const std::string& name, const CLI::App*& owner) {
    // The nearest command wins when a command and one above it both know the name. When nothing
    // matches, `owner` keeps the value the caller gave it, which callers set to the command they
    // start from, so a help pointer can be built either way.
    for (const CLI::App* at = &command; at != nullptr; at = at->get_parent()) {
        if (const CLI::Option* option = at->get_option_no_throw(name)) {
            owner = at;
            return option;
        }
    }
    return nullptr;
}

// Tells "-5", a value, from "-o", an option. A lone "-" and "-.5" are not numbers here. The size
// is tested before word[1] is read, and the cast is needed because isdigit is undefined for a
// negative char.
bool IsNegativeNumber(const std::string& word) {
    return word.size() > 1 && word[0] == '-' && std::isdigit(static_cast<unsigned char>(word[1]));
}

// True when the command or one of its groups has a positional, that is, when a plain word after it
// can be a value.
bool TakesValues(const CLI::App& command) {
    for (const CLI::App* part : WithGroups(command)) {
        for (const CLI::Option* option : part->get_options()) {
            if (option->get_positional()) {
                return true;
            }
        }
    }
    return false;
}

// Lists just the options of the command itself but looks for the closest name among those of the
// commands above it as well, so a mistyped global option still gets its suggestion without making
// the list longer.
std::string UnknownOption(const std::string& word, const CLI::App& command) {
    std::vector<std::string> shown;
    std::vector<std::string> spellings;
    OfferedOptions(command, shown, spellings);
    // The copy starts with the command's own spellings; the loop then adds those of each parent,
    // whose display names are collected in `ignored` and dropped.
    std::vector<std::string> everywhere = spellings;
    for (const CLI::App* parent = command.get_parent(); parent != nullptr; parent = parent->get_parent()) {
        std::vector<std::string> ignored;
        OfferedOptions(*parent, ignored, everywhere);
    }
    std::string text = "'" + word + "' is not an option of " + PathOf(command) + " (";
    text += shown.empty() ? "it has none" : Joined(shown);
    text += command.get_parent() != nullptr ? ", and the global options of vorkalctl --help)" : ")";
    if (const std::string closest = ClosestName(word, everywhere); !closest.empty()) {
        text += "; did you mean '" + closest + "'?";
    }
    return text;
}

// The names between "[" and "]" in a text of the parser: "Exactly 1 option from [--bpc,--encoding]".
std::vector<std::string> Bracketed(const std::string& text) {
    std::vector<std::string> names;
    const std::size_t open = text.find('[');
    const std::size_t close = text.find(']', open);
    if (open == std::string::npos || close == std::string::npos) {
        return names;
    }
    std::string inside = text.substr(open + 1, close - open - 1);
    // For "--bpc,--encoding" (16 characters) the first comma is at 5, which gives "--bpc" and a
    // start of 6; the next search finds none and is held to 16, which gives "--encoding" and a
    // start of 17, and the loop ends. An empty piece between two commas is passed over.
    for (std::size_t start = 0; start <= inside.size();) {
        const std::size_t comma = std::min(inside.find(',', start), inside.size());
        if (comma > start) {
            names.push_back(inside.substr(start, comma - start));
        }
        start = comma + 1;
    }
    return names;
}

// The option a text of the parser starts with ("--adapter: ...", "--x requires --y"), found from
// the command reached; the help pointer is of the command it belongs to.
std::string PointerFor(const CLI::App& reached, const std::string& name) {
    // Starts at the command reached, so a name that no command knows still gives a pointer to that
    // command's help.
    const CLI::App* owner = &reached;
    FindOption(reached, name, owner);
    while (owner->get_name().empty() && owner->get_parent() != nullptr) { // an option group
        owner = owner->get_parent();
    }
    return HelpPointer(*owner);
}

// Ends at the first space or colon, whichever comes first: "--feature: 'lr' ..." gives
// "--feature", "--sim excludes ..." gives "--sim". With neither, both searches return npos and the
// whole text is the word.
std::string FirstWord(const std::string& text) {
    return text.substr(0, std::min(text.find(' '), text.find(':')));
}

} // namespace

// Follows the subcommands the last parse met down to the deepest named one. Before a parse nothing
// is chosen and the result is `app` itself.
const CLI::App* Reached(const CLI::App& app) {
    const CLI::App* command = &app;
    for (;;) {
        // Without a filter, CLI11 returns only the subcommands that were parsed, unlike the
        // filtered calls elsewhere. A parsed option group can be among them, hence the search for
        // one with a name.
        const std::vector<CLI::App*> chosen = command->get_subcommands();
        const auto named = std::find_if(chosen.begin(), chosen.end(),
                                        [](const CLI::App* child) { return !child->get_name().empty(); });
        if (named == chosen.end()) {
            return command;
        }
        command = *named;
    }
}

// The known groups are entered first, still empty, so that their headings keep the order of
// kCommandGroups whatever order the commands come in. A heading not among them is appended when
// first met, and groups that stayed empty are removed at the end.
std::vector<ListedGroup> ListedCommands(const CLI::App& command) {
    std::vector<ListedGroup> groups;
    for (const CommandGroup group : kCommandGroups) {
        groups.push_back({GroupHeading(group), {}});
    }
    for (const CLI::App* child : ChildCommands(command)) {
        const std::string& heading = child->get_group();
        if (heading.empty()) {
            continue; // hidden
        }
        auto listed = std::find_if(groups.begin(), groups.end(),
                                   [&heading](const ListedGroup& group) { return group.heading == heading; });
        if (listed == groups.end()) {
            // The insertion may move the vector's storage, so the iterator is taken anew from its
            // result.
            listed = groups.insert(groups.end(), {heading, {}});
        }
        listed->commands.push_back(child);
    }
    groups.erase(
        std::remove_if(groups.begin(), groups.end(), [](const ListedGroup& group) { return group.commands.empty(); }),
        groups.end());
    return groups;
}

namespace {

// Replaces just the part of CLI11's help that lists the subcommands, so that they appear under the
// headings of ListedCommands. The rest of the help stays as the base class makes it.
class GroupedHelp : public CLI::Formatter {
public:
    std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override {
        std::string out;
        // The option groups, expanded where the parser's own formatter expands them.
        for (const CLI::App* group :
             const_cast<CLI::App*>(app)->get_subcommands([](const CLI::App* sub) { return sub->get_name().empty(); })) {
            if (!group->get_group().empty()) {
                out += make_expanded(group);
            }
        }
        for (const ListedGroup& group : ListedCommands(*app)) {
            out += "\n" + group.heading + ":\n";
            // In the mode that expands everything, each command contributes its whole help;
            // otherwise it gets its short entry.
            for (const CLI::App* command : group.commands) {
                out += mode == CLI::AppFormatMode::All
                           ? command->help(command->get_name(), CLI::AppFormatMode::Sub) + "\n"
                           : make_subcommand(command);
            }
        }
        return out;
    }
};

} // namespace

std::shared_ptr<CLI::Formatter> GroupedHelpFormatter() {
    return std::make_shared<GroupedHelp>();
}

// Builds the path from the end, putting each parent's name in front. A group has no name and would
// leave a trailing space, so callers climb from a group to its named command first.
std::string PathOf(const CLI::App& command) {
    std::string path = command.get_name();
    for (const CLI::App* parent = command.get_parent(); parent != nullptr; parent = parent->get_parent()) {
        path = parent->get_name() + " " + path;
    }
    return path;
}

// The path "vorkalctl" has no space and gives "(see vorkalctl --help)". For "vorkalctl a b" the
// space is at 9, and the rest, " a b" with its space, gives "(see vorkalctl help a b)". This
// relies on the root's name having no space in it.
std::string HelpPointer(const CLI::App& command) {
    const std::string path = PathOf(command);
    const std::size_t space = path.find(' ');
    return "(see " + (space == std::string::npos ? path + " --help" : "vorkalctl help" + path.substr(space)) + ")";
}

std::vector<std::string> CommandNames(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::App* child : ChildCommands(command)) {
        if (!child->get_group().empty()) { // hidden commands are not offered
            names.push_back(child->get_name());
        }
    }
    // In the order of the alphabet: the commands register in link order, which differs by system.
    std::sort(names.begin(), names.end());
    return names;
}

// Hidden commands are neither listed nor suggested, since both uses draw on CommandNames.
std::string NotACommand(const std::string& word, const CLI::App& command) {
    const std::vector<std::string> names = CommandNames(command);
    std::string text = "'" + word + "' is not a command of " + PathOf(command) + " (" + Joined(names) + ")";
    if (const std::string closest = ClosestName(word, names); !closest.empty()) {
        text += "; did you mean '" + closest + "'?";
    }
    return text;
}

// Returns the first problem from left to right, together with the command reached at that point,
// or nullopt when this check finds none. It checks the shape of the line only: whether a value is
// a number or in range is not looked at here.
std::optional<UsageProblem> CommandLineProblem(const CLI::App& app, int argc, const char* const* argv) {
    // A pass of its own, before any check, so that a request for help is not answered with a
    // complaint about a word in front of it.
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--") {
            break;
        }
        if (word == "-h" || word == "--help") {
            return std::nullopt;
        }
    }
    const CLI::App* command = &app;
    std::vector<const CLI::Option*> given;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // Leaves the loop rather than the function, so the check below for a missing subcommand
        // still runs.
        if (word == "--") {
            break;
        }
        // A lone "-" and a negative number go on as plain words.
        if (word.size() > 1 && word.front() == '-' && !IsNegativeNumber(word)) {
            // Tells whether the word carries its own value, as "--output=x" and "-ox" do. For a
            // short word this is a first guess: in "-qo" the "o" may be another flag rather than a
            // value of "-q", which the loop below settles.
            bool attached = word.find('=') != std::string::npos || (word[1] != '-' && word.size() > 2);
            std::string name = word[1] == '-' ? word.substr(0, word.find('=')) : word.substr(0, 2);
            const CLI::App* owner = command;
            // Looked up from the command reached so far, so an option of a subcommand is known
            // only after that subcommand's name.
            const CLI::Option* option = FindOption(*command, name, owner);
            // Short flags together ("-qo FILE"): each a flag, but for the last, which may take the
            // next word.
            for (std::size_t at = 2; option != nullptr && word[1] != '-' && at < word.size() &&
                                     option->get_items_expected_max() == 0 && word[at] != '=';
                 ++at) {
                // With "-qo", where "-q" is a flag, this moves on to "-o" and sets `attached` to 3
                // < 3, false, so the value is the next word. With "-qox" it is 3 < 4, true, and
                // the loop stops at "-o" because that takes a value. An unknown letter also stops
                // it, and `name` then holds just that letter for the message.
                name = std::string("-") + word[at];
                option = FindOption(*command, name, owner);
                attached = at + 1 < word.size();
            }
            if (option == nullptr) {
                return UsageProblem{UnknownOption(name, *command) + " " + HelpPointer(*command), command};
            }
            // An option of a group belongs, for the user, to the named command around the group;
            // that is the one with a help page to point to.
            while (owner->get_name().empty() && owner->get_parent() != nullptr) {
                owner = owner->get_parent();
            }
            if (option->get_items_expected_max() > 0 && !attached) {
                // A word that starts with "--", the bare "--" included, is not taken for the
                // value. One with a single dash is, so "-5" works as a value.
                const bool valueFollows = i + 1 < argc && (std::string_view(argv[i + 1]).rfind("--", 0) != 0);
                if (!valueFollows) {
                    return UsageProblem{name + " needs a value " + HelpPointer(*owner), command};
                }
                // Steps over the value, which would otherwise be read as a command or an option of
                // its own.
                ++i;
            }
            // Flags, options that take several values and options with another policy for repeats
            // may be given again. Options are compared by address, so "-o a --output b" counts as
            // the same option twice. Flags passed over within a group of short ones are not
            // recorded, which does no harm because a flag is never `single`.
            const bool single = option->get_items_expected_max() == 1 &&
                                option->get_multi_option_policy() == CLI::MultiOptionPolicy::Throw;
            if (single && std::find(given.begin(), given.end(), option) != given.end()) {
                return UsageProblem{name + " is given twice; it takes one value " + HelpPointer(*owner), command};
            }
            given.push_back(option);
            continue;
        }
        if (const CLI::App* child = ChildCommand(*command, word)) {
            command = child;
            continue;
        }
        // A command that has subcommands expects one of them here, so another plain word is a
        // mistyped name. For a command without any, the word can only be the value of a
        // positional.
        if (!ChildCommands(*command).empty()) {
            return UsageProblem{NotACommand(word, *command) + " " + HelpPointer(*command), command};
        }
        if (!TakesValues(*command)) {
            return UsageProblem{"'" + word + "' is not expected: " + PathOf(*command) + " takes options only " +
                                    HelpPointer(*command),
                                command};
        }
    }
    // The root alone is not reported here; a command below it is, when it requires a subcommand
    // and the line ended without one.
    if (command != &app && !ChildCommands(*command).empty() && command->get_require_subcommand_min() > 0) {
        return UsageProblem{PathOf(*command) + " needs one of its commands: " + Joined(CommandNames(*command)) + " " +
                                HelpPointer(*command),
                            command};
    }
    return std::nullopt;
}

// Works from the type of the exception and from the parser's English text, which it cuts at fixed
// phrases. A change to those phrases in CLI11 changes what is recognised here, so the samples
// quoted below are worth checking when the library is updated.
std::string UsageText(const CLI::App& app, const CLI::ParseError& error) {
    const CLI::App& reached = *Reached(app);
    const std::string said = error.what();
    const std::string path = PathOf(reached);
    const std::string pointer = HelpPointer(reached);
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        // Tried before the plain " is required" below, because the text about a choice between
        // options contains that phrase as well.
        if (const std::vector<std::string> names = Bracketed(said); !names.empty()) {
            // "Exactly 1 option from [--bpc,--encoding] is required and 2 were given"
            return (said.find(" were given") != std::string::npos ? "give only one of " + Listed(names)
                                                                  : path + " needs one of " + Listed(names)) +
                   " " + pointer;
        }
        if (const std::size_t end = said.find(" is required"); end != std::string::npos) {
            const std::string name = said.substr(0, end);
            const CLI::App* owner = &reached;
            const CLI::Option* option = FindOption(reached, name, owner);
            // A positional reads "needs its NAME", an option "needs --name". A name that is not
            // found is worded like an option.
            const bool positional = option != nullptr && !option->nonpositional();
            return path + (positional ? " needs its " : " needs ") + name + " " + PointerFor(reached, name);
        }
        return path + " needs one of its commands: " + Joined(CommandNames(reached)) + " " + pointer;
    }
    if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
        // "--sim excludes --vendor-lib"
        const std::size_t at = said.find(" excludes ");
        // 10 is the length of " excludes " with both spaces, as it is of " requires " below. The
        // sample gives "--sim and --vendor-lib cannot be given together".
        return said.substr(0, at) + " and " + said.substr(at + 10) + " cannot be given together " +
               PointerFor(reached, FirstWord(said));
    }
    if (dynamic_cast<const CLI::RequiresError*>(&error) != nullptr) {
        // "--x requires --y"
        const std::size_t at = said.find(" requires ");
        return said.substr(0, at) + " needs " + said.substr(at + 10) + " too " + pointer;
    }
    const std::string option = FirstWord(said);
    if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
        // "--feature: 'lr' is not one of fbc (1), ...": the text of the tool's own check. A hidden
        // option goes unnamed there.
        return (said.rfind(": ", 0) == 0 ? said.substr(2) : said) + " " + PointerFor(reached, option);
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        // "The following argument was not expected: b"
        const std::size_t colon = said.find(": ");
        return "'" + (colon == std::string::npos ? said : said.substr(colon + 2)) + "' is not expected by " + path +
               " " + pointer;
    }
    if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
        // "Could not convert: --adapter = first"; "--json: too many inputs for a flag"
        const std::string prefix = "Could not convert: ";
        // The search begins behind the prefix. In the first sample the name is then "--adapter",
        // and the value is what follows the three characters of " = ", here "first".
        const std::size_t equals = said.find(" = ", prefix.size());
        const bool value = said.rfind(prefix, 0) == 0 && equals != std::string::npos;
        const std::string name = value ? said.substr(prefix.size(), equals - prefix.size()) : option;
        const CLI::App* owner = &reached;
        const CLI::Option* found = FindOption(reached, name, owner);
        // The parser reports a value given to a flag in the same form as a bad number, so the
        // option itself decides: one that expects no items takes no value.
        if (!value || (found != nullptr && found->get_items_expected_max() == 0)) {
            return name + " takes no value " + PointerFor(reached, name);
        }
        return name + ": '" + said.substr(equals + 3) + "' is not a number " + PointerFor(reached, name);
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        return option + " is given a number of values it does not take " + PointerFor(reached, option);
    }
    return "the command line of " + path + " cannot be read as given " + pointer;
}

// Tells "no request for help" (nullopt) from "help without a command" (an empty path). "vorkalctl
// help a b" gives {"a", "b"}; a first plain word other than "help" gives nullopt.
std::optional<std::vector<std::string>> HelpPath(const CLI::App& app, int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.size() > 1 && word.front() == '-') {
            // Only the root's options are looked up, since no command has been named yet. The
            // value of such an option is stepped over so that it is not taken for the first plain
            // word; with "=" the value is in the same word and nothing is skipped.
            const CLI::Option* option = app.get_option_no_throw(word.substr(0, word.find('=')));
            if (option != nullptr && option->get_items_expected_max() > 0 && word.find('=') == std::string::npos) {
                ++i;
            }
            continue;
        }
        if (word != "help") {
            return std::nullopt;
        }
        std::vector<std::string> path;
        for (++i; i < argc; ++i) {
            const std::string_view after = argv[i];
            if (after == "-h" || after == "--help") {
                return std::nullopt; // the help command's own help, as the parser shows it
            }
            if (after.front() != '-') {
                path.emplace_back(after);
            }
        }
        return path;
    }
    return std::nullopt;
}

} // namespace Vorkalctl
