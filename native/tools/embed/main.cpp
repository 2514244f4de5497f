// velmora-embed <front-end folder> <generated source> <blob>
//
// Writes the embedded asset table for the front end's build output. Both outputs are written
// beside their final names first, so a failed run never leaves a half-written table behind.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>

#include "embed.hpp"

namespace {

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    const std::filesystem::path partial = path.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) throw std::runtime_error("cannot write " + partial.string());
    }
    std::filesystem::rename(partial, path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: velmora-embed <front-end folder> <generated source> <blob>\n";
        return 2;
    }
    try {
        namespace embed = velmora::embed;
        const std::filesystem::path blobPath = std::filesystem::absolute(argv[3]);
        const std::vector<embed::SourceFile> files = embed::readFrontEnd(argv[1]);
        const embed::TableImage image = embed::buildTableImage(files);
        const std::vector<std::uint8_t> blob = embed::blobOf(image);

        writeFile(blobPath, {reinterpret_cast<const char*>(blob.data()), blob.size()});
        writeFile(argv[2], embed::generatedSource(image, blobPath));

        std::size_t served = 0;
        for (const embed::SourceFile& file : files) served += file.bytes.size();
        std::cout << "velmora-embed: " << files.size() << " files, " << served << " bytes served, "
                  << blob.size() << " bytes stored, " << image.cspHashes.size()
                  << " script hashes\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "velmora-embed: " << error.what() << "\n";
        return 1;
    }
}
