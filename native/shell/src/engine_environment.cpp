#include "velmora/shell/engine_environment.hpp"

#include <array>

namespace velmora::shell {
namespace {

// Whole names, and families kept by their prefix so that a variable the engine adds to one
// of them later is cleared too.
constexpr std::array kDoorNames = {
    std::string_view("WEBKIT_ENABLE_DEBUG_PERMISSIONS_IN_SANDBOX"),
    std::string_view("WEBKIT_INJECTED_BUNDLE_PATH"),
    std::string_view("WEBKIT_EXEC_PATH"),
    // Lets the media framework fetch by itself, past the network session.
    std::string_view("WEBKIT_GST_ALLOWED_URI_PROTOCOLS"),
    std::string_view("WEB_PROCESS_CMD_PREFIX"),
    std::string_view("NETWORK_PROCESS_CMD_PREFIX"),
};
constexpr std::array kDoorPrefixes = {
    std::string_view("WEBKIT_INSPECTOR"),
    std::string_view("WEBKIT_DISABLE_SANDBOX"),
    // The script engine's options, among them a debugging object with raw memory access.
    std::string_view("JSC_"),
};

}  // namespace

bool isEngineDoorVariable(std::string_view name) {
    for (std::string_view door : kDoorNames)
        if (name == door) return true;
    for (std::string_view prefix : kDoorPrefixes)
        if (name.substr(0, prefix.size()) == prefix) return true;
    return false;
}

std::vector<std::string> engineDoorVariables(const char* const* environment) {
    std::vector<std::string> found;
    for (; environment && *environment; ++environment) {
        std::string_view entry(*environment);
        std::string_view name = entry.substr(0, entry.find('='));
        if (isEngineDoorVariable(name)) found.emplace_back(name);
    }
    return found;
}

}  // namespace velmora::shell
