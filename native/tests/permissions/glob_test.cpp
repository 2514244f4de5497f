/*
 * Tests GlobPattern, the label matcher used in grant records. compile turns text into a pattern or
 * a BuildError, and matches tests a label against the whole pattern. The cases show that case
 * matters, '*' matches any run including an empty one, '?' needs exactly one character, and a
 * backslash makes the next character literal.
 */
#include "velmora/permissions/glob.hpp"

#include <gtest/gtest.h>

namespace velmora::permissions {
namespace {

TEST(GlobPattern, MatchesLabels) {
    struct Case {
        const char* pattern;
        const char* label;
        bool matches;
    };
    // The match must cover the whole label: "*-popup" fails on "main-popup-x" because text is left
    // after "-popup", and "m?in" fails on "min" because '?' needs a character. An empty pattern
    // matches only the empty label.
    const Case cases[] = {
        {"*", "main", true},
        {"*", "", true},
        {"*", "settings-2", true},
        {"main", "main", true},
        {"main", "Main", false},
        {"main", "main2", false},
        {"main*", "main-popup", true},
        {"*-popup", "main-popup", true},
        {"*-popup", "main-popup-x", false},
        {"m?in", "main", true},
        {"m?in", "min", false},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"**", "anything", true},
        {"\\*", "*", true},
        {"\\*", "main", false},
        {"", "", true},
        {"", "main", false},
    };
    for (const Case& c : cases) {
        auto pattern = GlobPattern::compile(c.pattern);
        ASSERT_TRUE(pattern.ok()) << c.pattern;
        EXPECT_EQ(pattern.value().matches(c.label), c.matches)
            << '"' << c.pattern << "\" against \"" << c.label << '"';
    }
}

TEST(GlobPattern, KeepsItsTextAndRefusesALoneTrailingBackslash) {
    EXPECT_EQ(GlobPattern::compile("*").value().text(), "*");
    // A backslash at the end has nothing to escape, so compiling fails with invalidPattern instead
    // of giving a pattern.
    auto broken = GlobPattern::compile("main\\");
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().kind, BuildErrorKind::invalidPattern);
}

}  // namespace
}  // namespace velmora::permissions
