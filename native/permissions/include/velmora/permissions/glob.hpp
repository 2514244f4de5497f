// Label patterns of grant records. '*' matches any run of characters (none included), '?' any
// one character, '\' takes the next character literally; everything else matches itself.
// Patterns are compiled once when the tables are built, never while a command is checked.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "velmora/permissions/result.hpp"

namespace velmora::permissions {

class GlobPattern {
public:
    static Result<GlobPattern> compile(std::string_view text);

    bool matches(std::string_view subject) const;
    const std::string& text() const { return text_; }

    friend bool operator==(const GlobPattern& a, const GlobPattern& b) {
        return a.text_ == b.text_;
    }

private:
    enum class TokenKind { literal, anyOne, anyRun };
    struct Token {
        TokenKind kind;
        char literal;
    };

    std::string text_;
    std::vector<Token> tokens_;
};

}  // namespace velmora::permissions
