/*
 * Implements lookup for both perfect-hash maps with one template. hashKey splits a 128-bit
 * SipHash-1-3 digest under the map's seed into a bucket and two mixing values, and
 * perfect_hash.hpp turns those into a slot. The entry in that slot is returned only when its key
 * matches. contentChecksum runs the 64-bit variant of the same code under a fixed key.
 */
#include "siphash.hpp"
#include "velmora/assets.hpp"
#include "velmora/perfect_hash.hpp"

namespace velmora::assets {
namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

template <class EntryType>
const EntryType* find(std::span<const DisplacementPair> displacements,
                      std::span<const EntryType> entries, std::uint64_t seed,
                      std::string_view key) {
    // bucketOf and slotOf divide by these two sizes and require them to be non-zero.
    if (displacements.empty() || entries.empty()) return nullptr;
    const KeyHashes hashes = hashKey(key, seed);
    const DisplacementPair pair = displacements[bucketOf(hashes, displacements.size())];
    // A key absent from the map still lands on some slot, so only the key comparison tells a hit
    // from a miss.
    const EntryType& candidate = entries[slotOf(hashes, pair, entries.size())];
    // string_view equality compares the length first, then the bytes.
    return candidate.key == key ? &candidate : nullptr;
}

}  // namespace

KeyHashes hashKey(std::string_view key, std::uint64_t seed) {
    // The upper half of h0 becomes the bucket, the lower half of h0 the first mixing value, and
    // the lower half of h1 the second; the upper half of h1 is unused.
    const auto [h0, h1] = detail::sipHash<1, 3, true>({seed, 0}, bytesOf(key));
    return {static_cast<std::uint32_t>(h0 >> 32), static_cast<std::uint32_t>(h0),
            static_cast<std::uint32_t>(h1)};
}

const Entry* lookup(const PerfectHashTable& table, std::string_view key) {
    return find(table.displacements, table.entries, table.seed, key);
}

const PageHashEntry* lookup(const PageHashMap& map, std::string_view key) {
    return find(map.displacements, map.entries, map.seed, key);
}

std::uint64_t contentChecksum(std::span<const std::uint8_t> bytes) {
    return detail::sipHash<1, 3, false>({0x76656c6d6f726131ULL, 0x617373657473ULL}, bytes)[0];
}

}  // namespace velmora::assets
