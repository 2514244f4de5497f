/*
 * Compiles a label pattern into tokens and matches whole strings against them. compile keeps the
 * source text, which alone decides equality, and turns each character into a literal, a
 * one-character token or a run token. matches must consume the entire subject: patterns are
 * anchored at both ends, so "main" does not match "main-2".
 */
#include "velmora/permissions/glob.hpp"

#include <cstddef>

namespace velmora::permissions {

Result<GlobPattern> GlobPattern::compile(std::string_view text) {
    GlobPattern pattern;
    pattern.text_ = std::string(text);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '*') {
            // Consecutive stars mean the same as one and would only slow matching.
            if (pattern.tokens_.empty() || pattern.tokens_.back().kind != TokenKind::anyRun) {
                pattern.tokens_.push_back({TokenKind::anyRun, 0});
            }
        } else if (c == '?') {
            pattern.tokens_.push_back({TokenKind::anyOne, 0});
        } else if (c == '\\') {
            // A trailing backslash has nothing to escape and fails the whole compile; "\*"
            // elsewhere yields a literal star.
            if (i + 1 == text.size()) {
                return BuildError{BuildErrorKind::invalidPattern,
                                  "pattern \"" + std::string(text) + "\" ends in a lone backslash"};
            }
            pattern.tokens_.push_back({TokenKind::literal, text[++i]});
        } else {
            pattern.tokens_.push_back({TokenKind::literal, c});
        }
    }
    return pattern;
}

bool GlobPattern::matches(std::string_view subject) const {
    // Classic single-backtrack matcher: on a mismatch, let the latest star swallow one more
    // character. Linear in practice, quadratic at worst, and no recursion.
    std::size_t t = 0, s = 0;
    // starToken equal to tokens_.size() means no star has been seen, so a mismatch fails at once.
    std::size_t starToken = tokens_.size(), starSubject = 0;
    while (s < subject.size()) {
        if (t < tokens_.size()) {
            const Token& token = tokens_[t];
            if (token.kind == TokenKind::anyRun) {
                starToken = t++;
                starSubject = s;
                continue;
            }
            if (token.kind == TokenKind::anyOne || token.literal == subject[s]) {
                ++t;
                ++s;
                continue;
            }
        }
        if (starToken == tokens_.size()) return false;
        // Tracing "a*c" against "abbc": after the star, 'b' fails against 'c' twice, each time
        // restarting one subject character later, until 'c' matches at the end.
        t = starToken + 1;
        s = ++starSubject;
    }
    while (t < tokens_.size() && tokens_[t].kind == TokenKind::anyRun) ++t;
    return t == tokens_.size();
}

}  // namespace velmora::permissions
