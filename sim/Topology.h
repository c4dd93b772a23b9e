// Finding the scenario's adapters and displays by the handle values the enumerations hand out.
#pragma once

#include <cstdint>

#include "sim/Model.h"

namespace VorkalSim {

// Null when no adapter (display) of the scenario has that non-null handle.
Model::Adapter* FindAdapter(std::uintptr_t handle);
Model::Display* FindDisplay(std::uintptr_t handle);

// Rebuilds the fast mode's index of the scenario's handles; every scenario load in fast mode
// calls it, since a load replaces the objects the index points to.
void IndexScenario();

} // namespace VorkalSim
