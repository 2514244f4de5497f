// What the page may actually invoke: the commands that the granted sets resolve to, keyed
// "plugin:{part}|{command}", each with the records saying from which pages and windows.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "velmora/permissions/glob.hpp"
#include "velmora/permissions/model.hpp"
#include "velmora/permissions/ordered_map.hpp"
#include "velmora/permissions/result.hpp"

namespace velmora::permissions {

/// The application's own pages, served by the shell from the embedded assets.
struct LocalOrigin {
    friend bool operator==(const LocalOrigin&, const LocalOrigin&) = default;
};

/// Pages elsewhere, matched on "{scheme}://{host}" of the caller.
struct RemoteOrigin {
    GlobPattern url;
    friend bool operator==(const RemoteOrigin&, const RemoteOrigin&) = default;
};

using Origin = std::variant<LocalOrigin, RemoteOrigin>;

struct GrantRecord {
    Origin origin;
    std::vector<GlobPattern> windowPatterns;
    std::vector<GlobPattern> webviewPatterns;
    std::optional<std::uint64_t> scopeKey;

    friend bool operator==(const GrantRecord&, const GrantRecord&) = default;
};

/// Command key -> its records. The granted and the denied tables share this form.
using CommandTable = OrderedMap<std::vector<GrantRecord>>;

struct Scope {
    std::vector<nlohmann::json> allow;
    std::vector<nlohmann::json> deny;
    friend bool operator==(const Scope&, const Scope&) = default;
};

/// Everything the authority is given besides the manifest table.
struct GrantBundle {
    CommandTable granted;
    CommandTable denied;
    std::map<std::uint64_t, Scope> commandScopes;
    OrderedMap<Scope> generalScopes;
    // Commands a page sends to the application itself rather than to a plugin; unchecked here.
    bool checkApplicationCommands = false;
};

inline constexpr std::string_view pluginCommandPrefix = "plugin:";

/// The name a plugin's commands are invoked under: the shell's own plugins ("core:window")
/// drop their "core:" prefix, any other plugin keeps its whole name.
std::string_view invocationName(std::string_view pluginName);

/// "plugin:{invocation name}|{command}".
std::string commandKey(std::string_view pluginName, std::string_view command);

/// A record admitting from the local origin in every window: one "*" window pattern, no
/// web-view pattern, no scope. Each call compiles a pattern of its own.
GrantRecord localRecordForEveryWindow();

/// Resolves the qualified sets (for example "core:default") through the manifest table into
/// the granted and denied tables; scope tables stay empty and the application-command check
/// off. An unknown manifest, set or permission, or a set that reaches itself, is an error.
Result<GrantBundle> resolveGrants(const ManifestTable& manifests,
                                  std::span<const std::string_view> grantedSets);

}  // namespace velmora::permissions
