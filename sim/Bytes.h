// Reading and writing the caller's records at byte offsets. The simulator never includes the
// library's record structs: it decodes by its own table of the layouts (sim/RecordLayouts.h),
// so a layout slip on either side shows up as a wrong byte on the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sim/RecordLayouts.h"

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

// A named field, as a value of its own width.
template <typename T, std::size_t Offset, std::size_t Width>
T Load(const std::uint8_t* record, Records::FieldAt<Offset, Width>) {
    static_assert(sizeof(T) == Width, "the field is read as a value of another width");
    return Load<T>(record, Offset);
}

template <typename T, std::size_t Offset, std::size_t Width>
void Store(std::uint8_t* record, Records::FieldAt<Offset, Width>, T value) {
    static_assert(sizeof(T) == Width, "the field is written as a value of another width");
    Store(record, Offset, value);
}

inline std::uint32_t RecordSize(const std::uint8_t* record) {
    return Load<std::uint32_t>(record, Records::Header::Size);
}
inline std::uint8_t RecordVersion(const std::uint8_t* record) {
    return Load<std::uint8_t>(record, Records::Header::Version);
}

} // namespace VorkalSim
