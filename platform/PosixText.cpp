// The platform layer on POSIX systems (Linux, glibc): the environment and the system's text.
#include "platform/Platform.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace Platform {

std::optional<std::u16string> GetEnvironmentValue(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return Utf8ToUtf16(value);
}

bool SetEnvironmentValue(std::string_view name, std::u16string_view value) {
    return setenv(std::string(name).c_str(), Utf16ToUtf8(value).c_str(), 1) == 0;
}

std::vector<std::pair<std::string, std::u16string>> EnvironmentWithPrefix(std::string_view prefix) {
    std::vector<std::pair<std::string, std::u16string>> found;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view assignment(*entry);
        const std::size_t equals = assignment.find('=');
        if (equals != std::string_view::npos && equals >= prefix.size() &&
            assignment.substr(0, prefix.size()) == prefix) {
            found.emplace_back(std::string(assignment.substr(0, equals)), Utf8ToUtf16(assignment.substr(equals + 1)));
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::u16string CodePageToUtf16(std::string_view text) {
    return Utf8ToUtf16(text); // POSIX systems speak UTF-8
}

} // namespace Platform
