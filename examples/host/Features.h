// The example host's readers of the features: each reads every value of its subsystem once
// and prints it. They need the inventories done: the adapter inventory for video, the display
// inventory as well for the per-display features.
#pragma once

#include <cstdint>

#include "wrapper/Wrapper.h"

namespace ExampleHost {

void PrintDisplayFeatures(VorkalApi::Wrapper& wrapper, const VorkalApi::GfxDisplay& display);
void PrintPowerFeatures(VorkalApi::Wrapper& wrapper, std::uint32_t adapterIndex);
void PrintVideoSettings(VorkalApi::Wrapper& wrapper, std::uint32_t adapterIndex);

} // namespace ExampleHost
