/*
 * Pins the application's permission manifests as buildApplicationManifests produces them. There
 * are twelve manifests in byte order of name, each mapping permission identifiers to one allow- or
 * deny- permission per command, plus a default set of allow- members kept in written order. The
 * lookup helpers throw on a miss, so a missing manifest or identifier fails its test instead of
 * being dereferenced. The last two tests call the build functions directly to check the naming
 * rule and that bad input gives a typed error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/permissions/authority.hpp"
#include "velmora/permissions/model.hpp"

namespace velmora::permissions {
namespace {

using namespace std::string_view_literals;

// Built once on first use and shared by every test in the file.
const ManifestTable& applicationManifests() {
    static const ManifestTable table = buildApplicationManifests().value();
    return table;
}

const PermissionManifest& manifest(std::string_view name) {
    const PermissionManifest* found = applicationManifests().find(name);
    // Throwing makes gtest fail only the current test, with the missing name in the message.
    if (!found) throw std::runtime_error("no manifest " + std::string(name));
    return *found;
}

// Returns identifiers in the map's iteration order, which the tests below require to be byte
// order.
std::vector<std::string> permissionIds(const PermissionManifest& m) {
    std::vector<std::string> ids;
    for (const auto& [id, permission] : m.permissions) ids.push_back(id);
    return ids;
}

std::size_t indexOf(const std::vector<std::string>& list, std::string_view item) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == item) return i;
    }
    // Throws instead of returning an end index, so a missing identifier can never pass an ordering
    // check by accident.
    throw std::runtime_error("missing " + std::string(item));
}

TEST(ManifestTable, HoldsTheTwelvePluginsInByteOrder) {
    std::vector<std::string> names;
    // Byte order puts "core" before "core:app", because a name comes before any longer name it
    // begins.
    for (const auto& [name, m] : applicationManifests()) names.push_back(name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"core", "core:app", "core:event", "core:image", "core:menu",
                                        "core:path", "core:resources", "core:tray", "core:webview",
                                        "core:window", "log", "velmora-native"}));
}

TEST(ManifestTable, EachManifestHasItsPermissionCountAndEnds) {
    struct Case {
        std::string_view name;
        std::size_t permissions;
        std::size_t defaultMembers;
        std::string_view first;
        std::string_view last;
    };
    // Each permission count is twice the allow count; for example core:window has 158, that is 79
    // allow and 79 deny. The counts add to 346: 32+8+10+44+16+2+24+36+158+2+14. core is left out
    // because it has no permissions.
    const Case cases[] = {
        {"core:app", 32, 8, "allow-app-hide", "deny-version"},
        {"core:event", 8, 4, "allow-emit", "deny-unlisten"},
        {"core:image", 10, 5, "allow-from-bytes", "deny-size"},
        {"core:menu", 44, 22, "allow-append", "deny-text"},
        {"core:path", 16, 8, "allow-basename", "deny-resolve-directory"},
        {"core:resources", 2, 1, "allow-close", "deny-close"},
        {"core:tray", 24, 12, "allow-get-by-id", "deny-set-visible"},
        {"core:webview", 36, 4, "allow-clear-all-browsing-data", "deny-webview-size"},
        {"core:window", 158, 28, "allow-activity-name", "deny-unminimize"},
        {"log", 2, 1, "allow-log", "deny-log"},
        {"velmora-native", 14, 7, "allow-is-available", "deny-share-file"},
    };
    std::size_t total = 0;
    for (const Case& c : cases) {
        const PermissionManifest& m = manifest(c.name);
        auto ids = permissionIds(m);
        ASSERT_EQ(ids.size(), c.permissions) << c.name;
        EXPECT_EQ(ids.front(), c.first) << c.name;
        EXPECT_EQ(ids.back(), c.last) << c.name;
        ASSERT_TRUE(m.defaultSet.has_value()) << c.name;
        EXPECT_EQ(m.defaultSet->members.size(), c.defaultMembers) << c.name;
        // As many allow- as deny- permissions, every allow- before every deny-.
        std::size_t allows = 0;
        while (allows < ids.size() && ids[allows].starts_with("allow-")) ++allows;
        EXPECT_EQ(allows * 2, ids.size()) << c.name;
        for (std::size_t i = allows; i < ids.size(); ++i) EXPECT_TRUE(ids[i].starts_with("deny-"));
        total += c.permissions;
    }
    // core holds no permissions of its own, only a default set.
    EXPECT_TRUE(manifest("core").permissions.empty());
    EXPECT_EQ(total, 346u);
}

TEST(ManifestTable, PermissionMapsFollowByteOrder) {
    // Each pair: plugin, identifier that must come first, identifier that must follow it.
    const std::array<std::array<std::string_view, 3>, 17> pairs{{
        {"core:event", "allow-emit", "allow-emit-to"},
        {"core:app", "allow-remove-data-store", "allow-remove-listener"},
        {"core:app", "allow-set-dock-visibility", "allow-shell-version"},
        {"core:app", "allow-shell-version", "allow-supports-multiple-windows"},
        {"core:menu", "allow-is-checked", "allow-items"},
        {"core:menu", "allow-is-enabled", "allow-items"},
        {"core:menu", "allow-remove", "allow-remove-at"},
        {"core:menu", "allow-set-as-window-menu", "allow-set-as-windows-menu-for-nsapp"},
        {"core:tray", "allow-set-icon", "allow-set-icon-as-template"},
        {"core:tray", "allow-set-icon-as-template", "allow-set-icon-with-as-template"},
        {"core:webview", "allow-create-webview", "allow-create-webview-window"},
        {"core:webview", "allow-set-webview-zoom", "allow-webview-close"},
        {"core:window", "allow-set-focus", "allow-set-focusable"},
        {"core:window", "allow-set-max-size", "allow-set-maximizable"},
        {"core:window", "allow-is-maximizable", "allow-is-maximized"},
        {"core:window", "allow-inner-size", "allow-internal-toggle-maximize"},
        {"core:window", "allow-unminimize", "deny-activity-name"},
    }};
    for (const auto& [plugin, before, after] : pairs) {
        auto ids = permissionIds(manifest(plugin));
        EXPECT_LT(indexOf(ids, before), indexOf(ids, after)) << before << " / " << after;
    }
}

TEST(ManifestTable, EveryPermissionNamesOneCommandAndNothingElse) {
    for (const auto& [name, m] : applicationManifests()) {
        for (const auto& [id, permission] : m.permissions) {
            SCOPED_TRACE(name + " " + id);
            EXPECT_EQ(permission.identifier, id);
            bool allow = id.starts_with("allow-");
            ASSERT_TRUE(allow || id.starts_with("deny-"));
            const auto& listed = allow ? permission.allowedCommands : permission.deniedCommands;
            const auto& other = allow ? permission.deniedCommands : permission.allowedCommands;
            ASSERT_EQ(listed.size(), 1u);
            EXPECT_TRUE(other.empty());
            // The identifier, prefix removed and dashes turned back, is the command.
            std::string back = id.substr(allow ? 6 : 5);
            for (char& c : back) c = c == '-' ? '_' : c;
            EXPECT_EQ(listed.front(), back);
            // None of the optional fields are set for any permission.
            EXPECT_FALSE(permission.description.has_value());
            EXPECT_FALSE(permission.allowedScope.has_value());
            EXPECT_FALSE(permission.deniedScope.has_value());
            EXPECT_FALSE(permission.platforms.has_value());
            EXPECT_FALSE(permission.version.has_value());
        }
    }
}

TEST(ManifestTable, DefaultSetsArePresentWithEmptyDescriptionsAndOnlyAllowMembers) {
    for (const auto& [name, m] : applicationManifests()) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(m.defaultSet.has_value());
        EXPECT_EQ(m.defaultSet->identifier, "default");
        EXPECT_EQ(m.defaultSet->description, "");
        EXPECT_TRUE(m.permissionSets.empty());
        // The default set lives apart from permissionSets, so looking it up there by name finds
        // nothing.
        EXPECT_EQ(m.permissionSets.find("default"), nullptr);
        EXPECT_FALSE(m.manifestJson.has_value());
        // core's members are qualified references such as "core:path:default", not allow-
        // identifiers, so the member checks skip it.
        if (name == "core") continue;
        for (const std::string& member : m.defaultSet->members) {
            EXPECT_TRUE(member.starts_with("allow-")) << member;
            EXPECT_NE(m.permissions.find(member), nullptr) << member;
        }
    }
}

TEST(ManifestTable, DefaultSetsKeepTheirWrittenOrder) {
    struct Case {
        std::string_view name;
        std::string_view first;
        std::string_view second;
        std::string_view last;
    };
    // Members keep the order in which they were written, not byte order; for example core:app
    // starts with allow-version and then allow-name.
    const Case cases[] = {
        {"core", "core:path:default", "core:event:default", "core:tray:default"},
        {"core:app", "allow-version", "allow-name", "allow-supports-multiple-windows"},
        {"core:event", "allow-listen", "allow-unlisten", "allow-emit-to"},
        {"core:image", "allow-new", "allow-from-bytes", "allow-size"},
        {"core:menu", "allow-new", "allow-append", "allow-set-icon"},
        {"core:path", "allow-resolve-directory", "allow-resolve", "allow-is-absolute"},
        {"core:tray", "allow-new", "allow-get-by-id", "allow-set-show-menu-on-left-click"},
        {"core:webview", "allow-get-all-webviews", "allow-webview-position",
         "allow-internal-toggle-devtools"},
        {"core:window", "allow-get-all-windows", "allow-scale-factor",
         "allow-internal-toggle-maximize"},
        {"velmora-native", "allow-is-available", "allow-pdf-open", "allow-save-file"},
    };
    for (const Case& c : cases) {
        const auto& members = manifest(c.name).defaultSet->members;
        EXPECT_EQ(members.front(), c.first) << c.name;
        EXPECT_EQ(members[1], c.second) << c.name;
        EXPECT_EQ(members.back(), c.last) << c.name;
    }
    EXPECT_EQ(manifest("core").defaultSet->members.size(), 9u);
    const auto& native = manifest("velmora-native").defaultSet->members;
    // Members 1 to 3 of velmora-native are the PDF open, render and close permissions, in that
    // order.
    EXPECT_EQ(
        std::vector<std::string>(native.begin() + 1, native.begin() + 4),
        (std::vector<std::string>{"allow-pdf-open", "allow-pdf-render-page", "allow-pdf-close"}));
}

TEST(ManifestTable, LooksUpPermissionsByIdentifier) {
    struct Case {
        std::string_view plugin;
        std::string_view id;
        std::vector<std::string> allows;
        std::vector<std::string> denies;
    };
    const Case cases[] = {
        {"core:app", "deny-exit", {}, {"exit"}},
        {"core:app", "allow-fetch-data-store-identifiers", {"fetch_data_store_identifiers"}, {}},
        {"core:image", "allow-rgba", {"rgba"}, {}},
        {"core:menu", "deny-set-as-help-menu-for-nsapp", {}, {"set_as_help_menu_for_nsapp"}},
        {"core:resources", "allow-close", {"close"}, {}},
        {"core:tray", "allow-set-icon-with-as-template", {"set_icon_with_as_template"}, {}},
        {"core:webview", "deny-print", {}, {"print"}},
        {"core:window", "allow-set-fullscreen-on-monitor", {"set_fullscreen_on_monitor"}, {}},
        {"core:window", "deny-scene-identifier", {}, {"scene_identifier"}},
        {"velmora-native", "allow-pdf-render-page", {"pdf_render_page"}, {}},
    };
    for (const Case& c : cases) {
        // A lookup by identifier returns the command in underscore form on the matching side only;
        // the other list stays empty.
        const Permission* permission = manifest(c.plugin).permissions.find(c.id);
        ASSERT_NE(permission, nullptr) << c.id;
        EXPECT_EQ(permission->allowedCommands, c.allows) << c.id;
        EXPECT_EQ(permission->deniedCommands, c.denies) << c.id;
    }
    // The dashed form lives only inside identifiers; no permission lists it as a command.
    for (const auto& [name, m] : applicationManifests()) {
        for (const auto& [id, permission] : m.permissions) {
            for (const auto& command : permission.allowedCommands) {
                EXPECT_EQ(command.find('-'), std::string::npos) << command;
            }
        }
    }
}

TEST(ManifestTable, WindowIdentifierLengths) {
    std::size_t longest = 0, shortest = SIZE_MAX;
    std::string longestId;
    std::vector<std::string> shortestIds;
    for (const auto& id : permissionIds(manifest("core:window"))) {
        // Strict comparisons keep the first of equal longest identifiers. When a new shortest
        // length appears, the list is cleared, and the next line adds that identifier.
        // "allow-set-visible-on-all-workspaces" is 35 bytes, and "deny-hide" is 9.
        if (id.size() > longest) longest = id.size(), longestId = id;
        if (id.size() < shortest) shortest = id.size(), shortestIds.clear();
        if (id.size() == shortest) shortestIds.push_back(id);
    }
    EXPECT_EQ(longestId, "allow-set-visible-on-all-workspaces");
    EXPECT_EQ(longest, 35u);
    EXPECT_EQ(shortestIds, (std::vector<std::string>{"deny-hide", "deny-show"}));
}

TEST(ManifestTable, WindowCommandsOutsideTheDefaultSetAreTheSettersAndTwelveOthers) {
    const PermissionManifest& window = manifest("core:window");
    std::vector<std::string> outside;
    for (const auto& [id, permission] : window.permissions) {
        if (!id.starts_with("allow-")) continue;
        const auto& members = window.defaultSet->members;
        if (std::find(members.begin(), members.end(), id) == members.end()) {
            outside.push_back(permission.allowedCommands.front());
        }
    }
    std::vector<std::string> others;
    std::size_t setters = 0, starters = 0;
    for (const auto& command : outside) {
        if (command.starts_with("set_")) {
            ++setters;
        } else if (command.starts_with("start_")) {
            ++starters;
        } else {
            others.push_back(command);
        }
    }
    // 51 is the 79 allow- permissions minus the 28 default members, which splits as 37 set_, 2
    // start_ and 12 others.
    EXPECT_EQ(outside.size(), 51u);
    EXPECT_EQ(setters, 37u);
    EXPECT_EQ(starters, 2u);
    EXPECT_EQ(others,
              (std::vector<std::string>{"center", "close", "create", "destroy", "hide", "maximize",
                                        "minimize", "request_user_attention", "show",
                                        "toggle_maximize", "unmaximize", "unminimize"}));
}

TEST(ManifestBuild, NamingRuleTurnsEveryUnderscoreIntoADash) {
    // Every underscore becomes a dash, not just the first one.
    EXPECT_EQ(allowIdentifier("set_app_theme"), "allow-set-app-theme");
    EXPECT_EQ(denyIdentifier("set_app_theme"), "deny-set-app-theme");
    EXPECT_EQ(allowIdentifier("exit"), "allow-exit");
    EXPECT_EQ(denyIdentifier("new"), "deny-new");
    // The part after the last colon is the identifier, and the rest is the plugin name. An
    // identifier with no colon gives nullopt.
    auto split = splitQualified("core:resources:default");
    ASSERT_TRUE(split.has_value());
    EXPECT_EQ(split->pluginName, "core:resources");
    EXPECT_EQ(split->identifier, "default");
    EXPECT_FALSE(splitQualified("allow-close").has_value());
}

TEST(ManifestBuild, BadDataIsAnErrorNotADrop) {
    struct Case {
        std::vector<std::string_view> commands;
        std::vector<std::string_view> members;
        BuildErrorKind kind;
    };
    // Each source is a name, its commands and its default members. The cases are a dashed name, an
    // upper-case name, an empty name, a repeated command, and a misspelled default member; each
    // must fail with its own error kind, not be dropped silently.
    const Case cases[] = {
        {{"set-title"}, {}, BuildErrorKind::invalidCommandName},
        {{"Close"}, {}, BuildErrorKind::invalidCommandName},
        {{""}, {}, BuildErrorKind::invalidCommandName},
        {{"close", "close"}, {}, BuildErrorKind::duplicateCommand},
        {{"close"}, {"allow-clsoe"}, BuildErrorKind::unknownPermission},
    };
    for (const Case& c : cases) {
        ManifestSource source{"test", c.commands, c.members};
        auto built = buildManifest(source);
        ASSERT_FALSE(built.ok());
        EXPECT_EQ(built.error().kind, c.kind) << built.error().message;
    }

    const std::array close{"close"sv};
    const std::array<std::string_view, 0> none{};
    // Two sources with the same name must fail the table build with duplicateManifest, not have
    // one replace the other.
    const std::array twice{ManifestSource{"core:a", close, none},
                           ManifestSource{"core:a", close, none}};
    auto table = buildManifestTable(twice);
    ASSERT_FALSE(table.ok());
    EXPECT_EQ(table.error().kind, BuildErrorKind::duplicateManifest);
}

}  // namespace
}  // namespace velmora::permissions
