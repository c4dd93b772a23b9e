/*
 * Gives the listed commands a closing block of sample command lines in their help. A static table
 * pairs a command path, its words split by spaces, with sample lines split by newlines.
 * AddExamples turns an entry's text into an indented block, has Find walk the path down the CLI11
 * command tree, and sets the block as the footer of the command it reaches. The subcommands must
 * be registered on the app before AddExamples runs, since the lookup happens at once.
 */
#include "tools/Examples.h"

#include <stdexcept>
#include <string>

#include "tools/Commands.h"

namespace Vorkalctl {
namespace {

struct Examples {
    // Single spaces only: two in a row would make Find look up an empty word.
    const char* path; // the command's words after "vorkalctl"
    // Has no newline at the end, which would add a blank line to the help.
    const char* text; // one example per line, each with what it does
};

// Each line: the command, then what it does. Every one runs on both shipped machines
// (examples/scenarios/), as the tests check: there adapter 0 has the panel 4352 and the monitor
// 4353 (which takes every scaling type and several encodings), adapter 1 no display, so
// --adapter defaults to 0.
const Examples kExamples[] = {
    {"adapters", "vorkalctl adapters\n"
                 "vorkalctl --json adapters                 # the same as one JSON document\n"
                 "vorkalctl --sim machine.json adapters     # on the simulated VorkalLib"},
    {"displays", "vorkalctl displays\n"
                 "vorkalctl --json -o displays.json displays"},
    {"scaling caps", "vorkalctl scaling caps --display 4352\n"
                     "vorkalctl scaling caps --adapter 0 --display 4352"},
    {"scaling get", "vorkalctl scaling get --display 4352\n"
                    "vorkalctl --json scaling get --adapter 0 --display 4352"},
    {"scaling set", "vorkalctl scaling set --display 4352 --type centered\n"
                    "vorkalctl scaling set --display 4353 --type custom --x 90 --y 90\n"
                    "vorkalctl scaling set --display 4352 --type 0x10 --force   # a type the display does not list"},
    {"output-format get", "vorkalctl output-format get --display 4352"},
    {"output-format set", "vorkalctl output-format set --display 4352 --bpc color-depth-flag2\n"
                          "vorkalctl output-format set --display 4353 --encoding color-model1"},
    {"output-format reset", "vorkalctl output-format reset --display 4352"},
    {"power caps", "vorkalctl power caps\n"
                   "vorkalctl --json power caps --adapter 0"},
    {"power get", "vorkalctl power get --feature fbc\n"
                  "vorkalctl power get --feature psr --source dc --plan power-saver"},
    {"power set", "vorkalctl power set --feature fbc --enable on\n"
                  "vorkalctl power set --feature psr --enable off --source dc"},
    {"dpst get", "vorkalctl dpst get\n"
                 "vorkalctl dpst get --source dc"},
    {"dpst set", "vorkalctl dpst set --enable on\n"
                 "vorkalctl dpst set --level 3\n"
                 "vorkalctl dpst set --epsm off --source dc"},
    {"lace get", "vorkalctl lace get"},
    {"lace set", "vorkalctl lace set --enable on\n"
                 "vorkalctl lace set --adapter 0 --enable off"},
    {"video fields", "vorkalctl video fields\n"
                     "vorkalctl --json video fields --adapter 0"},
    {"video get", "vorkalctl video get\n"
                  "vorkalctl video get --feature sharpness"},
    {"video set", "vorkalctl video set --feature sharpness Enable=on Value=40\n"
                  "vorkalctl video set Sharpness.Value=40 NoiseReduction.Level=3"},
    {"save", "vorkalctl save -o profile.json"},
    {"diff", "vorkalctl diff profile.json"},
    {"apply", "vorkalctl apply --dry-run profile.json   # what would change\n"
              "vorkalctl apply profile.json"},
    {"support", "vorkalctl support -o support.json --redact   # one file to send with a question"},
    {"report", "vorkalctl report\n"
               "vorkalctl --json -o report.json report"},
    {"record", "vorkalctl record -o machine.json\n"
               "vorkalctl record --redact -o machine.json   # without names and folders\n"
               "vorkalctl --sim machine.json report         # the recording, replayed"},
    {"watch", "vorkalctl watch --count 2                # two polls a second apart; Ctrl-C ends it sooner\n"
              "vorkalctl --json watch --interval 100 --count 5\n"
              "vorkalctl watch --apply profile.json --count 1   # applies it to the displays present"},
    {"help", "vorkalctl help power set\n"
             "vorkalctl help video"},
};

// Goes down one level per word, so "scaling caps" is looked up as "scaling" under the app and then
// "caps" under that. An empty path returns the app itself.
CLI::App* Find(CLI::App& app, const std::string& path) {
    CLI::App* command = &app;
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t end = path.find(' ', start);
        // For "power set" the first space is at 5, giving "power" from 0 with length 5; the second
        // search starts at 6, finds no space and takes the rest, "set".
        const std::string word = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        command = ChildCommand(*command, word);
        // Tested before the next pass, which would dereference the pointer.
        if (command == nullptr) {
            throw std::logic_error("examples for a command that is not there: " + path);
        }
        // After the last word the start moves to the end of the path to stop the loop; npos + 1
        // would wrap to 0 and begin the path again.
        start = end == std::string::npos ? path.size() : end + 1;
    }
    return command;
}

} // namespace

void AddExamples(CLI::App& app) {
    for (const Examples& examples : kExamples) {
        std::string footer = "Examples:";
        const std::string text = examples.text;
        std::size_t start = 0;
        // The loop leaves through the break at the last line, since a start after a newline is at
        // most the size. The <= lets an empty text pass once too, as one blank line.
        while (start <= text.size()) {
            const std::size_t end = text.find('\n', start);
            footer += "\n  " + text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
        // Setting a footer replaces the one before, so two table entries with the same path would
        // leave just the later one's examples.
        Find(app, examples.path)->footer(footer);
    }
}

} // namespace Vorkalctl
