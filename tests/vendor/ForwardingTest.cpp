// The forwarding entry points, one row each, expanded from the function table: every
// argument reaches the simulated VorkalLib unchanged and its result comes back unchanged; when
// the library is not loaded, or lacks the entry, the caller gets 0x40000001 and its buffers
// stay as they were.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

#include "support/SimEnvironment.h"

namespace {

using SupportTests::JournalArg;
using SupportTests::SimEnvironment;
using SupportTests::SimOptions;

template <typename T, typename... Handles>
constexpr bool kIsOneOf = (std::is_same_v<T, Handles> || ...);

// Handles are opaque values, never dereferenced: they get sentinel values, not buffers.
template <typename T>
constexpr bool kIsHandle = std::is_pointer_v<T>&&
    kIsOneOf<std::remove_pointer_t<T>, _vkl_api_handle_t, _vkl_device_adapter_handle_t, _vkl_display_output_handle_t,
             _vkl_i2c_pin_pair_handle_t, _vkl_mux_output_handle_t, _vkl_engine_handle_t, _vkl_fan_handle_t,
             _vkl_freq_handle_t, _vkl_mem_handle_t, _vkl_pwr_handle_t, _vkl_temp_handle_t>;

constexpr std::size_t kBufferSize = 512;

// The arguments of one call: each parameter gets a value no other parameter of any row gets,
// and what the simulator must have received is noted beside it.
class Sentinels {
public:
    Sentinels(std::size_t row, bool nullAddresses, std::uint8_t fill) : row_(row), null_(nullAddresses), fill_(fill) {}

    template <typename T>
    T Make(std::size_t index) {
        if (expected_.size() <= index) {
            expected_.resize(index + 1);
        }
        JournalArg& expected = expected_[index];
        const std::uint64_t tag = (row_ + 1) * 0x100 + index * 0x10;
        if constexpr (kIsHandle<T>) {
            const std::uintptr_t value = null_ ? 0 : 0x5E000000 + tag;
            expected = {"", JournalArg::Kind::Address, value, {}};
            return reinterpret_cast<T>(value);
        } else if constexpr (std::is_pointer_v<T>) {
            buffers_.emplace_back(kBufferSize, fill_);
            void* address = null_ ? nullptr : buffers_.back().data();
            expected = {"", JournalArg::Kind::Address, reinterpret_cast<std::uintptr_t>(address), {}};
            return static_cast<T>(address);
        } else if constexpr (std::is_same_v<T, std::uint32_t>) {
            const auto value = static_cast<std::uint32_t>(0xC0DE0000 + tag + (null_ ? 1 : 0));
            expected = {"", JournalArg::Kind::U32, value, {}};
            return value;
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
            const auto value = -static_cast<std::int32_t>(tag + (null_ ? 1 : 0));
            expected = {"", JournalArg::Kind::I32, static_cast<std::uint32_t>(value), {}};
            return value;
        } else if constexpr (std::is_same_v<T, double>) {
            // A third has every mantissa bit in use, so a value narrowed on the way would show.
            const double value = static_cast<double>(tag) + 1.0 / 3.0 + (null_ ? 0.25 : 0.0);
            expected = {"", JournalArg::Kind::F64, std::bit_cast<std::uint64_t>(value), {}};
            return value;
        } else {
            static_assert(std::is_same_v<T, _vkl_oc_vf_pair_t>, "a parameter type the table gained");
            _vkl_oc_vf_pair_t pair{};
            pair.Size = sizeof pair;
            pair.Version = static_cast<std::uint8_t>(row_);
            pair.VfVoltage = 0.8125 + static_cast<double>(tag);
            pair.VfFrequency = 1550.5 + static_cast<double>(tag);
            SupportTests::Bytes bytes(sizeof pair);
            std::memcpy(bytes.data(), &pair, sizeof pair);
            expected = {"", JournalArg::Kind::Bytes, 0, bytes};
            return pair;
        }
    }

    const std::vector<JournalArg>& Expected() const { return expected_; }
    // True when every buffer handed out still holds only the fill byte.
    bool BuffersUntouched() const {
        for (const auto& buffer : buffers_) {
            for (const std::uint8_t byte : buffer) {
                if (byte != fill_) {
                    return false;
                }
            }
        }
        return true;
    }

private:
    std::size_t row_;
    bool null_;
    std::uint8_t fill_;
    std::vector<JournalArg> expected_;
    std::vector<std::vector<std::uint8_t>> buffers_;
};

template <typename... P, std::size_t... I>
_vkl_result_t CallWith(_vkl_result_t (*function)(P...), Sentinels& sentinels, std::index_sequence<I...>) {
    // Each argument is made by its position, so the unspecified evaluation order cannot matter.
    return function(sentinels.Make<P>(I)...);
}
template <typename... P>
_vkl_result_t CallWith(_vkl_result_t (*function)(P...), Sentinels& sentinels) {
    return CallWith(function, sentinels, std::index_sequence_for<P...>{});
}

struct Row {
    const char* name;
    _vkl_result_t (*call)(Sentinels& sentinels);
};

#define VKL_FUNCTION(name, params, args) {#name, [](Sentinels& s) { return CallWith(&::name, s); }},
constexpr Row kRows[] = {
#include "vendor/Functions.inc"
};
#undef VKL_FUNCTION

_vkl_result_t SentinelResult(std::size_t row, bool nullAddresses) {
    return static_cast<_vkl_result_t>((nullAddresses ? 0x4B000000 : 0x4A000000) + row);
}

void ExpectArrivedUnchanged(const SupportTests::JournalEntry& entry, const Sentinels& sentinels) {
    const std::vector<JournalArg>& expected = sentinels.Expected();
    ASSERT_EQ(entry.args.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("argument " + std::to_string(i) + " (" + entry.args[i].name + ")");
        EXPECT_EQ(entry.args[i].kind, expected[i].kind);
        EXPECT_EQ(entry.args[i].value, expected[i].value);
        EXPECT_EQ(entry.args[i].bytes, expected[i].bytes);
    }
}

TEST(Forwarding, EveryEntryPassesItsArgumentsAndResultUnchanged) {
    SimEnvironment sim;
    sim.Init();
    for (const bool nullAddresses : {false, true}) {
        SCOPED_TRACE(nullAddresses ? "null addresses" : "real buffers");
        for (std::size_t row = 0; row < std::size(kRows); ++row) {
            sim.FailCall(kRows[row].name, SentinelResult(row, nullAddresses));
        }
        sim.ClearJournal();
        std::vector<Sentinels> calls;
        calls.reserve(std::size(kRows));
        for (std::size_t row = 0; row < std::size(kRows); ++row) {
            calls.emplace_back(row, nullAddresses, 0);
            SCOPED_TRACE(kRows[row].name);
            EXPECT_EQ(kRows[row].call(calls.back()), SentinelResult(row, nullAddresses));
        }
        const auto journal = sim.Journal();
        ASSERT_EQ(journal.size(), std::size(kRows));
        for (std::size_t row = 0; row < std::size(kRows); ++row) {
            SCOPED_TRACE(kRows[row].name);
            EXPECT_EQ(journal[row].function, kRows[row].name);
            EXPECT_EQ(journal[row].result, SentinelResult(row, nullAddresses));
            ExpectArrivedUnchanged(journal[row], calls[row]);
        }
    }
}

// Calls every row and expects the not-loaded answer with the caller's buffers untouched.
void ExpectEveryEntryNotLoaded() {
    for (std::size_t row = 0; row < std::size(kRows); ++row) {
        SCOPED_TRACE(kRows[row].name);
        Sentinels sentinels(row, false, 0xA5);
        EXPECT_EQ(kRows[row].call(sentinels), VKL_RESULT_ERROR_NOT_LOADED);
        EXPECT_TRUE(sentinels.BuffersUntouched());
    }
}

TEST(Forwarding, BeforeAnyInitEveryEntryAnswersNotLoaded) {
    SimEnvironment sim;
    ExpectEveryEntryNotLoaded();
    EXPECT_TRUE(sim.Journal().empty());
}

TEST(Forwarding, AfterASuccessfulCloseEveryEntryAnswersNotLoaded) {
    SimEnvironment sim;
    sim.Init();
    ASSERT_EQ(sim.Close(), VKL_RESULT_SUCCESS);
    sim.ClearJournal();
    ExpectEveryEntryNotLoaded();
    EXPECT_TRUE(sim.Journal().empty());
}

TEST(Forwarding, AMissingEntryAnswersNotLoadedWhileTheOthersForward) {
    SimEnvironment sim(SimOptions{.simPath = VORKAL_SIM_WITHOUT_VKLGETDEVICEPROPERTIES_PATH});
    sim.Init();
    for (std::size_t row = 0; row < std::size(kRows); ++row) {
        if (std::strcmp(kRows[row].name, "vklGetDeviceProperties") != 0) {
            sim.FailCall(kRows[row].name, SentinelResult(row, false));
        }
    }
    sim.ClearJournal();
    for (std::size_t row = 0; row < std::size(kRows); ++row) {
        SCOPED_TRACE(kRows[row].name);
        const bool missing = std::strcmp(kRows[row].name, "vklGetDeviceProperties") == 0;
        // Buffers the simulator journals must hold sizes and counts of zero, so it copies nothing.
        Sentinels sentinels(row, false, missing ? 0xA5 : 0);
        EXPECT_EQ(kRows[row].call(sentinels), missing ? VKL_RESULT_ERROR_NOT_LOADED : SentinelResult(row, false));
        if (missing) {
            EXPECT_TRUE(sentinels.BuffersUntouched());
        }
    }
    EXPECT_EQ(sim.Journal().size(), std::size(kRows) - 1);
    EXPECT_TRUE(sim.Calls("vklGetDeviceProperties").empty());
}

} // namespace
