// Reaches Wrapper's private steps and tables from tests; not part of the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "video/FeatureExchange.h"
#include "wrapper/DisplayDetails.h"
#include "wrapper/Wrapper.h"

namespace VorkalApi {

// Static forwarders through which a test calls the steps and reads the tables that Wrapper keeps
// private, with no logic of their own beyond the checks in DisplayRow. The functions that take a
// wrapper act on that object: the handle and table readers give its state as it stands, so what
// they return depends on what the test had the wrapper do before. The references and pointers
// among the results refer to storage inside the wrapper and must not be used after it is gone. The
// conversions, the power test and InRange call static members and need no wrapper at all.
class WrapperTestAccess {
public:
    static std::vector<DisplayDetails> AttachedDisplaysDetails(Wrapper& wrapper, std::uint32_t adapterIndex) {
        const auto details = wrapper.GetAttachedDisplaysDetails(adapterIndex);
        // Copies the range into a vector of the test's own, so a test compares plain vectors
        // whatever container the wrapper's step returns.
        return {details.begin(), details.end()};
    }
    static bool IsBkltOrOpstSupported(_vkl_display_output_handle_t* display, vkl_power_optimization_plan_t plan,
                                      vkl_power_source_t source) {
        return Wrapper::IsBkltOrOpstSupported(display, plan, source);
    }
    static _vkl_api_handle_t* ApiHandle(const Wrapper& wrapper) { return wrapper.apiHandle_; }
    static const std::vector<_vkl_device_adapter_handle_t*>& AdapterHandles(const Wrapper& wrapper) {
        return wrapper.adapterHandles_;
    }
    // The display row of an adapter: null when the adapter has none (absent or out of range).
    static const std::vector<_vkl_display_output_handle_t*>* DisplayRow(const Wrapper& wrapper,
                                                                        std::size_t adapterIndex) {
        // The size test has to come first, since indexing past the end of the table is undefined.
        // A row that exists but holds no display is not null: it comes back as a pointer to an
        // empty vector.
        if (adapterIndex >= wrapper.displayHandles_.size() || !wrapper.displayHandles_[adapterIndex]) {
            return nullptr;
        }
        return &*wrapper.displayHandles_[adapterIndex];
    }
    static std::size_t DisplayTableSize(const Wrapper& wrapper) { return wrapper.displayHandles_.size(); }

    // ---- display/: the output-format conversions ----
    static std::uint32_t BPCToColorDepth(OverrideOutputBPCValues outputBPC) {
        return Wrapper::BPCToColorDepth(outputBPC);
    }
    static OverrideOutputBPCValues ColorDepthToBPC(std::uint32_t colorDepth) {
        return Wrapper::ColorDepthToBPC(colorDepth);
    }
    static OverrideOutputEncodingValues ColorModelToEncoding(std::uint32_t colorModel) {
        return Wrapper::ColorModelToEncoding(colorModel);
    }
    static std::uint32_t EncodingToColorModel(OverrideOutputEncodingValues encoding) {
        return Wrapper::EncodingToColorModel(encoding);
    }
    static std::uint32_t GetDefaultColorDepth(const _vkl_get_set_wire_format_config_t& config,
                                              std::uint32_t colorModel) {
        return Wrapper::GetDefaultColorDepth(config, colorModel);
    }

    // ---- video/: the range test ----
    template <class T>
    static bool InRange(T value, const T& min, const T& max) {
        // T is deduced from all three arguments, so a test must pass value and limits of exactly
        // one type; an int value with unsigned limits does not compile.
        return Wrapper::InRange(value, min, max);
    }
};

} // namespace VorkalApi
