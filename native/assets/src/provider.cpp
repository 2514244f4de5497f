/*
 * AssetProvider keeps its own copy of the EmbeddedAssets views, which only point at static data.
 * load finds the key's entry, decodes its stream against the stored served size and compares the
 * checksum of the result with the stored one. fetch reduces that result to a value or nothing, and
 * enumerate and pageHashes read the lists without decoding.
 */
#include "velmora/assets.hpp"

namespace velmora::assets {

FetchResult AssetProvider::load(std::string_view key) const {
    const Entry* entry = lookup(assets_.table, key);
    if (entry == nullptr) return {FetchStatus::missing, {}};
    auto bytes = decodeStream(entry->stream, entry->servedSize);
    // A stream can decode to the right length and still hold different bytes, so the checksum is
    // compared as well; either failure reports damaged, never missing.
    if (!bytes || contentChecksum(*bytes) != entry->servedChecksum) {
        return {FetchStatus::damaged, {}};
    }
    return {FetchStatus::ok, std::move(*bytes)};
}

std::optional<std::vector<std::uint8_t>> AssetProvider::fetch(std::string_view key) const {
    FetchResult result = load(key);
    if (result.status != FetchStatus::ok) return std::nullopt;
    return std::move(result.bytes);
}

std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> AssetProvider::enumerate()
    const {
    std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> pairs;
    pairs.reserve(assets_.table.entries.size());
    for (const Entry& entry : assets_.table.entries) pairs.emplace_back(entry.key, entry.stream);
    return pairs;
}

std::vector<CspHash> AssetProvider::pageHashes(std::string_view pageKey) const {
    std::vector<CspHash> hashes(assets_.cspHashes.begin(), assets_.cspHashes.end());
    if (const PageHashEntry* page = lookup(assets_.pageHashes, pageKey)) {
        hashes.insert(hashes.end(), page->hashes.begin(), page->hashes.end());
    }
    return hashes;
}

}  // namespace velmora::assets
