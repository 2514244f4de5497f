// A table built in memory by the same code as the build tool, so tests can make small front ends
// and damage their streams.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "embed.hpp"
#include "velmora/assets.hpp"

namespace velmora::testing {

inline std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

/// Asset key and file content.
using Files = std::vector<std::pair<std::string, std::string>>;

class OwnedAssets {
public:
    explicit OwnedAssets(const Files& files) {
        std::vector<embed::SourceFile> sources;
        for (const auto& [key, content] : files) sources.push_back({key, bytesOf(content)});
        image = embed::buildTableImage(sources);
    }

    /// A view of the image as it stands now; damage image.entries first, then take the view.
    assets::EmbeddedAssets view() {
        entries_.clear();
        for (const embed::TableEntry& entry : image.entries) {
            entries_.push_back({entry.key, entry.stream, entry.servedSize, entry.servedChecksum});
        }
        csp_.clear();
        for (const std::string& text : image.cspHashes)
            csp_.push_back({assets::HashKind::script, text});
        return {{image.displacements, entries_, image.seed}, csp_, {{}, {}, image.pageSeed}};
    }

    embed::TableEntry& entry(std::string_view key) {
        for (embed::TableEntry& entry : image.entries) {
            if (entry.key == key) return entry;
        }
        throw std::out_of_range(std::string(key));
    }

    embed::TableImage image;

private:
    std::vector<assets::Entry> entries_;
    std::vector<assets::CspHash> csp_;
};

}  // namespace velmora::testing
