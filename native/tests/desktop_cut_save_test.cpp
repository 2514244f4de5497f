// A save cut off while it is written leaves no file under the name it was to have: the program
// killed part-way (here stopped the moment the save's file appears, then killed) leaves at most
// its hidden partial file, never a short file that looks like the saved one.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "desktop_session.hpp"
#include "host_options.hpp"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(folder, missing))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(DesktopCutSave, AProgramKilledWhileTheSaveIsWrittenLeavesNothingUnderItsName) {
    constexpr std::size_t size = 128u << 20;
    DesktopSession host(desktopHost(
        nlohmann::json{{"download", "cut statement.pdf"}, {"downloadSize", size}}.dump()));
    const fs::path folder = host.downloadFolder();

    std::vector<std::string> seen;
    auto deadline = std::chrono::steady_clock::now() + 120s;
    while (seen.empty() && std::chrono::steady_clock::now() < deadline) {
        seen = entriesOf(folder);
        if (seen.empty()) std::this_thread::sleep_for(1ms);
    }
    ASSERT_FALSE(seen.empty()) << host.standardError();
    host.sendSignal(SIGSTOP);
    const std::vector<std::string> whileWritten = entriesOf(folder);
    host.sendSignal(SIGKILL);
    ASSERT_TRUE(host.waitForExit(60s).has_value());
    // The engine's own processes end once the program has gone; give them the time to.
    std::this_thread::sleep_for(2s);

    for (const auto& names : {whileWritten, entriesOf(folder)}) {
        for (const std::string& name : names) {
            EXPECT_EQ(name.rfind(".cut statement.pdf.partial-", 0), 0u) << name;
            EXPECT_EQ(name.find("cut statement.pdf"), 1u) << name;
        }
    }
    EXPECT_FALSE(fs::exists(folder / "cut statement.pdf"));
}

}  // namespace
}  // namespace velmora::testing
