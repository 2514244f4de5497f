/*
 * Reads every regular file of the front-end folder, indexes their keys with the perfect hash, and
 * compresses the files in parallel. Each stream must decode back to its file before it is laid out
 * in slot order. blobOf then joins the streams in that same order.
 */
#include <algorithm>
#include <fstream>
#include <future>
#include <iterator>
#include <stdexcept>

#include "embed.hpp"

namespace velmora::embed {

std::vector<SourceFile> readFrontEnd(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    if (!fs::is_directory(folder)) {
        throw std::runtime_error("front-end folder not found: " + folder.string());
    }
    std::vector<SourceFile> files;
    for (const fs::directory_entry& item : fs::recursive_directory_iterator(folder)) {
        if (!item.is_regular_file()) continue;
        std::ifstream in(item.path(), std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + item.path().string());
        std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        if (in.bad()) throw std::runtime_error("cannot read " + item.path().string());
        // Example: folder/assets/app.js becomes "/assets/app.js", with '/' separators on any
        // platform.
        std::string key = "/";
        key += fs::relative(item.path(), folder).generic_string();
        files.push_back({std::move(key), std::move(bytes)});
    }
    // Sorting makes the result independent of the order the directory walk returns.
    std::sort(files.begin(), files.end(),
              [](const SourceFile& a, const SourceFile& b) { return a.key < b.key; });
    return files;
}

TableImage buildTableImage(std::span<const SourceFile> files) {
    std::vector<std::string> keys;
    keys.reserve(files.size());
    for (const SourceFile& file : files) keys.push_back(file.key);
    PerfectHash index = buildPerfectHash(keys);

    TableImage image;
    image.seed = index.seed;
    image.displacements = std::move(index.displacements);
    image.entries.resize(files.size());
    // Quality 11 is slow; the files are independent, so they are compressed side by side.
    std::vector<std::future<std::vector<std::uint8_t>>> streams;
    for (const SourceFile& file : files) {
        // The lambda refers to the caller's file, which stays alive while every future is read
        // below.
        streams.push_back(std::async(std::launch::async, [&file] {
            std::vector<std::uint8_t> stream = compress(file.bytes, file.key);
            // A stream that does not come back exactly, or with another window, must not ship.
            if (declaredWindowBits(stream) != 22 ||
                assets::decodeStream(stream, file.bytes.size()) != file.bytes) {
                throw std::runtime_error("Brotli stream does not round-trip for " + file.key);
            }
            return stream;
        }));
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const SourceFile& file = files[i];
        // get() waits for file i's stream and rethrows a round-trip failure from its task; the
        // entry goes to the slot the index gave key i, not to position i.
        image.entries[index.slots[i]] = {file.key, streams[i].get(), file.bytes.size(),
                                         assets::contentChecksum(file.bytes)};
        if (isScriptKey(file.key)) image.cspHashes.push_back(cspHashSource(file.bytes));
    }
    std::sort(image.cspHashes.begin(), image.cspHashes.end());
    // An empty key set gives the fixed first seed, so pageSeed is the same on every build.
    image.pageSeed = buildPerfectHash({}).seed;
    return image;
}

std::vector<std::uint8_t> blobOf(const TableImage& image) {
    std::vector<std::uint8_t> blob;
    for (const TableEntry& entry : image.entries) {
        blob.insert(blob.end(), entry.stream.begin(), entry.stream.end());
    }
    return blob;
}

}  // namespace velmora::embed
