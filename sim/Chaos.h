// Chaos mode as the core and the handlers see it: each asks here and, with chaos mode off,
// gets the plain answer back unchanged. The draws are those of State::chaos, in call order.
#pragma once

#include <cstdint>

#include "sim/Core.h"

namespace VorkalSim::Chaos {

bool On();

// Switches chaos mode on from VORKAL_SIM_CHAOS, unless the control interface did already.
void FromEnvironment();

// A vklInit that opens a session: the session's failure odds and a scenario drawn at random.
void BeginSession();

// Drawn for every call before its handler: kSuccess lets the handler answer, anything else
// is the call's result.
Result CallResult();

// An enumeration's count as answered: mostly `count`, sometimes another from 0 to 4096 (below
// a power of two, each as likely as the next, so mostly a small one) or (with
// VKLSIM_CHAOS_HUGE_COUNTS) one near 2^32-1.
std::uint32_t Count(std::uint32_t count);

// A count of entries written back into `given` entries: mostly `count`, sometimes above what
// was given.
std::uint32_t Above(std::uint32_t count, std::uint32_t given);

// The random scenario of one session (sim/ChaosScenario.cpp).
Model::Scenario DrawScenario(ChaosSource& draw, std::uint32_t flags);

// A count drawn for a scenario's own lists and buffers, with the same spread as Count.
std::uint32_t DrawCount(ChaosSource& draw, std::uint32_t flags, std::uint32_t usual);

} // namespace VorkalSim::Chaos
