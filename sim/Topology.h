// Finding the scenario's adapters and displays by the handle values the enumerations hand out.
#pragma once

#include <cstdint>

#include "sim/Model.h"

namespace VorkalSim {

// Null when no adapter (display) of the scenario has that non-null handle.
Model::Adapter* FindAdapter(std::uintptr_t handle);
Model::Display* FindDisplay(std::uintptr_t handle);

} // namespace VorkalSim
