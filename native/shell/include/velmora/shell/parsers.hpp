// The shell's URL and semantic-version parsers: plain text in, a record or an error out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/shell/result.hpp"

namespace velmora::shell {

struct Url {
    std::string scheme;  // lower case
    std::string host;    // lower case
    std::optional<std::uint16_t> port;
    std::string path;  // "/" when the address has none
    std::string query;
    std::string fragment;

    bool operator==(const Url&) const = default;
};

/// An absolute URL of the hierarchical form scheme://host[:port][/path][?query][#fragment].
Result<Url> parseUrl(std::string_view text);

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> preRelease;
    std::vector<std::string> build;

    bool operator==(const SemanticVersion&) const = default;
};

/// major.minor.patch[-pre.release][+build.meta], numbers without leading zeros.
Result<SemanticVersion> parseSemanticVersion(std::string_view text);

}  // namespace velmora::shell
