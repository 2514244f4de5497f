// velmora-embed <front-end folder> <generated source> <blob>
// velmora-embed --page-scripts <generated header> <namespace> <script.js>...
//
// Writes the embedded asset table for the front end's build output, or the header that holds the
// scripts the shell puts in the page. Every output is written beside its final name first, so a
// failed run never leaves a half-written file behind.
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

int pageScripts(int argc, char** argv) {
    namespace embed = velmora::embed;
    std::vector<embed::PageScript> scripts;
    for (int at = 4; at < argc; ++at) scripts.push_back(embed::readPageScript(argv[at]));
    writeFile(argv[2], embed::pageScriptHeader(scripts, argv[3]));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool scripts = argc > 1 && std::string_view(argv[1]) == "--page-scripts";
    if (scripts ? argc < 5 : argc != 4) {
        std::cerr << "usage: velmora-embed <front-end folder> <generated source> <blob>\n"
                     "       velmora-embed --page-scripts <generated header> <namespace> "
                     "<script.js>...\n";
        return 2;
    }
    try {
        if (scripts) return pageScripts(argc, argv);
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
