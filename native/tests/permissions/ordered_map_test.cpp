/*
 * Checks three behaviours of OrderedMap on fresh maps of int values: the order its keys come back
 * in, replacement when a key is inserted again, and lookup that matches only the exact key bytes.
 */
#include "velmora/permissions/ordered_map.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::permissions {
namespace {

// Keys are copied in iteration order, so comparing one vector checks both which keys are present
// and their order.
std::vector<std::string> keysOf(const OrderedMap<int>& map) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : map) keys.push_back(key);
    return keys;
}

TEST(OrderedMap, OrdersKeysByUnsignedBytesWithPrefixesFirst) {
    OrderedMap<int> map;
    // Inserted out of order; "\xC3\xA9" (é) must follow 'z' although char is signed here.
    for (const char* key : {"core:app", "\xC3\xA9t\xC3\xA9", "z", "core", "allow-remove-at",
                            "allow-set-as-windows-menu-for-nsapp", "allow-remove",
                            "allow-set-as-window-menu", "Core"}) {
        map.insert(key, 0);
    }
    EXPECT_EQ(keysOf(map), (std::vector<std::string>{"Core", "allow-remove", "allow-remove-at",
                                                     "allow-set-as-window-menu",
                                                     "allow-set-as-windows-menu-for-nsapp", "core",
                                                     "core:app", "z", "\xC3\xA9t\xC3\xA9"}));
}

TEST(OrderedMap, ReinsertionHandsBackTheOldValueAndKeepsTheSize) {
    OrderedMap<int> map;
    EXPECT_FALSE(map.insert("allow-exit", 1).has_value());
    EXPECT_FALSE(map.insert("deny-exit", 2).has_value());

    // Inserting an existing key returns the value it replaces, and the stored value becomes the
    // new one.
    auto previous = map.insert("allow-exit", 3);
    ASSERT_TRUE(previous.has_value());
    EXPECT_EQ(*previous, 1);
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(*map.find("allow-exit"), 3);
}

TEST(OrderedMap, LooksUpExactBytesOnly) {
    OrderedMap<int> map;
    map.insert("allow-exit", 1);
    EXPECT_NE(map.find("allow-exit"), nullptr);
    for (const char* miss : {"", "allow-exi", "allow-exit ", "Allow-exit", "allow_exit"}) {
        EXPECT_EQ(map.find(miss), nullptr) << '"' << miss << '"';
    }
    // The key has an embedded NUL and is 11 bytes long, so lookup must compare lengths as well,
    // not stop at a terminator.
    EXPECT_EQ(map.find(std::string("allow-exit\0", 11)), nullptr);
}

}  // namespace
}  // namespace velmora::permissions
