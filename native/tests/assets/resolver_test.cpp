/*
 * Tests how a request path becomes an asset key and a response. This covers query and fragment
 * stripping, a single round of percent-decoding, slash collapsing, the order in which candidate
 * keys are tried, and the page-shell fallback. It also covers the media type chosen from the
 * extension, the 500 answer when even the shell is absent, and that each fetch returns its own
 * buffer. The shared front end includes keys with literal percent signs and a NUL, which catch
 * double or skipped decoding.
 */
#include <gtest/gtest.h>

#include <string>

#include "owned_assets.hpp"

namespace {

using velmora::assets::AssetProvider;
using velmora::assets::serveRequest;

std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The explicit length keeps the NUL inside the key instead of ending the literal there.
const std::string kNulKey = std::string("/nul\0name.txt", 13);

velmora::testing::OwnedAssets& frontEnd() {
    // Static, so the table is built once for the whole file; each test takes its own view of it.
    static velmora::testing::OwnedAssets owned({
        {"/index.html", "page shell"},
        {"/docs.html", "docs page"},
        {"/docs/index.html", "docs folder index"},
        {"/guide/index.html", "guide folder index"},
        {"/sw.js", "service worker"},
        {"/pwa-192x192.png", "icon"},
        {"/a%2Db.txt", "literally percent two D"},
        {"/100%zz.txt", "literal percent"},
        {"/assets/app-Cz32.js", "main script"},
        {kNulKey, "behind a NUL"},
    });
    return owned;
}

TEST(RequestResolution, PathsResolveInCandidateOrder) {
    struct Case {
        std::string request;
        std::string key;
    };
    // Each request must resolve to this key with status 200 and that key's bytes as its body.
    // Incomplete escapes such as /% and /%2 stay literal, match nothing and fall back to the
    // shell.
    const std::vector<Case> cases{
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/index", "/index.html"},
        {"/index.html", "/index.html"},
        {"/docs", "/docs.html"},  // before /docs/index.html
        {"/docs/", "/docs.html"},
        {"/guide", "/guide/index.html"},
        {"/guide/", "/guide/index.html"},
        {"/assets/", "/index.html"},
        {"/studio/page", "/index.html"},
        {"/INDEX.HTML", "/index.html"},  // case matters: a miss, answered by the page shell
        {"/sw.js?v=1", "/sw.js"},
        {"/sw.js#top", "/sw.js"},
        {"/sw.js?a#b", "/sw.js"},
        {"/pwa%2D192x192.png", "/pwa-192x192.png"},
        {"/pwa%2d192x192.png", "/pwa-192x192.png"},
        {"/a%252Db.txt", "/a%2Db.txt"},  // decoded once, not twice
        {"/100%zz.txt", "/100%zz.txt"},
        {"/100%25zz.txt", "/100%zz.txt"},
        {"/nul%00name.txt", kNulKey},
        {"/assets%2Fapp-Cz32.js", "/assets/app-Cz32.js"},
        {"//assets//app-Cz32.js", "/assets/app-Cz32.js"},
        {"/assets/../index.html", "/index.html"},  // ".." names nothing: page-shell fallback
        {"/sw.js%3Fv=1", "/index.html"},           // an escaped "?" is part of the path
        {"/%", "/index.html"},
        {"/%2", "/index.html"},
    };
    const AssetProvider provider(frontEnd().view());
    for (const Case& c : cases) {
        const auto response = serveRequest(provider, c.request);
        EXPECT_EQ(response.status, 200) << c.request;
        EXPECT_EQ(response.resolvedKey, c.key) << c.request;
        EXPECT_EQ(response.body, provider.fetch(c.key).value()) << c.request;
    }
}

TEST(RequestResolution, RequestedPathIsDecodedOnce) {
    // requestedPath drops the leading and trailing slashes and decodes once. It leaves malformed
    // escapes such as %zz and a trailing %4 as they are, and turns the root into index.html.
    // assetKeyFor restores the leading slash and collapses doubled slashes.
    EXPECT_EQ(velmora::assets::requestedPath("/"), "index.html");
    EXPECT_EQ(velmora::assets::requestedPath("/a%252Db/"), "a%2Db");
    EXPECT_EQ(velmora::assets::requestedPath("/x%zz%4"), "x%zz%4");
    EXPECT_EQ(velmora::assets::requestedPath("/a%00b"), std::string("a\0b", 3));
    EXPECT_EQ(velmora::assets::assetKeyFor("a//b/"), "/a/b");
}

TEST(RequestResolution, ServedTypesFollowTheExtension) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/index.html", "text/html"},
        {"/assets/app.js", "text/javascript"},
        {"/assets/pdf.worker.min.mjs", "text/javascript"},
        {"/assets/index.css", "text/css"},
        {"/data.json", "application/json"},
        {"/manifest.webmanifest", "application/manifest+json"},
        {"/pwa-192x192.png", "image/png"},
        {"/favicon.ico", "image/x-icon"},
        {"/logo.svg", "image/svg+xml"},
        {"/font.woff2", "font/woff2"},
        {"/engine.wasm", "application/wasm"},
        {"/assets/app.js.map", "application/json"},
        {"/LOGO.PNG", "image/png"},
        {"/README", "application/octet-stream"},
        {"/archive.tar.zst", "application/octet-stream"},
        {"/.js/file", "application/octet-stream"},
    };
    // Extension matching ignores case (LOGO.PNG), uses only the last extension (.js.map is JSON,
    // .tar.zst is unknown), and looks only at the final segment, so a directory named .js does not
    // make its file a script.
    for (const auto& [key, type] : cases) EXPECT_EQ(velmora::assets::mimeTypeFor(key), type) << key;

    const AssetProvider provider(frontEnd().view());
    EXPECT_EQ(serveRequest(provider, "/assets/app-Cz32.js").mimeType, "text/javascript");
    // /studio has no extension but is served as HTML, because the type follows the resolved shell
    // key rather than the request.
    EXPECT_EQ(serveRequest(provider, "/studio").mimeType, "text/html");
}

TEST(RequestResolution, TableWithoutPageShellAnswers500) {
    velmora::testing::OwnedAssets owned(velmora::testing::Files{{"/sw.js", "service worker"}});
    const AssetProvider provider(owned.view());
    // The body names the decoded path with no query, trailing slash or leading slash:
    // /studio/page%2D1/?q=1 becomes studio/page-1. No key is reported as resolved.
    const auto response = serveRequest(provider, "/studio/page%2D1/?q=1");
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(text(response.body), "asset not found: studio/page-1");
    EXPECT_TRUE(response.resolvedKey.empty());
    EXPECT_EQ(text(serveRequest(provider, "/").body), "asset not found: index.html");

    // A table with no entries at all still builds a provider, and that provider answers 500.
    velmora::testing::OwnedAssets nothing(velmora::testing::Files{});
    const AssetProvider empty(nothing.view());
    EXPECT_EQ(serveRequest(empty, "/").status, 500);
}

TEST(AssetProvider, EachFetchIsAFreshBuffer) {
    const AssetProvider provider(frontEnd().view());
    auto first = provider.fetch("/sw.js");
    auto second = provider.fetch("/sw.js");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    // Different data pointers show that each fetch decodes into a new buffer, so every caller owns
    // its copy.
    EXPECT_NE(first->data(), second->data());
    EXPECT_FALSE(provider.fetch("/missing.js"));
    // An absent key loads as missing, a status distinct from the damaged status of a broken
    // stream.
    EXPECT_EQ(provider.load("/missing.js").status, velmora::assets::FetchStatus::missing);
}

}  // namespace
