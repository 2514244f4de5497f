// A page script for the test probe, given to the host as its options.
#pragma once

#include <string>

#include "host_options.hpp"

namespace velmora::testing {

inline DesktopSession::Options probedHost(const std::string& script) {
    DesktopSession::Options options = desktopHost();
    std::string literal = "\"";
    for (char c : script) {
        if (c == '"' || c == '\\') literal += '\\';
        if (c == '\n') {
            literal += "\\n";
            continue;
        }
        literal += c;
    }
    options.probe = "{\"script\":" + literal + "\"}";
    return options;
}

inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), to), at += to.size();
    return text;
}

}  // namespace velmora::testing
