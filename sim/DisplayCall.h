// The common start of a handler whose call is (display output handle, record): the display the
// handle names, or null with the answer for a handle the scenario does not know or a record
// that is null or whose Size is below what the handler reads and writes.
#pragma once

#include <cstddef>

#include "sim/Bytes.h"
#include "sim/Core.h"
#include "sim/Topology.h"

namespace VorkalSim {

inline Model::Display* DisplayCall(const Call& call, std::size_t recordSize, Result& result) {
    Model::Display* display = FindDisplay(call.Value(0));
    const std::uint8_t* record = call.Address(1);
    result = display == nullptr                                     ? kInvalidHandle
             : record == nullptr || RecordSize(record) < recordSize ? kInvalidArgument
                                                                    : kSuccess;
    return result == kSuccess ? display : nullptr;
}

// Writes `fill` into the record's bytes [begin, end) of each range.
template <std::size_t N>
void FillRanges(std::uint8_t* record, const std::size_t (&ranges)[N][2], std::uint8_t fill) {
    for (const auto& [begin, end] : ranges) {
        for (std::size_t offset = begin; offset < end; ++offset) {
            record[offset] = fill;
        }
    }
}

} // namespace VorkalSim
