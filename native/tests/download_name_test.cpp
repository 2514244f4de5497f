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
        // A NUL or a lone surrogate holds a place: the rest of the name and its extension stay.
        {std::string("nul\0byte.pdf", 12), "nul_byte.pdf"},
        {std::string("a\0b.pdf", 7), "a_b.pdf"},
        {"lone\xED\xA0\x80.pdf", "lone_.pdf"},
        {"low\xED\xBF\xBF"
         "half.pdf",
         "low_half.pdf"},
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
        // Bidi and other format controls would make the name list as something else.
        {"invoice_\xE2\x80\xAE"
         "fdp.exe",
         "invoice_fdp.exe"},
        {"a\xE2\x80\x8B"
         "b\xEF\xBB\xBF"
         "c\xE2\x81\xA6"
         "d\xC2\xAD"
         "e.pdf",
         "abcde.pdf"},
        {"tag\xF3\xA0\x80\x81.pdf", "tag.pdf"},
        {"\xE2\x80\x8F.pdf", "pdf"},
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

TEST(DownloadName, ACutNeverLeavesADotOrBlankAtTheEnd) {
    for (char filler : {'.', ' '}) {
        // No short extension: the whole name is cut at 255 bytes, right after the filler.
        std::string name = std::string(254, 'a') + filler + std::string(20, 'b');
        std::string clean = sanitizeDownloadName(name);
        EXPECT_EQ(clean, std::string(254, 'a')) << int(filler);
        // A stem that ends in the filler at the cut, before a kept extension.
        std::string stem = std::string(250, 'a') + filler + std::string(40, 'b');
        EXPECT_EQ(sanitizeDownloadName(stem + ".pdf"), std::string(250, 'a') + ".pdf")
            << int(filler);
    }
}

TEST(DownloadName, NumberingKeepsWithinTheByteLimit) {
    struct Case {
        std::string name;
        unsigned number;
        std::string expected;
    };
    const std::string y253(253, 'y');
    const Case cases[] = {
        {"report.pdf", 2, "report (2).pdf"},
        {std::string(255 - 4, 's') + ".pdf", 2, std::string(255 - 8, 's') + " (2).pdf"},
        {std::string(245, 's') + ".json", 123, std::string(244, 's') + " (123).json"},
        // The tail after the dot is too long to be an extension: the stem alone is numbered.
        {"x." + y253, 2, "x." + std::string(249, 'y') + " (2)"},
        {std::string("a") + std::string(10, '.') + ".pdf", 2, "a (2).pdf"},
    };
    for (const Case& c : cases) {
        std::string numbered = numberedName(c.name, c.number);
        EXPECT_EQ(numbered, c.expected) << c.name;
        EXPECT_LE(numbered.size(), 255u);
    }
    std::string stem;
    for (int i = 0; i < 130; ++i) stem += "é";  // 260 bytes, cut to whole characters
    std::string numbered = numberedName(sanitizeDownloadName(stem + ".pdf"), 7);
    EXPECT_LE(numbered.size(), 255u);
    EXPECT_EQ(numbered.substr(numbered.size() - 8), " (7).pdf");
    EXPECT_EQ((numbered.size() - 8) % 2, 0u) << "never half a character";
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
