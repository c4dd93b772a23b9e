// Reads all seven video-processing features of one adapter in one request.
#include <cstdio>

#include "Features.h"
#include "Text.h"

namespace ExampleHost {

// One request holds a record for each feature, and the call fills them in place. The bool decides
// between the full listing and a single "not read" line.
void PrintVideoSettings(VorkalApi::Wrapper& wrapper, std::uint32_t adapterIndex) {
    VorkalApi::VideoSettingsRequest request; // IsSet false: read
    // The result is that of the last feature read; a failure of another one is in the log.
    if (!wrapper.GetSetAllVideoSettings(adapterIndex, request)) {
        std::printf("video of adapter %u: not read\n", adapterIndex);
        return;
    }
    // Because true speaks for the last feature alone, a feature whose own read failed is still
    // printed below, with whatever its record then holds. Compare with the log before relying on a
    // value.
    std::printf("video of adapter %u:\n", adapterIndex);
    std::printf("  film mode detection: %s\n", YesNo(request.FilmModeDetection.Enable));
    // This and the later references name parts of request without copying them, and stay valid as
    // long as request does.
    const VorkalApi::NoiseReductionValues& noise = request.NoiseReduction;
    std::printf("  noise reduction: %s, auto %s, level %u\n", YesNo(noise.Enable), YesNo(noise.AutoDetect),
                noise.Level);
    std::printf("  sharpness: %s, %u\n", YesNo(request.Sharpness.Enable), request.Sharpness.Value);
    const VorkalApi::AdaptiveContrastEnhancementValues& ace = request.AdaptiveContrastEnhancement;
    std::printf("  adaptive contrast enhancement: %s, %u, coexistence %s\n", YesNo(ace.Enable), ace.Value,
                YesNo(ace.Coexistence));
    const VorkalApi::StandardColorCorrectionValues& standard = request.StandardColorCorrection;
    // %g takes a double, so the casts fix the argument type at the call.
    std::printf("  standard colour correction: %s, brightness %g, contrast %g, hue %g, saturation %g\n",
                YesNo(standard.Enable), static_cast<double>(standard.Brightness),
                static_cast<double>(standard.Contrast), static_cast<double>(standard.Hue),
                static_cast<double>(standard.Saturation));
    const VorkalApi::TotalColorCorrectionValues& total = request.TotalColorCorrection;
    // The arguments must keep the order of the labels, since printf matches them by position
    // alone.
    std::printf("  total colour correction: %s, red %u, green %u, blue %u, cyan %u, magenta %u, yellow %u\n",
                YesNo(total.Enable), total.Red, total.Green, total.Blue, total.Cyan, total.Magenta, total.Yellow);
    std::printf("  skin tone enhancement: %s, %u\n", YesNo(request.SkinToneEnhancement.Enable),
                request.SkinToneEnhancement.Value);
}

} // namespace ExampleHost
