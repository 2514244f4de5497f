// A save cut off while it is written leaves no file under the name it was to have: the program
// killed part-way (here stopped the moment the save's file appears, then killed) leaves at most
// its hidden partial file, never a short file that looks like the saved one. That file is locked
// while the save writes it, and free once the program has gone, for a later sweep to take.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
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

/// Whether some process holds `file` under an exclusive flock(2), as /proc/locks lists them;
/// read without taking any lock, which would get in the way of the program's own.
bool isHeldByFlock(const fs::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) return false;
    const std::string inode = ":" + std::to_string(info.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);)
        if (line.find(" FLOCK ") != std::string::npos &&
            line.find(" WRITE ") != std::string::npos && line.find(inode) != std::string::npos)
            return true;
    return false;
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

// The engine writes a file of its own under the partial name, in place of the one the save
// reserved: the one it writes into is the one held.
TEST(DesktopCutSave, TheFileBeingWrittenIsHeldUntilTheProgramIsKilled) {
    constexpr std::size_t size = 128u << 20;
    DesktopSession host(desktopHost(
        nlohmann::json{{"download", "held statement.pdf"}, {"downloadSize", size}}.dump()));
    const fs::path folder = host.downloadFolder();

    std::optional<fs::path> held;
    auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!held && !fs::exists(folder / "held statement.pdf") &&
           std::chrono::steady_clock::now() < deadline) {
        for (const std::string& name : entriesOf(folder)) {
            std::error_code gone;
            const std::uintmax_t written = fs::file_size(folder / name, gone);
            if (!gone && written > 0 && isHeldByFlock(folder / name)) held = folder / name;
        }
        if (!held) std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(held.has_value()) << "no partial file held while written\n" << host.standardError();
    EXPECT_EQ(held->filename().string().rfind(".held statement.pdf.partial-", 0), 0u) << *held;

    host.sendSignal(SIGKILL);
    ASSERT_TRUE(host.waitForExit(60s).has_value());
    std::this_thread::sleep_for(2s);
    for (const std::string& name : entriesOf(folder))
        EXPECT_FALSE(isHeldByFlock(folder / name)) << name << " is held after the program ended";
}

}  // namespace
}  // namespace velmora::testing
