// The log lines one public operation must write for the answers it was given, derived from the
// simulator's journal of its vendor calls: for each failed call the line of the caller that
// made it (two where the failure tables say so), the notices of empty enumerations and null
// adapters, and nothing for a 0x40000009 that the retry of the device properties read absorbs.
#pragma once

#include <cstdint>
#include <vector>

#include "support/HostSession.h"
#include "support/LogCapture.h"
#include "support/SimEnvironment.h"

namespace Soak {

// `adapterTable`: the wrapper's adapter handles just before the operation (GetDisplaysInfo
// walks it, telling null entries by a notice).
std::vector<TestSupport::LogLine> ExpectedLines(const Step& step, const std::vector<Sim::JournalEntry>& journal,
                                                const std::vector<std::uintptr_t>& adapterTable);

} // namespace Soak
