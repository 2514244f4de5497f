/*
 * Serves files from a folder through the shell's asset-source interface, choosing a MIME type from
 * the file suffix. Requests with no path, a parent-folder segment or a missing file fall back to
 * /index.html, and one fixed path throws so tests can see how errors raised inside the callback
 * are handled.
 */
#include "directory_assets.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace velmora::testing {
namespace {

// Matching is case-sensitive, and any unknown suffix gets application/octet-stream.
std::string mimeFor(const std::string& path) {
    auto ends = [&](const char* suffix) {
        std::string s(suffix);
        return path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0;
    };
    if (ends(".html")) return "text/html";
    if (ends(".js") || ends(".mjs")) return "text/javascript";
    if (ends(".css")) return "text/css";
    if (ends(".png")) return "image/png";
    if (ends(".pdf")) return "application/pdf";
    if (ends(".json") || ends(".webmanifest")) return "application/json";
    return "application/octet-stream";
}

class DirectoryAssets final : public shell::AssetSource {
public:
    explicit DirectoryAssets(std::string folder) : folder_(std::move(folder)) {}

    shell::AssetReply serve(std::string_view requestPath) const override {
        // Query and fragment are cut off: /app/view?x=1 becomes /app/view, and when no such file
        // exists it is answered with index.html as text/html.
        std::string path(requestPath.substr(0, requestPath.find_first_of("?#")));
        if (path.empty() || path == "/") path = "/index.html";
        if (path.find("..") != std::string::npos) path = "/index.html";
        // Lets a desktop test see what the shell does with an error thrown inside a callback.
        if (path == kThrowingPath) throw std::runtime_error("the fixture was asked to fail");
        for (const std::string& candidate : {path, std::string("/index.html")}) {
            std::ifstream file(folder_ + candidate, std::ios::binary);
            if (!file) continue;
            std::vector<std::uint8_t> body((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
            return shell::AssetReply{200, mimeFor(candidate), std::move(body)};
        }
        // Reached only when index.html is missing too; substr(1) drops the leading slash from the
        // name in the message.
        std::string text = "asset not found: " + path.substr(1);
        return shell::AssetReply{500, "text/plain",
                                 std::vector<std::uint8_t>(text.begin(), text.end())};
    }

private:
    std::string folder_;
};

}  // namespace

std::unique_ptr<shell::AssetSource> makeDirectoryAssets(std::string folder) {
    return std::make_unique<DirectoryAssets>(std::move(folder));
}

}  // namespace velmora::testing
