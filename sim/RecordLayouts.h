// The vendor records' layouts (sim/RecordLayouts.inc) as names: Records::PowerOptimizationCaps::
// SupportedFeatures is that field's offset and width, Records::PowerOptimizationCaps::kSize
// the record's size, and Records::kAll every record with its fields, for code that walks them.
//
// A field's width is part of its type, so reading or writing it as a value of another width
// fails to compile (sim/Bytes.h, and the readers of journal copies in recorder/ and tests/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace VorkalSim::Records {

struct Field {
    const char* name;
    std::size_t offset;
    std::size_t width;
};

template <std::size_t Offset, std::size_t Width>
struct FieldAt {
    static constexpr std::size_t offset = Offset;
    static constexpr std::size_t width = Width;
    static constexpr std::size_t end = Offset + Width;
    const char* name;
    constexpr operator Field() const { return {name, Offset, Width}; }
};

struct Record {
    const char* name;       // as our code calls it
    const char* vendorName; // the vendor's type
    std::size_t size;
    std::span<const Field> fields;
};

// The header every record but the embedded ones (ranges, map entries, formats, ids) begins
// with; the table lists it in each record, where the agreement test checks it.
struct Header {
    static constexpr FieldAt<0, 4> Size{"Size"};
    static constexpr FieldAt<4, 1> Version{"Version"};
};

#define VKLSIM_RECORD(record, vendor, size)                                                                            \
    struct record {                                                                                                    \
        static constexpr const char* kName = #record;                                                                  \
        static constexpr const char* kVendorName = #vendor;                                                            \
        static constexpr std::size_t kSize = size;
#define VKLSIM_FIELD(record, field, offset, width) static constexpr FieldAt<offset, width> field{#field};
#define VKLSIM_END(record)                                                                                             \
    }                                                                                                                  \
    ;
#include "sim/RecordLayouts.inc"
#undef VKLSIM_RECORD
#undef VKLSIM_FIELD
#undef VKLSIM_END

namespace Fields {
#define VKLSIM_RECORD(record, vendor, size) inline constexpr Field record[] = {
#define VKLSIM_FIELD(record, field, offset, width) Records::record::field,
#define VKLSIM_END(record)                                                                                             \
    }                                                                                                                  \
    ;
#include "sim/RecordLayouts.inc"
#undef VKLSIM_RECORD
#undef VKLSIM_FIELD
#undef VKLSIM_END
} // namespace Fields

// Each record's fields, by its type: FieldsOf<Records::LaceConfig>::value.
template <typename Record>
struct FieldsOf;
#define VKLSIM_RECORD(record, vendor, size)                                                                            \
    template <>                                                                                                        \
    struct FieldsOf<record> {                                                                                          \
        static constexpr std::span<const Field> value = Fields::record;                                                \
    };
#define VKLSIM_FIELD(record, field, offset, width)
#define VKLSIM_END(record)
#include "sim/RecordLayouts.inc"
#undef VKLSIM_RECORD
#undef VKLSIM_FIELD
#undef VKLSIM_END

inline constexpr Record kAll[] = {
#define VKLSIM_RECORD(record, vendor, size) {record::kName, record::kVendorName, record::kSize, Fields::record},
#define VKLSIM_FIELD(record, field, offset, width)
#define VKLSIM_END(record)
#include "sim/RecordLayouts.inc"
#undef VKLSIM_RECORD
#undef VKLSIM_FIELD
#undef VKLSIM_END
};

// The offset of the i-th of an array of records of `Element`, the array at `field`.
template <typename Element, std::size_t Offset, std::size_t Width>
constexpr std::size_t ElementAt(FieldAt<Offset, Width>, std::size_t i) {
    return Offset + i * Element::kSize;
}

// The values of the records' operation fields, the one statement of them outside the library:
// LaceConfig's LaceGetOperation and LaceSetOperation, GetSetWireFormatConfig's
// WireFormatOperation.
namespace Operations {
inline constexpr std::uint32_t kLaceGetMaxMapEntries = 4;
inline constexpr std::uint32_t kLaceGetCurrentValues = 1;
inline constexpr std::uint32_t kLaceApply = 1;
inline constexpr std::uint32_t kWireFormatGet = 0;
inline constexpr std::uint32_t kWireFormatSet = 1;
inline constexpr std::uint32_t kWireFormatRestore = 2;
} // namespace Operations

} // namespace VorkalSim::Records
