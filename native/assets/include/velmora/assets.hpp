// The embedded front end: a static perfect-hash table of Brotli streams, the content-security
// hash list, and the asset provider the shell serves requests from. No GTK in here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::assets {

struct DisplacementPair {
    std::uint32_t first;
    std::uint32_t second;
};

/// One table entry: the asset key ("/index.html") and its stored Brotli stream.
///
/// Brotli carries no checksum, and a stream stored uncompressed (images, fonts) decodes "fine"
/// whatever its bytes are; the served size and checksum let a damaged entry be refused instead of
/// served.
struct Entry {
    std::string_view key;
    std::span<const std::uint8_t> stream;
    std::size_t servedSize;
    std::uint64_t servedChecksum;  // contentChecksum() of the served bytes
};

enum class HashKind { script, style };

struct CspHash {
    HashKind kind;
    std::string_view text;  // "'sha256-{Base64}'", 53 characters
};

/// A static perfect-hash map. An empty map (no pairs) misses without hashing.
struct PerfectHashTable {
    std::span<const DisplacementPair> displacements;
    std::span<const Entry> entries;
    std::uint64_t seed;
};

/// Page key -> that page's own hashes; built with the same construction, empty today.
struct PageHashEntry {
    std::string_view key;
    std::span<const CspHash> hashes;
};

struct PageHashMap {
    std::span<const DisplacementPair> displacements;
    std::span<const PageHashEntry> entries;
    std::uint64_t seed;
};

/// What start-up hands to the context builder; refers to static data and owns nothing.
struct EmbeddedAssets {
    PerfectHashTable table;
    std::span<const CspHash> cspHashes;
    PageHashMap pageHashes;
};

/// The generated table of this build of the front end (defined by the generated source).
const EmbeddedAssets& embeddedAssets();

/// Finds the slot of a key, or nothing.
const Entry* lookup(const PerfectHashTable& table, std::string_view key);
const PageHashEntry* lookup(const PageHashMap& map, std::string_view key);

/// Checksum of served bytes, stored beside each stream (SipHash-1-3, fixed key; not a security
/// measure, the data is part of the program image).
std::uint64_t contentChecksum(std::span<const std::uint8_t> bytes);

/// Decodes one complete Brotli stream; nothing on a decoder error, truncation or trailing bytes,
/// and, when an expected size is given, on any other output length.
std::optional<std::vector<std::uint8_t>> decodeStream(
    std::span<const std::uint8_t> stream, std::optional<std::size_t> expectedSize = std::nullopt);

enum class FetchStatus { ok, missing, damaged };

struct FetchResult {
    FetchStatus status;
    std::vector<std::uint8_t> bytes;  // the served file when ok, otherwise empty
};

/// The application context's view of the assets.
class AssetProvider {
public:
    explicit AssetProvider(const EmbeddedAssets& assets) : assets_(assets) {}

    /// The decompressed file in a new buffer, or nothing on a miss or a damaged stream.
    std::optional<std::vector<std::uint8_t>> fetch(std::string_view key) const;
    /// As fetch, telling a key the table lacks from one whose stream is damaged.
    FetchResult load(std::string_view key) const;
    /// Every entry with its stored stream, in slot order, without decoding.
    std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> enumerate() const;
    /// The content-security hash list followed by the page's own entries.
    std::vector<CspHash> pageHashes(std::string_view pageKey) const;

private:
    EmbeddedAssets assets_;
};

/// The answer to one request on the local origin.
struct AssetResponse {
    int status;  // 200 or 500
    std::string mimeType;
    std::vector<std::uint8_t> body;  // the file, or the 500 text
    std::string resolvedKey;         // empty for a 500
};

/// The request path as the table sees it: query and fragment dropped, one trailing "/" dropped,
/// percent-escapes decoded once, "index.html" when nothing is left, no leading "/".
std::string requestedPath(std::string_view requestPath);

/// The asset key of a requested path: "/" and its non-empty segments joined by "/".
std::string assetKeyFor(std::string_view path);

/// Resolves a request path through the candidates key, key + ".html", key + "/index.html",
/// "/index.html". The first candidate present in the table answers; a present but damaged one
/// answers 500 (and is logged to standard error) rather than falling through to the page shell.
AssetResponse serveRequest(const AssetProvider& provider, std::string_view requestPath);

/// MIME type by file extension (".js" and ".mjs" are "text/javascript").
std::string_view mimeTypeFor(std::string_view key);

}  // namespace velmora::assets
