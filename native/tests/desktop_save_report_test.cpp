// What the result dialog says about a save in the real window: only what the host reported.
// A save the download folder refuses reads as a failure with its reason and leaves no file; two
// saves pressed together both land; a success names the file as it landed; and a save sweeps
// away the hidden file an earlier, killed one left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "desktop_session.hpp"
#include "host_options.hpp"
#include "journey_checks.hpp"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kImage = "sanitized_Confidential_Sample_Statement.png";
constexpr const char* kCertificate =
    "Velmora_Certificate_sanitized_Confidential_Sample_Statement.json";

DesktopSession::Options hostOptions(const json& steps) {
    return desktopHost(json{{"steps", steps}}.dump());
}

/// The sample, burned, with the result dialog open.
json exportedSample() {
    return json::array({
        {{"click", "Try Sample Document"}},
        {{"text", "4 of 4 suggestions active"}},
        {{"click", "Export"}},
        {{"read", "sanitized-sha256"}},
    });
}

/// The sample's image saved where the save fails: what the dialog says, and again after longer
/// than any confirmation stays. That pause has nothing to wait on: it shows that nothing comes
/// later to replace the failure.
json failedSaveSteps() {
    json steps = exportedSample();
    steps.push_back({{"click", "Save Image"}});
    steps.push_back({{"text", "Could not save: "}});
    steps.push_back({{"read", "save-button"}});
    steps.push_back({{"pause", 6000}});
    steps.push_back({{"read", "save-button"}});
    return steps;
}

std::string readStep(const DesktopSession& host, const std::string& testId, std::size_t nth = 0) {
    for (const auto& line : host.reports()) {
        json report = json::parse(line, nullptr, false);
        if (report.is_discarded() || report.value("kind", "") != "step") continue;
        if (report["step"].value("read", "") == testId && nth-- == 0)
            return report.value("text", "");
    }
    return {};
}

void runSteps(DesktopSession& host) {
    auto done = host.waitForReport("\"kind\":\"steps-", 120s);
    ASSERT_TRUE(done.has_value()) << host.standardError();
    ASSERT_NE(done->find("\"steps-done\""), std::string::npos) << *done << host.standardError();
}

std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// After `failedSaveSteps`: the failure with its reason, both times, and no file left behind.
void expectTheFailureStays(DesktopSession& host, const std::string& reason) {
    runSteps(host);
    EXPECT_EQ(readStep(host, "save-button"), "Could not save: " + reason) << host.standardError();
    EXPECT_EQ(readStep(host, "save-button", 1), "Could not save: " + reason);
    EXPECT_EQ(filesIn(host.downloadFolder()), std::vector<std::string>{});
}

/// Makes a folder refuse new files for as long as it lives, for root too (which ignores the
/// permission bits): immutable where the file system has the flag, read-only bits otherwise.
class RefusingFolder {
public:
    explicit RefusingFolder(fs::path folder) : folder_(std::move(folder)) {
        fs::create_directories(folder_);
        if (::geteuid() == 0) {
            immutable_ =
                std::system(("chattr +i '" + folder_.string() + "' 2>/dev/null").c_str()) == 0;
        } else {
            fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
        }
    }
    ~RefusingFolder() {
        if (immutable_)
            std::system(("chattr -i '" + folder_.string() + "'").c_str());
        else
            fs::permissions(folder_, fs::perms::owner_all);
    }
    RefusingFolder(const RefusingFolder&) = delete;
    RefusingFolder& operator=(const RefusingFolder&) = delete;
    bool refuses() const { return immutable_ || ::geteuid() != 0; }

private:
    fs::path folder_;
    bool immutable_ = false;
};

TEST(DesktopSaveReport, AFolderThatRefusesTheFileReadsAsAFailureWithItsReason) {
    DesktopSession host(hostOptions(failedSaveSteps()));
    RefusingFolder refusing(host.downloadFolder());
    if (!refusing.refuses()) GTEST_SKIP() << "no way to make a folder refuse root here";

    expectTheFailureStays(host, "the download folder is read-only");
    auto failed = waitForReports(host, "\"download-failed\"", 1, 60s);
    EXPECT_EQ(failed.size(), 1u) << host.standardError();
    EXPECT_EQ(waitForReports(host, "\"download-finished\"", 0, 0s).size(), 0u);
}

// A download folder on a file system with no room for the file: the host knows it was room.
TEST(DesktopSaveReport, AFullDiskSaysSoAndTheFailureStays) {
    DesktopSession host(hostOptions(failedSaveSteps()));
    fs::create_directories(host.downloadFolder());
    if (::geteuid() != 0 ||
        ::mount("velmora-full", host.downloadFolder().c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "no way to mount a small file system here";
    struct Unmount {
        std::string folder;
        ~Unmount() { ::umount2(folder.c_str(), MNT_DETACH); }
    } unmount{host.downloadFolder()};

    expectTheFailureStays(host, "no room left on the disk");
}

TEST(DesktopSaveReport, TwoSavesPressedTogetherBothLandAndTheSuccessNamesTheFileThatLanded) {
    json steps = exportedSample();
    steps.push_back({{"click", "Save Image"}});
    steps.push_back({{"click", "Audit Proof (.json)"}});
    steps.push_back(
        {{"text", "Saved to Downloads as sanitized_Confidential_Sample_Statement (2).png"}});
    steps.push_back({{"text", std::string("Saved to Downloads as ") + kCertificate}});
    steps.push_back({{"read", "save-button"}});
    DesktopSession host(hostOptions(steps));
    // A file of that name is there already, so the image lands under the next free name.
    fs::create_directories(host.downloadFolder());
    const fs::path folder = host.downloadFolder();
    std::ofstream(folder / kImage) << "an older file";

    runSteps(host);
    const std::string sanitized = readStep(host, "sanitized-sha256");
    ASSERT_EQ(sanitized.size(), 64u) << sanitized;
    EXPECT_EQ(readStep(host, "save-button"),
              "Saved to Downloads as sanitized_Confidential_Sample_Statement (2).png");
    auto finished = waitForReports(host, "\"download-finished\"", 2, 60s);
    ASSERT_EQ(finished.size(), 2u) << host.standardError();
    EXPECT_EQ(waitForReports(host, "\"download-failed\"", 0, 0s).size(), 0u);

    EXPECT_EQ(filesIn(folder),
              (std::vector<std::string>{
                  kCertificate, "sanitized_Confidential_Sample_Statement (2).png", kImage}));
    EXPECT_EQ(sha256OfFile(folder / "sanitized_Confidential_Sample_Statement (2).png"), sanitized);
    std::vector<std::uint8_t> text = fileBytes(folder / kCertificate);
    json proof = json::parse(text.begin(), text.end(), nullptr, false);
    ASSERT_FALSE(proof.is_discarded());
    EXPECT_EQ(proof["document"].value("sanitized_sha256", ""), sanitized);
    std::vector<std::uint8_t> older = fileBytes(folder / kImage);
    EXPECT_EQ(std::string(older.begin(), older.end()), "an older file");
}

// The hidden file a save killed part-way leaves, left there once the window is up: the next
// save takes it away, and the file of another program that only looks like it stays.
TEST(DesktopSaveReport, ASaveSweepsAwayTheHalfWrittenFileAKilledOneLeft) {
    json steps = exportedSample();
    // Room for the test to leave the files, long after the program's start.
    steps.push_back({{"pause", 3000}});
    steps.push_back({{"click", "Save Image"}});
    steps.push_back({{"text", std::string("Saved to Downloads as ") + kImage}});
    DesktopSession host(hostOptions(steps));
    const fs::path folder = host.downloadFolder();
    ASSERT_TRUE(host.waitForReport("\"read\":\"sanitized-sha256\"", 120s).has_value())
        << host.standardError();
    fs::create_directories(folder);
    const fs::path leftover = folder / ("." + std::string(kImage) + ".partial-K1lLed");
    const fs::path another = folder / ".notes.txt.partial";
    std::ofstream(leftover) << "half of an earlier save";
    std::ofstream(another) << "another program's";
    const timespec yesterday[2] = {{::time(nullptr) - 86400, 0}, {::time(nullptr) - 86400, 0}};
    for (const fs::path& file : {leftover, another})
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), yesterday, 0), 0) << file;

    runSteps(host);
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{".notes.txt.partial", kImage}));
    EXPECT_EQ(sha256OfFile(folder / kImage), readStep(host, "sanitized-sha256"));
}

}  // namespace
}  // namespace velmora::testing
