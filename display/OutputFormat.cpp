// The output format override of a display: reading its current and supported formats,
// changing the colour depth or the encoding, and restoring the default. Every exchange goes
// through the one wire-format record and vklGetSetWireFormat, the operation chosen by a field.
#include "shared/FailureMessage.h"
#include "wrapper/Diagnostics.h"
#include "wrapper/DisplayDetails.h"
#include "wrapper/Records.h"

namespace VorkalApi {

namespace {

enum WireFormatOperation : std::uint32_t { kGet = 0, kSet = 1, kRestoreDefault = 2 };

constexpr std::u16string_view kGetOperation = u"GetOverrideOutputFormat";
constexpr std::u16string_view kSetOperation = u"SetOverrideOutputFormat";
constexpr std::u16string_view kResetOperation = u"ResetOverrideOutputFormat";

_vkl_result_t Exchange(_vkl_display_output_handle_t* display, _vkl_get_set_wire_format_config_t& config,
                       WireFormatOperation operation) {
    config.WireFormatOperation = operation;
    return vklGetSetWireFormat(display, &config);
}

_vkl_get_set_wire_format_config_t MakeConfig() {
    return MakeRecord<_vkl_get_set_wire_format_config_t>();
}

} // namespace

// The vendor depth a set of the encoding alone sends, from the record its get filled. The
// default depth belongs to the model the display reported, so it is taken before the model is
// replaced. A friend of Wrapper, for its conversions; Diagnostics::EncodingSetDepth tells it.
struct EncodingSet {
    static std::uint32_t Depth(const _vkl_get_set_wire_format_config_t& config) {
        return Wrapper::GetDefaultColorDepth(config, config.WireFormat.ColorModel);
    }
};

std::optional<OverrideOutputBPCValues> Diagnostics::EncodingSetDepth(Wrapper& wrapper, std::uint32_t adapterIndex,
                                                                     std::uint32_t targetId) {
    std::optional<OverrideOutputBPCValues> depth;
    DisplayWalk::TryWithTargetId(wrapper, adapterIndex, targetId,
                                 [&](const DisplayDetails&, _vkl_display_output_handle_t* display) {
                                     _vkl_get_set_wire_format_config_t config = MakeConfig();
                                     if (Exchange(display, config, kGet) != VKL_RESULT_SUCCESS) {
                                         return false;
                                     }
                                     depth = Wrapper::ColorDepthToBPC(EncodingSet::Depth(config));
                                     return true;
                                 });
    return depth;
}

bool Wrapper::GetOverrideOutputFormat(std::uint32_t adapterIndex, std::uint32_t displayID,
                                      OverrideOutputFormatValues& overrideOutputFormat) {
    return DisplayWalk::TryWithTargetId(
        *this, adapterIndex, displayID, [&](const DisplayDetails& details, _vkl_display_output_handle_t* display) {
            _vkl_get_set_wire_format_config_t config = MakeConfig();
            const _vkl_result_t result = Exchange(display, config, kGet);
            if (result != VKL_RESULT_SUCCESS) {
                Shared::LogFailure(kGetOperation, result,
                                   u"Failed: GetOverrideOutputFormat: vklGetSetWireFormat: " +
                                       Shared::ToDecimal(details.displayId));
                return false;
            }
            OverrideOutputFormatValues read;
            read.OutputBPC = ColorDepthToBPC(config.WireFormat.ColorDepth);
            read.OutputEncoding = ColorModelToEncoding(config.WireFormat.ColorModel);
            // No count is given: all four entries are read, and one left zero adds colour model 0.
            for (const _vkl_supported_wire_format_t& entry : config.SupportedWireFormats) {
                read.SupportedBPC |= ColorDepthToBPC(entry.ColorDepth);
                read.SupportedEncoding |= ColorModelToEncoding(entry.ColorModel);
            }
            overrideOutputFormat = read;
            return true;
        });
}

bool Wrapper::SetOverrideOutputFormat(std::uint32_t adapterIndex, std::uint32_t displayID,
                                      OverrideOutputFormatValues& overrideOutputFormat) {
    return DisplayWalk::TryWithTargetId(
        *this, adapterIndex, displayID, [&](const DisplayDetails& details, _vkl_display_output_handle_t* display) {
            const std::u16string targetId = Shared::ToDecimal(details.displayId);
            // The set goes back in the record the get filled, every byte as the vendor left it but
            // the format and the operation, and no larger than it is: a vendor that wrote a larger
            // Size would otherwise read past the record.
            _vkl_get_set_wire_format_config_t config = MakeConfig();
            _vkl_result_t result = Exchange(display, config, kGet);
            if (result != VKL_RESULT_SUCCESS) {
                Shared::LogFailure(kSetOperation, result,
                                   u"Failed: SetOverrideOutputFormat: vklGetSetWireFormat: Get" + targetId);
                return false;
            }
            if (config.Size > sizeof config) {
                config.Size = sizeof config;
            }
            if (overrideOutputFormat.OutputBPC == OverrideOutputBPCValues::None) {
                config.WireFormat.ColorDepth = EncodingSet::Depth(config);
                config.WireFormat.ColorModel = EncodingToColorModel(overrideOutputFormat.OutputEncoding);
            } else {
                config.WireFormat.ColorDepth = BPCToColorDepth(overrideOutputFormat.OutputBPC);
            }
            result = Exchange(display, config, kSet);
            if (result != VKL_RESULT_SUCCESS) {
                Shared::LogFailure(kSetOperation, result,
                                   u"Failed: SetOverrideOutputFormat: vklGetSetWireFormat: Set" + targetId);
                return false;
            }
            return true;
        });
}

bool Wrapper::ResetOverrideOutputFormat(std::uint32_t adapterIndex, std::uint32_t displayID) {
    return DisplayWalk::TryWithTargetId(
        *this, adapterIndex, displayID, [&](const DisplayDetails& details, _vkl_display_output_handle_t* display) {
            _vkl_get_set_wire_format_config_t config = MakeConfig();
            const _vkl_result_t result = Exchange(display, config, kRestoreDefault);
            if (result != VKL_RESULT_SUCCESS) {
                // The restore keeps the description of the set.
                Shared::LogFailure(kResetOperation, result,
                                   u"Failed: SetOverrideOutputFormat: vklGetSetWireFormat: " +
                                       Shared::ToDecimal(details.displayId));
                return false;
            }
            return true;
        });
}

} // namespace VorkalApi
