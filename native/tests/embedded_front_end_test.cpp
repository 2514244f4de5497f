// The shell's adapter over this build's embedded table: status, type and bytes pass through.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "application_context.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Reads the file as raw bytes through a binary stream, so the comparison with a served body sees
// exactly what is on disk.
std::vector<std::uint8_t> fileBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Every regular file under the built front end must come back under its root-relative key with
// forward slashes, with status 200 and identical bytes, and script files typed text/javascript;
// the final count keeps an empty folder from passing.
TEST(EmbeddedAssetSource, PassesEveryFileThroughWithItsStatusAndType) {
    auto source = makeEmbeddedAssetSource(assets::embeddedAssets());
    const fs::path dist = VELMORA_DIST_DIR;
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dist)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        // Built by insertion: GCC 12 misreads "/" + string as an overlapping copy.
        std::string key = fs::relative(entry.path(), dist).generic_string();
        key.insert(key.begin(), '/');
        shell::AssetReply reply = source->serve(key);
        EXPECT_EQ(reply.status, 200) << key;
        EXPECT_EQ(reply.body, fileBytes(entry.path())) << key;
        if (key.ends_with(".js") || key.ends_with(".mjs")) {
            EXPECT_EQ(reply.mimeType, "text/javascript") << key;
        }
    }
    EXPECT_GT(files, 0u);
}

TEST(EmbeddedAssetSource, AnswersTheRootAndUnknownPathsWithThePageShell) {
    auto source = makeEmbeddedAssetSource(assets::embeddedAssets());
    const auto page = fileBytes(fs::path(VELMORA_DIST_DIR) / "index.html");
    // Paths that name no embedded file, such as the root, a query, a differently cased index name
    // or a folder, all get index.html's bytes with status 200.
    for (const char* path :
         {"/", "/studio/page", "/index", "/INDEX.HTML", "/?sample=1", "/assets/"}) {
        shell::AssetReply reply = source->serve(path);
        EXPECT_EQ(reply.status, 200) << path;
        EXPECT_EQ(reply.body, page) << path;
    }
}

}  // namespace
}  // namespace velmora
