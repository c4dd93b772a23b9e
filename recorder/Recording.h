// The recording itself: which contexts are open, and the scenario file written from the
// journal when the last of them is closed (VKLREC_OUTPUT_VARIABLE names it).
#pragma once

#include <cstdint>

namespace Recorder {

void ContextOpened(std::uintptr_t handle);
// Forgets the context; when none is left open, writes the recording. True when none is left.
bool ContextClosed(std::uintptr_t handle);

} // namespace Recorder
