// The scenario's timeline (sim/Timeline.cpp): changes of the machine at given adapter
// enumeration counts.
#pragma once

#include <string>
#include <string_view>

namespace VorkalSim {

// Counts one answered adapter count query and makes the steps due at the new count.
void CountAdapterEnumeration();

// Replaces the running scenario's timeline with a JSON array of steps whose counts start from
// now (1 = the next enumeration); false with State::lastError set on refusal, the timeline
// then left as it was.
bool LoadTimeline(std::string_view json, const std::string& origin);

} // namespace VorkalSim
