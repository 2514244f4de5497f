// What a journey test checks on the files the host saved: their bytes, digests and pixels, and
// the probe's reports gathered over time.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop_session.hpp"

namespace velmora::testing {

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path);

/// Lower-case hex SHA-256 of the file, by the system's own sha256sum.
std::string sha256OfFile(const std::filesystem::path& path);

struct PixelBlock {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3, row by row
};

/// The image's size, or zero by zero when it cannot be read.
PixelBlock imageSize(const std::filesystem::path& path);

/// The 8-bit RGB pixels of a rectangle of the image (decoded by ImageMagick).
PixelBlock imagePixels(const std::filesystem::path& path, unsigned x, unsigned y, unsigned width,
                       unsigned height);

/// Every report holding `needle`, once there are at least `count` of them or the time is up.
std::vector<std::string> waitForReports(DesktopSession& host, const std::string& needle,
                                        std::size_t count, std::chrono::seconds timeout);

}  // namespace velmora::testing
