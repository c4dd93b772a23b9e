// What the display suites share: the Wrapper fixture and the record copies of the calls that
// the scaling and output-format operations make.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/FailureLines.h"
#include "support/WrapperFixture.h"

namespace DisplayTests {

using SupportTests::Adapter;
using SupportTests::Bytes;
using SupportTests::Display;
namespace FailureLines = SupportTests::FailureLines;
using SupportTests::JournalEntry;
using SupportTests::LogLine;
using SupportTests::ReadU32;
using SupportTests::ReadU8;
using SupportTests::Scenario;

namespace Records = SupportTests::Records;

// A record's bytes as the test expects them: zero, with 32-bit words and bytes set at offsets
// or in named fields of their width.
class RecordBytes {
public:
    explicit RecordBytes(std::size_t size) : bytes_(size, 0) {}
    template <std::size_t Offset>
    RecordBytes& U32(Records::FieldAt<Offset, 4>, std::uint32_t value) {
        return U32(Offset, value);
    }
    template <std::size_t Offset>
    RecordBytes& U8(Records::FieldAt<Offset, 1>, std::uint8_t value) {
        return U8(Offset, value);
    }
    RecordBytes& U32(std::size_t offset, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i) {
            bytes_.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
        }
        return *this;
    }
    RecordBytes& U8(std::size_t offset, std::uint8_t value) {
        bytes_.at(offset) = value;
        return *this;
    }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

class DisplayFixture : public SupportTests::WrapperFixture {
protected:
    // The record `path` of each call of `function`, as the simulator received it.
    std::vector<Bytes> Sent(std::string_view function, std::string_view path) const {
        std::vector<Bytes> sent;
        for (const JournalEntry& call : sim.Calls(function)) {
            sent.push_back(call.Record(path).received);
        }
        return sent;
    }
};

} // namespace DisplayTests
