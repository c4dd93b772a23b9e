// The library's log lines on the console, under the user's control. The library writes each
// line to standard output (and to its log file, which this leaves alone); while a session runs,
// the process's standard output is taken into a file of the tool's own, and Forward hands the
// lines written since to standard error, so that standard output holds the command's document
// alone in both modes; none with --quiet; the Error lines in bright red when colour is on. The
// notice of an adapter without displays is taken out: the tool tells that in a line of its own.
//
// Threads: the main thread only, like the rest of the tool.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace Vorkalctl {

enum class ColorChoice { Auto, Always, Never };

// Whether text for `toError`'s stream (standard error, else standard output) is coloured:
// always, never, or in auto only on a terminal that shows colour, without NO_COLOR set and with
// TERM other than "dumb".
bool UseColor(ColorChoice choice, bool toError);

// "\x1B[91m" text "\x1B[0m" when `color`, else the text; yellow for a warning.
std::string InRed(std::string_view text, bool color);
std::string InYellow(std::string_view text, bool color);

// Whether the tool's own lines on standard error (its failures and warnings) are coloured as the
// library's are: set by main from --color once the command line is read, off until then.
void SetMessageColor(bool color);
bool MessageColor();

class LibraryOutput {
public:
    struct Options {
        bool quiet = false; // drop the lines
        ColorChoice color = ColorChoice::Auto;
    };
    // Takes standard output; active() tells whether that succeeded (lines then go straight to
    // standard output, as the library writes them).
    explicit LibraryOutput(Options options);
    // Forwards what is left and gives standard output back.
    ~LibraryOutput();
    LibraryOutput(const LibraryOutput&) = delete;
    LibraryOutput& operator=(const LibraryOutput&) = delete;

    bool active() const { return saved_ >= 0; }
    // Hands on the lines written since the last call.
    void Forward();
    // Leaves the next Error line of this message (Shared::FailureMessage's text, after the
    // entry's time and kind) off the console, for a failure the tool reports itself in other
    // words; the log file keeps it.
    void Withhold(std::string message);
    // Writes `text` to the real standard output now, after the library's lines so far.
    bool WriteToOutput(std::string_view text);

private:
    void Take();
    void GiveBack();

    Options options_;
    bool color_;
    std::filesystem::path capture_;
    std::uintmax_t read_ = 0;
    int saved_ = -1;
    std::string withheld_;
};

} // namespace Vorkalctl
