/*
 * Parses two kinds of text into structured values, returning an Error message in the Result on the
 * first rule broken. One kind is absolute URLs with an authority, split into a lowercased scheme
 * and host, an optional port, and the path, query and fragment. The other is semantic versions:
 * three numbers, then optional dot-separated pre-release and build identifiers. The private
 * helpers check single pieces: lower folds case, isSchemeChar checks scheme characters,
 * parseNumber reads one version number and parseIdentifiers reads one dotted identifier list.
 */
#include "velmora/shell/parsers.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace velmora::shell {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Allowed after the scheme's first character, which parseUrl separately requires to be a letter.
bool isSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// "0" passes but "007" fails on its leading zero. A sign or trailing text such as "1a" fails
// through from_chars or the end check, and a value above u64 has its own message.
Result<std::uint64_t> parseNumber(std::string_view part, std::string_view what) {
    if (part.empty()) return Error{"empty " + std::string(what) + " version number"};
    if (part.size() > 1 && part.front() == '0')
        return Error{"invalid leading zero in " + std::string(what) + " version number"};
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (ec == std::errc::result_out_of_range)
        return Error{"value of " + std::string(what) + " version number exceeds u64::MAX"};
    if (ec != std::errc{} || end != part.data() + part.size())
        return Error{"unexpected character in " + std::string(what) + " version number"};
    return value;
}

// Every dot-separated segment must be non-empty, so an empty text, "a..b" and a trailing dot all
// fail. With numericRule set, the leading-zero rule applies only to all-digit segments: "01"
// fails, while "0a" passes.
Result<std::vector<std::string>> parseIdentifiers(std::string_view text, bool numericRule,
                                                  std::string_view what) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        // On the last segment dot is npos, so substr takes everything from start to the end.
        std::string_view part =
            text.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (part.empty()) return Error{"empty identifier segment in " + std::string(what)};
        bool numeric = true;
        for (char c : part) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
                return Error{"unexpected character in " + std::string(what)};
            numeric = numeric && std::isdigit(static_cast<unsigned char>(c));
        }
        if (numericRule && numeric && part.size() > 1 && part.front() == '0')
            return Error{"invalid leading zero in " + std::string(what)};
        out.emplace_back(part);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return out;
}

}  // namespace

// Only absolute URLs with a "//" authority are accepted. A missing or leading colon, or a scheme
// not starting with a letter, is reported as relative.
Result<Url> parseUrl(std::string_view text) {
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return Error{"relative URL without a base"};
    std::string_view scheme = text.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme.front())) ||
        !std::all_of(scheme.begin(), scheme.end(), isSchemeChar))
        return Error{"relative URL without a base"};
    std::string_view rest = text.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return Error{"URL has no authority"};
    rest.remove_prefix(2);

    Url url;
    url.scheme = lower(scheme);
    // The authority ends at the first '/', '?' or '#'. The remainder keeps that delimiter, so a
    // non-empty path starts with '/'.
    std::size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);
    // Any '@' is refused, so a "user@host" form never reaches the host check.
    if (authority.find('@') != std::string_view::npos)
        return Error{"user information is not supported"};
    // The port is split at the last colon. "h:8080" gives port 8080 and "h:70000" fails. "h:"
    // leaves url.port untouched, and a bracketed address fails the host character check below.
    std::size_t portColon = authority.rfind(':');
    std::string_view host = authority.substr(0, portColon);
    if (portColon != std::string_view::npos) {
        std::string_view port = authority.substr(portColon + 1);
        if (!port.empty()) {
            unsigned value = 0;
            auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
            if (ec != std::errc{} || end != port.data() + port.size() || value > 65535)
                return Error{"invalid port number"};
            url.port = static_cast<std::uint16_t>(value);
        }
    }
    if (host.empty()) return Error{"empty host"};
    for (char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.')
            return Error{"invalid domain character"};
    url.host = lower(host);

    // The fragment is cut off before the query is looked for, so "/p#a?b" yields fragment "a?b",
    // path "/p" and no query.
    std::size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        url.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    std::size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        url.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    url.path = rest.empty() ? "/" : std::string(rest);
    return url;
}

// '+' is split off before '-', so a dash inside build metadata stays there: "1.0.0+b-1" has build
// "b-1" and no pre-release. The first remaining '-' starts the pre-release, so "1.0.0-rc-1" has
// pre-release "rc-1".
Result<SemanticVersion> parseSemanticVersion(std::string_view text) {
    if (text.empty()) return Error{"empty string, expected a semver version"};
    std::string_view core = text;
    std::string_view pre, build;
    bool hasPre = false, hasBuild = false;
    if (std::size_t plus = core.find('+'); plus != std::string_view::npos) {
        build = core.substr(plus + 1);
        core = core.substr(0, plus);
        hasBuild = true;
    }
    if (std::size_t dash = core.find('-'); dash != std::string_view::npos) {
        pre = core.substr(dash + 1);
        core = core.substr(0, dash);
        hasPre = true;
    }
    SemanticVersion version;
    std::uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
    const char* names[] = {"major", "minor", "patch"};
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        std::size_t dot = core.find('.', start);
        if (i < 2 && dot == std::string_view::npos)
            return Error{std::string("unexpected end of input while parsing ") + names[i + 1] +
                         " version number"};
        if (i == 2 && dot != std::string_view::npos)
            return Error{"unexpected character '.' after patch version number"};
        std::string_view part = core.substr(start, i < 2 ? dot - start : std::string_view::npos);
        auto number = parseNumber(part, names[i]);
        if (!number) return number.error();
        *parts[i] = *number;
        start = dot + 1;
    }
    if (hasPre) {
        auto ids = parseIdentifiers(pre, true, "pre-release identifier");
        if (!ids) return ids.error();
        version.preRelease = std::move(*ids);
    }
    // Build identifiers skip the leading-zero rule, so "+001" is accepted.
    if (hasBuild) {
        auto ids = parseIdentifiers(build, false, "build metadata");
        if (!ids) return ids.error();
        version.build = std::move(*ids);
    }
    return version;
}

}  // namespace velmora::shell
