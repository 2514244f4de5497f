/*
 * Tests the page's boundaries: which addresses count as the local front-end origin, where the page
 * may navigate, which download addresses may be saved, where downloads go, and the content rules
 * that block network loads. Each function takes a plain address string, so each check is a table
 * of addresses with the expected answer.
 */
#include "velmora/shell/page_policy.hpp"

#include <gtest/gtest.h>

namespace velmora::shell {
namespace {

TEST(PagePolicy, TheLocalOriginAndTheRequestPathsOnIt) {
    struct Case {
        const char* address;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"velmora://localhost/index.html", "/index.html"},
        {"velmora://localhost/", "/"},
        {"velmora://localhost", "/"},
        {"velmora://localhost?x=1", "/?x=1"},
        {"velmora://localhost#top", "/#top"},
        {"velmora://localhost/sw.js?v=1#a", "/sw.js?v=1#a"},
        {"velmora://localhost:8080/", std::nullopt},
        {"velmora://localhost.evil.test/", std::nullopt},
        {"velmora://localhostx/", std::nullopt},
        {"velmora://other/index.html", std::nullopt},
        {"VELMORA://localhost/", std::nullopt},
        {"http://localhost/", std::nullopt},
        {"blob:velmora://localhost/0f2c", std::nullopt},
        {"about:blank", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(localRequestPath(c.address), c.path) << c.address;
        // isLocalAddress must agree with whether a path came back.
        EXPECT_EQ(isLocalAddress(c.address), c.path.has_value()) << c.address;
    }
}

TEST(PagePolicy, NavigationsStayOnTheFrontEndAndNeverOpenWindowsOrShowData) {
    struct Case {
        const char* address;
        bool newWindow;
        bool allowed;
    };
    // Only local addresses and about:blank or about:srcdoc are allowed, and only in the same
    // window; a new window is refused even for the local index.
    const Case cases[] = {
        {"velmora://localhost/index.html", false, true},
        {"velmora://localhost/studio?x", false, true},
        {"about:blank", false, true},
        {"about:srcdoc", false, true},
        {"velmora://localhost/index.html", true, false},
        {"about:blank", true, false},
        {"https://example.invalid/", false, false},
        {"http://127.0.0.1:8080/", false, false},
        {"file:///etc/passwd", false, false},
        {"data:text/html,<p>hi</p>", false, false},
        {"blob:velmora://localhost/0f2c", false, false},
        {"javascript:alert(1)", false, false},
        {"velmora://localhost:1/", false, false},
        {"", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mayNavigate(c.address, c.newWindow), c.allowed)
            << c.address << (c.newWindow ? " (new window)" : "");
}

TEST(PagePolicy, OnlyDataThePageMadeIsSaved) {
    struct Case {
        const char* address;
        bool saved;
    };
    // Blob addresses count only when their origin is exactly the local one with no port, while any
    // data address counts.
    const Case cases[] = {
        {"blob:velmora://localhost/4d9e-11aa", true},
        {"data:application/pdf;base64,JVBERi0=", true},
        {"blob:null/4d9e-11aa", false},
        {"blob:velmora://localhost:1/4d9e", false},
        {"blob:http://127.0.0.1/4d9e", false},
        {"velmora://localhost/index.html", false},
        {"https://example.invalid/file.pdf", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isPageSaveAddress(c.address), c.saved) << c.address;
}

TEST(PagePolicy, ARelativeOrMissingDownloadFolderMeansDownloadsAtHome) {
    // An absolute folder is kept as given, spaces included; a relative, empty or null one gives
    // Downloads under home, and a trailing slash on home is not doubled.
    EXPECT_EQ(downloadFolderFrom("/home/ann/Downloads here", "/home/ann"),
              "/home/ann/Downloads here");
    EXPECT_EQ(downloadFolderFrom("Downloads", "/home/ann"), "/home/ann/Downloads");
    EXPECT_EQ(downloadFolderFrom("./x", "/home/ann/"), "/home/ann/Downloads");
    EXPECT_EQ(downloadFolderFrom("", "/home/ann"), "/home/ann/Downloads");
    EXPECT_EQ(downloadFolderFrom(nullptr, "/home/ann"), "/home/ann/Downloads");
}

TEST(PagePolicy, TheNetworkBlockRefusesAllAndLiftsItForTheFrontEndsOwnAddressesOnly) {
    const std::string& rules = networkBlockRules();
    // The block-all rule must begin at byte 4, so no rule precedes it; only the local origin, blob
    // and data patterns lift it, and no http text appears anywhere.
    EXPECT_EQ(rules.find(R"({"trigger": {"url-filter": ".*"}, "action": {"type": "block"}})"), 4u)
        << "the block comes first; later rules lift it";
    for (const char* lifted : {R"("^velmora://localhost[/?#]")", R"("^blob:")", R"("^data:")"})
        EXPECT_NE(rules.find(lifted), std::string::npos) << lifted;
    EXPECT_EQ(rules.find("http"), std::string::npos) << "no remote address is ever lifted";
}

}  // namespace
}  // namespace velmora::shell
