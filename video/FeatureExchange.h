// The record exchange of the four video features that carry their values in records of their
// own (noise reduction, adaptive contrast enhancement, standard and total colour correction):
// the info record the vendor fills with the feature's ranges and options, the value record
// the get/set record points to, and the range test. Internal to the library (and its tests).
#pragma once

#include <memory>
#include <memory_resource>
#include <string_view>

#include "shared/FailureMessage.h"
#include "wrapper/Records.h"
#include "wrapper/ScratchMemory.h"
#include "wrapper/Wrapper.h"

namespace VorkalApi {

// Ordered comparisons only, so a bound or value that is not a number neither raises nor
// passes.
template <class T>
bool Wrapper::InRange(T value, const T& min, const T& max) {
    if (max < min) {
        throw VideoRangeException();
    }
    return min <= value && value <= max;
}

// One capability query with one details record, which has the vendor fill `info` (zero-filled
// by the caller) with feature N's ranges and options. Logs nothing: the callers do.
template <vkl_video_processing_feature_t N, class InfoT>
_vkl_result_t QueryVideoInfo(_vkl_device_adapter_handle_t* adapterHandle, InfoT& info) {
    auto details = MakeRecord<_vkl_video_processing_feature_details_t>();
    details.Feature = N;
    details.FeatureRecordSize = sizeof(InfoT);
    details.FeatureRecord = &info;

    auto caps = MakeRecord<_vkl_video_processing_feature_caps_t>();
    caps.FeatureDetailsCount = 1;
    caps.FeatureDetails = &details;
    return vklGetSupportedVideoProcessingCapabilities(adapterHandle, &caps);
}

// The info and value records are zero-filled and keep Size and Version 0: the vendor learns
// their sizes only from FeatureRecordSize of the record that points to them. Each owner and its
// record are one block from `memory`, which must outlive both owners.
template <vkl_video_processing_feature_t N, class InfoT, class T>
_vkl_result_t Wrapper::GetVideoStructures(_vkl_device_adapter_handle_t* adapterHandle, bool isSet,
                                          std::shared_ptr<InfoT>& info, std::shared_ptr<T>& value,
                                          _vkl_video_processing_feature_getset_t* getSet,
                                          std::pmr::memory_resource* memory) {
    // value-initialised: every byte zero
    info = std::allocate_shared<InfoT>(std::pmr::polymorphic_allocator<InfoT>(memory));
    value = std::allocate_shared<T>(std::pmr::polymorphic_allocator<T>(memory));

    const _vkl_result_t result = QueryVideoInfo<N>(adapterHandle, *info);
    if (result != VKL_RESULT_SUCCESS) {
        Shared::LogFailure(u"GetVideoStructures", result, u"Error when getting video caps");
        return result;
    }

    *getSet = MakeRecord<_vkl_video_processing_feature_getset_t>();
    getSet->Feature = N;
    getSet->IsSetRequest = VendorByte(isSet);
    getSet->ValueKind = 5; // feature-specific value record
    getSet->FeatureRecordSize = sizeof(T);
    getSet->FeatureRecord = value.get();
    return VKL_RESULT_SUCCESS;
}

// The course the four features share, a friend of Wrapper for its record preparation.
struct RecordExchange {
    // Prepares the records, calls `fill(info, record)` for a set, makes one get/set call, and
    // `copy(info, record)` for a get. A VideoRangeException from `fill` passes through before
    // anything reaches the vendor library, and the owners release the records.
    template <vkl_video_processing_feature_t N, class InfoT, class T, class Fill, class Copy>
    static _vkl_result_t GetSet(Wrapper& wrapper, std::u16string_view operation,
                                _vkl_device_adapter_handle_t* adapterHandle, bool isSet, Fill&& fill, Copy&& copy) {
        // Room for both owners and their records (each with a few words of bookkeeping), declared
        // before the owners so it outlives them.
        ScratchMemory<sizeof(InfoT) + sizeof(T) + 128> memory;
        std::shared_ptr<InfoT> info;
        std::shared_ptr<T> value;
        _vkl_video_processing_feature_getset_t getSet;
        _vkl_result_t result =
            wrapper.GetVideoStructures<N, InfoT, T>(adapterHandle, isSet, info, value, &getSet, memory.Resource());
        if (result != VKL_RESULT_SUCCESS) {
            Shared::LogFailure(operation, result, u"Error while creating GetSet structure");
            return result;
        }
        if (isSet) {
            fill(static_cast<const InfoT&>(*info), *value);
        }
        result = vklGetSetVideoProcessingFeature(adapterHandle, &getSet);
        if (result != VKL_RESULT_SUCCESS) {
            Shared::LogFailure(operation, result, isSet ? u"Set error" : u"Get error");
            return result;
        }
        if (!isSet) {
            copy(static_cast<const InfoT&>(*info), static_cast<const T&>(*value));
        }
        return VKL_RESULT_SUCCESS;
    }
};

} // namespace VorkalApi
