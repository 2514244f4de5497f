// Page code for the test probe, given to the host as its options. The code lives in files of
// native/tests/page (VELMORA_TEST_PAGE_DIR), linted with the front end; the probe runs it as a
// function of `report` and `options`.
#pragma once

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>

#include "host_options.hpp"

namespace velmora::testing {

/// The text of a page code file of native/tests/page.
inline std::string testPageCode(const std::string& file) {
    std::ifstream in(std::string(VELMORA_TEST_PAGE_DIR) + "/" + file, std::ios::binary);
    if (!in) throw std::runtime_error("no page code " + file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// `text` as a JSON string, quotes included.
inline std::string jsonString(const std::string& text) {
    std::string literal = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            literal += '\\';
            literal += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            literal += escaped;
        } else {
            literal += c;
        }
    }
    return literal + "\"";
}

/// The host whose probe runs the page code of `files`, one after the other as one script, then
/// `line`, a one-line call of what they define. `values` are further options the code reads, as
/// JSON members (`"port":8080`).
inline DesktopSession::Options probedHost(std::initializer_list<std::string> files,
                                          const std::string& values = "",
                                          const std::string& line = "") {
    std::string script;
    for (const std::string& file : files) script += testPageCode(file) + "\n";
    DesktopSession::Options options = desktopHost();
    options.probe = "{\"script\":" + jsonString(script + line) +
                    (values.empty() ? std::string() : "," + values) + "}";
    return options;
}

}  // namespace velmora::testing
