// The program's own plugin: a name and an empty setup step, and no command of its own.
#pragma once

#include <string_view>

#include "velmora/shell/shell.hpp"

namespace velmora {

inline constexpr std::string_view kNativePluginName = "velmora-native";

/// The plugin's descriptor; a refused name ends the process with status 101.
shell::PluginDescriptor nativePluginInit();

shell::Status nativePluginSetup(shell::App& app, shell::PluginApi api);

}  // namespace velmora
