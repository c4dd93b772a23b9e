// Reading and writing the caller's records at byte offsets. The simulator never includes the
// library's record structs: it decodes by its own offsets, so a layout slip on either side
// shows up as a wrong byte on the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace VorkalSim {

template <typename T>
T Load(const std::uint8_t* record, std::size_t offset) {
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

template <typename T>
void Store(std::uint8_t* record, std::size_t offset, T value) {
    std::memcpy(record + offset, &value, sizeof value);
}

// The record's Size field (offset 0).
inline std::uint32_t RecordSize(const std::uint8_t* record) {
    return Load<std::uint32_t>(record, 0);
}
// The record's Version field (offset 4).
inline std::uint8_t RecordVersion(const std::uint8_t* record) {
    return record[4];
}

} // namespace VorkalSim
