// The log lines one public operation must write for the answers it was given: each call of the
// simulator's journal of its vendor calls, mapped through the table of the failure lines
// (support/FailureLines.inc) to the lines of its row, and the lines the table has for what
// the operation meets without a vendor call (no context, a null adapter, a refused request).
#pragma once

#include <cstdint>
#include <vector>

#include "support/HostSession.h"
#include "support/LogCapture.h"
#include "support/SimEnvironment.h"

namespace SoakTests {

// `adapterTable`: the wrapper's adapter handles just before the operation (GetDisplaysInfo
// walks it, telling null entries by a notice). `logged`: the lines the operation wrote; where
// the table accepts either of two lines for a call, the one they hold at that place is taken.
std::vector<SupportTests::LogLine> ExpectedLines(const SupportTests::Step& step,
                                                 const std::vector<SupportTests::JournalEntry>& journal,
                                                 const std::vector<std::uintptr_t>& adapterTable,
                                                 const std::vector<SupportTests::LogLine>& logged);

} // namespace SoakTests
