// The recording itself: the machine the calls showed, which contexts are open, and the
// scenario file written when the last of them is closed (VKLREC_OUTPUT_VARIABLE names it).
#pragma once

#include <cstdint>

#include "sim/Core.h"

namespace Recorder {

// Takes what one call showed into the recording, as the call returns.
void Fold(const VorkalSim::JournalEntry& entry);

void ContextOpened(std::uintptr_t handle);
// Forgets the context; when none is left open, writes the recording. True when none is left.
bool ContextClosed(std::uintptr_t handle);

} // namespace Recorder
