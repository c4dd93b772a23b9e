#include "tools/SupportFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/Platform.h"
#include "recorder/RecorderVariables.h"
#include "shared/Logger.h"

namespace Vorkalctl::Support {
namespace {

using Json = nlohmann::ordered_json;

// Reads at most this much of the log file's end, which is enough for kLogLines of the library's
// lines; a log file grows for a day.
constexpr std::streamoff kLogTail = std::streamoff{256} * 1024;

// The log file's last kLogLines lines, or why it cannot be read.
Json LogFile(const std::u16string& path) {
    Json log = {{"Path", Platform::Utf16ToUtf8(path)}, {"Lines", Json::array()}, {"ReadError", nullptr}};
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(std::filesystem::path(path), error);
    if (!std::filesystem::exists(status)) {
        log["ReadError"] = "does not exist (the library has written no line to it yet)";
        return log;
    }
    // A FIFO would wait for a writer, a device give no end: only a regular file is read.
    if (!std::filesystem::is_regular_file(status)) {
        log["ReadError"] = "is no regular file (the library appends to regular files only)";
        return log;
    }
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in) {
        log["ReadError"] = "cannot be opened";
        return log;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    const std::streamoff start = size > kLogTail ? size - kLogTail : 0;
    in.seekg(start);
    std::string text(static_cast<std::size_t>(size - start), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        begin = end + 1;
    }
    if (start > 0 && !lines.empty()) {
        lines.erase(lines.begin()); // begun mid-line
    }
    const std::size_t skip = lines.size() > kLogLines ? lines.size() - kLogLines : 0;
    for (std::size_t i = skip; i < lines.size(); ++i) {
        // The library writes UTF-8; a line a crash cut short is shown with U+FFFD.
        log["Lines"].push_back(Platform::Utf16ToUtf8(Platform::Utf8ToUtf16(lines[i])));
    }
    return log;
}

Json Environment(const std::vector<std::pair<std::string, std::u16string>>& variables) {
    Json environment = Json::object();
    for (const auto& [name, value] : variables) {
        environment[name] = Platform::Utf16ToUtf8(value);
    }
    return environment;
}

// Every string of `value`, names of members too, through `redact`.
void RedactStrings(Json& value, const std::function<std::string(const std::string&)>& redact) {
    if (value.is_string()) {
        value = redact(value.get<std::string>());
    } else if (value.is_array()) {
        for (Json& item : value) {
            RedactStrings(item, redact);
        }
    } else if (value.is_object()) {
        Json redacted = Json::object();
        for (auto& [key, member] : value.items()) {
            RedactStrings(member, redact);
            redacted[redact(key)] = std::move(member);
        }
        value = std::move(redacted);
    }
}

} // namespace

std::string WithoutFolders(const std::string& text) {
    // A path begins at a separator, a drive or "~" that no letter of a word precedes, and its
    // folders run to its last separator.
    static const std::regex kFolders(R"((^|[^\w.~-])(?:[A-Za-z]:|~)?[\\/](?:[^\\/\s"'<>|]*[\\/])*)");
    return std::regex_replace(text, kFolders, "$1");
}

std::string Build(const std::vector<VorkalApi::GfxAdapter>& adapters, const nlohmann::ordered_json& report,
                  const std::optional<std::string>& recording,
                  const std::vector<std::pair<std::string, std::u16string>>& environment, bool redact) {
    Json document = Json::object();
    document["Version"] = {
        {"ToolVersion", VORKALCTL_VERSION},
        {"LibraryVersion", Platform::Utf16ToUtf8(VorkalApi::Diagnostics::LibraryVersion())},
        {"Platform", Platform::Utf16ToUtf8(VorkalApi::Diagnostics::PlatformName())},
    };
    document["Redacted"] = redact;
    document["Report"] = report;
    document["LogFile"] = LogFile(Shared::Logger::Instance().LogFilePath());
    document["Environment"] = Environment(environment);
    if (redact) {
        std::vector<std::pair<std::string, std::string>> names;
        for (const VorkalApi::GfxAdapter& adapter : adapters) {
            if (adapter.Name && !adapter.Name->empty()) {
                names.emplace_back(Platform::Utf16ToUtf8(*adapter.Name),
                                   "Adapter " + std::to_string(adapter.AdapterIndex));
            }
        }
        // Longer names first, so that a name holding another is replaced whole.
        std::sort(names.begin(), names.end(),
                  [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
        RedactStrings(document, [&names](const std::string& text) {
            std::string redacted = WithoutFolders(text);
            for (const auto& [name, replacement] : names) {
                for (std::size_t at = redacted.find(name); at != std::string::npos;
                     at = redacted.find(name, at + replacement.size())) {
                    redacted.replace(at, name.size(), replacement);
                }
            }
            return redacted;
        });
        if (document["Report"].contains("Adapters")) {
            for (Json& adapter : document["Report"]["Adapters"]) {
                adapter["AdapterId"] = {
                    {"LowPart", VKLREC_REDACTED_ADAPTER_ID(adapter["AdapterIndex"].get<std::uint32_t>())},
                    {"HighPart", 0}};
            }
        }
    }
    document["Recording"] = recording ? Json::parse(*recording) : Json(nullptr);
    return document.dump(2) + "\n";
}

} // namespace Vorkalctl::Support
