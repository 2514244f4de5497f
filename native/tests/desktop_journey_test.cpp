// A user's whole journey through the real window: the built-in statement sample is loaded,
// burned and exported, and what the result dialog hands out lands in the download folder as
// the very bytes whose digest the dialog shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "desktop_session.hpp"
#include "host_options.hpp"
#include "journey_checks.hpp"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

DesktopSession::Options hostOptions(const json& probe) { return desktopHost(probe.dump()); }

// The statement sample's fixed boxes in its own pixels: x, y, width, height.
constexpr std::array<std::array<unsigned, 4>, 4> kStatementBoxes{{
    {200, 188, 160, 22},  // social security number
    {200, 228, 375, 22},  // e-mail
    {200, 308, 300, 22},  // IBAN
    {200, 348, 255, 22},  // card
}};
constexpr unsigned kStatementWidth = 680;
constexpr unsigned kStatementHeight = 900;

bool isHexDigest(const std::string& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string readStep(const std::vector<std::string>& steps, const std::string& testId) {
    for (const auto& line : steps) {
        json step = json::parse(line);
        if (step["step"].value("read", "") == testId) return step.value("text", "");
    }
    return {};
}

TEST(DesktopJourney, TheSampleBurnsAndItsExportLandsInTheDownloadFolderWithTheShownDigest) {
    const json steps = json::array({
        {{"click", "Try Sample Document"}},
        {{"text", "4 of 4 suggestions active"}},
        {{"click", "Burn ("}},
        {{"text", "Burned \xE2\x9C\x93"}},
        {{"click", "Export"}},
        {{"read", "original-sha256"}},
        {{"read", "sanitized-sha256"}},
        // Straight after each other: each save is its own download, and both land.
        {{"click", "Save Image"}},
        {{"click", "Audit Proof (.json)"}},
    });
    DesktopSession host(hostOptions({{"steps", steps}}));

    auto done = host.waitForReport("\"kind\":\"steps-", 90s);
    ASSERT_TRUE(done.has_value()) << host.standardError();
    ASSERT_NE(done->find("\"steps-done\""), std::string::npos) << *done << host.standardError();

    std::vector<std::string> stepReports = waitForReports(host, "\"kind\":\"step\"", 0, 0s);
    const std::string original = readStep(stepReports, "original-sha256");
    const std::string sanitized = readStep(stepReports, "sanitized-sha256");
    EXPECT_TRUE(isHexDigest(original)) << original;
    ASSERT_TRUE(isHexDigest(sanitized)) << sanitized;
    EXPECT_NE(original, sanitized);

    auto finished = waitForReports(host, "\"download-finished\"", 2, 60s);
    ASSERT_EQ(finished.size(), 2u) << host.standardError();
    EXPECT_EQ(waitForReports(host, "\"download-failed\"", 0, 0s).size(), 0u);
    // The page went through it all without an error of its own (the service worker
    // registration included: the local scheme has none to offer).
    EXPECT_EQ(host.standardError().find("CONSOLE JS ERROR"), std::string::npos)
        << host.standardError();

    const fs::path folder = host.downloadFolder();
    const fs::path image = folder / "sanitized_Confidential_Sample_Statement.png";
    const fs::path certificate =
        folder / "Velmora_Certificate_sanitized_Confidential_Sample_Statement.json";
    std::vector<std::string> saved;
    for (const auto& entry : fs::directory_iterator(folder))
        saved.push_back(entry.path().filename().string());
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(saved, (std::vector<std::string>{certificate.filename().string(),
                                               image.filename().string()}));
    for (const auto& report : finished) {
        std::string path = json::parse(report).value("path", "");
        EXPECT_TRUE(path == image.string() || path == certificate.string()) << path;
    }

    // The saved image is the sanitized file itself: same digest, whole and decodable.
    ASSERT_TRUE(fs::exists(image));
    std::vector<std::uint8_t> bytes = fileBytes(image);
    ASSERT_GE(bytes.size(), 8u);
    const std::vector<std::uint8_t> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), bytes.begin()));
    EXPECT_EQ(sha256OfFile(image), sanitized);
    PixelBlock size = imageSize(image);
    ASSERT_EQ(size.width, kStatementWidth);
    ASSERT_EQ(size.height, kStatementHeight);

    // Nothing of the covered values survives: every pixel of every box is black ...
    for (const auto& [x, y, width, height] : kStatementBoxes) {
        PixelBlock block = imagePixels(image, x, y, width, height);
        ASSERT_EQ(block.rgb.size(), std::size_t{width} * height * 3) << x << "," << y;
        std::size_t lit = static_cast<std::size_t>(
            std::count_if(block.rgb.begin(), block.rgb.end(), [](std::uint8_t v) { return v; }));
        EXPECT_EQ(lit, 0u) << "box at " << x << "," << y;
    }
    // ... while the labels beside them are still there: a light page with dark ink.
    PixelBlock labels = imagePixels(image, 20, 180, 170, 200);
    ASSERT_FALSE(labels.rgb.empty());
    std::size_t light = 0, dark = 0;
    for (std::size_t i = 0; i + 2 < labels.rgb.size(); i += 3) {
        unsigned sum = labels.rgb[i] + labels.rgb[i + 1] + labels.rgb[i + 2];
        if (sum > 600) ++light;
        if (sum < 300) ++dark;
    }
    EXPECT_GT(light, labels.rgb.size() / 3 / 2);
    EXPECT_GT(dark, 50u);

    // The certificate names the same two digests the dialog showed.
    ASSERT_TRUE(fs::exists(certificate));
    std::vector<std::uint8_t> text = fileBytes(certificate);
    json proof = json::parse(text.begin(), text.end(), nullptr, false);
    ASSERT_FALSE(proof.is_discarded()) << std::string(text.begin(), text.end());
    EXPECT_EQ(proof["document"].value("sanitized_sha256", ""), sanitized);
    EXPECT_EQ(proof["document"].value("original_sha256", ""), original);
    EXPECT_EQ(proof["document"].value("original_filename", ""),
              "Confidential_Sample_Statement.png");
    EXPECT_EQ(proof["document"].value("file_type", ""), "image");
    EXPECT_EQ(proof["redaction_metrics"].value("total_redactions_applied", -1), 4);
}

}  // namespace
}  // namespace velmora::testing
