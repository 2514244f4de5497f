// The names the page sees. The front end tests for the same two globals.
#pragma once

#include <string>
#include <string_view>

namespace velmora::shell {

inline constexpr std::string_view kPageBridgeName = "__VELMORA_BRIDGE__";
inline constexpr std::string_view kShellGlobalName = "__VELMORA__";
inline constexpr std::string_view kMessageChannel = "velmora";

/// The document-start script of the top frame.
const std::string& bridgeScript();

}  // namespace velmora::shell
