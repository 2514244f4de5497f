// Build-time side of the embedded front end: reads the front end's build output, compresses it,
// indexes it with a perfect hash and writes the table source and its blob. It also turns the
// scripts the shell puts in the page into text constants.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/assets.hpp"
#include "velmora/perfect_hash.hpp"

namespace velmora::embed {

// Appends the bytes of `text` as they stand inside a C++ string literal: quotes, backslashes and
// '?' escaped, anything outside printable ASCII as a three-digit octal escape, so that a digit
// after one is never taken into it.
void appendEscaped(std::string& out, std::string_view text);

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes);
std::string base64(std::span<const std::uint8_t> bytes);

/// "'sha256-{Base64}'" of the file's bytes: a content-security-policy hash source.
std::string cspHashSource(std::span<const std::uint8_t> fileBytes);

/// True for the keys whose files get a content-security hash (".js" and ".mjs").
bool isScriptKey(std::string_view key);

/// One Brotli stream, quality 11, 22-bit window.
std::vector<std::uint8_t> compress(std::span<const std::uint8_t> bytes, std::string_view key);

/// The window size a Brotli stream declares in its header, or 0 when the header is malformed.
int declaredWindowBits(std::span<const std::uint8_t> stream);

/// A hash-and-displace index over a set of distinct keys.
struct PerfectHash {
    std::uint64_t seed = 0;
    std::vector<assets::DisplacementPair> displacements;  // ceil(n / 5) of them
    std::vector<std::size_t> slots;                       // slots[i]: the slot of keys[i]
};

/// Deterministic (same keys, same index). Throws std::invalid_argument on duplicate keys.
PerfectHash buildPerfectHash(std::span<const std::string> keys);

struct SourceFile {
    std::string key;  // "/" + the path inside the folder, "/"-separated
    std::vector<std::uint8_t> bytes;
};

/// Every regular file below the folder, sorted by key. Throws std::runtime_error when the folder
/// cannot be read.
std::vector<SourceFile> readFrontEnd(const std::filesystem::path& folder);

struct TableEntry {
    std::string key;
    std::vector<std::uint8_t> stream;
    std::size_t servedSize;
    std::uint64_t servedChecksum;
};

/// Everything the generated source holds, owned.
struct TableImage {
    std::uint64_t seed = 0;
    std::vector<assets::DisplacementPair> displacements;
    std::vector<TableEntry> entries;     // in slot order
    std::vector<std::string> cspHashes;  // sorted by text
    std::uint64_t pageSeed = 0;
};

TableImage buildTableImage(std::span<const SourceFile> files);

/// The streams of the image back to back, in slot order: the blob the generated source refers to.
std::vector<std::uint8_t> blobOf(const TableImage& image);

/// The C++ source defining embeddedAssets() over a blob assembled from `blobPath` with .incbin.
std::string generatedSource(const TableImage& image, const std::filesystem::path& blobPath);

/// A script the shell puts in the page: its constant's name ("kLinkGuardScript" for
/// link_guard.js) and its text.
struct PageScript {
    std::string name;
    std::string text;
};

/// Throws std::runtime_error when the file cannot be read or its name makes no C++ name.
PageScript readPageScript(const std::filesystem::path& path);

/// A header defining each script as an inline constexpr std::string_view in `nameSpace`.
std::string pageScriptHeader(std::span<const PageScript> scripts, std::string_view nameSpace);

}  // namespace velmora::embed
