// Finding the scenario's adapters and displays by the handle values the enumerations hand out.
#pragma once

#include <cstdint>

#include "sim/Model.h"

namespace VorkalSim {

// Null when no adapter (display) of the scenario has that non-null handle.
Model::Adapter* FindAdapter(std::uintptr_t handle);
Model::Display* FindDisplay(std::uintptr_t handle);

// Rebuilds the index of the scenario's handles that the look-ups use; whatever replaces the
// scenario or changes its adapters or displays (a load, a timeline step, a chaos session)
// calls it, since the index points into them.
void IndexScenario();

} // namespace VorkalSim
