#include "velmora/shell/download_name.hpp"

#include <gtest/gtest.h>

#include <set>

namespace velmora::shell {
namespace {

TEST(DownloadName, SuggestedNamesBecomeOnePlainNameInsideTheFolder) {
    struct Case {
        std::string suggested;
        std::string expected;
    };
    const Case cases[] = {
        {"sanitized_statement.pdf", "sanitized_statement.pdf"},
        {"../../etc/passwd", "etcpasswd"},
        {"..\\..\\boot.ini", "boot.ini"},
        {"/abs/path/file.png", "abspathfile.png"},
        {"a\x01"
         "b\nc\x7f"
         "d.json",
         "abcd.json"},
        {std::string("nul\0byte.pdf", 12), "nulbyte.pdf"},
        {"..", "download"},
        {".", "download"},
        {"", "download"},
        {"///", "download"},
        {".hidden", "hidden"},
        {" spaced name. ", "spaced name"},
        {"Velmora_Certificate_sanitized_x.json", "Velmora_Certificate_sanitized_x.json"},
        {"résumé — final.pdf", "résumé — final.pdf"},
        {"bad\xff\xfeutf8.pdf", "badutf8.pdf"},
        {"c1\xc2\x85"
         "control.pdf",
         "c1control.pdf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sanitizeDownloadName(c.suggested), c.expected) << c.suggested;
}

TEST(DownloadName, LongNamesKeepTheirExtensionAndWholeCharacters) {
    std::string stem;
    for (int i = 0; i < 200; ++i) stem += "é";  // 400 bytes
    std::string name = sanitizeDownloadName(stem + ".pdf");
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(name.substr(name.size() - 4), ".pdf");
    EXPECT_EQ(name.size() % 2, 0u);  // 2-byte characters plus ".pdf": never half a character
}

TEST(DownloadName, ExistingFilesAreNeverReplaced) {
    std::set<std::string> folder = {"report.pdf", "report (2).pdf", "notes", ".pdf"};
    auto taken = [&](const std::string& name) { return folder.count(name) > 0; };
    EXPECT_EQ(firstFreeName("fresh.pdf", taken), "fresh.pdf");
    EXPECT_EQ(firstFreeName("report.pdf", taken), "report (3).pdf");
    EXPECT_EQ(firstFreeName("notes", taken), "notes (2)");
    EXPECT_EQ(
        firstFreeName("archive.tar.gz", [](const std::string& n) { return n == "archive.tar.gz"; }),
        "archive.tar (2).gz");
    EXPECT_EQ(firstFreeName("x", [](const std::string&) { return true; }), std::nullopt);
}

}  // namespace
}  // namespace velmora::shell
