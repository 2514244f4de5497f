/*
 * Checks that damaged compressed asset streams are refused, first by the bare stream decoder and
 * then by the asset provider and request server built on it. Each provider case builds a small
 * in-memory front end through OwnedAssets and damages one entry's stream or recorded size before
 * taking the view. It then checks that only that key fails, while an undamaged key in the same
 * table still loads. The serving case also captures stderr to confirm the failure is logged under
 * the damaged key.
 */
#include <gtest/gtest.h>

#include <string>

#include "owned_assets.hpp"

namespace {

using velmora::assets::AssetProvider;
using velmora::assets::decodeStream;
using velmora::assets::FetchStatus;

// Copies response bytes into a string so that a body can be compared with plain expected text.
std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Builds 400 distinct, repetitive lines, so the stream is made of compressed meta-blocks rather
// than stored ones.
std::string sampleScript() {
    std::string script;
    for (int i = 0; i < 400; ++i)
        script += "export const value" + std::to_string(i) + " = " + std::to_string(i * 31) + ";\n";
    return script;
}

// Already-compressed content is stored in uncompressed meta-blocks, where a flipped bit changes
// a served byte and nothing else.
std::string incompressible() {
    std::string bytes;
    // A fixed seed gives the same 4096 bytes on every run, so a failing case reproduces exactly.
    std::uint32_t state = 12345;
    for (int i = 0; i < 4096; ++i) {
        state = state * 1103515245u + 12345u;
        bytes.push_back(static_cast<char>(state >> 24));
    }
    return bytes;
}

TEST(DamagedStreams, DecoderRefusesIncompleteOrOverlongStreams) {
    const auto original = velmora::testing::bytesOf(sampleScript());
    const auto stream = velmora::embed::compress(original, "/x.js");
    // Both decode forms, with and without an expected size, must round-trip before the damage
    // cases below mean anything.
    ASSERT_EQ(decodeStream(stream), original);
    ASSERT_EQ(decodeStream(stream, original.size()), original);

    // Cuts at zero bytes, one byte, the middle and one byte short of the end. Every prefix must be
    // refused rather than yield partial output.
    for (const std::size_t cut :
         {std::size_t{0}, std::size_t{1}, stream.size() / 2, stream.size() - 1}) {
        EXPECT_FALSE(decodeStream(std::span(stream).first(cut))) << "cut at " << cut;
    }
    // A single trailing zero and a whole second copy are both refused: the input must end exactly
    // where the stream ends.
    auto trailing = stream;
    trailing.push_back(0);
    EXPECT_FALSE(decodeStream(trailing));
    auto appended = stream;
    appended.insert(appended.end(), stream.begin(), stream.end());
    EXPECT_FALSE(decodeStream(appended));

    // An intact stream still fails when the caller expects one byte fewer or one byte more than it
    // decodes to.
    EXPECT_FALSE(decodeStream(stream, original.size() - 1));
    EXPECT_FALSE(decodeStream(stream, original.size() + 1));
    EXPECT_FALSE(decodeStream(velmora::testing::bytesOf("not brotli at all")));
}

TEST(DamagedStreams, ProviderRefusesEveryKindOfDamage) {
    struct Damage {
        std::string name;
        std::string key;
        void (*apply)(velmora::embed::TableEntry&);
    };
    // /x.js compresses and /photo.png is stored, so the two bit-flip cases reach both kinds of
    // meta-block.
    const std::vector<Damage> damages{
        {"truncated", "/x.js",
         [](velmora::embed::TableEntry& e) { e.stream.resize(e.stream.size() - 3); }},
        {"trailing garbage", "/x.js",
         [](velmora::embed::TableEntry& e) {
             e.stream.insert(e.stream.end(), {1, 2, 3});
         }},
        {"bit flipped in compressed data", "/x.js",
         [](velmora::embed::TableEntry& e) { e.stream[e.stream.size() / 2] ^= 0x10; }},
        {"bit flipped in stored data", "/photo.png",
         [](velmora::embed::TableEntry& e) { e.stream[e.stream.size() / 2] ^= 0x01; }},
        {"wrong served size", "/photo.png",
         [](velmora::embed::TableEntry& e) { e.servedSize -= 1; }},
        {"empty stream", "/x.js", [](velmora::embed::TableEntry& e) { e.stream.clear(); }},
    };
    // A fresh table per case keeps one damage out of the next. The entry is damaged before view()
    // because view() reads the entries as they stand at that moment.
    for (const Damage& damage : damages) {
        velmora::testing::OwnedAssets owned({{"/index.html", "shell"},
                                             {"/x.js", sampleScript()},
                                             {"/photo.png", incompressible()}});
        damage.apply(owned.entry(damage.key));
        const AssetProvider provider(owned.view());
        // fetch gives an empty result while load reports the damaged status, and the undamaged
        // shell in the same table still fetches.
        EXPECT_FALSE(provider.fetch(damage.key)) << damage.name;
        EXPECT_EQ(provider.load(damage.key).status, FetchStatus::damaged) << damage.name;
        EXPECT_TRUE(provider.fetch("/index.html")) << damage.name;
    }
}

TEST(DamagedStreams, PresentDamagedKeyIsAnswered500AndLogged) {
    struct Case {
        std::string damagedKey;
        std::string request;
        std::string answer;
    };
    // Each case drops the last byte of the key that its request resolves to. A damaged candidate
    // ends resolution with 500 instead of falling through to a later candidate, and the body names
    // the requested path without its leading slash.
    const std::vector<Case> cases{
        {"/x.js", "/x.js", "asset not found: x.js"},
        // The ".html" candidate is present but broken: no fall-through to the page shell.
        {"/docs.html", "/docs", "asset not found: docs"},
        {"/index.html", "/studio/page", "asset not found: studio/page"},
        {"/index.html", "/", "asset not found: index.html"},
    };
    for (const Case& c : cases) {
        velmora::testing::OwnedAssets owned(
            {{"/index.html", "shell"}, {"/docs.html", "docs"}, {"/x.js", sampleScript()}});
        auto& stream = owned.entry(c.damagedKey).stream;
        stream.resize(stream.size() - 1);
        const AssetProvider provider(owned.view());

        ::testing::internal::CaptureStderr();
        const auto response = velmora::assets::serveRequest(provider, c.request);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(response.status, 500) << c.request;
        EXPECT_EQ(text(response.body), c.answer);
        // The log names both the key and the word damaged, even though the response body only says
        // the asset was not found.
        EXPECT_NE(log.find(c.damagedKey), std::string::npos) << log;
        EXPECT_NE(log.find("damaged"), std::string::npos) << log;
    }
}

}  // namespace
