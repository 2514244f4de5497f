// A photo shown smaller than it is must look as a good resampling of it looks: the studio shows
// the burned sample statement at the fitted zoom, and the window's pixels are compared with the
// very photo the window saves, shrunk to the same size by ImageMagick. A web view that scales
// the canvas down by skipping pixels shows the statement's small print jagged and far off.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>
#include <tuple>

#include "desktop_session.hpp"
#include "host_options.hpp"
#include "journey_checks.hpp"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

DesktopSession::Options hostOptions(const json& probe) { return desktopHost(probe.dump()); }

struct Rgb {
    int r, g, b;
};

Rgb at(const PixelBlock& block, unsigned x, unsigned y) {
    const std::size_t i = (static_cast<std::size_t>(y) * block.width + x) * 3;
    return {block.rgb[i], block.rgb[i + 1], block.rgb[i + 2]};
}

bool paper(Rgb p) { return p.r >= 250 && p.g >= 250 && p.b >= 250; }

/// Whether the file ends in a PNG's IEND chunk: written to its end.
bool endsWithPngTrailer(const fs::path& file) {
    static constexpr unsigned char kTrailer[] = {0,   0,   0,    0,    'I',  'E',
                                                 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return false;
    unsigned char tail[sizeof kTrailer] = {};
    const bool read = std::fseek(in, -static_cast<long>(sizeof tail), SEEK_END) == 0 &&
                      std::fread(tail, 1, sizeof tail, in) == sizeof tail;
    std::fclose(in);
    return read && std::memcmp(tail, kTrailer, sizeof tail) == 0;
}

/// The longest run of paper-white pixels along a line: its first index and its length.
template <typename Pixel>
std::pair<unsigned, unsigned> longestPaperRun(unsigned from, unsigned to, Pixel pixel) {
    unsigned bestStart = 0, bestLength = 0, start = from;
    bool inside = false;
    for (unsigned i = from; i <= to; ++i) {
        const bool white = i < to && paper(pixel(i));
        if (white && !inside) start = i;
        if (!white && inside && i - start > bestLength) {
            bestStart = start;
            bestLength = i - start;
        }
        inside = white;
    }
    return {bestStart, bestLength};
}

/// The newest PNG in the folder once it is written to its end: a finished download has its
/// final name while the host may still be closing the file.
fs::path savedPhoto(const fs::path& folder, std::chrono::seconds budget) {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    for (;;) {
        std::error_code missing;
        for (const auto& entry : fs::directory_iterator(folder, missing))
            if (entry.path().extension() == ".png" && endsWithPngTrailer(entry.path()))
                return entry.path();
        if (std::chrono::steady_clock::now() > deadline) return {};
        std::this_thread::sleep_for(50ms);
    }
}

TEST(PhotoSmoothing, TheFittedSampleLooksLikeAHighQualityShrinkOfTheSavedPhoto) {
    // The photo is saved first; with the result dialog closed the studio shows the burned page
    // at the fitted zoom for as long as the window is photographed.
    const json steps = json::array({
        {{"click", "Try Sample Document"}},
        {{"text", "4 of 4 suggestions active"}},
        {{"click", "Fit Page"}},
        {{"click", "Burn ("}},
        {{"text", "Burned \xE2\x9C\x93"}},
        {{"click", "Export"}},
        {{"click", "Save Image"}},
        {{"text", "Saved to Downloads as "}},
        {{"click", "Close"}},
    });
    DesktopSession host(hostOptions({{"steps", steps}}));
    auto window = host.waitForWindow("Velmora Studio", 60s);
    ASSERT_TRUE(window.has_value()) << host.standardError();
    auto done = host.waitForReport("\"kind\":\"steps-", 120s);
    ASSERT_TRUE(done.has_value()) << host.standardError();
    ASSERT_NE(done->find("steps-done"), std::string::npos) << *done;
    const fs::path saved = savedPhoto(host.downloadFolder(), 60s);
    ASSERT_FALSE(saved.empty()) << "the burned photo was not saved";
    const PixelBlock photo = imageSize(saved);
    ASSERT_EQ(photo.width, 680u);
    ASSERT_EQ(photo.height, 900u);

    // The screen, not the window: a capture of the window alone can return an older frame of a
    // composited web view. The window's place on the screen comes from xwininfo.
    unsigned windowX = 0, windowY = 0, windowWidth = 0, windowHeight = 0;
    const std::string info = commandOutput("xwininfo -id " + std::to_string(*window));
    auto field = [&](const char* name, unsigned& value) {
        const auto at = info.find(name);
        if (at != std::string::npos) value = std::stoul(info.substr(at + std::strlen(name)));
    };
    field("Absolute upper-left X:", windowX);
    field("Absolute upper-left Y:", windowY);
    field("Width:", windowWidth);
    field("Height:", windowHeight);
    ASSERT_GT(windowWidth, 0u) << info;
    const std::string crop = std::to_string(windowWidth) + "x" + std::to_string(windowHeight) +
                             "+" + std::to_string(windowX) + "+" + std::to_string(windowY);
    const std::string shot = host.home() + "/window.png";

    // The page is the paper-white sheet right of the review panel: its width from a blank row
    // near its foot, its height from a blank column in its left margin. The screen is read until
    // it shows the page whole (the dialog gone, the fitted page keeping the photo's shape).
    PixelBlock pixels;
    unsigned left = 0, width = 0, top = 0, height = 0;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        ASSERT_EQ(
            std::system(("import -window root -crop " + crop + " +repage '" + shot + "'").c_str()),
            0);
        pixels = imagePixels(shot, 0, 0, windowWidth, windowHeight);
        ASSERT_EQ(pixels.rgb.size(), static_cast<std::size_t>(windowWidth) * windowHeight * 3);
        const unsigned footRow = windowHeight * 85 / 100;
        std::tie(left, width) = longestPaperRun(windowWidth / 4, windowWidth,
                                                [&](unsigned x) { return at(pixels, x, footRow); });
        const unsigned marginColumn = left + width * 3 / 100;
        std::tie(top, height) = longestPaperRun(
            0, windowHeight, [&](unsigned y) { return at(pixels, marginColumn, y); });
        if (width > 200 && std::abs(static_cast<double>(height) / width - 900.0 / 680.0) < 0.02)
            break;
    }
    ASSERT_GT(width, 200u) << left << "," << top << " " << width << "x" << height;
    ASSERT_NEAR(static_cast<double>(height) / width, 900.0 / 680.0, 0.02)
        << left << "," << top << " " << width << "x" << height;

    const std::string size = std::to_string(width) + "x" + std::to_string(height) + "!";
    const std::string reference = host.home() + "/reference.png";
    ASSERT_EQ(std::system(("convert '" + saved.string() + "' -alpha off -filter Lanczos -resize " +
                           size + " '" + reference + "'")
                              .c_str()),
              0);
    const PixelBlock expected = imagePixels(reference, 0, 0, width, height);
    const PixelBlock shown = imagePixels(shot, left, top, width, height);
    ASSERT_EQ(shown.rgb.size(), expected.rgb.size());

    // The rows of the statement (in the photo's pixels: x 40 to 640, y 130 to 370), where its
    // small print is; only pixels with ink in either picture count, and not the solid boxes.
    double difference = 0;
    unsigned counted = 0;
    for (unsigned y = 130 * height / 900; y < 370 * height / 900; ++y) {
        for (unsigned x = 40 * width / 680; x < 640 * width / 680; ++x) {
            const Rgb a = at(expected, x, y);
            const Rgb b = at(shown, x, y);
            if (paper(a) && paper(b)) continue;
            if (std::max({a.r, a.g, a.b, b.r, b.g, b.b}) < 20) continue;
            difference += (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b)) / 3.0;
            ++counted;
        }
    }
    ASSERT_GT(counted, 1000u);
    // A smooth shrink stays within about 14 levels of the reference on these pixels; the web
    // view's own scaling of an unshrunk canvas was about 36 levels off.
    std::printf("mean difference on %u ink pixels: %.1f levels\n", counted, difference / counted);
    EXPECT_LT(difference / counted, 25.0);
}

}  // namespace
}  // namespace velmora::testing
