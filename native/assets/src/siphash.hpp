// SipHash with a configurable number of rounds; the index uses SipHash-1-3, which is plenty for
// keys fixed at build time and about twice as fast as 2-4.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace velmora::assets::detail {

struct SipKey {
    std::uint64_t k0;
    std::uint64_t k1;
};

/// Returns {h0, h1}; for the 64-bit variant only h0 is meaningful.
template <int CompressionRounds, int FinalizationRounds, bool Wide>
std::array<std::uint64_t, 2> sipHash(SipKey key, std::span<const std::uint8_t> data) {
    std::uint64_t v0 = 0x736f6d6570736575ULL ^ key.k0;
    std::uint64_t v1 = 0x646f72616e646f6dULL ^ key.k1;
    std::uint64_t v2 = 0x6c7967656e657261ULL ^ key.k0;
    std::uint64_t v3 = 0x7465646279746573ULL ^ key.k1;
    // The 128-bit variant differs from the 64-bit one only by this tweak and by the finalization
    // constants, so one template serves both.
    if constexpr (Wide) v1 ^= 0xee;

    // Every rotation amount used below lies between 13 and 32, so neither shift reaches 64.
    const auto rotl = [](std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); };
    const auto round = [&] {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    };
    const auto absorb = [&](std::uint64_t m) {
        v3 ^= m;
        for (int i = 0; i < CompressionRounds; ++i) round();
        v0 ^= m;
    };
    const auto readLittleEndian = [](const std::uint8_t* p, std::size_t count) {
        std::uint64_t m = 0;
        for (std::size_t i = 0; i < count; ++i) m |= std::uint64_t{p[i]} << (8 * i);
        return m;
    };

    // Whole 8-byte words are absorbed little-endian; the 0 to 7 bytes left over go into the final
    // word.
    const std::size_t whole = data.size() / 8 * 8;
    for (std::size_t at = 0; at < whole; at += 8) absorb(readLittleEndian(data.data() + at, 8));
    // The top byte carries the input length modulo 256. For 11 bytes: one whole word is absorbed,
    // then last = (11 << 56) | the remaining 3 bytes.
    const std::uint64_t last = (std::uint64_t{data.size() & 0xff} << 56) |
                               readLittleEndian(data.data() + whole, data.size() - whole);
    absorb(last);

    v2 ^= Wide ? 0xee : 0xff;
    for (int i = 0; i < FinalizationRounds; ++i) round();
    const std::uint64_t h0 = v0 ^ v1 ^ v2 ^ v3;
    // The 64-bit variant stops after one finalization; the wide one runs a second finalization to
    // produce h1.
    if constexpr (!Wide) return {h0, 0};
    v1 ^= 0xdd;
    for (int i = 0; i < FinalizationRounds; ++i) round();
    return {h0, v0 ^ v1 ^ v2 ^ v3};
}

}  // namespace velmora::assets::detail
