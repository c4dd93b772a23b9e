// The common start of a handler whose call is (adapter or display handle, record): the adapter
// or display the handle names, or null with the answer for a handle the scenario does not know
// (kInvalidHandle) or a record that is null or whose Size is below the `Record`'s size, all of
// which the handler reads and writes (kInvalidArgument), or, given `answer`, a call the
// scenario answers with a failure (`answer(owner)`, which the call answers as it is).
//
//   Result result = kSuccess;
//   Model::Display* display = DisplayCall<Records::ScalingCaps>(call, result, ScalingCapsResult);
//   if (display == nullptr) return result;
#pragma once

#include <cstddef>

#include "sim/Bytes.h"
#include "sim/Core.h"
#include "sim/RecordLayouts.h"
#include "sim/Topology.h"

namespace VorkalSim {

template <typename Owner>
Owner* RecordCall(Owner* owner, const Call& call, std::size_t recordSize, Result& result) {
    const std::uint8_t* record = call.Address(1);
    result = owner == nullptr                                       ? kInvalidHandle
             : record == nullptr || RecordSize(record) < recordSize ? kInvalidArgument
                                                                    : kSuccess;
    return result == kSuccess ? owner : nullptr;
}

template <typename Owner, typename Answer>
Owner* RecordCall(Owner* owner, const Call& call, std::size_t recordSize, Result& result, Answer answer) {
    if (RecordCall(owner, call, recordSize, result) == nullptr) {
        return nullptr;
    }
    result = answer(*owner);
    return result == kSuccess ? owner : nullptr;
}

template <typename Record, typename... Answer>
Model::Display* DisplayCall(const Call& call, Result& result, Answer... answer) {
    return RecordCall(FindDisplay(call.Value(0)), call, Record::kSize, result, answer...);
}

template <typename Record, typename... Answer>
Model::Adapter* AdapterCall(const Call& call, Result& result, Answer... answer) {
    return RecordCall(FindAdapter(call.Value(0)), call, Record::kSize, result, answer...);
}

// Writes `fill` into every byte of the `Record` that none of its fields names.
template <typename Record>
void FillUnnamed(std::uint8_t* record, std::uint8_t fill) {
    std::size_t offset = 0;
    for (const Records::Field& field : Records::FieldsOf<Record>::value) {
        for (; offset < field.offset; ++offset) {
            record[offset] = fill;
        }
        offset = field.offset + field.width;
    }
    for (; offset < Record::kSize; ++offset) {
        record[offset] = fill;
    }
}

} // namespace VorkalSim
