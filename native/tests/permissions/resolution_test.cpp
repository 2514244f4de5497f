/*
 * Checks that grant resolution works from named sets. Each test describes plugins, builds a
 * ManifestTable from them with buildManifestTable, and resolves chosen sets with resolveGrants.
 * The results are the granted and denied command tables, keyed by commandKey, or a BuildErrorKind
 * for references that do not resolve and for cycles. The last test checks the naming helpers that
 * produce those keys.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "velmora/permissions/grants.hpp"
#include "velmora/permissions/model.hpp"

namespace velmora::permissions {
namespace {

// Describes one manifest: its name, the commands it declares, and the members of its default set.
struct Plugin {
    std::string name;
    std::vector<std::string_view> commands;
    std::vector<std::string_view> defaultMembers;
};

ManifestTable tableOf(const std::vector<Plugin>& plugins) {
    std::vector<ManifestSource> sources;
    for (const Plugin& p : plugins) sources.push_back({p.name, p.commands, p.defaultMembers});
    // value() requires the build to succeed. Manifests the builder would refuse are assembled by
    // hand instead.
    return buildManifestTable(sources).value();
}

std::vector<std::string> keysOf(const CommandTable& table) {
    std::vector<std::string> keys;
    for (const auto& [key, records] : table) keys.push_back(key);
    return keys;
}

Result<GrantBundle> grant(const ManifestTable& table, std::vector<std::string_view> sets) {
    return resolveGrants(table, sets);
}

// "core:default" pulls in core:b:default and core:a:default, which grant go and look_up. "stop" is
// declared but is not in any default set, so it is not granted. Keys use the invocation name
// ("core:a" becomes "a") and come back sorted, so "plugin:a|go" leads even though core:b was
// listed first.
TEST(GrantResolution, FollowsQualifiedMembersAndKeysByInvocationName) {
    auto table = tableOf({
        {"core", {}, {"core:b:default", "core:a:default"}},
        {"core:a", {"go", "stop"}, {"allow-go"}},
        {"core:b", {"look_up"}, {"allow-look-up"}},
        {"native", {"probe", "open"}, {"allow-probe", "allow-open"}},
    });
    auto bundle = grant(table, {"core:default", "native:default"});
    ASSERT_TRUE(bundle.ok()) << bundle.error().message;
    EXPECT_EQ(keysOf(bundle.value().granted),
              (std::vector<std::string>{"plugin:a|go", "plugin:b|look_up", "plugin:native|open",
                                        "plugin:native|probe"}));
    EXPECT_TRUE(bundle.value().denied.empty());
}

// "shared:default" is reached three times: through left, through right, and directly. It still
// yields one key holding a single record.
TEST(GrantResolution, ASetReachedTwiceIsGrantedOnce) {
    auto table = tableOf({
        {"top", {}, {"left:default", "right:default"}},
        {"left", {}, {"shared:default"}},
        {"right", {}, {"shared:default"}},
        {"shared", {"ping"}, {"allow-ping"}},
    });
    auto bundle = grant(table, {"top:default", "shared:default"});
    ASSERT_TRUE(bundle.ok()) << bundle.error().message;
    EXPECT_EQ(keysOf(bundle.value().granted), (std::vector<std::string>{"plugin:shared|ping"}));
    EXPECT_EQ(bundle.value().granted.find("plugin:shared|ping")->size(), 1u);
}

// native's default set is empty, so each command here comes only from a member written as
// "manifest:permission".
TEST(GrantResolution, AQualifiedMemberMayNameOnePermission) {
    auto table = tableOf({
        {"top", {}, {"native:allow-open", "native:deny-close"}},
        {"native", {"open", "close"}, {}},
    });
    auto bundle = grant(table, {"top:default"});
    ASSERT_TRUE(bundle.ok()) << bundle.error().message;
    EXPECT_EQ(keysOf(bundle.value().granted), (std::vector<std::string>{"plugin:native|open"}));
    // A granted deny- permission refuses its command rather than vanishing.
    EXPECT_EQ(keysOf(bundle.value().denied), (std::vector<std::string>{"plugin:native|close"}));
}

TEST(GrantResolution, BrokenReferencesAndCyclesAreErrors) {
    struct Case {
        std::vector<Plugin> plugins;
        std::vector<std::string_view> granted;
        BuildErrorKind kind;
    };
    const std::vector<Case> cases{
        {{{"core", {}, {"core:nope:default"}}}, {"core:default"}, BuildErrorKind::unknownManifest},
        {{{"core", {}, {}}}, {"elsewhere:default"}, BuildErrorKind::unknownManifest},
        {{{"core", {}, {}}}, {"default"}, BuildErrorKind::unknownManifest},
        {{{"core", {}, {"core:a:extra"}}, {"core:a", {"go"}, {"allow-go"}}},
         {"core:default"},
         BuildErrorKind::unknownSet},
        {{{"core", {}, {"core:a:allow-stop"}}, {"core:a", {"go"}, {}}},
         {"core:default"},
         BuildErrorKind::unknownSet},
        {{{"a", {}, {"a:default"}}}, {"a:default"}, BuildErrorKind::cycle},
        {{{"a", {}, {"b:default"}}, {"b", {}, {"c:default"}}, {"c", {}, {"a:default"}}},
         {"a:default"},
         BuildErrorKind::cycle},
    };
    for (const Case& c : cases) {
        // tableOf must succeed for every case, so each of these errors can only come from
        // resolution.
        auto bundle = grant(tableOf(c.plugins), c.granted);
        ASSERT_FALSE(bundle.ok());
        EXPECT_EQ(bundle.error().kind, c.kind) << bundle.error().message;
    }
}

TEST(GrantResolution, APlainMemberNamingNothingIsAnError) {
    // Built by hand: the manifest builder already refuses such a set.
    PermissionManifest manifest;
    // An unqualified member in a manifest that declares no commands names nothing, and resolution
    // reports unknownPermission for it.
    manifest.defaultSet = PermissionSet{"default", "", {"allow-missing"}};
    ManifestTable table;
    table.insert("core:a", std::move(manifest));
    auto bundle = grant(table, {"core:a:default"});
    ASSERT_FALSE(bundle.ok());
    EXPECT_EQ(bundle.error().kind, BuildErrorKind::unknownPermission);
}

TEST(GrantResolution, CycleMessageNamesThePath) {
    auto bundle =
        grant(tableOf({{"a", {}, {"b:default"}}, {"b", {}, {"a:default"}}}), {"a:default"});
    ASSERT_FALSE(bundle.ok());
    // The message must spell out the loop from the first set back to the set that repeats.
    EXPECT_NE(bundle.error().message.find("a:default -> b:default -> a:default"), std::string::npos)
        << bundle.error().message;
}

TEST(GrantResolution, InvocationNameDropsOnlyTheShellPrefix) {
    // Only an exact "core:" prefix is removed: "corex:window" and a bare "core" stay as they are.
    // commandKey prepends "plugin:" to the invocation name and joins the command with "|".
    EXPECT_EQ(invocationName("core:window"), "window");
    EXPECT_EQ(invocationName("velmora-native"), "velmora-native");
    EXPECT_EQ(invocationName("core"), "core");
    EXPECT_EQ(invocationName("corex:window"), "corex:window");
    EXPECT_EQ(commandKey("core:window", "inner_size"), "plugin:window|inner_size");
    EXPECT_EQ(commandKey("velmora-native", "pdf_open"), "plugin:velmora-native|pdf_open");
}

}  // namespace
}  // namespace velmora::permissions
