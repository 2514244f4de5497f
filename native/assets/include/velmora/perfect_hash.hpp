// The hash-and-displace index shared by the table lookup and the build tool that lays the table
// out: one hash gives a key its bucket and two mixing values; the bucket's displacement pair
// turns those into the key's slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "velmora/assets.hpp"

namespace velmora::assets {

/// The three 32-bit values the hash-and-displace index derives from one key.
struct KeyHashes {
    std::uint32_t bucket;
    std::uint32_t first;
    std::uint32_t second;
};

/// SipHash-1-3 (128-bit output) of the key bytes under the map's seed.
KeyHashes hashKey(std::string_view key, std::uint64_t seed);

/// The slot of a key in a map of `count` entries given its bucket's displacement pair.
/// `count` must not be zero.
inline std::size_t slotOf(const KeyHashes& hashes, DisplacementPair pair, std::size_t count) {
    // At most (2^32 - 1)^2 + 2 (2^32 - 1) = 2^64 - 1: the sum cannot wrap.
    const std::uint64_t mixed =
        std::uint64_t{hashes.first} + std::uint64_t{pair.first} * hashes.second + pair.second;
    return static_cast<std::size_t>(mixed % count);
}

/// The bucket (index into the displacement pairs) of a key; `pairCount` must not be zero.
inline std::size_t bucketOf(const KeyHashes& hashes, std::size_t pairCount) {
    return hashes.bucket % pairCount;
}

}  // namespace velmora::assets
