/*
 * Turns granted set names into the granted and denied command tables by walking sets through the
 * manifest table. resolveGrants hands each qualified name to a Resolver, which looks the
 * identifier up as the manifest's default set, then among its named sets, then among its
 * permissions. Sets recurse into their members, and each permission adds a local, every-window
 * record for each command it allows or denies. The first error stops the walk and is returned;
 * otherwise the resolver's bundle is moved out.
 */
#include "velmora/permissions/grants.hpp"

#include <algorithm>
#include <utility>

namespace velmora::permissions {
namespace {

constexpr std::string_view shellPluginPrefix = "core:";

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

std::string qualifiedName(std::string_view pluginName, std::string_view identifier) {
    return std::string(pluginName) + ":" + std::string(identifier);
}

// Walks sets depth first. `expanding_` holds the sets on the current path, so meeting one of
// them again is a cycle; a set reached twice along different paths is not, and granting its
// commands again changes nothing.
class Resolver {
public:
    explicit Resolver(const ManifestTable& manifests) : manifests_(manifests) {}

    // Split at the last colon: "core:app:default" gives plugin "core:app" and identifier
    // "default". A name with no colon cannot name a plugin and is reported as unknownManifest.
    std::optional<BuildError> grantQualified(std::string_view member) {
        auto name = splitQualified(member);
        if (!name) {
            return BuildError{BuildErrorKind::unknownManifest,
                              inQuotes(member) + " names no plugin"};
        }
        const PermissionManifest* manifest = manifests_.find(name->pluginName);
        if (!manifest) {
            return BuildError{
                BuildErrorKind::unknownManifest,
                inQuotes(member) + " names the unknown plugin " + inQuotes(name->pluginName)};
        }
        return grantIn(name->pluginName, *manifest, name->identifier, BuildErrorKind::unknownSet);
    }

    GrantBundle finish() && { return std::move(bundle_); }

private:
    std::optional<BuildError> grantIn(std::string_view pluginName,
                                      const PermissionManifest& manifest,
                                      std::string_view identifier, BuildErrorKind missing) {
        // The default set is matched on its identifier because it is kept outside permissionSets;
        // a named set with the same identifier is never reached.
        if (manifest.defaultSet && manifest.defaultSet->identifier == identifier) {
            return grantSet(pluginName, *manifest.defaultSet, manifest);
        }
        if (const PermissionSet* set = manifest.permissionSets.find(identifier)) {
            return grantSet(pluginName, *set, manifest);
        }
        if (const Permission* permission = manifest.permissions.find(identifier)) {
            grantPermission(pluginName, *permission);
            return std::nullopt;
        }
        // The caller picks the error kind: unknownSet for a qualified lookup, unknownPermission
        // for a plain member of a set.
        return BuildError{missing, inQuotes(qualifiedName(pluginName, identifier)) +
                                       " names no set or permission of " + inQuotes(pluginName)};
    }

    std::optional<BuildError> grantSet(std::string_view pluginName, const PermissionSet& set,
                                       const PermissionManifest& manifest) {
        // Sets are tracked by qualified name, so equally named sets of two plugins do not count as
        // a cycle.
        std::string name = qualifiedName(pluginName, set.identifier);
        // If "a:x" lists "a:y" and "a:y" lists "a:x", the message reads "the sets a:x -> a:y ->
        // a:x form a cycle".
        if (std::find(expanding_.begin(), expanding_.end(), name) != expanding_.end()) {
            std::string path;
            for (const std::string& step : expanding_) path += step + " -> ";
            return BuildError{BuildErrorKind::cycle, "the sets " + path + name + " form a cycle"};
        }
        expanding_.push_back(std::move(name));
        // A member with a colon is looked up in the plugin it names, a plain one in the manifest
        // of the set being expanded.
        for (const std::string& member : set.members) {
            auto failure = splitQualified(member) ? grantQualified(member)
                                                  : grantIn(pluginName, manifest, member,
                                                            BuildErrorKind::unknownPermission);
            if (failure) return failure;
        }
        expanding_.pop_back();
        return std::nullopt;
    }

    void grantPermission(std::string_view pluginName, const Permission& permission) {
        for (const std::string& command : permission.allowedCommands) {
            // insert replaces any earlier vector for the key, so a command granted along two paths
            // still ends with a single record.
            bundle_.granted.insert(commandKey(pluginName, command), {localRecordForEveryWindow()});
        }
        for (const std::string& command : permission.deniedCommands) {
            // Denied commands go to their own table, which admits checks first, so a deny
            // outweighs any allow of the same key.
            bundle_.denied.insert(commandKey(pluginName, command), {localRecordForEveryWindow()});
        }
    }

    const ManifestTable& manifests_;
    GrantBundle bundle_;
    std::vector<std::string> expanding_;
};

}  // namespace

std::string_view invocationName(std::string_view pluginName) {
    // "core:window" becomes "window", "corex" stays as it is, and only one leading "core:" is
    // removed, so "core:core:x" becomes "core:x".
    if (pluginName.starts_with(shellPluginPrefix))
        pluginName.remove_prefix(shellPluginPrefix.size());
    return pluginName;
}

// Plugin "core:window" with command "close" gives "plugin:window|close"; the command keeps its
// underscores rather than taking its dashed identifier.
std::string commandKey(std::string_view pluginName, std::string_view command) {
    std::string key(pluginCommandPrefix);
    key += invocationName(pluginName);
    key += '|';
    key += command;
    return key;
}

GrantRecord localRecordForEveryWindow() {
    std::vector<GlobPattern> windows;
    // "*" contains no backslash, so compiling it yields a value.
    windows.push_back(GlobPattern::compile("*").value());
    return GrantRecord{LocalOrigin{}, std::move(windows), {}, std::nullopt};
}

Result<GrantBundle> resolveGrants(const ManifestTable& manifests,
                                  std::span<const std::string_view> grantedSets) {
    Resolver resolver(manifests);
    for (std::string_view set : grantedSets) {
        // The first failing set ends resolution, and whatever earlier sets added is discarded.
        if (auto failure = resolver.grantQualified(set)) return *failure;
    }
    return std::move(resolver).finish();
}

}  // namespace velmora::permissions
