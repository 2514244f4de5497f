// The check that the shell's bridge runs for every command a page addresses to a plugin.
#pragma once

#include <string>
#include <string_view>

#include "velmora/permissions/grants.hpp"
#include "velmora/permissions/model.hpp"
#include "velmora/permissions/result.hpp"

namespace velmora::permissions {

/// The shell's own origin, under which it serves the embedded front end.
inline constexpr std::string_view localScheme = "velmora";
inline constexpr std::string_view localHost = "localhost";

/// Who sends a command: the page's parsed origin (already lower-cased by the URL parser) and the
/// labels of its window and web view.
struct Caller {
    std::string scheme;
    std::string host;
    std::string windowLabel;
    std::string webviewLabel;

    /// A page of the application's own, in the given window and web view.
    static Caller local(std::string windowLabel, std::string webviewLabel);
    bool isLocal() const { return scheme == localScheme && host == localHost; }
};

class CommandAuthority {
public:
    CommandAuthority(ManifestTable manifests, GrantBundle grants);

    /// Refused when the denied table holds a record for `key` whose origin matches the caller;
    /// otherwise admitted only when the granted table holds `key` with a record whose origin
    /// matches and whose web-view or window patterns match the caller's labels. The key is
    /// compared byte for byte: no trimming, no case folding, no dash-for-underscore mending.
    bool admits(std::string_view key, const Caller& caller) const;

    const ManifestTable& manifests() const { return manifests_; }
    const GrantBundle& grants() const { return grants_; }

private:
    ManifestTable manifests_;
    GrantBundle grants_;
};

/// The twelve manifests of this program, built from the capability data.
Result<ManifestTable> buildApplicationManifests();

/// The authority of this program: its manifests, with the core and native default sets granted.
Result<CommandAuthority> buildCommandAuthority();

}  // namespace velmora::permissions
