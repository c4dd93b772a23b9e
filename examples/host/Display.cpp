// Reads the scaling and the output format of one attached display.
#include <cstdio>

#include "Features.h"
#include "Text.h"

namespace ExampleHost {

// The three reads are independent: one that returns false prints "not read" and the next is still
// made. Each is addressed by the same pair, the display's adapter index and its target id.
void PrintDisplayFeatures(VorkalApi::Wrapper& wrapper, const VorkalApi::GfxDisplay& display) {
    std::printf("display %u:\n", display.TargetId);

    // ScalingType holds a set of bits here: a display with Identity, Centered and Custom gives 1 +
    // 2 + 16 = 19, printed as 0x13.
    VorkalApi::DisplayScalingValues supported;
    if (wrapper.GetSupportedScalingCapability(display.AdapterIndex, display.TargetId, supported)) {
        std::printf("  scaling types supported: %s\n", Hex(static_cast<std::uint32_t>(supported.ScalingType)).c_str());
    } else {
        std::printf("  scaling types supported: not read\n");
    }
    // A fresh record, so nothing of the supported set can pass for the current type. ScalingType
    // is now a single type, and the custom pair matters just for Custom.
    VorkalApi::DisplayScalingValues current;
    if (wrapper.GetCurrentScaling(display.AdapterIndex, display.TargetId, current)) {
        std::printf("  scaling: type %s, enabled %s, custom %u x %u\n",
                    Hex(static_cast<std::uint32_t>(current.ScalingType)).c_str(), YesNo(current.Enable),
                    current.CustomScalingX, current.CustomScalingY);
    } else {
        std::printf("  scaling: not read\n");
    }

    // One read fills both the values in use and the supported ones they are printed against.
    VorkalApi::OverrideOutputFormatValues format;
    if (wrapper.GetOverrideOutputFormat(display.AdapterIndex, display.TargetId, format)) {
        std::printf("  output format: depth %s of %s, encoding %s of %s\n",
                    Hex(static_cast<std::uint32_t>(format.OutputBPC)).c_str(),
                    Hex(static_cast<std::uint32_t>(format.SupportedBPC)).c_str(),
                    Hex(static_cast<std::uint32_t>(format.OutputEncoding)).c_str(),
                    Hex(static_cast<std::uint32_t>(format.SupportedEncoding)).c_str());
    } else {
        std::printf("  output format: not read\n");
    }
}

} // namespace ExampleHost
