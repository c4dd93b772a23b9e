// The four video features whose values travel in a value record of their own, beside an info
// record in which the vendor reports ranges and options: noise reduction, adaptive contrast
// enhancement, standard and total colour correction. Their shared course is
// RecordExchange::GetSet (video/FeatureExchange.h); here is what each fills in a set and copies
// back in a get. The info record is read only where a feature needs it.
// Each feature operation returns the vendor result (0 on success) and logs its own failures.
#include "video/FeatureExchange.h"
#include "video/RecordChannels.h"

namespace VorkalApi {

using namespace std::string_view_literals; // operation names of known length, not measured per call
using namespace VideoChannels;

_vkl_result_t Wrapper::GetSetNoiseReduction(_vkl_device_adapter_handle_t* adapterHandle, bool isSet,
                                            NoiseReductionValues& values) {
    return RecordExchange::GetSet<VKL_VIDEO_PROCESSING_FEATURE_NOISE_REDUCTION, NoiseReductionInfo,
                                  NoiseReductionRecord>(
        *this, u"GetSetNoiseReduction"sv, adapterHandle, isSet,
        [&values](const NoiseReductionInfo& info, NoiseReductionRecord& record) {
            record.NoiseReductionEnable = VendorByte(values.Enable);
            const _vkl_property_range_uint_t& range = info.LevelRange;
            record.NoiseReductionLevel =
                InRange(values.Level, range.MinValue, range.MaxValue) ? values.Level : range.DefaultValue;
            record.NoiseReductionAutoDetect = VendorByte(values.AutoDetect);
        },
        [&values](const NoiseReductionInfo&, const NoiseReductionRecord& record) {
            values.Enable = VendorBool(record.NoiseReductionEnable);
            values.Level = record.NoiseReductionLevel;
            values.AutoDetect = VendorBool(record.NoiseReductionAutoDetect);
        });
}

_vkl_result_t Wrapper::GetSetAdaptiveContrastEnhancement(_vkl_device_adapter_handle_t* adapterHandle, bool isSet,
                                                         AdaptiveContrastEnhancementValues& values) {
    return RecordExchange::GetSet<VKL_VIDEO_PROCESSING_FEATURE_ADAPTIVE_CONTRAST_ENHANCEMENT, ContrastInfo,
                                  ContrastRecord>(
        *this, u"GetSetAdaptiveContrastEnhancement"sv, adapterHandle, isSet,
        [&values](const ContrastInfo& info, ContrastRecord& record) {
            record.AdaptiveContrastEnable = VendorByte(values.Enable);
            record.AdaptiveContrastLevel = values.Value; // untested: the vendor decides
            if (VendorBool(info.CoexistenceSupported)) {
                record.AdaptiveContrastCoexistence = VendorByte(values.Coexistence);
            }
        },
        [&values](const ContrastInfo& info, const ContrastRecord& record) {
            values.Enable = VendorBool(record.AdaptiveContrastEnable);
            values.Value = record.AdaptiveContrastLevel;
            if (VendorBool(info.CoexistenceSupported)) {
                values.Coexistence = VendorBool(record.AdaptiveContrastCoexistence);
            }
        });
}

_vkl_result_t Wrapper::GetSetStandardColorCorrection(_vkl_device_adapter_handle_t* adapterHandle, bool isSet,
                                                     StandardColorCorrectionValues& values) {
    return RecordExchange::GetSet<VKL_VIDEO_PROCESSING_FEATURE_STANDARD_COLOR_CORRECTION, StandardInfo, StandardRecord>(
        *this, u"GetSetStandardColorCorrection"sv, adapterHandle, isSet,
        [&values](const StandardInfo& info, StandardRecord& record) {
            record.StandardColorCorrectionEnable = VendorByte(values.Enable);
            for (const StandardChannel& channel : kStandardChannels) {
                const float value = values.*channel.value;
                const _vkl_property_range_float_t& range = info.*channel.range;
                record.*channel.field = InRange(value, range.MinValue, range.MaxValue) ? value : range.DefaultValue;
            }
        },
        [&values](const StandardInfo&, const StandardRecord& record) {
            values.Enable = VendorBool(record.StandardColorCorrectionEnable);
            for (const StandardChannel& channel : kStandardChannels) {
                values.*channel.value = record.*channel.field;
            }
        });
}

_vkl_result_t Wrapper::GetSetTotalColorCorrection(_vkl_device_adapter_handle_t* adapterHandle, bool isSet,
                                                  TotalColorCorrectionValues& values) {
    return RecordExchange::GetSet<VKL_VIDEO_PROCESSING_FEATURE_TOTAL_COLOR_CORRECTION, TotalInfo, TotalRecord>(
        *this, u"GetSetTotalColorCorrection"sv, adapterHandle, isSet,
        [&values](const TotalInfo& info, TotalRecord& record) {
            record.TotalColorCorrectionEnable = VendorByte(values.Enable);
            // The defaults go into the caller's record first, so the caller keeps what was sent
            // (and keeps them even when a later range is inverted).
            for (const TotalChannel& channel : kTotalChannels) {
                std::uint32_t& value = values.*channel.value;
                const _vkl_property_range_uint_t& range = info.*channel.range;
                if (!InRange(value, range.MinValue, range.MaxValue)) {
                    value = range.DefaultValue;
                }
            }
            for (const TotalChannel& channel : kTotalChannels) {
                record.*channel.field = values.*channel.value;
            }
        },
        [&values](const TotalInfo&, const TotalRecord& record) {
            values.Enable = VendorBool(record.TotalColorCorrectionEnable);
            for (const TotalChannel& channel : kTotalChannels) {
                values.*channel.value = record.*channel.field;
            }
        });
}

} // namespace VorkalApi
