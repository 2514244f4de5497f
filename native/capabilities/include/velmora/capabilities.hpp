// The plugins' command lists and default sets, as data. Only what cannot be derived is written
// down: each plugin's commands, and its default set's members in their written order. The
// allow-/deny- permissions follow from the commands by the naming rule when the tables are built.
#pragma once

#include <span>
#include <string_view>

namespace velmora::capabilities {

struct ManifestSource {
    std::string_view pluginName;
    std::span<const std::string_view> commands;
    std::span<const std::string_view> defaultSetMembers;
};

/// The twelve manifests, from "core" to "velmora-native".
std::span<const ManifestSource> applicationManifests();

/// The sets this program grants, qualified by plugin name.
std::span<const std::string_view> grantedSets();

}  // namespace velmora::capabilities
