// Reading back the failure lines of the log file: the one parser of the line FailureMessage.h
// writes (and the Logger stamps with its time and kind), beside its writer. Internal to the
// library: Wrapper's diagnostics read the log with it.
#pragma once

#include <string_view>

#include "shared/FailureMessage.h"

namespace Shared {

// One line of the log file, UTF-8 without its line end: "yyyy-MM-dd HH:mm:ss |Error| " and then
// FailureMessage(operation, code, description). Gives the three parts, or false for any other
// line (another kind, a code of no or more than 8 hexadecimal digits).
bool ParseFailureLine(std::string_view line, ThreadFailure& parts);

} // namespace Shared
