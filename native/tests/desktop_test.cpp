// The desktop host end to end under the test's X display: the window as the X server sees it,
// the front end on its local origin, the bridge, downloads, closing, and start without a display.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "desktop_session.hpp"
#include "host_options.hpp"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kTitle = "Velmora Studio \xE2\x80\x94 100% On-Device Document & Photo Sanitizer";

std::string windowProperty(unsigned long window, const std::string& property) {
    return commandOutput("xprop -id " + std::to_string(window) + " " + property);
}

// The page's own report of a bridge call (the shell's line about the same call names it "key").
// None of the commands tested needs escaping in JSON.
std::string pageReport(const std::string& command) { return "\"command\":\"" + command + "\","; }

std::string shellReport(const std::string& command) {
    return R"("kind":"bridge-call","key":")" + command + "\",";
}

void closeLikeAWindowManager(unsigned long window) {
    ASSERT_EQ(
        std::system((std::string("'") + VELMORA_WM_DELETE + "' " + std::to_string(window)).c_str()),
        0);
}

std::vector<std::uint8_t> probeDownloadBytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + 3) % 251);
    return bytes;
}

std::vector<std::uint8_t> fileBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(DesktopHost, OpensMainWithTheManifestTitleSizeAndMinimumAndClosesWithStatus0) {
    DesktopSession host(desktopHost("{}"));
    auto window = host.waitForWindow("Velmora Studio", 60s);
    ASSERT_TRUE(window.has_value()) << host.standardError();
    ASSERT_TRUE(host.waitForReport("\"first-paint\"", 60s).has_value()) << host.standardError();

    EXPECT_NE(windowProperty(*window, "_NET_WM_NAME").find("\"" + kTitle + "\""),
              std::string::npos);
    std::string info = commandOutput("xwininfo -id " + std::to_string(*window));
    EXPECT_NE(info.find("Width: 1280\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: 850\n"), std::string::npos) << info;
    EXPECT_NE(windowProperty(*window, "WM_NORMAL_HINTS")
                  .find("program specified minimum size: 480 by 600"),
              std::string::npos);

    EXPECT_NE(windowProperty(*window, "_NET_WM_ICON").find("Icon (32 x 32)"), std::string::npos)
        << "the window carries the program's own 32 by 32 icon";

    // The page really drew something: many colours and no single flat tone.
    std::string shot = host.home() + "/shot.png";
    ASSERT_EQ(
        std::system(("import -window " + std::to_string(*window) + " '" + shot + "'").c_str()), 0);
    std::string stats =
        commandOutput("convert '" + shot + "' -format '%k %[fx:standard_deviation]' info:");
    unsigned colours = 0;
    double deviation = 0;
    ASSERT_EQ(std::sscanf(stats.c_str(), "%u %lf", &colours, &deviation), 2) << stats;
    EXPECT_GT(colours, 16u) << stats;
    EXPECT_GT(deviation, 0.02) << stats;

    closeLikeAWindowManager(*window);
    EXPECT_EQ(host.waitForExit(60s), 0) << host.standardError();
}

TEST(DesktopHost, ServesTheFrontEndOnASecureLocalOriginAndRefusesTheAvailabilityProbe) {
    DesktopSession host(desktopHost(
        R"({"invoke":["plugin:velmora-native|is_available","plugin:velmora-native|pdf_open","plugin:window|title"],)"
        R"("fetch":["/","/studio/page?x=1"]})"));
    auto page = host.waitForReport("\"page\"", 60s);
    ASSERT_TRUE(page.has_value()) << host.standardError();
    EXPECT_NE(page->find(R"("href":"velmora://localhost/index.html")"), std::string::npos) << *page;
    EXPECT_NE(page->find(R"("secure":true,"subtle":true,"bridge":true,"global":true)"),
              std::string::npos)
        << *page;

    auto painted = host.waitForReport("\"first-paint\"", 60s);
    ASSERT_TRUE(painted.has_value()) << host.standardError();
    EXPECT_TRUE(std::regex_search(*painted, std::regex(R"("rootChildren":[1-9])"))) << *painted;
    EXPECT_TRUE(std::regex_search(*painted, std::regex(R"("moduleScripts":[1-9])"))) << *painted;

    // Unknown paths get the page shell, and no page carries a content-security header: the
    // configuration has no policy.
    for (const char* path : {R"("path":"/",)", R"("path":"/studio/page?x=1",)"}) {
        auto fetched = host.waitForReport(path, 60s);
        ASSERT_TRUE(fetched.has_value()) << path;
        EXPECT_NE(fetched->find(R"("status":200,"type":"text/html","csp":null)"), std::string::npos)
            << *fetched;
    }

    auto probe = host.waitForReport(pageReport("plugin:velmora-native|is_available"), 60s);
    ASSERT_TRUE(probe.has_value());
    EXPECT_NE(probe->find(R"("ok":false,"errorType":"string","error":"command not found")"),
              std::string::npos)
        << *probe;
    auto open = host.waitForReport(pageReport("plugin:velmora-native|pdf_open"), 60s);
    ASSERT_TRUE(open.has_value());
    EXPECT_NE(open->find(R"("error":"command not found")"), std::string::npos) << *open;
    auto core = host.waitForReport(pageReport("plugin:window|title"), 60s);
    ASSERT_TRUE(core.has_value());
    EXPECT_NE(core->find(R"("ok":false)"), std::string::npos) << *core;
}

// The check stands between the page and everything native: a granted command gets as far as
// the plugin table and is not found there, a refused one is turned back before it, and neither
// runs a handler of ours. The window the page asked to close stays up.
TEST(DesktopHost, ThePagesCallsMeetTheCommandCheckBeforeAnyNativeCode) {
    const std::string notFound = "command not found";
    const std::string refused = "command refused: not granted to this page";
    struct Call {
        std::string command;
        const std::string& error;
    };
    const std::vector<Call> calls{
        {"plugin:velmora-native|is_available", notFound},
        {"plugin:window|inner_size", notFound},
        {"plugin:window|close", refused},
        {"plugin:app|exit", refused},
        {"plugin:log|log", refused},
        {"plugin:core:window|inner_size", refused},
        {"plugin:Window|inner_size", refused},
        {"plugin:velmora-native|IS_AVAILABLE", refused},
        {"plugin:velmora-native|is-available", refused},
        {"plugin:velmora-native|is_available ", refused},
    };
    std::string invoke;
    for (const Call& call : calls) invoke += (invoke.empty() ? "\"" : ",\"") + call.command + "\"";
    DesktopSession host(desktopHost(R"({"invoke":[)" + invoke + "]}"));
    auto window = host.waitForWindow("Velmora Studio", 60s);
    ASSERT_TRUE(window.has_value()) << host.standardError();

    for (const Call& call : calls) {
        auto seen = host.waitForReport(pageReport(call.command), 60s);
        ASSERT_TRUE(seen.has_value()) << call.command << host.standardError();
        EXPECT_NE(seen->find(R"("ok":false,"errorType":"string","error":")" + call.error + "\"}"),
                  std::string::npos)
            << *seen;
        auto decided = host.waitForReport(shellReport(call.command), 60s);
        ASSERT_TRUE(decided.has_value()) << call.command;
        EXPECT_NE(decided->find(R"("ok":false,"handlerCalls":0})"), std::string::npos) << *decided;
    }
    // Time for a close or an exit to land, had one been let through.
    EXPECT_FALSE(host.waitForExit(2s).has_value()) << host.standardError();
    std::size_t shellLines = 0;
    for (const std::string& report : host.reports())
        if (report.find(R"("kind":"bridge-call")") != std::string::npos) {
            ++shellLines;
            EXPECT_NE(report.find(R"("handlerCalls":0})"), std::string::npos) << report;
        }
    EXPECT_EQ(shellLines, calls.size()) << "one line for each call, and no other call";
    EXPECT_NE(
        commandOutput("xwininfo -id " + std::to_string(*window)).find("Map State: IsViewable"),
        std::string::npos);
    EXPECT_EQ(host.visibleWindows(), 1);
}

TEST(DesktopHost, StaysOnTheLocalOriginAndOpensNoPopUps) {
    DesktopSession host(desktopHost(R"({"escape":true})"));
    auto popup = host.waitForReport("\"popup\"", 60s);
    ASSERT_TRUE(popup.has_value()) << host.standardError();
    EXPECT_NE(popup->find(R"("opened":false)"), std::string::npos) << *popup;
    auto stayed = host.waitForReport("\"still-here\"", 60s);
    ASSERT_TRUE(stayed.has_value()) << host.standardError();
    EXPECT_NE(stayed->find(R"("href":"velmora://localhost/index.html")"), std::string::npos)
        << *stayed;
    EXPECT_EQ(host.visibleWindows(), 1);
}

TEST(DesktopHost, SavesABlobDownloadCompleteUnderAFreshSanitizedName) {
    const std::size_t size = 3 * 1024 * 1024 + 17;
    DesktopSession host(
        desktopHost(R"({"download":"sanitized_bank statement.pdf","downloadSize":)" +
                    std::to_string(size) + "}"));
    fs::create_directories(host.downloadFolder());
    const fs::path existing = fs::path(host.downloadFolder()) / "sanitized_bank statement.pdf";
    std::ofstream(existing) << "the user's own file";

    auto finished = host.waitForReport("\"download-finished\"", 60s);
    ASSERT_TRUE(finished.has_value()) << host.standardError();
    const fs::path saved = fs::path(host.downloadFolder()) / "sanitized_bank statement (2).pdf";
    EXPECT_NE(finished->find(saved.filename().string()), std::string::npos) << *finished;
    EXPECT_EQ(fileBytes(saved), probeDownloadBytes(size));
    std::ifstream kept(existing);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the user's own file");
}

TEST(DesktopHost, KeepsADownloadWithPathTricksInsideTheDownloadFolder) {
    DesktopSession host(
        desktopHost(R"({"download":"../../escape\u0001d.pdf","downloadSize":1000})"));
    auto finished = host.waitForReport("\"download-finished\"", 60s);
    ASSERT_TRUE(finished.has_value()) << host.standardError();
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(host.downloadFolder()))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    std::string name = files[0].filename().string();
    EXPECT_NE(name.find("escape"), std::string::npos) << name;
    EXPECT_NE(name[0], '.') << name;
    for (char c : name) EXPECT_GE(static_cast<unsigned char>(c), 0x20u) << name;
    EXPECT_EQ(fileBytes(files[0]), probeDownloadBytes(1000));
    EXPECT_FALSE(
        fs::exists(fs::path(host.downloadFolder()).parent_path().parent_path() / "escaped.pdf"));
}

// The page's PDF engine runs its worker as a module script; WebKit loads one from the local
// scheme only when the scheme is CORS-enabled and the worker is served as JavaScript.
TEST(DesktopHost, LoadsThePdfModuleWorkerFromTheScheme) {
    std::string worker;
    for (const auto& entry : fs::directory_iterator(std::string(VELMORA_DIST_DIR) + "/assets"))
        if (entry.path().filename().string().rfind("pdf.worker", 0) == 0 &&
            entry.path().extension() == ".mjs")
            worker = "/assets/" + entry.path().filename().string();
    ASSERT_FALSE(worker.empty()) << "the built front end has no PDF module worker";

    DesktopSession host(desktopHost(R"({"worker":")" + worker + "\"}"));
    auto loaded = host.waitForReport("\"worker\"", 60s);
    ASSERT_TRUE(loaded.has_value()) << host.standardError();
    EXPECT_NE(loaded->find(R"("ok":true)"), std::string::npos) << *loaded;
    EXPECT_NE(loaded->find(R"("action":"ready")"), std::string::npos) << *loaded;
}

TEST(DesktopHost, EndsWithStatus0OnTheSystemsQuitRequest) {
    DesktopSession host(desktopHost("{}"));
    ASSERT_TRUE(host.waitForReport("\"first-paint\"", 60s).has_value()) << host.standardError();
    host.sendSignal(SIGTERM);
    EXPECT_EQ(host.waitForExit(60s), 0) << host.standardError();
}

TEST(DesktopHost, ReloadsTheFrontEndWhenTheWebProcessDies) {
    DesktopSession host(desktopHost("{}"));
    ASSERT_TRUE(host.waitForReport("\"first-paint\"", 60s).has_value()) << host.standardError();
    ASSERT_EQ(host.reports().size(), 2u);
    std::string webProcess =
        commandOutput("pgrep -P " + std::to_string(host.pid()) + " -f WebKitWebProcess");
    ASSERT_FALSE(webProcess.empty());
    ASSERT_EQ(std::system(("kill -KILL " + webProcess.substr(0, webProcess.find('\n'))).c_str()),
              0);

    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (host.reports().size() < 4 && std::chrono::steady_clock::now() < deadline)
        host.waitForReport("\"never\"", 1s);
    ASSERT_EQ(host.reports().size(), 4u) << host.standardError();
    EXPECT_NE(host.reports()[3].find("\"first-paint\""), std::string::npos) << host.reports()[3];
    EXPECT_NE(host.standardError().find("the web view's process ended (crashed)"),
              std::string::npos);
}

TEST(DesktopHost, AnErrorThrownInsideACallbackEndsTheLoopWithStatus101) {
    DesktopSession::Options options;
    options.binary = VELMORA_HARNESS;
    options.environment["VELMORA_HARNESS_DIR"] = VELMORA_DIST_DIR;
    options.probe = R"({"fetch":"/throw-in-callback"})";
    DesktopSession host(options);
    EXPECT_EQ(host.waitForExit(60s), 101);
    EXPECT_NE(host.standardError().find(
                  "velmora-studio: error in a shell callback: the fixture was asked to fail\n"),
              std::string::npos)
        << host.standardError();
}

TEST(DesktopHost, WithoutADisplayEndsWithStatus101AndTheShellsMessage) {
    DesktopSession::Options options = desktopHost();
    options.withoutDisplay = true;
    DesktopSession host(options);
    EXPECT_EQ(host.waitForExit(60s), 101);
    EXPECT_EQ(host.standardError(),
              "velmora-studio: an error occurred while building the application: failed to open "
              "the display: "
              "no display is set\n");
}

}  // namespace
}  // namespace velmora::testing
