/*
 * Builds each plugin's manifest from its source data and collects the manifests under their plugin
 * names. For each command, buildManifest checks the name and adds an allow- and a deny- permission
 * under dashed identifiers. It then builds the default set from the source's members, checking
 * plain members against the permissions it has just made. buildManifestTable stops at the first
 * manifest that fails or that repeats a plugin name. The helpers here fix the names that grant
 * resolution looks up.
 */
#include "velmora/permissions/model.hpp"

#include <algorithm>
#include <utility>

namespace velmora::permissions {
namespace {

Permission allowing(std::string_view command) {
    Permission permission;
    permission.identifier = allowIdentifier(command);
    permission.allowedCommands.emplace_back(command);
    return permission;
}

Permission denying(std::string_view command) {
    Permission permission;
    permission.identifier = denyIdentifier(command);
    permission.deniedCommands.emplace_back(command);
    return permission;
}

// Appended rather than `"\"" + std::string(text)`: GCC 12 takes the inlined insert at the front
// for an overlapping copy and warns (-Wrestrict) at -O3.
std::string inQuotes(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

}  // namespace

std::string dashedName(std::string_view command) {
    std::string dashed(command);
    std::replace(dashed.begin(), dashed.end(), '_', '-');
    return dashed;
}

// "set_theme" gives "allow-set-theme"; denyIdentifier gives "deny-set-theme".
std::string allowIdentifier(std::string_view command) { return "allow-" + dashedName(command); }

std::string denyIdentifier(std::string_view command) { return "deny-" + dashedName(command); }

bool isCommandName(std::string_view command) {
    // Digits, capitals and dashes are refused, so "close2" and "Close" fail; since no name holds a
    // dash, two commands can never dash to the same identifier.
    return !command.empty() && std::all_of(command.begin(), command.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || c == '_';
    });
}

std::optional<QualifiedName> splitQualified(std::string_view member) {
    // A leading colon yields an empty plugin name and a trailing one an empty identifier; both
    // then fail to resolve.
    auto colon = member.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    return QualifiedName{member.substr(0, colon), member.substr(colon + 1)};
}

Result<PermissionManifest> buildManifest(const ManifestSource& source) {
    PermissionManifest manifest;
    for (std::string_view command : source.commands) {
        if (!isCommandName(command)) {
            return BuildError{BuildErrorKind::invalidCommandName, inQuotes(command) + " in " +
                                                                      inQuotes(source.pluginName) +
                                                                      " is not a command name"};
        }
        Permission allow = allowing(command);
        std::string key = allow.identifier;
        // insert hands back the value it replaced, so the second listing of the same command is
        // caught here.
        if (manifest.permissions.insert(std::move(key), std::move(allow))) {
            return BuildError{
                BuildErrorKind::duplicateCommand,
                inQuotes(source.pluginName) + " lists " + inQuotes(command) + " twice"};
        }
        Permission deny = denying(command);
        key = deny.identifier;
        // Left unchecked: a repeated deny- identifier would need a repeated command, which the
        // allow- check has already refused.
        manifest.permissions.insert(std::move(key), std::move(deny));
    }

    PermissionSet defaultSet{std::string(defaultSetIdentifier), std::string(), {}};
    for (std::string_view member : source.defaultSetMembers) {
        // Qualified members pass unchecked here because they may name manifests not yet built;
        // grant resolution reports them.
        if (!splitQualified(member) && !manifest.permissions.contains(member)) {
            return BuildError{BuildErrorKind::unknownPermission,
                              "the default set of " + inQuotes(source.pluginName) + " names " +
                                  inQuotes(member) + ", which it does not declare"};
        }
        defaultSet.members.emplace_back(member);
    }
    // Set even when the source lists no members, so every manifest built here has a default set.
    manifest.defaultSet = std::move(defaultSet);
    return manifest;
}

Result<ManifestTable> buildManifestTable(std::span<const ManifestSource> sources) {
    ManifestTable table;
    for (const ManifestSource& source : sources) {
        auto manifest = buildManifest(source);
        if (!manifest) return manifest.error();
        // By the time a repeat is detected, the second manifest has already replaced the first,
        // but the whole table is dropped with the error.
        if (table.insert(std::string(source.pluginName), std::move(manifest).value())) {
            return BuildError{BuildErrorKind::duplicateManifest,
                              "two manifests are named " + inQuotes(source.pluginName)};
        }
    }
    return table;
}

}  // namespace velmora::permissions
