// The document a command fills, and its two renderings: aligned text and JSON.
#include "tools/Commands.h"

#include "platform/Platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace Vorkalctl {

namespace {

// Columns are aligned by code points, so a non-ASCII name does not push its row out of line.
std::size_t TextWidth(std::string_view utf8) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a two-byte "é" is
    // one column wide. A character that a terminal draws two cells wide also counts as one.
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void Pad(std::string& out, std::size_t count) {
    out.append(count, ' ');
}

constexpr std::size_t kGap = 2;

// `utf8` cut to at most `width` characters, the last of them "…" when anything was cut.
std::string CutToWidth(const std::string& utf8, std::size_t width) {
    if (TextWidth(utf8) <= width || width == 0) {
        return utf8;
    }
    std::size_t kept = 0;
    std::size_t end = 0;
    for (; end < utf8.size(); ++end) {
        // Stops at the first byte of the character that no longer fits, so no sequence is split.
        // "abcdef" at width 4 keeps "abc", stops at "d" and becomes "abc…".
        if ((static_cast<unsigned char>(utf8[end]) & 0xC0) != 0x80 && kept++ == width - 1) {
            break;
        }
    }
    return utf8.substr(0, end) + "\u2026";
}

// Narrows the widest columns of `shown` until the line fits `limit`, none below `floor`.
void Narrow(std::vector<std::size_t>& widths, const std::vector<std::size_t>& shown,
            const std::vector<std::size_t>& floor, std::size_t limit) {
    // The gaps between columns count towards the line: three shown columns start at 4. With none
    // shown the total is 0, so the loop never reaches shown.front().
    std::size_t total = shown.empty() ? 0 : kGap * (shown.size() - 1);
    for (const std::size_t c : shown) {
        total += widths[c];
    }
    while (total > limit) {
        std::size_t widest = shown.front();
        for (const std::size_t c : shown) {
            // The column with the most room above its floor gives way, which need not be the
            // widest: widths 20 and 12 with floors 15 and 4 leave 5 and 8, so the second shrinks
            // first. On a tie the earlier column does.
            if (widths[c] - floor[c] > widths[widest] - floor[widest]) {
                widest = c;
            }
        }
        if (widths[widest] == floor[widest]) {
            return; // the headings alone are wider
        }
        --widths[widest];
        --total;
    }
}

// Works in three steps: measure each column over its heading and all cells, narrow if a text width
// is set, then print. The rows are measured before the first line is written because each line
// needs the final widths.
void AppendTable(std::string& out, const Table& table) {
    const std::vector<Column>& columns = table.columns();
    std::vector<std::size_t> widths(columns.size());
    // A column is right-aligned only when every cell in it is numeric. Without rows nothing proves
    // that, so the headings of an empty table stand to the left.
    std::vector<bool> rightAligned(columns.size(), !table.rows().empty());
    std::vector<std::size_t> shown;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (table.InText(c)) {
            shown.push_back(c);
        }
        widths[c] = TextWidth(columns[c].heading);
        for (const std::vector<Cell>& row : table.rows()) {
            widths[c] = std::max(widths[c], TextWidth(row[c].text()));
            rightAligned[c] = rightAligned[c] && row[c].numeric();
        }
    }
    if (const std::optional<std::size_t> limit = table.textWidth()) {
        std::vector<std::size_t> floor(columns.size());
        for (std::size_t c = 0; c < columns.size(); ++c) {
            // A column not named for narrowing has its full width as floor and so never shrinks.
            // The others stop at their heading, which therefore stays readable.
            floor[c] = table.Narrowed(c) ? std::max<std::size_t>(TextWidth(columns[c].heading), 2) : widths[c];
        }
        Narrow(widths, shown, floor, *limit);
    }
    // Headings and rows go through the same function, so both get the same cut and alignment. In a
    // column that was not narrowed the cut changes nothing.
    auto appendLine = [&](auto&& textAt) {
        std::string line;
        for (const std::size_t c : shown) {
            const std::string text = CutToWidth(textAt(c), widths[c]);
            const std::size_t padding = widths[c] - TextWidth(text);
            if (c != shown.front()) {
                Pad(line, kGap);
            }
            if (rightAligned[c]) {
                Pad(line, padding);
                line += text;
            } else {
                line += text;
                Pad(line, padding);
            }
        }
        // Drops the padding after the last text. For a line of blanks alone, npos + 1 is 0 and the
        // line becomes empty.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line;
        out += '\n';
    };
    const std::optional<std::size_t> headingLine = table.headingLine();
    if (!headingLine) {
        appendLine([&](std::size_t c) -> const std::string& { return columns[c].heading; });
    }
    const std::string* lastHeading = nullptr;
    for (const std::vector<Cell>& row : table.rows()) {
        // Each row is compared only with the one before it, so rows of a group must stand
        // together: A, B, A gives three groups, with the A heading twice.
        if (headingLine && (lastHeading == nullptr || *lastHeading != row[*headingLine].text())) {
            out += lastHeading == nullptr ? "" : "\n"; // a blank line between the groups
            // Points into the table's own rows, which stay unchanged while this runs.
            lastHeading = &row[*headingLine].text();
            const std::string heading = columns[*headingLine].heading + " " + *lastHeading;
            out += (table.textWidth() ? CutToWidth(heading, *table.textWidth()) : heading) + "\n";
            appendLine([&](std::size_t c) -> const std::string& { return columns[c].heading; });
        }
        appendLine([&](std::size_t c) -> const std::string& { return row[c].text(); });
    }
    // The loop above prints the column headings per group, so a grouped table without rows would
    // otherwise print nothing at all.
    if (headingLine && table.rows().empty()) {
        appendLine([&](std::size_t c) -> const std::string& { return columns[c].heading; });
    }
}

void AppendRecord(std::string& out, const Record& record) {
    // The values start in one column, set by the longest heading. They are neither cut nor
    // narrowed, whatever their length.
    std::size_t width = 0;
    for (const auto& [column, cell] : record.fields()) {
        width = std::max(width, TextWidth(column.heading));
    }
    for (const auto& [column, cell] : record.fields()) {
        out += column.heading;
        Pad(out, width - TextWidth(column.heading) + kGap);
        out += cell.text();
        out += '\n';
    }
}

} // namespace

// Makes text printable on one line: newlines, tabs and escape characters come out as visible
// codes, and so do bytes that are not valid UTF-8. Backslashes already in the text stay as they
// are, so the result cannot be turned back for certain.
std::string EscapeControls(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    char escape[8];
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F) {
                std::snprintf(escape, sizeof escape, "\\x%02X", byte);
                out += escape;
            } else {
                out += static_cast<char>(byte);
            }
            continue;
        }
        // The sequence its lead byte announces, taken whole only when the platform's
        // conversion gives it back unchanged (no stray, overlong or cut sequence).
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        const std::string_view sequence = utf8.substr(i, length);
        // A stray continuation byte has length 1 and fails at once. Only the first byte of a bad
        // sequence is escaped, and reading goes on at the next: the bytes E2 41 give "\xE2A", so
        // the letter is not lost.
        if (length == 1 || sequence.size() < length ||
            Platform::Utf16ToUtf8(Platform::Utf8ToUtf16(sequence)) != sequence) {
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
            continue;
        }
        if (byte == 0xC2 && static_cast<unsigned char>(sequence[1]) <= 0x9F) {
            // U+0080 to U+009F, the C1 controls (a terminal takes U+009B as CSI).
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned char>(sequence[1]));
            out += escape;
        } else {
            out += sequence;
        }
        // The loop's own increment steps over the last byte of the sequence.
        i += length - 1;
    }
    return out;
}

std::string UtcTimeNow() {
    using namespace std::chrono;
    // Date and time both come from this one reading, so midnight cannot fall between them.
    // Rounding down to milliseconds first makes the last field a whole number from 0 to 999.
    const auto now = floor<milliseconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date(day);
    const hh_mm_ss<milliseconds> time(now - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return text;
}

nlohmann::ordered_json WithTime(const nlohmann::ordered_json& line) {
    // ordered_json keeps the order of insertion, so the time stands first. A "Time" already in the
    // line would replace this value but keep its place.
    nlohmann::ordered_json stamped = {{"Time", UtcTimeNow()}};
    for (const auto& [key, value] : line.items()) {
        stamped[key] = value;
    }
    return stamped;
}

std::string JsonText(const nlohmann::ordered_json& value, int indent) {
    // The replace handler writes U+FFFD for invalid UTF-8, where the default would throw. Other
    // non-ASCII characters are written as they are.
    return value.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// ---- Cell -----------------------------------------------------------------------------------

Cell::Cell(nlohmann::ordered_json json, std::string text, bool numeric)
    : json_(std::move(json)), text_(std::move(text)), numeric_(numeric) {}

Cell Cell::Number(std::uint64_t value) {
    return Cell(value, std::to_string(value), true);
}

Cell Cell::Signed(std::int64_t value) {
    return Cell(value, std::to_string(value), true);
}

// Only the text is hexadecimal: 255 shows as "0xFF" in a table and stays the number 255 in JSON.
Cell Cell::Hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return Cell(value, text, true);
}

Cell Cell::Flag(bool value) {
    return Cell(value, value ? "yes" : "no", false);
}

Cell Cell::Text(std::u16string_view value) {
    return Text(std::string_view(Platform::Utf16ToUtf8(value)));
}

// JSON gets the value unchanged, since its writer does its own escaping; only the text for the
// terminal has its control characters made visible.
Cell Cell::Text(std::string_view utf8Value) {
    return Cell(std::string(utf8Value), EscapeControls(utf8Value), false);
}

// A missing value is null in JSON and "-" in text, which keeps it apart from an empty string.
Cell Cell::Text(const std::optional<std::u16string>& value) {
    return value ? Text(std::u16string_view(*value)) : Cell(nullptr, "-", false);
}

// The text is taken as given, without EscapeControls, so a caller passing foreign text has to
// escape it first.
Cell Cell::Json(nlohmann::ordered_json value, std::string text) {
    return Cell(std::move(value), std::move(text), false);
}

// ---- Table, Record --------------------------------------------------------------------------

Table::Table(std::vector<Column> columns) : columns_(std::move(columns)) {}

void Table::AddRow(std::vector<Cell> row) {
    // AppendTable and ToJson index cells and columns by the same number without a check of their
    // own, so a short row would be read past its end.
    if (row.size() != columns_.size()) {
        throw std::logic_error("table row of " + std::to_string(row.size()) + " cells for " +
                               std::to_string(columns_.size()) + " columns");
    }
    rows_.push_back(std::move(row));
}

// An unknown key is a mistake in the calling code, hence logic_error. Where two columns share a
// key, the first is found.
std::size_t Table::ColumnOf(const std::string& key) const {
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        if (columns_[c].key == key) {
            return c;
        }
    }
    throw std::logic_error("the table has no column " + key);
}

void Table::ShowAsHeadingLine(const std::string& key) {
    headingLine_ = ColumnOf(key);
}

// Affects the text only; ToJson still writes the column.
void Table::LeaveOutOfText(const std::string& key) {
    leftOut_.push_back(ColumnOf(key));
}

// A second call replaces the width but adds to the narrowed columns.
void Table::FitText(std::size_t columns, const std::vector<std::string>& narrowed) {
    textWidth_ = columns;
    for (const std::string& key : narrowed) {
        narrowed_.push_back(ColumnOf(key));
    }
}

bool Table::Narrowed(std::size_t column) const {
    return std::find(narrowed_.begin(), narrowed_.end(), column) != narrowed_.end();
}

bool Table::InText(std::size_t column) const {
    // Without a heading line the optional is empty and differs from every column number, so the
    // first test then leaves nothing out.
    return column != headingLine_ && std::find(leftOut_.begin(), leftOut_.end(), column) == leftOut_.end();
}

Record& Record::Add(Column column, Cell cell) {
    fields_.emplace_back(std::move(column), std::move(cell));
    return *this;
}

// ---- Document -------------------------------------------------------------------------------

void Document::Add(std::string key, Table table) {
    sections_.push_back({std::move(key), std::move(table)});
}

void Document::Add(std::string key, Record record) {
    sections_.push_back({std::move(key), std::move(record)});
}

nlohmann::ordered_json Document::ToJson() const {
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    for (const Section& section : sections_) {
        // Creates the member on first use. A second section with the same key would overwrite the
        // first here, while ToText would print both.
        nlohmann::ordered_json& member = document[section.key];
        if (const Table* table = std::get_if<Table>(&section.content)) {
            member = nlohmann::ordered_json::array();
            for (const std::vector<Cell>& row : table->rows()) {
                nlohmann::ordered_json object = nlohmann::ordered_json::object();
                // Goes over all columns, including those the text leaves out or shows as a heading
                // line. A table without rows remains an empty array.
                for (std::size_t c = 0; c < row.size(); ++c) {
                    object[table->columns()[c].key] = row[c].json();
                }
                member.push_back(std::move(object));
            }
        } else {
            member = nlohmann::ordered_json::object();
            for (const auto& [column, cell] : std::get<Record>(section.content).fields()) {
                member[column.key] = cell.json();
            }
        }
    }
    return document;
}

std::string Document::ToText() const {
    std::string out;
    for (const Section& section : sections_) {
        // A lone section needs no title; with several, each gets its key as title and a blank line
        // separates it from the one before.
        if (sections_.size() > 1) {
            if (!out.empty()) {
                out += '\n';
            }
            out += section.key + ":\n";
        }
        if (const Table* table = std::get_if<Table>(&section.content)) {
            AppendTable(out, *table);
        } else {
            AppendRecord(out, std::get<Record>(section.content));
        }
    }
    return out;
}

} // namespace Vorkalctl
