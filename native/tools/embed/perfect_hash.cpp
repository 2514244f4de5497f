/*
 * Builds a hash-and-displace index. For a seed, keys fall into ceil(n / 5) buckets, and each
 * bucket gets the first displacement pair that sends all its keys to distinct free slots among n.
 * When some bucket fits nowhere, the next seed of a fixed sequence is tried, up to 1000 seeds, so
 * the result depends only on the keys.
 */
#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <unordered_set>

#include "embed.hpp"

namespace velmora::embed {
namespace {

// The first seed tried is fixed so that the same front end always gives the same table.
constexpr std::uint64_t kFirstSeed = 0x76656c6d6f726121ULL;
constexpr int kMaxSeeds = 1000;

std::uint64_t nextSeed(std::uint64_t seed) {
    // splitmix64
    std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Places every bucket, largest first, at the first displacement pair under which all of its keys
// land on free slots. Fails when some bucket fits nowhere; another seed usually helps.
bool tryPlace(std::span<const assets::KeyHashes> hashes, std::uint64_t seed, PerfectHash& out) {
    const std::size_t count = hashes.size();
    // Example: 12 keys give (12 + 4) / 5 = 3 buckets over 12 slots, about four keys a bucket.
    const std::size_t pairCount = (count + 4) / 5;
    std::vector<std::vector<std::size_t>> buckets(pairCount);
    for (std::size_t i = 0; i < count; ++i) {
        buckets[assets::bucketOf(hashes[i], pairCount)].push_back(i);
    }
    std::vector<std::size_t> order(pairCount);
    std::iota(order.begin(), order.end(), 0);
    // Largest buckets go first, while most slots are free; stable_sort keeps equal sizes in bucket
    // order, so the placement stays deterministic.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return buckets[a].size() > buckets[b].size();
    });

    std::vector<assets::DisplacementPair> displacements(pairCount, {0, 0});
    std::vector<std::size_t> slots(count);
    std::vector<bool> taken(count, false);
    std::vector<std::size_t> trial;
    for (const std::size_t bucket : order) {
        const auto& members = buckets[bucket];
        if (members.empty()) continue;
        bool placed = false;
        // Pairs are tried in the order (0,0), (0,1), and so on, up to count by count, so the first
        // pair that fits wins.
        for (std::uint32_t first = 0; first < count && !placed; ++first) {
            for (std::uint32_t second = 0; second < count && !placed; ++second) {
                const assets::DisplacementPair pair{first, second};
                trial.clear();
                for (const std::size_t member : members) {
                    const std::size_t slot = assets::slotOf(hashes[member], pair, count);
                    // A slot taken by an earlier bucket, or by another key of this bucket, rejects
                    // the pair; the break leaves trial short, which the size check below detects.
                    if (taken[slot] || std::find(trial.begin(), trial.end(), slot) != trial.end()) {
                        break;
                    }
                    trial.push_back(slot);
                }
                if (trial.size() != members.size()) continue;
                for (std::size_t k = 0; k < members.size(); ++k) {
                    taken[trial[k]] = true;
                    slots[members[k]] = trial[k];
                }
                displacements[bucket] = pair;
                placed = true;
            }
        }
        if (!placed) return false;
    }
    out = {seed, std::move(displacements), std::move(slots)};
    return true;
}

}  // namespace

PerfectHash buildPerfectHash(std::span<const std::string> keys) {
    std::unordered_set<std::string_view> distinct(keys.begin(), keys.end());
    // The set holds views into keys, so a repeated key makes it smaller than keys.
    if (distinct.size() != keys.size()) throw std::invalid_argument("duplicate key in the table");
    // An empty key set yields the first seed with no pairs and no slots.
    if (keys.empty()) return {kFirstSeed, {}, {}};

    std::vector<assets::KeyHashes> hashes(keys.size());
    std::uint64_t seed = kFirstSeed;
    for (int attempt = 0; attempt < kMaxSeeds; ++attempt, seed = nextSeed(seed)) {
        for (std::size_t i = 0; i < keys.size(); ++i) hashes[i] = assets::hashKey(keys[i], seed);
        PerfectHash result;
        if (tryPlace(hashes, seed, result)) return result;
    }
    throw std::runtime_error("no perfect hash found for the table's keys");
}

}  // namespace velmora::embed
