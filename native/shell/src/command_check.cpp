/*
 * Decides whether a page's command call may go ahead. The caller must be the local origin, judged
 * by the scheme and host parsed from its address, which must carry no port. The name must be
 * non-empty, well-formed UTF-8 within the byte limit. A "plugin:" name must split at '|' into
 * plugin and command and be admitted by the authority. Each refusal maps to the text the page is
 * given.
 */
#include "velmora/shell/command_check.hpp"

#include <cstdint>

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
        case Refusal::nameBroken:
            return "command refused: the command name holds a NUL or an unpaired surrogate";
        case Refusal::nameTooLong:
            return "command refused: the command name is longer than 1024 bytes";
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

std::optional<Refusal> commandNameFault(std::string_view command) {
    if (command.size() > kCommandNameLimitBytes) return Refusal::nameTooLong;
    for (std::size_t at = 0; at < command.size();) {
        auto byte = [&](std::size_t i) { return static_cast<unsigned char>(command[i]); };
        unsigned char lead = byte(at);
        // Reads the sequence length from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2,
        // 1110xxxx gives 3 and 11110xxx gives 4. A NUL, a stray continuation byte or any other
        // lead gives 0 and is refused.
        std::size_t length = lead == 0             ? 0
                             : lead < 0x80         ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        if (length == 0 || at + length > command.size()) return Refusal::nameBroken;
        // Keeps only the lead byte's payload bits; the mask 0x7F >> length is 0x1F for a two-byte
        // lead. For example, "é" is C3 A9: 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
        std::uint32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            if ((byte(at + i) & 0xC0) != 0x80) return Refusal::nameBroken;
            point = (point << 6) | (byte(at + i) & 0x3F);
        }
        // The smallest value each length may encode, which refuses overlong forms: C0 80 decodes
        // to 0, below 0x80, and counts as broken. Values above 0x10FFFF and the surrogates D800 to
        // DFFF are refused as well.
        static constexpr std::uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < kShortest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return Refusal::nameBroken;
        at += length;
    }
    return std::nullopt;
}

CheckOutcome checkCommand(std::string_view command, const Caller& caller,
                          const CommandAuthority& authority) {
    if (command.empty()) return Refusal::malformed;
    if (!isLocalOrigin(caller)) return Refusal::foreignOrigin;
    if (auto fault = commandNameFault(command)) return *fault;

    constexpr std::string_view prefix = "plugin:";
    if (command.substr(0, prefix.size()) != prefix) {
        // Commands for the application itself are not checked against the grants; the
        // application's handler decides, and the default one accepts none.
        return Dispatch{{}, std::string(command)};
    }
    std::string_view rest = command.substr(prefix.size());
    std::size_t bar = rest.find('|');
    // An empty plugin part ("plugin:|x"), no bar at all, or an empty command ("plugin:p|") is
    // refused as not granted before the authority is asked.
    if (bar == 0 || bar == std::string_view::npos || bar + 1 == rest.size())
        return Refusal::notGranted;
    if (!authority.admits(command, caller)) return Refusal::notGranted;
    // For example, "plugin:fs|read" dispatches to plugin "fs" with command "read", while the
    // authority was asked with the full name.
    return Dispatch{std::string(rest.substr(0, bar)), std::string(rest.substr(bar + 1))};
}

}  // namespace velmora::shell
