// What a hostile page, frame or file could try in the real window, each against the real front
// end: requests to a trap on 127.0.0.1, frames at the bridge, odd and huge arguments, files
// written without a save, names that lie, and a folder that cannot take the file.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "desktop_session.hpp"
#include "host_options.hpp"
#include "probe_script.hpp"
#include "trap_server.hpp"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& line : lines) all += line + "\n";
    return all;
}

std::vector<std::uint8_t> fileBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> pattern(std::size_t size, unsigned seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + seed) % 251);
    return bytes;
}

std::vector<std::string> folderNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DesktopAttack, NoKindOfRequestReachesTheNetworkWhileTheApplicationWorks) {
    TrapServer trap;
    ASSERT_GT(trap.port(), 0);
    DesktopSession host(
        probedHost({"network_requests.js"}, "\"port\":" + std::to_string(trap.port())));
    auto painted = host.waitForReport("\"first-paint\"", 60s);
    ASSERT_TRUE(painted.has_value()) << host.standardError();
    EXPECT_TRUE(std::regex_search(*painted, std::regex(R"("rootChildren":[1-9])"))) << *painted;
    auto done = host.waitForReport("\"network-done\"", 60s);
    ASSERT_TRUE(done.has_value()) << host.standardError();
    EXPECT_NE(done->find(R"("leaked":false,"bridge":"object")"), std::string::npos) << *done;
    // Nothing to wait on: a late request is given a second to arrive, to show that none does.
    std::this_thread::sleep_for(1s);
    std::vector<std::string> hits = trap.hits();
    std::string seen;
    for (const auto& hit : hits) seen += hit + "\n";
    EXPECT_TRUE(hits.empty()) << seen << *done;

    // The trap does record what reaches it.
    ASSERT_TRUE(knockOn(trap.port()));
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (trap.hits().size() < hits.size() + 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    ASSERT_FALSE(trap.hits().empty());
    EXPECT_EQ(trap.hits().back(), "GET /control HTTP/1.0");
}

TEST(DesktopAttack, AFrameOfAnyOriginCannotSpeakAsTheApplication) {
    // The frame posts on the channel straight away, with a made-up token and with none, and
    // looks for the bridge in its parent.
    DesktopSession host(
        probedHost({"frame_at_the_bridge.js"},
                   "\"frameScript\":" + jsonString(testPageCode("foreign_frame.js"))));
    auto sees = host.waitForReport("\"frame-sees\"", 60s);
    ASSERT_TRUE(sees.has_value()) << host.standardError();
    EXPECT_NE(sees->find(R"("bridge":"undefined","origin":"null")"), std::string::npos) << *sees;
    for (const char* label : {"no-token", "guessed-token", "save"}) {
        auto call = host.waitForReport(std::string("\"label\":\"") + label + "\"", 60s);
        ASSERT_TRUE(call.has_value()) << label;
        EXPECT_NE(
            call->find(
                R"("ok":false,"error":"command refused: the calling page is not the application's own")"),
            std::string::npos)
            << *call;
    }
    auto parent = host.waitForReport("\"frame-parent\"", 60s);
    ASSERT_TRUE(parent.has_value());
    EXPECT_EQ(parent->find("\"bridge\":\"object\""), std::string::npos) << *parent;
    // No call got as far as the command check, and nothing was written.
    for (const std::string& report : host.reports())
        EXPECT_EQ(report.find("\"bridge-call\""), std::string::npos) << report;
    EXPECT_TRUE(folderNames(host.downloadFolder()).empty());
}

struct Settled {
    std::string report;
    double ms = 0;
};

Settled waitForSettled(DesktopSession& host, const std::string& label) {
    auto settled = host.waitForReport("\"label\":\"" + label + "\"", 60s);
    if (!settled) {
        ADD_FAILURE() << label << " never settled\n" << joined(host.reports());
        return {};
    }
    std::smatch ms;
    EXPECT_TRUE(std::regex_search(*settled, ms, std::regex(R"re("ms":([0-9.]+))re"))) << *settled;
    return {*settled, ms.empty() ? 0 : std::stod(ms[1])};
}

// In the shipped program no command reaches a handler, so every call is answered from its
// command alone, whatever its arguments, and at once: sooner than the page could even copy them.
TEST(DesktopAttack, HugeAndOddArgumentsAreAnsweredAtOnceAndTheWindowStillCloses) {
    DesktopSession host(probedHost({"timed_calls.js", "huge_arguments.js"}));
    auto window = host.waitForWindow("Velmora Studio", 60s);
    ASSERT_TRUE(window.has_value()) << host.standardError();
    auto copied = host.waitForReport("\"copied\"", 60s);
    ASSERT_TRUE(copied.has_value()) << joined(host.reports());
    std::smatch copyMs;
    ASSERT_TRUE(std::regex_search(*copied, copyMs, std::regex(R"re("ms":([0-9.]+))re")));
    for (const char* label : {"refused-4mb", "granted-4mb"}) {
        Settled settled = waitForSettled(host, label);
        EXPECT_LT(settled.ms, std::stod(copyMs[1]) / 2) << settled.report << *copied;
    }
    EXPECT_NE(waitForSettled(host, "refused-4mb")
                  .report.find(R"("ok":false,"value":"command refused: not granted to this page")"),
              std::string::npos);
    for (const char* label :
         {"granted-4mb", "sparse", "function", "symbol", "node", "getter", "deep", "bigint"}) {
        Settled settled = waitForSettled(host, label);
        EXPECT_NE(settled.report.find(R"("ok":false,"value":"command not found")"),
                  std::string::npos)
            << settled.report;
    }
    ASSERT_EQ(std::system(
                  (std::string("'") + VELMORA_WM_DELETE + "' " + std::to_string(*window)).c_str()),
              0);
    EXPECT_EQ(host.waitForExit(60s), 0) << host.standardError();
}

// Where a handler does take the command (the test plugin's echo), arguments that cannot be
// copied or are too large are turned back with a clear error, and every call settles.
TEST(DesktopAttack, ArgumentsForAHandlerAreCopiedOrTurnedBackWithAReason) {
    DesktopSession::Options options = probedHost({"timed_calls.js", "handler_arguments.js"});
    options.binary = VELMORA_HARNESS;
    options.environment["VELMORA_HARNESS_DIR"] = VELMORA_DIST_DIR;
    DesktopSession host(options);
    // An object's fields cross the message channel in no fixed order.
    Settled plain = waitForSettled(host, "plain");
    for (const char* part :
         {R"("ok":true,"value":{)", R"("bytes":29)", R"("list":[1,2])", R"("name":"a—b")"})
        EXPECT_NE(plain.report.find(part), std::string::npos) << part << "\n" << plain.report;
    Settled bytes = waitForSettled(host, "bytes");
    for (const char* part : {R"("ok":true,"value":{)", R"("bytes":8116)",
                             R"("args":{"data":{"0":0,)", R"("1023":0}})"})
        EXPECT_NE(bytes.report.find(part), std::string::npos) << part << "\n" << bytes.report;
    struct Expected {
        const char* label;
        const char* error;
    };
    const Expected expected[] = {
        {"sparse", "command refused: the arguments are larger than 256 MB"},
        {"typed", "command refused: the arguments are larger than 256 MB"},
        {"function", "command refused: the arguments cannot be copied (a function)"},
        {"symbol", "command refused: the arguments cannot be copied (a symbol)"},
        {"node", "command refused: the arguments cannot be copied (a document node)"},
        {"getter",
         R"(command refused: the arguments cannot be copied (reading \"boom\" failed: no))"},
        {"deep", "command refused: the arguments cannot be copied (nested too deeply)"},
        {"bigint", "command refused: the arguments cannot be copied: "},
    };
    for (const Expected& e : expected) {
        Settled settled = waitForSettled(host, e.label);
        EXPECT_NE(settled.report.find(std::string(R"("ok":false,"value":")") + e.error),
                  std::string::npos)
            << settled.report;
        EXPECT_LT(settled.ms, 5000.0) << settled.report;
    }
}

TEST(DesktopAttack, NavigationsAndFramesToInPageDataWriteNothing) {
    DesktopSession host(probedHost({"in_page_data.js"}));
    auto done = host.waitForReport("\"data-done\"", 60s);
    ASSERT_TRUE(done.has_value()) << host.standardError();
    EXPECT_NE(done->find(R"("href":"velmora://localhost/index.html")"), std::string::npos) << *done;
    // Nothing to wait on: a late download is given a second to land, to show that none does.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(folderNames(host.downloadFolder()).empty())
        << folderNames(host.downloadFolder()).front();
    for (const std::string& report : host.reports())
        EXPECT_EQ(report.find("\"download-"), std::string::npos) << report;
}

TEST(DesktopAttack, TwoSavesInOneTickBothLandUnderTheirOwnNamesAndThePageHearsEach) {
    DesktopSession host(probedHost({"save.js", "two_saves.js"}));
    auto urls = host.waitForReport("\"urls\"", 60s);
    ASSERT_TRUE(urls.has_value()) << host.standardError();
    std::vector<std::string> outcomes;
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        outcomes.clear();
        for (const std::string& report : host.reports())
            if (report.find("\"download-outcome\"") != std::string::npos)
                outcomes.push_back(report);
        if (outcomes.size() >= 3) break;
        host.waitForReport("\"never\"", 1s);
    }
    ASSERT_EQ(outcomes.size(), 3u) << host.standardError();
    const fs::path folder = host.downloadFolder();
    EXPECT_EQ(folderNames(folder),
              (std::vector<std::string>{"Velmora_Certificate.json", "sanitized_a (2).pdf",
                                        "sanitized_a.pdf"}));
    // Whichever of the two equal names landed first, each file holds one save's bytes whole,
    // and the page is told the name its own save landed under.
    std::smatch first, second;
    ASSERT_TRUE(std::regex_search(*urls, first, std::regex(R"re("first":"([^"]+)")re")));
    ASSERT_TRUE(std::regex_search(*urls, second, std::regex(R"re("second":"([^"]+)")re")));
    auto landedAs = [&](const std::string& url) {
        for (const std::string& outcome : outcomes) {
            std::smatch name;
            if (outcome.find("\"url\":\"" + url + "\",\"ok\":true") != std::string::npos &&
                std::regex_search(outcome, name, std::regex(R"re("fileName":"([^"]+)")re")))
                return name[1].str();
        }
        return std::string();
    };
    EXPECT_EQ(fileBytes(folder / landedAs(first[1])), pattern(300000, 3));
    EXPECT_EQ(fileBytes(folder / landedAs(second[1])), pattern(200000, 5));
    EXPECT_NE(landedAs(first[1]), landedAs(second[1]));
    EXPECT_EQ(fileBytes(folder / "Velmora_Certificate.json"), pattern(1000, 9));
}

TEST(DesktopAttack, NamesThatLieOrOverflowLandPlainAndWithinTheLimit) {
    const std::string longName = "x." + std::string(253, 'y');
    DesktopSession host(
        probedHost({"save.js", "lying_names.js"}, "\"longName\":" + jsonString(longName)));
    std::vector<std::string> outcomes;
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (outcomes.size() < 3 && std::chrono::steady_clock::now() < deadline) {
        host.waitForReport("\"never\"", 1s);
        outcomes.clear();
        for (const std::string& report : host.reports())
            if (report.find("\"download-outcome\"") != std::string::npos)
                outcomes.push_back(report);
    }
    ASSERT_EQ(outcomes.size(), 3u) << host.standardError();
    for (const std::string& outcome : outcomes)
        EXPECT_NE(outcome.find("\"ok\":true"), std::string::npos) << outcome;
    std::vector<std::string> names = folderNames(host.downloadFolder());
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "invoice_fdp.exe");
    EXPECT_EQ(names[1], "x." + std::string(249, 'y') + " (2)");
    EXPECT_EQ(names[2], longName);
}

// Text crosses to the shell as UTF-8, which has no place for a NUL's end of string or a lone
// surrogate: a command name holding one is refused whole, never cut to a granted one; a file
// name keeps everything but that unit. A huge name is refused before it crosses.
TEST(DesktopAttack, NamesAreKeptWholeOrRefused) {
    DesktopSession host(probedHost({"timed_calls.js", "save.js", "broken_names.js"}));
    const std::string broken =
        "command refused: the command name holds a NUL or an unpaired surrogate";
    for (const char* label : {"nul", "surrogate"})
        EXPECT_NE(
            waitForSettled(host, label).report.find("\"ok\":false,\"value\":\"" + broken + "\""),
            std::string::npos);
    EXPECT_NE(waitForSettled(host, "huge")
                  .report.find(
                      "\"value\":\"command refused: the command name is longer than 1024 bytes\""),
              std::string::npos);
    // Refused before anything crossed to the command check.
    for (const std::string& report : host.reports())
        EXPECT_EQ(report.find("\"bridge-call\""), std::string::npos) << report;

    std::vector<std::string> outcomes;
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (outcomes.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        host.waitForReport("\"never\"", 1s);
        outcomes.clear();
        for (const std::string& report : host.reports())
            if (report.find("\"download-outcome\"") != std::string::npos)
                outcomes.push_back(report);
    }
    ASSERT_EQ(outcomes.size(), 2u) << host.standardError();
    std::vector<std::string> names = folderNames(host.downloadFolder());
    ASSERT_EQ(names, (std::vector<std::string>{"a_b.pdf", "lone_.pdf"}));
    EXPECT_EQ(fileBytes(fs::path(host.downloadFolder()) / "a_b.pdf"), pattern(100, 1));
    EXPECT_EQ(fileBytes(fs::path(host.downloadFolder()) / "lone_.pdf"), pattern(100, 2));
}

// A download folder configured as a relative path names no folder at all; the save goes to
// "Downloads" in the home folder instead.
TEST(DesktopAttack, ARelativeDownloadFolderMeansDownloadsAtHome) {
    DesktopSession::Options options =
        probedHost({"save.js"}, "", "save(\"sanitized_a.pdf\", 4000, 2);");
    char folder[] = "/tmp/velmora-relative-XXXXXX";
    const std::string config = mkdtemp(folder);
    std::ofstream(config + "/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"Saved files\"\n";
    options.environment["XDG_CONFIG_HOME"] = config;
    DesktopSession host(options);
    auto outcome = host.waitForReport("\"download-outcome\"", 60s);
    ASSERT_TRUE(outcome.has_value()) << host.standardError();
    EXPECT_NE(outcome->find(R"("ok":true,"fileName":"sanitized_a.pdf")"), std::string::npos)
        << *outcome;
    EXPECT_EQ(fileBytes(fs::path(host.home()) / "Downloads" / "sanitized_a.pdf"), pattern(4000, 2));
    EXPECT_EQ(host.standardError().find("CRITICAL"), std::string::npos) << host.standardError();
    fs::remove_all(config);
}

// The folder the files go to takes nothing: a read-only file system where the test may mount
// one, a folder without write permission otherwise.
TEST(DesktopAttack, AReadOnlyDownloadFolderIsAFailureThePageHearsAbout) {
    DesktopSession::Options options = probedHost(
        {"save.js"}, "", "report(\"url\", { url: save(\"sanitized_a.pdf\", 5000, 1) });");
    char pattern[] = "/tmp/velmora-readonly-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    bool mounted = geteuid() == 0 &&
                   mount("velmora-readonly", folder.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
    if (!mounted) {
        if (geteuid() == 0) GTEST_SKIP() << "no read-only folder can be made here";
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    }
    options.environment["XDG_CONFIG_HOME"] = folder + "-config";
    fs::create_directories(folder + "-config");
    std::ofstream(folder + "-config/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << folder << "\"\n";
    {
        DesktopSession host(options);
        auto outcome = host.waitForReport("\"download-outcome\"", 60s);
        ASSERT_TRUE(outcome.has_value()) << host.standardError();
        EXPECT_NE(outcome->find(R"("ok":false,"reason":"the download folder is read-only")"),
                  std::string::npos)
            << *outcome;
        auto url = host.waitForReport("\"url\"", 60s);
        ASSERT_TRUE(url.has_value());
        std::smatch clicked;
        ASSERT_TRUE(std::regex_search(*url, clicked, std::regex(R"re("url":"([^"]+)")re")));
        EXPECT_NE(outcome->find("\"url\":\"" + clicked[1].str() + "\""), std::string::npos);
        EXPECT_TRUE(folderNames(folder).empty());
    }
    if (mounted) umount(folder.c_str());
    fs::permissions(folder, fs::perms::owner_all);
    fs::remove_all(folder);
    fs::remove_all(folder + "-config");
}

// Pixel brightness statistics of a region of a screenshot: the share of pixels darker than a
// quarter of full brightness.
double darkShare(const std::string& shot, int x, int y, int width, int height) {
    std::string out =
        commandOutput("convert '" + shot + "' -crop " + std::to_string(width) + "x" +
                      std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y) +
                      " +repage -colorspace gray -threshold 25% -format '%[fx:1-mean]' info:");
    return out.empty() ? -1 : std::stod(out);
}

// Once the file chooser has closed, the window shows what the page holds: each box black where
// the page has it, the document's text around them. A view that has stopped drawing shows the
// page without its boxes, the boxes without the page, or a stale half of both.
TEST(DesktopHost, ThePageIsDrawnWholeAfterTheFileChooserCloses) {
    char folder[] = "/tmp/velmora-chooser-XXXXXX";
    const fs::path work = mkdtemp(folder);
    std::ofstream(work / "doc.html")
        << "<html><body style='font:20px sans-serif'><p>Contact: jane.doe@example.com</p>"
           "<p>SSN 123-45-6789</p><p>Card 4111 1111 1111 1111</p></body></html>";
    const fs::path pdf = work / "doc.pdf";
    ASSERT_EQ(
        std::system(("chromium --headless --no-sandbox --disable-gpu --print-to-pdf='" +
                     pdf.string() + "' '" + (work / "doc.html").string() + "' >/dev/null 2>&1")
                        .c_str()),
        0);
    ASSERT_TRUE(fs::exists(pdf));

    DesktopSession host(probedHost({"drawn_after_chooser.js"}));
    auto window = host.waitForWindow("Velmora Studio", 60s);
    ASSERT_TRUE(window.has_value()) << host.standardError();
    auto browse = host.waitForReport("\"browse\"", 60s);
    ASSERT_TRUE(browse.has_value());
    std::smatch at;
    ASSERT_TRUE(std::regex_search(*browse, at, std::regex(R"re("x":(\d+),"y":(\d+))re")));
    const std::string id = std::to_string(*window);
    ASSERT_EQ(std::system(("xdotool mousemove --window " + id + " " + at[1].str() + " " +
                           at[2].str() + " click 1")
                              .c_str()),
              0);
    // Without a window manager nothing gives the chooser the keyboard; the test does.
    std::string dialog;
    for (int i = 0; i < 100 && dialog.empty(); ++i) {
        dialog = commandOutput("xdotool search --all --onlyvisible --pid " +
                               std::to_string(host.pid()) + " --name '^Select File' | head -n 1");
        if (dialog.empty()) std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(dialog.empty()) << "no file chooser";
    dialog.erase(dialog.find_last_not_of("\n") + 1);
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(
        std::system(("xdotool windowfocus --sync " + dialog +
                     " && sleep 0.3 && "
                     "xdotool key --delay 50 ctrl+l && sleep 0.3 && xdotool type --delay 10 '" +
                     pdf.string() + "' && sleep 0.3 && xdotool key Return")
                        .c_str()),
        0);

    auto drawn = host.waitForReport("\"drawn\"", 60s);
    ASSERT_TRUE(drawn.has_value()) << joined(host.reports()) << host.standardError();
    const std::string shot = (work / "shot.png").string();
    ASSERT_EQ(std::system(("import -window " + id + " '" + shot + "'").c_str()), 0);

    auto numbers = [](const std::string& text) {
        std::vector<int> values;
        std::regex rectangle(R"re(\{"x":(-?\d+),"y":(-?\d+),"w":(\d+),"h":(\d+)\})re");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), rectangle);
             it != std::sregex_iterator(); ++it)
            for (int group = 1; group <= 4; ++group) values.push_back(std::stoi((*it)[group]));
        return values;
    };
    std::vector<int> rects = numbers(*drawn);
    ASSERT_EQ(rects.size(), 16u) << *drawn;  // the canvas and three boxes
    double boxArea = 0;
    for (std::size_t at = 4; at < rects.size(); at += 4) {
        // Inside the edge, where a box is plain black in the blackout style.
        double dark =
            darkShare(shot, rects[at] + 3, rects[at + 1] + 3, rects[at + 2] - 6, rects[at + 3] - 6);
        EXPECT_GT(dark, 0.9) << "box " << at / 4 << " is not drawn: " << *drawn;
        boxArea += double(rects[at + 2]) * rects[at + 3];
    }
    double pageArea = double(rects[2]) * rects[3];
    double pageDark = darkShare(shot, rects[0], rects[1], rects[2], rects[3]) * pageArea;
    EXPECT_GT(pageDark, boxArea * 0.9 + 100) << "the page's own text is not drawn: " << *drawn;
    EXPECT_LT(pageDark, boxArea * 1.3 + 5000) << "the page is not drawn: " << *drawn;
    fs::remove_all(work);
}

TEST(DesktopAttack, TheShippedProgramHasNoTestProbe) {
    std::ifstream binary(VELMORA_RELEASE_STUDIO, std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(binary)), std::istreambuf_iterator<char>());
    // The probe's variable, channel, lines and code, by their texts and names.
    for (const char* trace : {"VELMORA_TEST_PROBE", "velmoraProbe", "probe: ", "download-finished",
                              "download-failed", "bridge-call", "handlerCalls", "first-paint",
                              "probeLine", "installProbe", "probeScript", "probeOptions"})
        EXPECT_EQ(image.find(trace), std::string::npos) << trace;

    DesktopSession::Options options;
    options.binary = VELMORA_RELEASE_STUDIO;
    options.probe =
        R"json({"invoke":["plugin:velmora-native|is_available"],"script":"report('ran', {})"})json";
    DesktopSession host(options);
    auto window = host.waitForWindow("Velmora Studio", 60s);
    ASSERT_TRUE(window.has_value()) << host.standardError();
    EXPECT_FALSE(host.waitForReport("", 5s).has_value()) << host.reports().front();
    host.sendSignal(SIGTERM);
    EXPECT_EQ(host.waitForExit(60s), 0);
    EXPECT_TRUE(host.reports().empty());
}

}  // namespace
}  // namespace velmora::testing
