// The names the page sees and what the scripts the shell puts in it are given. The front end
// tests for the same globals and the same event.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/shell/command_check.hpp"

namespace velmora::shell {

inline constexpr std::string_view kPageBridgeName = "__VELMORA_BRIDGE__";
inline constexpr std::string_view kShellGlobalName = "__VELMORA__";
inline constexpr std::string_view kMessageChannel = "velmora";
/// Dispatched on the page's window when a download the page started has ended.
inline constexpr std::string_view kDownloadOutcomeEvent = "velmora-download-outcome";

/// Arguments above this many bytes are refused: far more than any file the page hands over.
inline constexpr std::size_t kArgumentLimitBytes = 256u * 1024 * 1024;

/// The refusal of arguments above `limitBytes`, in the page's own check and in the shell's.
inline std::string argumentsTooLargeText(std::size_t limitBytes = kArgumentLimitBytes) {
    return "command refused: the arguments are larger than " +
           std::to_string(limitBytes / (1024 * 1024)) + " MB";
}
/// The start of the refusal of arguments the message channel cannot copy; the page adds what.
inline constexpr std::string_view kArgumentsUncopyableText =
    "command refused: the arguments cannot be copied";

/// One value a page script reads from its `parameters` object: its name and its JSON text.
struct PageParameter {
    std::string_view name;
    std::string json;
};

/// `text` as a JavaScript string literal and JSON string (quotes included).
std::string javascriptStringLiteral(std::string_view text);

/// What the bridge script reads: the token, the channel, the names it defines, the limits and
/// every refusal text it rejects with.
inline std::vector<PageParameter> bridgeParameters(std::string_view token) {
    return {
        {"token", javascriptStringLiteral(token)},
        {"channel", javascriptStringLiteral(kMessageChannel)},
        {"bridgeName", javascriptStringLiteral(kPageBridgeName)},
        {"shellGlobalName", javascriptStringLiteral(kShellGlobalName)},
        {"argumentLimit", std::to_string(kArgumentLimitBytes)},
        {"nameLimit", std::to_string(kCommandNameLimitBytes)},
        {"uncopyable", javascriptStringLiteral(kArgumentsUncopyableText)},
        {"tooLarge", javascriptStringLiteral(argumentsTooLargeText())},
        {"nameBroken", javascriptStringLiteral(refusalText(Refusal::nameBroken))},
        {"nameTooLong", javascriptStringLiteral(refusalText(Refusal::nameTooLong))},
    };
}

/// A page script (the body of a function of `parameters`) called with the parameters.
std::string pageScript(std::string_view body, std::span<const PageParameter> parameters);

/// The document-start script of the top frame. `token` is the process's secret that marks a
/// message as the top document's bridge speaking; nothing else in the page can read it.
std::string bridgeScript(std::string_view token);

/// The document-start script of every frame, run in a script world of its own that the page
/// cannot reach: a click on a link to anything but the local origin and in-page data is
/// refused before WebKit acts on it (WebKit would otherwise connect to the link's host while
/// it asks whether the navigation may go ahead).
std::string linkGuardScript();
inline constexpr std::string_view kLinkGuardWorld = "velmora-link-guard";

/// The document-start script of the top frame that tells the user when the front end cannot
/// start: a file of the program's own that fails to load or to run before the application has
/// drawn anything, or a page without the application in it, replaces the blank window with a
/// plain message naming the file.
std::string startFailureScript();

/// What a message from the page asks for.
enum class MessageKind { invoke, save, unknown };
MessageKind messageKindOf(std::string_view kind);

/// Compares in time independent of where the texts differ.
bool tokensMatch(std::string_view expected, std::string_view given);

}  // namespace velmora::shell
