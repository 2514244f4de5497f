/*
 * Checks the granted-command table that the application's authority resolves from its permission
 * manifests. It checks the table against a golden key file, whose path the build supplies as
 * VELMORA_GRANTED_KEYS_FILE, and against a re-derivation from each manifest's default set. The
 * table maps keys of the form plugin:<name>|<command> to grant records. The tests pin its 99 keys
 * in byte order, a single local every-window record for each key, and an otherwise empty bundle.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "velmora/capabilities.hpp"
#include "velmora/permissions/authority.hpp"
#include "velmora/permissions/grants.hpp"

namespace velmora::permissions {
namespace {

// Built once on first use and shared by every test here.
const CommandAuthority& applicationAuthority() {
    static const CommandAuthority authority = buildCommandAuthority().value();
    return authority;
}

const CommandTable& granted() { return applicationAuthority().grants().granted; }

std::vector<std::string> goldenKeys() {
    // A missing file reads as no keys, which the size assertion below then reports.
    std::ifstream file(VELMORA_GRANTED_KEYS_FILE);
    std::vector<std::string> keys;
    for (std::string line; std::getline(file, line);) {
        // Blank lines, such as one after the final newline, are skipped.
        if (!line.empty()) keys.push_back(line);
    }
    return keys;
}

TEST(GrantedCommands, AreExactlyTheGoldenKeysInOrder) {
    auto golden = goldenKeys();
    // 99 is the sum of the per-plugin counts further down: 8+4+5+22+8+1+12+7+4+28.
    ASSERT_EQ(golden.size(), 99u);
    std::vector<std::string> derived;
    for (const auto& [key, records] : granted()) derived.push_back(key);
    EXPECT_EQ(derived, golden);
    EXPECT_EQ(derived.front(), "plugin:app|bundle_type");
    EXPECT_EQ(derived.back(), "plugin:window|title");
}

TEST(GrantedCommands, EveryRecordAdmitsTheLocalOriginInEveryWindow) {
    const GrantRecord expected = localRecordForEveryWindow();
    // Pattern addresses are collected so that 99 distinct addresses show each record holds its own
    // pattern object.
    std::set<const GlobPattern*> patterns;
    for (const auto& [key, records] : granted()) {
        SCOPED_TRACE(key);
        ASSERT_EQ(records.size(), 1u);
        const GrantRecord& record = records.front();
        EXPECT_TRUE(std::holds_alternative<LocalOrigin>(record.origin));
        ASSERT_EQ(record.windowPatterns.size(), 1u);
        EXPECT_EQ(record.windowPatterns.front().text(), "*");
        EXPECT_TRUE(record.webviewPatterns.empty());
        EXPECT_FALSE(record.scopeKey.has_value());
        EXPECT_EQ(record, expected);
        patterns.insert(&record.windowPatterns.front());
    }
    EXPECT_EQ(patterns.size(), 99u);
}

TEST(GrantedCommands, TheRestOfTheBundleIsEmptyAndTheApplicationCheckOff) {
    const GrantBundle& bundle = applicationAuthority().grants();
    EXPECT_TRUE(bundle.denied.empty());
    EXPECT_TRUE(bundle.commandScopes.empty());
    EXPECT_TRUE(bundle.generalScopes.empty());
    EXPECT_FALSE(bundle.checkApplicationCommands);
    // Twelve manifests, counting core and log, which add no keys to the table.
    EXPECT_EQ(applicationAuthority().manifests().size(), 12u);
}

TEST(GrantedCommands, EachPluginGrantsExactlyItsDefaultSet) {
    // Re-derived from the manifests' default sets, independent of the resolver's walk.
    std::map<std::string, std::set<std::string>> expected;
    for (const auto& [name, m] : applicationAuthority().manifests()) {
        // core lists only other manifests' default sets, and log's default command is absent from
        // the table, so both are left out.
        if (name == "core" || name == "log") continue;
        for (const auto& member : m.defaultSet->members) {
            const Permission* permission = m.permissions.find(member);
            ASSERT_NE(permission, nullptr);
            // invocationName gives the key's plugin part, such as "window" for "core:window". Each
            // member's first allowed command is the command granted.
            expected[std::string(invocationName(name))].insert(permission->allowedCommands.at(0));
        }
    }
    std::map<std::string, std::set<std::string>> actual;
    for (const auto& [key, records] : granted()) {
        auto bar = key.find('|');
        // Offset 7 skips "plugin:". For example, "plugin:window|title" gives part "window" and
        // command "title".
        actual[key.substr(7, bar - 7)].insert(key.substr(bar + 1));
    }
    EXPECT_EQ(actual, expected);

    const std::map<std::string, std::size_t> counts{
        {"app", 8},       {"event", 4}, {"image", 5},          {"menu", 22},   {"path", 8},
        {"resources", 1}, {"tray", 12}, {"velmora-native", 7}, {"webview", 4}, {"window", 28},
    };
    for (const auto& [part, count] : counts) EXPECT_EQ(actual[part].size(), count) << part;
}

// Keys sort by bytes, and '_' (0x5F) comes before lower-case letters. So "set_as_window_menu"
// comes before "set_as_windows_menu_for_nsapp", and a key comes before any longer key it begins.
// The "+ 1" checks show plugins are ordered by part name too: tray's last key is directly followed
// by velmora-native's first.
TEST(GrantedCommands, OrderingPairsWithinAPlugin) {
    std::vector<std::string> keys;
    for (const auto& [key, records] : granted()) keys.push_back(key);
    auto at = [&](const std::string& key) {
        auto found = std::find(keys.begin(), keys.end(), key);
        EXPECT_NE(found, keys.end()) << key;
        return found - keys.begin();
    };
    EXPECT_LT(at("plugin:app|remove_listener"), at("plugin:app|shell_version"));
    EXPECT_LT(at("plugin:app|shell_version"), at("plugin:app|supports_multiple_windows"));
    EXPECT_LT(at("plugin:menu|remove"), at("plugin:menu|remove_at"));
    EXPECT_LT(at("plugin:menu|set_as_window_menu"),
              at("plugin:menu|set_as_windows_menu_for_nsapp"));
    EXPECT_EQ(at("plugin:tray|set_visible") + 1, at("plugin:velmora-native|is_available"));
    EXPECT_EQ(at("plugin:velmora-native|share_file") + 1, at("plugin:webview|get_all_webviews"));
}

TEST(GrantedCommands, KeysNameCommandsOnlyAsThePageInvokesThem) {
    // The namespaced and dashed forms must be absent, as must commands never granted. Note that
    // inner_size and internal_toggle_maximize are present but toggle_maximize is not.
    for (const char* absent :
         {"plugin:core:window|inner_size", "plugin:velmora-native|pdf-open", "plugin:log|log",
          "plugin:window|close", "plugin:window|set_title", "plugin:window|toggle_maximize",
          "plugin:app|exit", "plugin:app|set_app_theme", "plugin:webview|print"}) {
        EXPECT_EQ(granted().find(absent), nullptr) << absent;
    }
    EXPECT_NE(granted().find("plugin:window|inner_size"), nullptr);
    EXPECT_NE(granted().find("plugin:window|internal_toggle_maximize"), nullptr);
}

}  // namespace
}  // namespace velmora::permissions
