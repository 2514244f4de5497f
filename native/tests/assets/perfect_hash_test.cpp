/*
 * Tests the perfect-hash index the build tool makes for asset keys and the lookup used on it at
 * run time. A parameterised property test builds an index over generated keys and places each key
 * in the slot assigned to it. It then checks that every key is found and that near misses are not.
 * Separate tests pin determinism, the refusal of duplicate keys, an empty page map, and the
 * SipHash core that both sides share.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "../../assets/src/siphash.hpp"
#include "embed.hpp"
#include "velmora/assets.hpp"

namespace {

using velmora::assets::Entry;
using velmora::assets::PerfectHashTable;

// Keys vary in directory shape and extension, and distinct i give distinct numeric parts, so a set
// of any size has no duplicates.
std::vector<std::string> keysFor(std::size_t count) {
    static const std::vector<std::string> shapes{"/assets/chunk-", "/icons/pwa-", "/", "/a/b/c/"};
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < count; ++i) {
        keys.push_back(shapes[i % shapes.size()] + std::to_string(i * 7919) +
                       (i % 3 == 0   ? ".js"
                        : i % 3 == 1 ? ".woff2"
                                     : ".html"));
    }
    return keys;
}

class PerfectHashProperty : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PerfectHashProperty, EveryKeyHasItsOwnSlotAndOthersMiss) {
    const std::size_t count = GetParam();
    const std::vector<std::string> keys = keysFor(count);
    const velmora::embed::PerfectHash index = velmora::embed::buildPerfectHash(keys);

    // (count + 4) / 5 rounds up: 6 keys give 2 displacements, and 0 keys give none.
    EXPECT_EQ(index.displacements.size(), (count + 4) / 5);
    ASSERT_EQ(index.slots.size(), count);
    std::vector<Entry> entries(count);
    std::set<std::size_t> used;
    for (std::size_t i = 0; i < count; ++i) {
        ASSERT_LT(index.slots[i], count);
        used.insert(index.slots[i]);
        // servedSize records the key's position, so a lookup result can be traced back to the key
        // it should be.
        entries[index.slots[i]] = {keys[i], {}, i, 0};
    }
    EXPECT_EQ(used.size(), count) << "two keys share a slot";

    const PerfectHashTable table{index.displacements, entries, index.seed};
    const std::set<std::string> known(keys.begin(), keys.end());
    for (std::size_t i = 0; i < count; ++i) {
        const Entry* found = velmora::assets::lookup(table, keys[i]);
        ASSERT_NE(found, nullptr) << keys[i];
        EXPECT_EQ(found->servedSize, i);

        // Near misses are the key one character short, its last byte changed, a NUL inserted in
        // the middle, and a NUL appended. Each is only checked when it is not itself one of the
        // generated keys.
        std::string changedLast = keys[i];
        changedLast.back() = static_cast<char>(changedLast.back() ^ 1);
        std::string withNul = keys[i];
        withNul.insert(withNul.size() / 2, 1, '\0');
        for (const std::string& near : {keys[i].substr(0, keys[i].size() - 1), changedLast, withNul,
                                        keys[i] + std::string(1, '\0')}) {
            if (!known.contains(near)) {
                EXPECT_EQ(velmora::assets::lookup(table, near), nullptr) << keys[i];
            }
        }
    }
    EXPECT_EQ(velmora::assets::lookup(table, ""), nullptr);
    EXPECT_EQ(velmora::assets::lookup(table, "/not-in-the-table.html"), nullptr);
}

// Covers the empty and single-key tables, both sides of the five-keys-per-displacement step (5 and
// 6), and a larger set.
INSTANTIATE_TEST_SUITE_P(TableSizes, PerfectHashProperty,
                         ::testing::Values(0, 1, 2, 5, 6, 19, 300));

TEST(PerfectHash, SameKeysGiveTheSameIndex) {
    const std::vector<std::string> keys = keysFor(19);
    const auto first = velmora::embed::buildPerfectHash(keys);
    const auto second = velmora::embed::buildPerfectHash(keys);
    // Two builds from the same keys give the same seed and slots, so a regenerated table is
    // identical.
    EXPECT_EQ(first.seed, second.seed);
    EXPECT_EQ(first.slots, second.slots);
}

TEST(PerfectHash, DuplicateKeysAreRefused) {
    const std::vector<std::string> keys{"/index.html", "/sw.js", "/index.html"};
    EXPECT_THROW(velmora::embed::buildPerfectHash(keys), std::invalid_argument);
}

TEST(PerfectHash, EmptyPageMapMissesEveryKey) {
    // With no displacements or entries, lookup must miss for any key, the empty key included,
    // whatever the seed.
    const velmora::assets::PageHashMap empty{{}, {}, 42};
    EXPECT_EQ(velmora::assets::lookup(empty, "/index.html"), nullptr);
    EXPECT_EQ(velmora::assets::lookup(empty, ""), nullptr);
}

// The index hashes with the reduced-round variant of the same function; the reference vectors
// (key 00..0f, message 00..0e) pin the shared core.
TEST(PerfectHash, SipHashCoreMatchesReferenceVectors) {
    using velmora::assets::detail::sipHash;
    const velmora::assets::detail::SipKey key{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};
    std::vector<std::uint8_t> message(15);
    for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i);

    // The template arguments give the standard round counts, 2 and 4. The third argument selects
    // the two-word output checked below.
    EXPECT_EQ((sipHash<2, 4, false>(key, {})[0]), 0x726fdb47dd0e0e31ULL);
    EXPECT_EQ((sipHash<2, 4, false>(key, message)[0]), 0xa129ca6149be45e5ULL);
    const auto wide = sipHash<2, 4, true>(key, {});
    EXPECT_EQ(wide[0], 0xe6a825ba047f81a3ULL);
    EXPECT_EQ(wide[1], 0x930255c71472f66dULL);
}

}  // namespace
