// The page scripts' generated header: each constant holds its file's bytes exactly, and a file
// whose name makes no C++ name is refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "embed.hpp"
#include "velmora/odd/page_scripts.hpp"

namespace {

// Binary mode keeps line endings exactly as they are in the fixture file.
std::string fileText(const std::string& name) {
    std::ifstream file(std::string(VELMORA_ODD_SCRIPTS_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(PageScriptHeader, EachConstantIsItsFileByteForByte) {
    const std::string odd = fileText("odd-text.js");
    // Guards the fixture itself: if its carriage return were normalised away, the next check could
    // no longer show that the constant keeps it.
    ASSERT_NE(odd.find("\r\n"), std::string::npos) << "the fixture keeps its carriage return";
    EXPECT_EQ(velmora::odd::kOddTextScript, odd);
    EXPECT_EQ(velmora::odd::kEmptyScript, "");
}

TEST(PageScriptHeader, NamesTheConstantAfterTheFile) {
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("velmora-page-scripts-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "link_guard.js") << "x";
    std::ofstream(folder / "no good.js") << "x";
    // The stem link_guard becomes kLinkGuardScript. A stem containing a space, and a file that
    // does not exist, both throw runtime_error.
    EXPECT_EQ(velmora::embed::readPageScript(folder / "link_guard.js").name, "kLinkGuardScript");
    EXPECT_THROW(velmora::embed::readPageScript(folder / "no good.js"), std::runtime_error);
    EXPECT_THROW(velmora::embed::readPageScript(folder / "missing.js"), std::runtime_error);
    fs::remove_all(folder);
}

}  // namespace
