/*
 * Decides whether a page may run a plugin command, and builds that authority from the program's
 * capability data. admits reads the denied table first, where an origin match alone refuses, and
 * then the granted table, where a record must match both the origin and a web-view or window
 * label. buildCommandAuthority builds the manifest table before resolving the granted sets, since
 * resolution reads it, and returns the first error of either step unchanged.
 */
#include "velmora/permissions/authority.hpp"

#include <algorithm>
#include <utility>

#include "velmora/capabilities.hpp"

namespace velmora::permissions {
namespace {

bool originMatches(const Origin& origin, const Caller& caller) {
    if (std::holds_alternative<LocalOrigin>(origin)) return caller.isLocal();
    const auto& remote = std::get<RemoteOrigin>(origin);
    return !caller.isLocal() && remote.url.matches(caller.scheme + "://" + caller.host);
}

// An empty list matches nothing, so a record with no web-view patterns is decided by its window
// patterns alone.
bool anyMatches(const std::vector<GlobPattern>& patterns, std::string_view label) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [label](const GlobPattern& pattern) { return pattern.matches(label); });
}

}  // namespace

Caller Caller::local(std::string windowLabel, std::string webviewLabel) {
    return Caller{std::string(localScheme), std::string(localHost), std::move(windowLabel),
                  std::move(webviewLabel)};
}

CommandAuthority::CommandAuthority(ManifestTable manifests, GrantBundle grants)
    : manifests_(std::move(manifests)), grants_(std::move(grants)) {}

bool CommandAuthority::admits(std::string_view key, const Caller& caller) const {
    // Denial ignores the record's label patterns: a matching origin is enough to refuse, whatever
    // the window or web view.
    if (const auto* denied = grants_.denied.find(key)) {
        bool refused = std::any_of(denied->begin(), denied->end(), [&](const GrantRecord& record) {
            return originMatches(record.origin, caller);
        });
        if (refused) return false;
    }
    const auto* granted = grants_.granted.find(key);
    // A key missing from the granted table is refused, which is where a misspelt or differently
    // cased key ends up.
    if (!granted) return false;
    return std::any_of(granted->begin(), granted->end(), [&](const GrantRecord& record) {
        return originMatches(record.origin, caller) &&
               (anyMatches(record.webviewPatterns, caller.webviewLabel) ||
                anyMatches(record.windowPatterns, caller.windowLabel));
    });
}

Result<ManifestTable> buildApplicationManifests() {
    return buildManifestTable(capabilities::applicationManifests());
}

Result<CommandAuthority> buildCommandAuthority() {
    auto manifests = buildApplicationManifests();
    if (!manifests) return manifests.error();
    auto grants = resolveGrants(manifests.value(), capabilities::grantedSets());
    if (!grants) return grants.error();
    // Both tables are moved in only after resolution, because resolveGrants reads the manifests by
    // reference.
    return CommandAuthority(std::move(manifests).value(), std::move(grants).value());
}

}  // namespace velmora::permissions
