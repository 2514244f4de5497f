// A front end that cannot start says so in the window, naming the damaged file, instead of
// leaving it blank: the real shell over a copy of the built front end with one file damaged, and
// the program over a copy of its built-in table with one file's stream damaged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <span>

#include "desktop_session.hpp"
#include "embed.hpp"
#include "probe_script.hpp"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string fileText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The window's start-failure screen as a probe reads it from a host started with `options`:
// its report, or nothing, with what the host wrote to its standard error.
struct StartFailureRead {
    std::optional<std::string> report;
    std::string standardError;
};

StartFailureRead readStartFailure(DesktopSession::Options options) {
    options.probe = R"({"steps":[{"text":"Reinstalling Velmora Studio fixes it."},)"
                    R"({"read":"start-failure"}]})";
    DesktopSession host(options);
    auto report = host.waitForReport("\"read\":\"start-failure\"", 60s);
    return {report, host.standardError()};
}

// What the screen says of a damaged file, as it stands in the probe's report.
std::string damagedFileText(const std::string& named) {
    return "\"text\":\"Velmora Studio could not start: its file " + named + " is damaged.";
}

// The built front end, copied into a folder the test may damage.
class FrontEndCopy {
public:
    FrontEndCopy() {
        char pattern[] = "/tmp/velmora-front-end-XXXXXX";
        folder_ = mkdtemp(pattern);
        fs::copy(VELMORA_DIST_DIR, folder_, fs::copy_options::recursive);
        std::smatch main;
        std::string index = fileText(folder_ / "index.html");
        if (std::regex_search(index, main,
                              std::regex(R"re(type="module" crossorigin src="([^"]+)")re")))
            mainScript_ = main[1];
    }
    ~FrontEndCopy() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    const fs::path& folder() const { return folder_; }
    const std::string& mainScript() const { return mainScript_; }

private:
    fs::path folder_;
    std::string mainScript_;
};

TEST(DesktopStartFailure, ADamagedFileIsNamedInTheWindowWithTheWayToMendIt) {
    struct Case {
        const char* damage;
        std::function<std::string(const FrontEndCopy&)> apply;  // the file the window names
    };
    const Case cases[] = {
        {"the main script cut short",
         [](const FrontEndCopy& copy) {
             fs::path script = copy.folder() / copy.mainScript().substr(1);
             std::string text = fileText(script);
             std::ofstream(script, std::ios::binary | std::ios::trunc)
                 << text.substr(0, text.size() / 2);
             return copy.mainScript();
         }},
        {"the main script missing",
         [](const FrontEndCopy& copy) {
             fs::remove(copy.folder() / copy.mainScript().substr(1));
             return copy.mainScript();
         }},
        {"an empty page",
         [](const FrontEndCopy& copy) {
             std::ofstream(copy.folder() / "index.html", std::ios::trunc);
             return std::string("/index.html");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        FrontEndCopy copy;
        ASSERT_FALSE(copy.mainScript().empty());
        const std::string named = c.apply(copy);
        DesktopSession::Options options;
        options.binary = VELMORA_HARNESS;
        options.environment["VELMORA_HARNESS_DIR"] = copy.folder().string();
        const StartFailureRead read = readStartFailure(options);
        ASSERT_TRUE(read.report.has_value()) << read.standardError;
        EXPECT_NE(read.report->find(damagedFileText(named)), std::string::npos) << *read.report;
        EXPECT_NE(read.report->find("Reinstalling Velmora Studio fixes it.\""), std::string::npos)
            << *read.report;
    }
}

// The program as shipped, with its front end in the table built into it, over a copy of it
// whose table has one file's stream damaged: the window says which file it is.
TEST(DesktopStartFailure, ADamagedFileInTheBuiltInTableIsNamedInTheWindow) {
    const std::string program = fileText(VELMORA_STUDIO);
    std::smatch main;
    std::string index = fileText(fs::path(VELMORA_DIST_DIR) / "index.html");
    ASSERT_TRUE(std::regex_search(index, main,
                                  std::regex(R"re(type="module" crossorigin src="([^"]+)")re")));
    for (const std::string& named : {std::string(main[1]), std::string("/index.html")}) {
        SCOPED_TRACE(named);
        // The table holds each file as the build compressed it; the same compression finds it.
        std::string file = fileText(fs::path(VELMORA_DIST_DIR) / named.substr(1));
        std::vector<std::uint8_t> stream = embed::compress(
            std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()), named);
        ASSERT_GT(stream.size(), 64u);
        std::string middle(stream.begin() + static_cast<long>(stream.size() / 2) - 16,
                           stream.begin() + static_cast<long>(stream.size() / 2) + 16);
        std::size_t at = program.find(middle);
        ASSERT_NE(at, std::string::npos) << "the stream is not in the program";
        ASSERT_EQ(program.find(middle, at + 1), std::string::npos);
        std::string damaged = program;
        for (std::size_t i = 0; i < middle.size(); ++i) damaged[at + i] ^= 0x5A;

        char pattern[] = "/tmp/velmora-damaged-XXXXXX";
        struct Folder {
            fs::path path;
            ~Folder() {
                std::error_code ignored;
                fs::remove_all(path, ignored);
            }
        } folder{mkdtemp(pattern)};
        const fs::path copy = folder.path / "velmora-studio";
        std::ofstream(copy, std::ios::binary) << damaged;
        fs::permissions(copy, fs::perms::owner_all);
        DesktopSession::Options options;
        options.binary = copy.string();
        const StartFailureRead read = readStartFailure(options);
        ASSERT_TRUE(read.report.has_value()) << read.standardError;
        EXPECT_NE(read.report->find(damagedFileText(named)), std::string::npos) << *read.report;
    }
}

// The front end that starts is never told it could not: a late load of its own that fails
// (here a script served the page in its place) leaves the screen as it is.
TEST(DesktopStartFailure, AFailedLoadAfterTheStartLeavesTheApplicationAlone) {
    DesktopSession::Options options;
    options.binary = VELMORA_HARNESS;
    options.environment["VELMORA_HARNESS_DIR"] = VELMORA_DIST_DIR;
    options.probe = "{\"script\":" + jsonString(testPageCode("late_failed_load.js")) + "}";
    DesktopSession host(options);
    auto late = host.waitForReport("\"late\"", 60s);
    ASSERT_TRUE(late.has_value()) << host.standardError();
    EXPECT_NE(late->find("\"alert\":false"), std::string::npos) << *late;
}

}  // namespace
}  // namespace velmora::testing
