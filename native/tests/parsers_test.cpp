/*
 * Checks the shell's two text parsers by their results. parseSemanticVersion splits
 * major.minor.patch, with optional pre-release and build identifiers, into a SemanticVersion.
 * parseUrl splits an absolute address into scheme, host, port, path, query and fragment. Each
 * result is checked with ok() before it is dereferenced. Each refusing test feeds a list of
 * malformed inputs and expects ok() to be false for every one.
 */
#include "velmora/shell/parsers.hpp"

#include <gtest/gtest.h>

namespace velmora::shell {
namespace {

TEST(SemanticVersion, ParsesReleasesAndIdentifiers) {
    auto plain = parseSemanticVersion("1.0.0");
    ASSERT_TRUE(plain.ok());
    // With no '-' or '+' part, both identifier lists come back empty.
    EXPECT_EQ(*plain, (SemanticVersion{1, 0, 0, {}, {}}));
    auto full = parseSemanticVersion("2.10.3-rc.1+build.7");
    ASSERT_TRUE(full.ok());
    // Identifiers split on dots, so "rc.1" becomes {"rc", "1"} and "build.7" becomes {"build",
    // "7"}.
    EXPECT_EQ(*full, (SemanticVersion{2, 10, 3, {"rc", "1"}, {"build", "7"}}));
    // 18446744073709551615 is 2^64 − 1, the largest value a 64-bit unsigned part can hold; one
    // more is refused in the next test.
    EXPECT_TRUE(parseSemanticVersion("18446744073709551615.0.0").ok());
}

TEST(SemanticVersion, RefusesMalformedText) {
    // Refused, in order: empty text, too few or too many parts, a leading zero, a non-digit part,
    // an empty pre-release, a numeric pre-release identifier with a leading zero, an empty build,
    // an empty middle part, a part past 2^64 − 1, and a leading blank.
    for (const char* text : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.0.x", "1.0.0-", "1.0.0-01",
                             "1.0.0+", "1..0", "18446744073709551616.0.0", " 1.0.0"})
        EXPECT_FALSE(parseSemanticVersion(text).ok()) << text;
}

TEST(Url, ParsesTheDevelopmentServerAddress) {
    auto url = parseUrl("http://localhost:5174/");
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(url->scheme, "http");
    EXPECT_EQ(url->host, "localhost");
    EXPECT_EQ(url->port, 5174);
    EXPECT_EQ(url->path, "/");
    // The scheme and host come back lower-cased. The query and fragment are split off without
    // their '?' and '#'.
    auto page = parseUrl("VELMORA://LocalHost/a/b.html?x=1#top");
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(page->scheme, "velmora");
    EXPECT_EQ(page->host, "localhost");
    EXPECT_EQ(page->path, "/a/b.html");
    EXPECT_EQ(page->query, "x=1");
    EXPECT_EQ(page->fragment, "top");
}

TEST(Url, RefusesWhatIsNotAnAbsoluteAddress) {
    // Refused: empty text, no scheme, a bare path, a single slash, no host, a port past 65535,
    // user info before the host, a blank in the host, a scheme nested inside another, and a scheme
    // starting with a digit.
    for (const char* text :
         {"", "localhost:5174", "/index.html", "http:/x", "http://", "http://host:99999/",
          "http://user@host/", "http://ho st/", "blob:velmora://localhost/x", "1http://x/"})
        EXPECT_FALSE(parseUrl(text).ok()) << text;
}

}  // namespace
}  // namespace velmora::shell
