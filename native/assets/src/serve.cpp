/*
 * Turns a request path on the local origin into a response. requestedPath strips and decodes the
 * raw path, and assetKeyFor rebuilds it as a table key. serveRequest then tries four candidate
 * keys in order through AssetProvider::load and answers with the first one present, typed by
 * mimeTypeFor. A missing candidate moves on to the next; a damaged one, or no hit at all, ends in
 * a 500 whose text names the path.
 */
#include <algorithm>
#include <array>
#include <iostream>

#include "velmora/assets.hpp"

namespace velmora::assets {
namespace {

// Returns -1 for anything that is not a hex digit, which makes percentDecode keep the '%' literal.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One pass, so "%252D" becomes "%2D" and stays that; a "%" without two hex digits is literal.
// "%00" yields a NUL byte inside the string, which simply names no asset.
std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Needs two characters after the '%': "ab%2" keeps "%2" as it is, while "%41" at the very
        // end still decodes to "A".
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return out;
}

AssetResponse notFound(std::string_view path) {
    constexpr std::string_view prefix = "asset not found: ";
    std::vector<std::uint8_t> body(prefix.begin(), prefix.end());
    body.insert(body.end(), path.begin(), path.end());
    return {500, "text/plain", std::move(body), {}};
}

}  // namespace

std::string requestedPath(std::string_view requestPath) {
    requestPath = requestPath.substr(0, requestPath.find_first_of("?#"));
    // Dropped before decoding, so only a literal trailing '/' goes and an encoded %2F stays;
    // "/docs/?x=1" becomes "/docs" here and then "docs".
    if (requestPath.ends_with('/')) requestPath.remove_suffix(1);
    std::string path = percentDecode(requestPath);
    // Removed after decoding, so a leading %2F goes too; "/" and "" both end up as "index.html".
    if (path.starts_with('/')) path.erase(0, 1);
    if (path.empty()) path = "index.html";
    return path;
}

std::string assetKeyFor(std::string_view path) {
    std::string key;
    key.reserve(path.size() + 1);
    while (!path.empty()) {
        // find gives npos for the last segment, and min clamps it to the remaining length. An
        // empty segment, as in "a//b", adds nothing, so that input gives "/a/b".
        const std::size_t end = std::min(path.find('/'), path.size());
        if (end > 0) {
            key.push_back('/');
            key.append(path.substr(0, end));
        }
        path.remove_prefix(std::min(end + 1, path.size()));
    }
    return key.empty() ? std::string("/") : key;
}

AssetResponse serveRequest(const AssetProvider& provider, std::string_view requestPath) {
    const std::string path = requestedPath(requestPath);
    const std::string key = assetKeyFor(path);
    // For "docs" the candidates are "/docs", "/docs.html", "/docs/index.html" and "/index.html",
    // tried in that order.
    const std::array<std::string, 4> candidates{key, key + ".html", key + "/index.html",
                                                "/index.html"};
    for (const std::string& candidate : candidates) {
        FetchResult result = provider.load(candidate);
        if (result.status == FetchStatus::missing) continue;
        if (result.status == FetchStatus::damaged) {
            // Falling through to the page shell would hide a broken build behind a page that
            // half works; refuse the request and say why.
            std::cerr << "velmora: embedded asset " << candidate
                      << " is damaged (its stream does not decode to the stored file)\n";
            return notFound(path);
        }
        // The type comes from the candidate that answered, so a page found as "/docs.html" is
        // served as text/html.
        return {200, std::string(mimeTypeFor(candidate)), std::move(result.bytes), candidate};
    }
    return notFound(path);
}

std::string_view mimeTypeFor(std::string_view key) {
    struct Known {
        std::string_view extension;
        std::string_view type;
    };
    // WebKit refuses module scripts and workers served under any other type than a JavaScript one.
    static constexpr std::array<Known, 20> known{{
        {"html", "text/html"},       {"htm", "text/html"},
        {"js", "text/javascript"},   {"mjs", "text/javascript"},
        {"css", "text/css"},         {"json", "application/json"},
        {"map", "application/json"}, {"webmanifest", "application/manifest+json"},
        {"png", "image/png"},        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},      {"webp", "image/webp"},
        {"gif", "image/gif"},        {"ico", "image/x-icon"},
        {"svg", "image/svg+xml"},    {"woff2", "font/woff2"},
        {"woff", "font/woff"},       {"wasm", "application/wasm"},
        {"txt", "text/plain"},       {"xml", "application/xml"},
    }};
    // With no '/' in the key, rfind gives npos, and npos + 1 wraps to 0, so the whole key is the
    // file name.
    const std::string_view name = key.substr(key.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return "application/octet-stream";
    // Only the text after the last dot counts, lowercased: "app.min.js" is JavaScript, and
    // "LOGO.PNG" matches "png".
    const std::string extension = asciiLower(name.substr(dot + 1));
    for (const Known& entry : known) {
        if (entry.extension == extension) return entry.type;
    }
    return "application/octet-stream";
}

}  // namespace velmora::assets
