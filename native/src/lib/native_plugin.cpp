/*
 * Builds the descriptor for the program's own plugin, whose setup step only releases the plugin
 * API it is given. A refused name ends the process through the shell's fatalError.
 */
#include "native_plugin.hpp"

#include "velmora/shell/process_end.hpp"

namespace velmora {

shell::PluginDescriptor nativePluginInit() {
    auto descriptor =
        shell::PluginBuilder(std::string(kNativePluginName)).setup(nativePluginSetup).build();
    if (!descriptor) shell::fatalError(descriptor.error().message);
    return std::move(descriptor).value();
}

shell::Status nativePluginSetup(shell::App&, shell::PluginApi api) {
    { [[maybe_unused]] shell::PluginApi released = std::move(api); }
    return shell::success();
}

}  // namespace velmora
