/*
 * Produces the scripts the shell injects into pages. Each body is wrapped in a function that is
 * called with one object of named parameters. The names are escaped as JavaScript string literals,
 * and the values are spliced in as already-formed JSON. It also compares the bridge token in
 * constant shape and maps a message's kind text to its enum.
 */
#include <cstdio>
#include <string>

#include "velmora/shell/bridge_names.hpp"
#include "velmora/shell/command_check.hpp"
#include "velmora/shell/page/scripts.hpp"

namespace velmora::shell {

std::string javascriptStringLiteral(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F || c == '<' || c == '>') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

bool tokensMatch(std::string_view expected, std::string_view given) {
    if (expected.empty() || expected.size() != given.size()) return false;
    // ORs the XOR of every byte pair, so every byte is read whichever one differs, and the result
    // is zero only when all bytes match. An empty expected token never matches.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
    return difference == 0;
}

MessageKind messageKindOf(std::string_view kind) {
    if (kind == "invoke") return MessageKind::invoke;
    if (kind == "save") return MessageKind::save;
    return MessageKind::unknown;
}

std::string pageScript(std::string_view body, std::span<const PageParameter> parameters) {
    std::string object = "{";
    for (const PageParameter& parameter : parameters) {
        if (object.size() > 1) object += ", ";
        object += javascriptStringLiteral(parameter.name) + ": " + parameter.json;
    }
    // The body's last line may be a comment: the call starts on a line of its own.
    return "(function (parameters) {\n" + std::string(body) + "\n})(" + object + "});\n";
}

std::string bridgeScript(std::string_view token) {
    return pageScript(page::kBridgeScript, bridgeParameters(token));
}

std::string startFailureScript() {
    const PageParameter parameters[] = {{"localOrigin", javascriptStringLiteral(kLocalOrigin)}};
    return pageScript(page::kStartFailureScript, parameters);
}

std::string linkGuardScript() {
    const PageParameter parameters[] = {{"localOrigin", javascriptStringLiteral(kLocalOrigin)}};
    return pageScript(page::kLinkGuardScript, parameters);
}

}  // namespace velmora::shell
