// Between the public output-format flags and the vendor's colour models and colour-depth
// flags. Public flag 2 << i stands for vendor colour-depth flag 1 << i and for colour model i.
#include "wrapper/Wrapper.h"

namespace VorkalApi {

namespace {

constexpr std::uint32_t kColorModels = 4;
constexpr std::uint32_t kDepthFlags = 0xF;  // colour-depth flags 1, 2, 4, 8
constexpr std::uint32_t kFallbackDepth = 2; // when no supported entry of the model has one

constexpr std::uint32_t LowestFlag(std::uint32_t flags) {
    return flags & (~flags + 1);
}

} // namespace

std::uint32_t Wrapper::BPCToColorDepth(OverrideOutputBPCValues outputBPC) {
    // Bit 0 of the public value stands for nothing.
    return (static_cast<std::uint32_t>(outputBPC) >> 1) & kDepthFlags;
}

OverrideOutputBPCValues Wrapper::ColorDepthToBPC(std::uint32_t colorDepth) {
    return static_cast<OverrideOutputBPCValues>((colorDepth & kDepthFlags) << 1);
}

OverrideOutputEncodingValues Wrapper::ColorModelToEncoding(std::uint32_t colorModel) {
    if (colorModel >= kColorModels) {
        return OverrideOutputEncodingValues::None;
    }
    return static_cast<OverrideOutputEncodingValues>(2u << colorModel);
}

std::uint32_t Wrapper::EncodingToColorModel(OverrideOutputEncodingValues encoding) {
    for (std::uint32_t model = 0; model < kColorModels; ++model) {
        if ((static_cast<std::uint32_t>(encoding) & (2u << model)) != 0) {
            return model;
        }
    }
    return 0;
}

std::uint32_t Wrapper::GetDefaultColorDepth(const _vkl_get_set_wire_format_config_t& wireFormatConfig,
                                            std::uint32_t colorModel) {
    for (const _vkl_supported_wire_format_t& entry : wireFormatConfig.SupportedWireFormats) {
        if (entry.ColorModel == colorModel && (entry.ColorDepth & kDepthFlags) != 0) {
            return LowestFlag(entry.ColorDepth & kDepthFlags);
        }
    }
    return kFallbackDepth;
}

} // namespace VorkalApi
