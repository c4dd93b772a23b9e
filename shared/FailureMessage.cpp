#include "shared/FailureMessage.h"

#include "platform/Platform.h"
#include "shared/FailureCollector.h"
#include "shared/FailureLine.h"
#include "shared/Logger.h"

namespace Shared {

namespace {

// Digits of `value` in `base`, most significant first, upper-case letters above 9, after a
// minus sign when `negative`.
std::u16string Digits(std::uint32_t value, std::uint32_t base, bool negative = false) {
    char16_t buffer[33];
    char16_t* begin = buffer;
    if (negative) {
        *begin++ = u'-';
    }
    return std::u16string(buffer, WriteDigits(begin, value, base));
}

struct ThreadFailureSlot {
    ThreadFailure failure;
    bool present = false;
};
thread_local ThreadFailureSlot lastFailure;
thread_local std::uint64_t failuresLogged = 0;
thread_local FailureCollector* innermostCollector = nullptr;
// Set and restored around every display the walk visits.
VORKAL_FAST_TLS thread_local std::optional<std::uint32_t> currentDisplay;

// Keeps the parts of a failure as the thread's last one. When a text cannot be copied the
// failure is still kept, with the code and without that text: the log line itself is the
// Logger's, which never throws either.
void KeepLastFailure(std::u16string_view operation, std::uint32_t code, std::u16string_view description) noexcept {
    ThreadFailureSlot& slot = lastFailure;
    ++failuresLogged;
    slot.present = true;
    slot.failure.code = code;
    slot.failure.display = currentDisplay;
    try {
        slot.failure.operation.assign(operation);
    } catch (...) {
        slot.failure.operation.clear();
    }
    try {
        slot.failure.description.assign(description);
    } catch (...) {
        slot.failure.description.clear();
    }
}

// Reads "hex digits" at `at`; false when there are none or too many for 32 bits.
bool ReadHex(std::string_view text, std::size_t& at, std::uint32_t& value) {
    const std::size_t start = at;
    value = 0;
    for (; at < text.size() && at - start < 9; ++at) {
        const char c = text[at];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) {
            break;
        }
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return at > start && at - start <= 8;
}

} // namespace

std::u16string FailureMessage(std::u16string_view operation, std::uint32_t code, std::u16string_view description) {
    std::u16string text;
    text.reserve(operation.size() + description.size() + 56);
    text.append(operation).append(u". Failed with error code: 0x").append(Digits(code, 16));
    text.append(u". ErrorMessage: ").append(description);
    return text;
}

// A log line "yyyy-MM-dd HH:mm:ss |Error| Op. Failed with error code: 0xC. ErrorMessage: D".
bool ParseFailureLine(std::string_view line, ThreadFailure& parts) {
    constexpr std::string_view kKind = " |Error| ";
    constexpr std::string_view kFailed = ". Failed with error code: 0x";
    constexpr std::string_view kMessage = ". ErrorMessage: ";
    constexpr std::size_t kTimeLength = 19;
    if (line.size() < kTimeLength + kKind.size() || line.substr(kTimeLength, kKind.size()) != kKind) {
        return false;
    }
    const std::string_view message = line.substr(kTimeLength + kKind.size());
    const std::size_t failed = message.find(kFailed);
    if (failed == std::string_view::npos) {
        return false;
    }
    std::size_t at = failed + kFailed.size();
    std::uint32_t code = 0;
    if (!ReadHex(message, at, code) || message.substr(at, kMessage.size()) != kMessage) {
        return false;
    }
    parts.operation = Platform::Utf8ToUtf16(message.substr(0, failed));
    parts.code = code;
    parts.description = Platform::Utf8ToUtf16(message.substr(at + kMessage.size()));
    return true;
}

FailureCollector::FailureCollector() noexcept : outer_(innermostCollector) {
    innermostCollector = this;
}

FailureCollector::~FailureCollector() {
    innermostCollector = outer_;
}

void FailureCollector::KeepInEach(std::u16string_view operation, std::uint32_t code,
                                  std::u16string_view description) noexcept {
    for (FailureCollector* collector = innermostCollector; collector != nullptr; collector = collector->outer_) {
        try {
            collector->failures_.push_back(
                {std::u16string(operation), code, std::u16string(description), currentDisplay});
        } catch (...) { // NOLINT(bugprone-empty-catch): left out, as FailureCollector.h says
        }
    }
}

FailureDisplay::FailureDisplay(std::uint32_t targetId) noexcept : outer_(currentDisplay) {
    currentDisplay = targetId;
}

FailureDisplay::~FailureDisplay() {
    currentDisplay = outer_;
}

void LogFailure(std::u16string_view operation, std::uint32_t code, std::u16string_view description) {
    KeepLastFailure(operation, code, description);
    FailureCollector::KeepInEach(operation, code, description);
    Logger::Instance().Error(FailureMessage(operation, code, description));
}

const ThreadFailure* LastFailure() noexcept {
    const ThreadFailureSlot& slot = lastFailure;
    return slot.present ? &slot.failure : nullptr;
}

void ClearLastFailure() noexcept {
    lastFailure.present = false;
}

std::uint64_t FailuresLogged() noexcept {
    return failuresLogged;
}

void LogNotice(std::u16string_view operation, std::u16string_view notice) {
    std::u16string text;
    text.reserve(operation.size() + notice.size() + 2);
    text.append(operation).append(u". ").append(notice);
    Logger::Instance().Info(text);
}

std::u16string ToDecimal(std::uint32_t value) {
    return Digits(value, 10);
}

std::u16string ToDecimal(std::int32_t value) {
    if (value >= 0) {
        return Digits(static_cast<std::uint32_t>(value), 10);
    }
    // Negated in unsigned arithmetic, so the most negative value needs no special case.
    return Digits(0u - static_cast<std::uint32_t>(value), 10, true);
}

} // namespace Shared
