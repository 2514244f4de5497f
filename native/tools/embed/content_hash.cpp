// The content-security hashes of the front end's scripts: SHA-256 and Base64 from GLib.
#include <glib.h>

#include <algorithm>
#include <memory>

#include "embed.hpp"

namespace velmora::embed {
namespace {

using ChecksumPtr = std::unique_ptr<GChecksum, decltype(&g_checksum_free)>;

}  // namespace

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes) {
    ChecksumPtr checksum(g_checksum_new(G_CHECKSUM_SHA256), &g_checksum_free);
    // GLib takes a signed length: a larger file goes in as several updates.
    constexpr std::size_t kMostAtOnce = 1u << 30;
    for (std::size_t at = 0; at < bytes.size(); at += kMostAtOnce) {
        const std::size_t count = std::min(kMostAtOnce, bytes.size() - at);
        g_checksum_update(checksum.get(), bytes.data() + at, static_cast<gssize>(count));
    }
    std::array<std::uint8_t, 32> digest{};
    gsize length = digest.size();
    g_checksum_get_digest(checksum.get(), digest.data(), &length);
    return digest;
}

std::string base64(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return {};
    std::unique_ptr<gchar, decltype(&g_free)> encoded(g_base64_encode(bytes.data(), bytes.size()),
                                                      &g_free);
    return encoded.get();
}

std::string cspHashSource(std::span<const std::uint8_t> fileBytes) {
    return "'sha256-" + base64(sha256(fileBytes)) + "'";
}

bool isScriptKey(std::string_view key) { return key.ends_with(".js") || key.ends_with(".mjs"); }

}  // namespace velmora::embed
