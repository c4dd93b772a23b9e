// Every failure the library logs on one thread during a stretch of its work, in order: for the
// callers that must tell one failure of an operation from another (the set call's own line from
// the lines of its preparatory reads), where the thread's last failure keeps only the last.
// Internal to the library.
//
// Threads: a collector sees the failures of the thread that made it, and is made and destroyed
// on that thread; collectors nest, each seeing the failures logged while it lives.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "shared/FailureMessage.h"

namespace Shared {

class FailureCollector final {
public:
    FailureCollector() noexcept;
    ~FailureCollector();
    FailureCollector(const FailureCollector&) = delete;
    FailureCollector& operator=(const FailureCollector&) = delete;

    // The failures logged since construction, oldest first. A failure that cannot be kept for
    // lack of memory is left out (the log line itself is still written).
    const std::vector<ThreadFailure>& Failures() const noexcept { return failures_; }

    // LogFailure's: keeps the failure in every collector of the calling thread.
    static void KeepInEach(std::u16string_view operation, std::uint32_t code, std::u16string_view description) noexcept;

private:
    FailureCollector* outer_;
    std::vector<ThreadFailure> failures_;
};

// Names the display the calling thread works on while it lives: every failure the thread logs
// meanwhile carries its target id (ThreadFailure::display), so that a host can name each display
// an operation failed on, whatever its message says. The display walk sets one around the reads
// and the visit of each display. Scopes nest; the innermost names the display.
class FailureDisplay final {
public:
    explicit FailureDisplay(std::uint32_t targetId) noexcept;
    ~FailureDisplay();
    FailureDisplay(const FailureDisplay&) = delete;
    FailureDisplay& operator=(const FailureDisplay&) = delete;

private:
    std::optional<std::uint32_t> outer_;
};

} // namespace Shared
