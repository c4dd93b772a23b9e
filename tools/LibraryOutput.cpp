/*
 * Log lines that reach standard output are caught in a temporary file and copied to standard
 * error, filtered, escaped and coloured on the way. Take starts the capture, Forward copies on
 * from the offset in read_, and GiveBack ends it. saved_ is both what the real output is restored
 * from and what active() tests, so whoever restores the output also sets it to -1. Forward runs
 * before each restore, because Take starts again at offset 0.
 */
#include "tools/LibraryOutput.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <system_error>

#include "platform/Platform.h"
#include "tools/Commands.h"

namespace Vorkalctl {

namespace {

// The library's notice for an adapter whose display enumeration found none, as it logs it after
// the entry's time stamp ("yyyy-MM-dd HH:mm:ss").
constexpr std::string_view kNoDisplaysNotice = " |Info| GetDisplaysInfo. No Displays found";
constexpr std::string_view kErrorKind = " |Error| ";
constexpr std::size_t kTimeLength = 19;

bool EntryIs(std::string_view line, std::string_view kind) {
    // The length is tested first, as substr throws when its start lies past the end of a short
    // line.
    return line.size() >= kTimeLength + kind.size() && line.substr(kTimeLength, kind.size()) == kind;
}

} // namespace

bool UseColor(ColorChoice choice, bool toError) {
    if (choice != ColorChoice::Auto) {
        return choice == ColorChoice::Always;
    }
    const std::optional<std::u16string> noColor = Platform::GetEnvironmentValue("NO_COLOR");
    const std::optional<std::u16string> term = Platform::GetEnvironmentValue("TERM");
    // NO_COLOR counts only with a value: set but empty, it leaves colour on.
    if ((noColor && !noColor->empty()) || (term && *term == u"dumb")) {
        return false;
    }
    return Platform::IsColourTerminal(toError ? Platform::StandardStream::Error : Platform::StandardStream::Output);
}

std::string InRed(std::string_view text, bool color) {
    return color ? "\x1B[91m" + std::string(text) + "\x1B[0m" : std::string(text);
}

std::string InYellow(std::string_view text, bool color) {
    return color ? "\x1B[93m" + std::string(text) + "\x1B[0m" : std::string(text);
}

namespace {
bool messageColor = false; // the main thread only
} // namespace

void SetMessageColor(bool color) {
    messageColor = color;
}

bool MessageColor() {
    return messageColor;
}

LibraryOutput::LibraryOutput(Options options) : options_(options), color_(UseColor(options.color, true)) {
    std::random_device random;
    capture_ = std::filesystem::temp_directory_path() / ("vorkalctl-console-" + std::to_string(random()) + ".txt");
    Take();
}

LibraryOutput::~LibraryOutput() {
    // The last lines are read from the capture file before it is removed. The error_code overload
    // keeps a failed removal from throwing out of the destructor.
    GiveBack();
    std::error_code ignored;
    std::filesystem::remove(capture_, ignored);
}

void LibraryOutput::Take() {
    saved_ = Platform::RedirectStandardOutputToFile(capture_.u16string());
    read_ = 0;
}

void LibraryOutput::GiveBack() {
    if (!active()) {
        return;
    }
    Forward();
    Platform::RestoreStandardOutput(saved_);
    saved_ = -1;
}

void LibraryOutput::Forward() {
    if (!active()) {
        return;
    }
    // Binary mode keeps read_ a true byte offset, whatever line ends the file holds.
    std::ifstream in(capture_, std::ios::binary);
    if (!in || !in.seekg(static_cast<std::streamoff>(read_))) {
        return;
    }
    std::string text;
    for (std::string line; std::getline(in, line);) {
        if (in.eof()) {
            break; // a line not ended yet waits for the next call
        }
        // The '\r' still counts here: "abc\r\n" moves the offset by 5. An unfinished line broke
        // out above without moving it, so it is read again whole.
        read_ += line.size() + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Tested before quiet, so that the message is used up even when nothing is shown. It is
        // cleared after one match, and a later equal line appears.
        if (!withheld_.empty() && EntryIs(line, kErrorKind) &&
            line.compare(kTimeLength + kErrorKind.size(), std::string::npos, withheld_) == 0) {
            withheld_.clear();
            continue;
        }
        if (options_.quiet ||
            (EntryIs(line, kNoDisplaysNotice) && line.size() == kTimeLength + kNoDisplaysNotice.size())) {
            continue;
        }
        // Escaping comes before colouring, which would otherwise have its own escape sequences
        // made visible.
        line = EscapeControls(line);
        text += (EntryIs(line, kErrorKind) ? InRed(line, color_) : line) + "\n";
    }
    if (text.empty()) {
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void LibraryOutput::Withhold(std::string message) {
    withheld_ = std::move(message);
}

bool LibraryOutput::WriteToOutput(std::string_view text) {
    const bool wasActive = active();
    if (wasActive) {
        Forward();
        Platform::RestoreStandardOutput(saved_);
        saved_ = -1;
    }
    // The flush is part of the result, since a buffered write may fail only there.
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    if (wasActive) {
        Take();
    }
    return written;
}

} // namespace Vorkalctl
