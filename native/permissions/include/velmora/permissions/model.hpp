// What each plugin declares: its commands, the allow- and deny- rules for them, and the default
// set it admits when nothing else is said. Declaring grants nothing; see grants.hpp.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/capabilities.hpp"
#include "velmora/permissions/ordered_map.hpp"
#include "velmora/permissions/result.hpp"

namespace velmora::permissions {

// Not `linux`: GNU dialects of C++ predefine it as a macro.
enum class TargetPlatform : std::uint8_t { windows, gnuLinux, macos, android, ios };

/// A named rule that allows or denies commands. Optional fields stay distinct from empty ones:
/// every permission here has an absent description, scope, platform list and version.
struct Permission {
    std::string identifier;
    std::vector<std::string> allowedCommands;
    std::vector<std::string> deniedCommands;
    std::optional<std::string> description;
    std::optional<std::vector<nlohmann::json>> allowedScope;
    std::optional<std::vector<nlohmann::json>> deniedScope;
    std::optional<std::vector<TargetPlatform>> platforms;
    std::optional<std::uint64_t> version;  // positive when present

    friend bool operator==(const Permission&, const Permission&) = default;
};

/// A named list of members. A member is either plain (a permission of the same manifest) or
/// qualified ("core:app:default": plugin name, colon, identifier; split at the last colon since
/// plugin names may hold colons and identifiers never do). Members keep their written order.
struct PermissionSet {
    std::string identifier;
    std::string description;  // always present, may be empty
    std::vector<std::string> members;

    friend bool operator==(const PermissionSet&, const PermissionSet&) = default;
};

inline constexpr std::string_view defaultSetIdentifier = "default";

/// One plugin's declaration. The default set lives in its own field and never in
/// `permissionSets`, so looking "default" up there finds nothing.
struct PermissionManifest {
    std::optional<PermissionSet> defaultSet;
    OrderedMap<Permission> permissions;
    OrderedMap<PermissionSet> permissionSets;
    std::optional<nlohmann::json> manifestJson;

    friend bool operator==(const PermissionManifest&, const PermissionManifest&) = default;
};

/// Plugin name -> manifest.
using ManifestTable = OrderedMap<PermissionManifest>;

using capabilities::ManifestSource;

/// "set_app_theme" -> "set-app-theme".
std::string dashedName(std::string_view command);
std::string allowIdentifier(std::string_view command);
std::string denyIdentifier(std::string_view command);

/// Command names are lower-case ASCII letters and underscores, and not empty.
bool isCommandName(std::string_view command);

/// The allow-/deny- pair for every command, the default set with its members as written.
Result<PermissionManifest> buildManifest(const ManifestSource& source);

/// Every manifest under its plugin name. Plain default-set members must name a permission of
/// their own manifest; qualified members are checked when a set is resolved.
Result<ManifestTable> buildManifestTable(std::span<const ManifestSource> sources);

/// "core:resources:default" -> {"core:resources", "default"}; nothing without a colon.
struct QualifiedName {
    std::string_view pluginName;
    std::string_view identifier;
};
std::optional<QualifiedName> splitQualified(std::string_view member);

}  // namespace velmora::permissions
