// The table generated from the real front-end build output, checked against that folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "embed.hpp"
#include "velmora/assets.hpp"

namespace {

using velmora::assets::AssetProvider;
using velmora::assets::embeddedAssets;

// Reads the build folder once per test binary; the static makes every test compare against the
// same file list.
const std::vector<velmora::embed::SourceFile>& distFiles() {
    static const auto files = velmora::embed::readFrontEnd(VELMORA_FRONTEND_DIST);
    return files;
}

TEST(EmbeddedFrontEnd, EveryFileComesBackByteForByte) {
    const AssetProvider provider(embeddedAssets());
    ASSERT_FALSE(distFiles().empty());
    // Exactly one table entry per file in the folder, so nothing is added or left out.
    EXPECT_EQ(embeddedAssets().table.entries.size(), distFiles().size());
    for (const auto& file : distFiles()) {
        const auto fetched = provider.fetch(file.key);
        ASSERT_TRUE(fetched) << file.key;
        EXPECT_TRUE(*fetched == file.bytes) << file.key;
        // Requesting a file by its own key resolves to that key with status 200, with no fallback
        // involved.
        const auto served = velmora::assets::serveRequest(provider, file.key);
        EXPECT_EQ(served.status, 200);
        EXPECT_EQ(served.resolvedKey, file.key);
    }
    // One displacement per five keys, rounded up: 12 files give (12 + 4) / 5 = 3.
    EXPECT_EQ(embeddedAssets().table.displacements.size(), (distFiles().size() + 4) / 5);
}

TEST(EmbeddedFrontEnd, RootAndUnknownPathsServeThePageShell) {
    const AssetProvider provider(embeddedAssets());
    const auto shell = provider.fetch("/index.html");
    ASSERT_TRUE(shell);
    // The root, the empty path, the extensionless index, and paths that name no file all fall back
    // to the page shell.
    for (const std::string_view request : {"/", "", "/index", "/studio/page", "/assets/"}) {
        const auto response = velmora::assets::serveRequest(provider, request);
        EXPECT_EQ(response.status, 200) << request;
        EXPECT_EQ(response.resolvedKey, "/index.html") << request;
        EXPECT_EQ(response.mimeType, "text/html");
        EXPECT_EQ(response.body, *shell);
    }
}

TEST(EmbeddedFrontEnd, EnumerateYieldsStoredStreamsWithA22BitWindow) {
    const auto pairs = AssetProvider(embeddedAssets()).enumerate();
    ASSERT_EQ(pairs.size(), distFiles().size());
    std::set<std::string_view> keys;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& [key, stream] = pairs[i];
        keys.insert(key);
        // enumerate lists entries in slot order and hands out the stored stream bytes themselves,
        // as the equal data pointers show.
        EXPECT_EQ(key, embeddedAssets().table.entries[i].key);  // slot order
        EXPECT_EQ(stream.data(), embeddedAssets().table.entries[i].stream.data());
        EXPECT_EQ(velmora::embed::declaredWindowBits(stream), 22) << key;
    }
    for (const auto& file : distFiles()) EXPECT_TRUE(keys.contains(file.key)) << file.key;
}

TEST(EmbeddedFrontEnd, CspListHoldsTheDigestOfEachServedScript) {
    const auto& list = embeddedAssets().cspHashes;
    std::vector<std::string> texts;
    for (const auto& hash : list) {
        EXPECT_EQ(hash.kind, velmora::assets::HashKind::script);
        // 53 characters: eight for the quote and sha256- prefix, 44 base64 characters for 32
        // digest bytes (ending in one =), and the closing quote.
        EXPECT_EQ(hash.text.size(), 53u);
        EXPECT_TRUE(hash.text.starts_with("'sha256-") && hash.text.ends_with("='"));
        texts.emplace_back(hash.text);
    }
    // The list is kept sorted by its text rather than by key.
    EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end()));

    const AssetProvider provider(embeddedAssets());
    std::size_t scripts = 0;
    for (const auto& file : distFiles()) {
        const auto served = provider.fetch(file.key);
        ASSERT_TRUE(served);
        const std::string source = velmora::embed::cspHashSource(*served);
        const auto matches = std::count(texts.begin(), texts.end(), source);
        // Each script key must contribute exactly one digest and every other file none; the final
        // counts tie the list size to the number of scripts.
        if (velmora::embed::isScriptKey(file.key)) {
            ++scripts;
            EXPECT_EQ(matches, 1) << file.key;
        } else {
            EXPECT_EQ(matches, 0) << file.key;
        }
    }
    EXPECT_GT(scripts, 0u);
    EXPECT_EQ(texts.size(), scripts);

    // The shell and a page absent from the table both get the full script list, because the
    // generated page map has no entries of its own.
    for (const std::string_view page : {"/index.html", "/missing.html"}) {
        const auto hashes = provider.pageHashes(page);
        ASSERT_EQ(hashes.size(), list.size());
        for (std::size_t i = 0; i < hashes.size(); ++i) EXPECT_EQ(hashes[i].text, list[i].text);
    }
    EXPECT_TRUE(embeddedAssets().pageHashes.entries.empty());
    EXPECT_TRUE(embeddedAssets().pageHashes.displacements.empty());
}

}  // namespace
