// Public records of the output format override: a display's colour depth (bits per colour) and
// colour encoding as flags, one flag per vendor colour-depth flag or colour model. A
// "supported" field holds an OR of several flags, an "output" field one. The value 1 is never
// produced nor tested.
#pragma once

#include <cstdint>

#include "display/Flags.h"

namespace VorkalApi {

// Bits per colour. In a set, None leaves the depth to the encoding change.
enum class OverrideOutputBPCValues : std::int32_t {
    None = 0,
    ColorDepthFlag1 = 2,  // vendor colour-depth flag 1
    ColorDepthFlag2 = 4,  // flag 2
    ColorDepthFlag4 = 8,  // flag 4
    ColorDepthFlag8 = 16, // flag 8
};
template <>
struct FlagEnumeration<OverrideOutputBPCValues> : std::true_type {};

// Colour encoding.
enum class OverrideOutputEncodingValues : std::int32_t {
    None = 0,
    ColorModel0 = 2,  // vendor colour model 0
    ColorModel1 = 4,  // model 1
    ColorModel2 = 8,  // model 2
    ColorModel3 = 16, // model 3
};
template <>
struct FlagEnumeration<OverrideOutputEncodingValues> : std::true_type {};

struct OverrideOutputFormatValues {
    // Get: the OR over the display's supported formats. Not read by a set.
    OverrideOutputBPCValues SupportedBPC = OverrideOutputBPCValues::None;
    OverrideOutputEncodingValues SupportedEncoding = OverrideOutputEncodingValues::None;
    // Get: the current format. Set: the depth to apply or None, and the encoding to apply
    // when the depth is None.
    OverrideOutputBPCValues OutputBPC = OverrideOutputBPCValues::None;
    OverrideOutputEncodingValues OutputEncoding = OverrideOutputEncodingValues::None;
};

} // namespace VorkalApi
