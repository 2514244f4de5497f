/*
 * Tests the build tool's content-hash helpers and the script digest list that a built table
 * carries. SHA-256 is checked against fixed known answers and against the system sha256sum run
 * over the same bytes on disk. Base64 is checked against the standard padded alphabet, and the
 * quoted CSP hash source combines the two. The list test builds a table through OwnedAssets, then
 * compares its cspHashes and the provider's pageHashes with digests computed here.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "embed.hpp"
#include "owned_assets.hpp"

namespace {

using velmora::testing::bytesOf;

// Lowercase hex, high nibble first, the same form sha256sum prints: the byte 0xab becomes "ab".
std::string hex(const std::array<std::uint8_t, 32>& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t byte : digest) {
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 15]);
    }
    return out;
}

TEST(ContentSecurityHashes, Sha256MatchesKnownAnswers) {
    struct Case {
        std::string input;
        std::string digest;
    };
    const std::vector<Case> cases{
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the first padded block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hex(velmora::embed::sha256(bytesOf(c.input))), c.digest) << c.input.size();
    }
}

// Lengths on either side of each padding boundary, and a file larger than one update, against
// coreutils' sha256sum over the same bytes on disk.
TEST(ContentSecurityHashes, Sha256AgreesWithSha256sum) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("velmora-sha256-" + std::to_string(::getpid()) + ".bin");
    // A xorshift generator with a fixed seed gives the same bytes on every run, so a mismatch can
    // be reproduced.
    std::uint32_t state = 2463534242u;
    // 55/56 and 119/120 straddle the point where the length field stops fitting the last block. 63
    // to 65 straddle a single block. The two 1 MiB sizes, one of them not a multiple of 64, cover
    // long input.
    for (std::size_t size : {1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 1u << 20, (1u << 20) + 7}) {
        std::vector<std::uint8_t> bytes(size);
        for (std::uint8_t& byte : bytes) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            byte = static_cast<std::uint8_t>(state);
        }
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(size));
        // sha256sum prints the 64 hex digits first, so reading exactly that many characters leaves
        // out the file name that follows.
        std::string line(64, '\0');
        // The path is wrapped in single quotes for the shell that popen starts.
        std::FILE* tool = ::popen(("sha256sum '" + file.string() + "'").c_str(), "r");
        ASSERT_NE(tool, nullptr);
        const std::size_t read = std::fread(line.data(), 1, line.size(), tool);
        ::pclose(tool);
        ASSERT_EQ(read, line.size());
        EXPECT_EQ(hex(velmora::embed::sha256(bytes)), line) << size;
    }
    // The same temporary file is overwritten for each size and removed once, after the last.
    std::filesystem::remove(file);
}

TEST(ContentSecurityHashes, Base64UsesTheStandardAlphabetWithPadding) {
    // The cases cover every remainder of the length modulo 3 (two padding characters, one, none)
    // and two high bytes whose sextets map to + and /.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff", "+/8="},
    };
    for (const auto& [input, encoded] : cases) {
        EXPECT_EQ(velmora::embed::base64(bytesOf(input)), encoded);
    }
}

TEST(ContentSecurityHashes, HashSourceIsQuotedAndFiftyThreeCharacters) {
    // An empty input still yields a full quoted source, so the form never depends on the content
    // length.
    EXPECT_EQ(velmora::embed::cspHashSource(bytesOf("")),
              "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
    EXPECT_EQ(velmora::embed::cspHashSource(bytesOf("console.log(1)")).size(), 53u);
}

TEST(ContentSecurityHashes, ListCoversExactlyTheScriptsSortedByText) {
    // Only lowercase .js and .mjs keys count as scripts. A .js.map, an upper-case .JS, a
    // stylesheet and a manifest must add no digests.
    velmora::testing::OwnedAssets owned({
        {"/index.html", "<!doctype html>"},
        {"/a.js", "one"},
        {"/b.mjs", "two"},
        {"/c.js", "three"},
        {"/style.css", "body{}"},
        {"/manifest.webmanifest", "{}"},
        {"/not.js.map", "{}"},
        {"/json.JS", "upper case is not a script key"},
    });
    std::vector<std::string> expected{velmora::embed::cspHashSource(bytesOf("one")),
                                      velmora::embed::cspHashSource(bytesOf("two")),
                                      velmora::embed::cspHashSource(bytesOf("three"))};
    // The expected list is sorted by digest text, not by key or file order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(owned.image.cspHashes, expected);

    const velmora::assets::AssetProvider provider(owned.view());
    const auto forIndex = provider.pageHashes("/index.html");
    ASSERT_EQ(forIndex.size(), 3u);
    for (std::size_t i = 0; i < forIndex.size(); ++i) {
        EXPECT_EQ(forIndex[i].kind, velmora::assets::HashKind::script);
        EXPECT_EQ(forIndex[i].text, expected[i]);
    }
    // A script key and an absent key get the same list as the page shell.
    for (const std::string_view key : {"/a.js", "/missing"}) {
        const auto other = provider.pageHashes(key);
        ASSERT_EQ(other.size(), forIndex.size());
        for (std::size_t i = 0; i < other.size(); ++i) EXPECT_EQ(other[i].text, forIndex[i].text);
    }
}

}  // namespace
