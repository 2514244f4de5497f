// A web process that ends under the window, as a hostile or huge file can make it: the front
// end comes back saying why, and one that ends again at once is not restarted in a loop but
// leaves the window's own message, from which the user can start again.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <thread>

#include "desktop_session.hpp"
#include "host_options.hpp"
#include "journey_checks.hpp"
#include "probe_script.hpp"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr const char* kHeading = "The last file could not be handled.";
constexpr const char* kMemoryReason = "It needed more memory than this computer has.";
constexpr const char* kCrashReason = "The page stopped unexpectedly while handling it.";

// Every load of the page reads the notice once it shows.
const std::string kReadNotice = json{{"steps", {{{"read", "page-end-notice"}}}}}.dump();

/// The web process the host runs now, other than `old` (0: any), once there is one.
pid_t webProcess(DesktopSession& host, pid_t old = 0) {
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        std::string found =
            commandOutput("pgrep -P " + std::to_string(host.pid()) + " -f WebKitWebProcess");
        pid_t pid = 0;
        for (std::size_t at = 0; at < found.size(); at = found.find('\n', at) + 1) {
            pid = static_cast<pid_t>(std::atol(found.c_str() + at));
            if (pid > 0 && pid != old) return pid;
            if (found.find('\n', at) == std::string::npos) break;
        }
        std::this_thread::sleep_for(50ms);
    }
    return 0;
}

std::string pageAddress(const std::string& report) {
    return json::parse(report, nullptr, false).value("href", "");
}

std::string readText(const std::string& report) {
    return json::parse(report, nullptr, false).value("text", "");
}

/// Whether the start screen's notice, as read, tells of the end with `reason`.
void expectNotice(const std::string& report, const std::string& reason) {
    const std::string text = readText(report);
    EXPECT_EQ(text.rfind(kHeading, 0), 0u) << text;
    EXPECT_NE(text.find(reason), std::string::npos) << text;
}

TEST(DesktopPageEnd, AKilledPageComesBackSayingItStoppedUnexpectedly) {
    DesktopSession host(desktopHost(kReadNotice));
    ASSERT_TRUE(host.waitForReport("\"first-paint\"", 60s).has_value()) << host.standardError();
    const pid_t first = webProcess(host);
    ASSERT_GT(first, 0);
    ASSERT_EQ(::kill(first, SIGKILL), 0);

    auto notice = host.waitForReport("\"read\":\"page-end-notice\"", 60s);
    ASSERT_TRUE(notice.has_value()) << host.standardError();
    expectNotice(*notice, kCrashReason);
    auto pages = waitForReports(host, "\"kind\":\"page\"", 2, 0s);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pageAddress(pages[0]), "velmora://localhost/index.html");
    EXPECT_EQ(pageAddress(pages[1]), "velmora://localhost/index.html?ended=crashed");
    EXPECT_NE(host.standardError().find("the web view's process ended (crashed)"),
              std::string::npos);
    EXPECT_EQ(host.visibleWindows(), 1);
}

// A page that keeps taking memory under a limit the web process is ended at: the front end is
// told it was memory. The page takes it again only when the address carries no notice.
TEST(DesktopPageEnd, APageThatNeedsTooMuchMemoryComesBackSayingSo) {
    json options = json::parse(kReadNotice);
    options["script"] = testPageCode("take_memory.js");
    DesktopSession::Options host_options = desktopHost(options.dump());
    host_options.environment["VELMORA_TEST_WEB_MEMORY_LIMIT_MB"] = "400";
    DesktopSession host(host_options);

    auto notice = host.waitForReport("\"read\":\"page-end-notice\"", 120s);
    ASSERT_TRUE(notice.has_value()) << host.standardError();
    expectNotice(*notice, kMemoryReason);
    auto pages = waitForReports(host, "\"kind\":\"page\"", 2, 0s);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pageAddress(pages[1]), "velmora://localhost/index.html?ended=memory");
    EXPECT_NE(host.standardError().find("the web view's process ended (memory limit)"),
              std::string::npos)
        << host.standardError();
}

TEST(DesktopPageEnd, APageThatEndsAgainRightAfterItsReloadLeavesTheWindowsOwnMessage) {
    DesktopSession host(desktopHost(kReadNotice));
    auto window = host.waitForWindow("Velmora Studio", 60s);
    ASSERT_TRUE(window.has_value()) << host.standardError();
    ASSERT_TRUE(host.waitForReport("\"first-paint\"", 60s).has_value()) << host.standardError();
    const pid_t first = webProcess(host);
    ASSERT_GT(first, 0);
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_EQ(waitForReports(host, "\"kind\":\"page\"", 2, 60s).size(), 2u) << host.standardError();
    const pid_t second = webProcess(host, first);
    ASSERT_GT(second, 0);
    ASSERT_EQ(::kill(second, SIGKILL), 0);

    auto message = host.waitForReport("\"page-end-message\"", 60s);
    ASSERT_TRUE(message.has_value()) << host.standardError();
    EXPECT_EQ(readText(*message),
              "Velmora Studio could not handle the last file: the page stopped unexpectedly.");
    EXPECT_NE(host.standardError().find("the page ended again right after its reload"),
              std::string::npos);
    // Not restarted on its own: no third page, and the window stays up with its message drawn.
    EXPECT_EQ(waitForReports(host, "\"kind\":\"page\"", 3, 3s).size(), 2u);
    EXPECT_EQ(host.visibleWindows(), 1);
    const std::string shot = host.home() + "/message.png";
    ASSERT_EQ(
        std::system(("import -window " + std::to_string(*window) + " '" + shot + "'").c_str()), 0);
    unsigned colours = 0;
    std::sscanf(commandOutput("convert '" + shot + "' -format '%k' info:").c_str(), "%u", &colours);
    EXPECT_GT(colours, 4u) << "the message is drawn, not a blank window";

    // "Start again" has the focus: pressing Enter brings the front end back, still telling why.
    ASSERT_EQ(
        std::system(
            ("xdotool windowfocus --sync " + std::to_string(*window) + " key Return").c_str()),
        0);
    auto pages = waitForReports(host, "\"kind\":\"page\"", 3, 60s);
    ASSERT_EQ(pages.size(), 3u) << host.standardError();
    EXPECT_EQ(pageAddress(pages[2]), "velmora://localhost/index.html?ended=crashed");
    auto notice = host.waitForReport("\"read\":\"page-end-notice\"", 60s);
    ASSERT_TRUE(notice.has_value()) << host.standardError();
    expectNotice(*notice, kCrashReason);
}

}  // namespace
}  // namespace velmora::testing
