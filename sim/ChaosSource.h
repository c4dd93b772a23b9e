// The one source of chaos mode's draws: a seeded generator (splitmix64), or a fuzzer's input
// bytes read in order. Every draw is taken in call order, so a seed (or an input) gives the same
// run every time. An input that is used up draws zeros, and zero is every draw's plain choice:
// success, the scenario's own count, no out-of-bounds answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VorkalSim {

class ChaosSource {
public:
    void Seed(std::uint64_t seed) {
        state_ = seed;
        bytes_.clear();
        fromBytes_ = false;
    }
    void UseBytes(const std::uint8_t* bytes, std::size_t size) {
        bytes_.assign(bytes, bytes + size);
        at_ = 0;
        fromBytes_ = true;
    }

    // The next `width` bytes' worth of bits (1 to 8).
    std::uint64_t Bits(std::size_t width) {
        if (!fromBytes_) {
            const std::uint64_t next = Mix(state_ += 0x9E3779B97F4A7C15ull);
            return width >= 8 ? next : next & ((std::uint64_t{1} << (8 * width)) - 1);
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width && at_ < bytes_.size(); ++i) {
            value |= std::uint64_t{bytes_[at_++]} << (8 * i);
        }
        return value;
    }

    // In [0, bound), bound > 0; as few input bytes as the bound needs.
    std::uint32_t Below(std::uint32_t bound) {
        const std::size_t width = bound <= 0x100 ? 1 : bound <= 0x10000 ? 2 : 4;
        return static_cast<std::uint32_t>(Bits(width) % bound);
    }
    // True once in `n` draws; a zero draw is false.
    bool OneIn(std::uint32_t n) { return Below(n) == n - 1; }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Bits(4)); }
    std::uint8_t U8() { return static_cast<std::uint8_t>(Bits(1)); }

private:
    static std::uint64_t Mix(std::uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    std::uint64_t state_ = 0;
    bool fromBytes_ = false;
    std::vector<std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

} // namespace VorkalSim
