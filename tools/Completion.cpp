// Walks the CLI11 command tree (which has no completion of its own) into one description of
// every command, then writes that description as a bash or a zsh function. Both functions work
// alike: the words typed so far that name commands give the command path; the word before the
// cursor, when it is an option that takes a value, chooses the values offered; otherwise the
// path's subcommands and options are offered. Global options may follow any command, as the
// parser allows (fallthrough), so they are offered everywhere.
#include "tools/Completion.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace Vorkalctl {
namespace {

struct ValueOption {
    std::vector<std::string> names;  // "--feature", "-o"
    bool file = false;               // completes file names
    std::vector<std::string> values; // else these, when any
};

struct CommandEntry {
    std::string path;                   // "/power/get"; "" for vorkalctl itself
    std::vector<std::string> commands;  // subcommands
    std::vector<std::string> options;   // option names
    std::vector<ValueOption> valueOpts; // the options of this command that take a value
};

std::vector<std::string> OptionNames(const CLI::Option& option) {
    std::vector<std::string> names;
    for (const std::string& name : option.get_snames()) {
        names.push_back("-" + name);
    }
    for (const std::string& name : option.get_lnames()) {
        names.push_back("--" + name);
    }
    return names;
}

// The names an option's type lists as its values: CLI11 describes a transformer of names as
// "...{name->value,name->value}..." (first braces); a value without "->" is taken as it is.
std::vector<std::string> ListedValues(const std::string& typeName) {
    std::vector<std::string> values;
    const std::size_t open = typeName.find('{');
    const std::size_t close = typeName.find('}', open);
    if (open == std::string::npos || close == std::string::npos) {
        return values;
    }
    std::stringstream list(typeName.substr(open + 1, close - open - 1));
    std::string item;
    while (std::getline(list, item, ',')) {
        const std::size_t arrow = item.find("->");
        item = item.substr(0, arrow);
        if (!item.empty()) {
            values.push_back(item);
        }
    }
    return values;
}

// The options of `command` and of its option groups (nameless subcommands).
void AddOptions(const CLI::App& command, CommandEntry& entry) {
    for (const CLI::Option* option : command.get_options()) {
        if (option->get_group().empty()) { // hidden
            continue;
        }
        std::vector<std::string> names;
        for (std::string& name : OptionNames(*option)) {
            // An option group repeats its command's help flag.
            if (std::find(entry.options.begin(), entry.options.end(), name) == entry.options.end()) {
                names.push_back(std::move(name));
            }
        }
        if (names.empty()) {
            continue;
        }
        entry.options.insert(entry.options.end(), names.begin(), names.end());
        if (option->get_items_expected_max() > 0) {
            const std::string typeName = option->get_type_name();
            ValueOption value{names, typeName.find("FILE") != std::string::npos, ListedValues(typeName)};
            entry.valueOpts.push_back(std::move(value));
        }
    }
    for (const CLI::App* group : command.get_subcommands([](const CLI::App* sub) { return sub->get_name().empty(); })) {
        AddOptions(*group, entry);
    }
}

void Walk(const CLI::App& command, const std::string& path, std::vector<CommandEntry>& entries) {
    CommandEntry entry{path, {}, {}, {}};
    const auto named = command.get_subcommands([](const CLI::App* sub) { return !sub->get_name().empty(); });
    for (const CLI::App* sub : named) {
        entry.commands.push_back(sub->get_name());
    }
    AddOptions(command, entry);
    entries.push_back(std::move(entry));
    for (const CLI::App* sub : named) {
        Walk(*sub, path + "/" + sub->get_name(), entries);
    }
}

std::string Join(const std::vector<std::string>& words, std::string_view separator) {
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty()) {
            text.append(separator);
        }
        text.append(word);
    }
    return text;
}

// The case patterns "path:option" (global options: any path) of one value option.
std::string ValuePatterns(const std::string& path, const ValueOption& option, bool global) {
    std::vector<std::string> patterns;
    for (const std::string& name : option.names) {
        patterns.push_back((global ? std::string("*") : "'" + path + "'") + ":" + name);
    }
    return Join(patterns, "|");
}

// The parts both shells share, in each one's spelling.
struct Spelling {
    std::string header;
    std::string pathLoop; // sets cmdpath from the words before the cursor
    std::string files;    // completes file names
    std::string words;    // prefix of a word list offer, the list follows
    std::string wordsEnd; // its end
    std::string footer;
};

std::string Script(const std::vector<CommandEntry>& entries, const Spelling& spelling) {
    std::vector<std::string> paths;
    for (const CommandEntry& entry : entries) {
        if (!entry.path.empty()) {
            paths.push_back("'" + entry.path + "'");
        }
    }
    std::string script = spelling.header;
    script += "    local cmdpath='' word i\n";
    script += spelling.pathLoop;
    script += "        case \"${cmdpath}/${word}\" in\n";
    script += "            " + Join(paths, "|") + ") cmdpath=\"${cmdpath}/${word}\" ;;\n";
    script += "        esac\n    done\n";
    script += "    case \"${cmdpath}:${prev}\" in\n";
    // A command's own options first: one may share a name with a global one.
    for (std::size_t pass = 0; pass < 2; ++pass) {
        for (const CommandEntry& entry : entries) {
            const bool global = entry.path.empty();
            if (global != (pass == 1)) {
                continue;
            }
            for (const ValueOption& option : entry.valueOpts) {
                script += "        " + ValuePatterns(entry.path, option, global) + ") ";
                if (option.file) {
                    script += spelling.files;
                } else if (!option.values.empty()) {
                    script += spelling.words + Join(option.values, " ") + spelling.wordsEnd;
                }
                script += "return ;;\n";
            }
        }
    }
    script += "    esac\n";
    // After a command: its subcommands and options, and the global options but the help flag,
    // which every command has of its own.
    std::vector<std::string> globalOptions;
    for (const std::string& name : entries.front().options) {
        if (name != "-h" && name != "--help") {
            globalOptions.push_back(name);
        }
    }
    script += "    case \"${cmdpath}\" in\n";
    for (const CommandEntry& entry : entries) {
        std::vector<std::string> words = entry.commands;
        words.insert(words.end(), entry.options.begin(), entry.options.end());
        if (!entry.path.empty()) {
            words.insert(words.end(), globalOptions.begin(), globalOptions.end());
        }
        script += "        '" + entry.path + "') " + spelling.words + Join(words, " ") + spelling.wordsEnd + ";;\n";
    }
    script += "    esac\n";
    script += spelling.footer;
    return script;
}

const Spelling kBash = {
    "# bash completion for vorkalctl (generated by `vorkalctl --completion bash`)\n"
    "_vorkalctl() {\n"
    "    local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
    "    COMPREPLY=()\n",
    "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
    "        word=\"${COMP_WORDS[i]}\"\n",
    "COMPREPLY=($(compgen -f -- \"$cur\")); ",
    "COMPREPLY=($(compgen -W '",
    "' -- \"$cur\")); ",
    "}\n"
    "complete -o filenames -F _vorkalctl vorkalctl\n",
};

// zsh: `words` holds the command line from index 1, CURRENT the cursor's word; `path` is a
// special parameter there, hence cmdpath in both.
const Spelling kZsh = {
    "#compdef vorkalctl\n"
    "# zsh completion for vorkalctl (generated by `vorkalctl --completion zsh`)\n"
    "_vorkalctl() {\n"
    "    local prev=\"${words[CURRENT-1]}\"\n",
    "    for ((i = 2; i < CURRENT; i++)); do\n"
    "        word=\"${words[i]}\"\n",
    "_files; ",
    "compadd -- ",
    "; ",
    "}\n"
    "_vorkalctl \"$@\"\n",
};

} // namespace

std::string CompletionScript(const CLI::App& app, std::string_view shell) {
    std::vector<CommandEntry> entries;
    Walk(app, "", entries);
    if (shell == "bash") {
        return Script(entries, kBash);
    }
    if (shell == "zsh") {
        return Script(entries, kZsh);
    }
    throw std::invalid_argument("no completion for the shell " + std::string(shell));
}

} // namespace Vorkalctl
