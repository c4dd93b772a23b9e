// Making vendor records: zero-filled over their whole size and stamped in one step, so no call
// site can forget Size.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace VorkalApi {

// Stamps a record that is already zero-filled where it lies (a value-initialised slot of a
// list, say), so it is not filled twice nor copied into place.
template <class Record>
void StampRecord(Record& record, std::uint8_t version = 0) {
    static_assert(std::is_trivially_copyable_v<Record>);
    record.Size = sizeof record;
    record.Version = version;
}

template <class Record>
Record MakeRecord(std::uint8_t version = 0) {
    static_assert(std::is_trivially_copyable_v<Record>);
    Record record;
    std::memset(&record, 0, sizeof record);
    StampRecord(record, version);
    return record;
}

// A vendor boolean byte: any nonzero value is true; we write 1 or 0.
inline bool VendorBool(std::uint8_t byte) {
    return byte != 0;
}
inline std::uint8_t VendorByte(bool value) {
    return value ? 1 : 0;
}

} // namespace VorkalApi
