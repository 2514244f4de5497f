/*
 * Reads saved files and images for journey tests, hashing them with sha256sum and measuring or
 * cropping images with ImageMagick's identify and convert, each run through commandOutput with the
 * path single-quoted for the shell.
 */
#include "journey_checks.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace velmora::testing {

namespace {

std::string quoted(const std::filesystem::path& path) {
    // Each single quote is closed, escaped and reopened, so a'b becomes 'a'\''b' and the shell
    // still sees one word.
    std::string out = "'";
    for (char c : path.string()) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

}  // namespace

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string sha256OfFile(const std::filesystem::path& path) {
    std::string out = commandOutput("sha256sum " + quoted(path));
    // sha256sum prints the digest, then spaces and the path; the text before the first space is
    // the digest, or the whole output when there is no space.
    return out.substr(0, out.find(' '));
}

PixelBlock imageSize(const std::filesystem::path& path) {
    PixelBlock size;
    std::string out = commandOutput("identify -format '%w %h' " + quoted(path) + " 2>/dev/null");
    // Any output other than two numbers, as for an unreadable file, gives zero by zero.
    if (std::sscanf(out.c_str(), "%u %u", &size.width, &size.height) != 2) size = {};
    return size;
}

PixelBlock imagePixels(const std::filesystem::path& path, unsigned x, unsigned y, unsigned width,
                       unsigned height) {
    PixelBlock block{width, height, {}};
    std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "+" +
                           std::to_string(x) + "+" + std::to_string(y);
    std::string raw = commandOutput("convert " + quoted(path) + " -alpha off -crop " + geometry +
                                    " +repage -depth 8 rgb:- 2>/dev/null");
    // When convert fails the pixel bytes are empty while width and height still hold the requested
    // size.
    block.rgb.assign(raw.begin(), raw.end());
    return block;
}

std::vector<std::string> waitForReports(DesktopSession& host, const std::string& needle,
                                        std::size_t count, std::chrono::seconds timeout) {
    auto matching = [&] {
        std::vector<std::string> found;
        for (const auto& report : host.reports())
            if (report.find(needle) != std::string::npos) found.push_back(report);
        return found;
    };
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // waitForReport is called with a needle that no report is expected to hold, just to read more
    // output for up to a second per pass.
    while (matching().size() < count && std::chrono::steady_clock::now() < deadline)
        host.waitForReport("\"kind\":\"never\"", std::chrono::seconds(1));
    return matching();
}

}  // namespace velmora::testing
