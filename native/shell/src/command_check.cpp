#include "velmora/shell/command_check.hpp"

#include "velmora/shell/parsers.hpp"

namespace velmora::shell {

std::string_view refusalText(Refusal refusal) {
    switch (refusal) {
        case Refusal::malformed:
            return "command refused: the command name is malformed";
        case Refusal::foreignOrigin:
            return "command refused: the calling page is not the application's own";
        case Refusal::notGranted:
            return "command refused: not granted to this page";
        case Refusal::notFound:
            return "command not found";
    }
    return "command refused";
}

bool isLocalOrigin(const Caller& caller) {
    return caller.scheme == kLocalScheme && caller.host == kLocalHost;
}

Caller callerFromPageAddress(std::string_view address, std::string_view windowLabel,
                             std::string_view webviewLabel) {
    Caller caller;
    caller.windowLabel = std::string(windowLabel);
    caller.webviewLabel = std::string(webviewLabel);
    // A page whose address carries a port or user part is not the local origin either.
    if (auto url = parseUrl(address); url && !url->port) {
        caller.scheme = url->scheme;
        caller.host = url->host;
    }
    return caller;
}

CheckOutcome checkCommand(std::string_view command, const Caller& caller,
                          const CommandAuthority& authority) {
    if (command.empty()) return Refusal::malformed;
    if (!isLocalOrigin(caller)) return Refusal::foreignOrigin;

    constexpr std::string_view prefix = "plugin:";
    if (command.substr(0, prefix.size()) != prefix) {
        // Commands for the application itself are not checked against the grants; the
        // application's handler decides, and the default one accepts none.
        return Dispatch{{}, std::string(command)};
    }
    std::string_view rest = command.substr(prefix.size());
    std::size_t bar = rest.find('|');
    if (bar == 0 || bar == std::string_view::npos || bar + 1 == rest.size())
        return Refusal::notGranted;
    if (!authority.admits(command, caller)) return Refusal::notGranted;
    return Dispatch{std::string(rest.substr(0, bar)), std::string(rest.substr(bar + 1))};
}

}  // namespace velmora::shell
