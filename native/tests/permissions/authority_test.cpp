/*
 * Tests the command authority: admits(key, caller) decides whether a caller may invoke a command
 * key. It finds the key's granted and denied records, matches the caller's scheme and host against
 * each record's origin, and matches its window or webview label against the record's glob
 * patterns. The first two tests run the application's own authority. The rest build small
 * authorities by hand from a GrantBundle, so denial, origin and label rules can each be checked
 * alone.
 */
#include "velmora/permissions/authority.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::permissions {
namespace {

// The function-local static is built on first use and shared by every test, so the full build runs
// once per test binary.
const CommandAuthority& applicationAuthority() {
    static const CommandAuthority authority = buildCommandAuthority().value();
    return authority;
}

TEST(CommandAuthority, DecidesTheApplicationsCommands) {
    struct Case {
        std::string key;
        Caller caller;
        bool admitted;
    };
    // Caller::local takes the window label, then the webview label. The four-field form is scheme,
    // host, window label, webview label.
    const Caller main = Caller::local("main", "main");
    // Local callers are admitted in any window, even one with empty labels. Keys must match byte
    // for byte: the namespaced, dashed, re-cased, padded and NUL-ended forms all fail. The NUL
    // case is 35 bytes, the 34-byte key plus a trailing '\0'. Other schemes or hosts, even
    // "localhost.evil", are refused.
    const std::vector<Case> cases{
        {"plugin:velmora-native|is_available", main, true},
        {"plugin:velmora-native|is_available", Caller::local("settings", "settings"), true},
        {"plugin:velmora-native|is_available", Caller::local("", ""), true},
        {"plugin:velmora-native|pdf_render_page", main, true},
        {"plugin:window|inner_size", main, true},
        {"plugin:window|internal_toggle_maximize", main, true},
        {"plugin:event|emit_to", main, true},
        // Declared but not granted, or granted nowhere.
        {"plugin:log|log", main, false},
        {"plugin:window|close", main, false},
        {"plugin:window|set_title", main, false},
        {"plugin:app|exit", main, false},
        {"plugin:webview|print", main, false},
        // Not the text the page invokes.
        {"plugin:core:window|inner_size", main, false},
        {"plugin:velmora-native|is-available", main, false},
        {"plugin:velmora-native|pdf-open", main, false},
        {"plugin:Velmora-native|is_available", main, false},
        {"plugin:velmora-native|IS_AVAILABLE", main, false},
        {"plugin:velmora-native|is_available ", main, false},
        {" plugin:velmora-native|is_available", main, false},
        {std::string("plugin:velmora-native|is_available\0", 35), main, false},
        {"plugin:velmora-native|", main, false},
        {"plugin:", main, false},
        {"", main, false},
        {"is_available", main, false},
        // Pages other than the application's own.
        {"plugin:velmora-native|is_available", Caller{"https", "example.com", "main", "main"},
         false},
        {"plugin:velmora-native|is_available", Caller{"http", "localhost", "main", "main"}, false},
        {"plugin:velmora-native|is_available", Caller{"velmora", "localhost.evil", "main", "main"},
         false},
        {"plugin:velmora-native|is_available", Caller{"", "", "main", "main"}, false},
    };
    for (const Case& c : cases) {
        // The failure message names the key and caller, so one bad case out of the table is easy
        // to find.
        EXPECT_EQ(applicationAuthority().admits(c.key, c.caller), c.admitted)
            << '"' << c.key << "\" from " << c.caller.scheme << "://" << c.caller.host << " in "
            << c.caller.windowLabel;
    }
}

TEST(CommandAuthority, AdmitsEveryGrantedKeyFromTheMainWindow) {
    const Caller main = Caller::local("main", "main");
    // Every key the resolver put in the granted table must be usable from the main window.
    // Otherwise a grant could exist that no caller can reach.
    for (const auto& [key, records] : applicationAuthority().grants().granted) {
        EXPECT_TRUE(applicationAuthority().admits(key, main)) << key;
    }
}

// Builds one record from the given origin and label globs, with no scope key. value() assumes
// every pattern text compiles.
GrantRecord recordFor(Origin origin, std::vector<std::string> windows,
                      std::vector<std::string> webviews) {
    GrantRecord record{std::move(origin), {}, {}, std::nullopt};
    for (const auto& w : windows) record.windowPatterns.push_back(GlobPattern::compile(w).value());
    for (const auto& w : webviews)
        record.webviewPatterns.push_back(GlobPattern::compile(w).value());
    return record;
}

TEST(CommandAuthority, DeniedBeatsGranted) {
    GrantBundle bundle;
    // Close is both granted and denied with the same local, every-window record. A matching denial
    // must win, while title, which is only granted, stays admitted.
    bundle.granted.insert("plugin:window|close", {localRecordForEveryWindow()});
    bundle.granted.insert("plugin:window|title", {localRecordForEveryWindow()});
    bundle.denied.insert("plugin:window|close", {localRecordForEveryWindow()});
    CommandAuthority authority({}, std::move(bundle));

    const Caller main = Caller::local("main", "main");
    EXPECT_FALSE(authority.admits("plugin:window|close", main));
    EXPECT_TRUE(authority.admits("plugin:window|title", main));
}

TEST(CommandAuthority, DenialCountsOnlyForItsOrigin) {
    auto remote = GlobPattern::compile("https://*.example.com").value();
    GrantBundle bundle;
    bundle.granted.insert("plugin:window|close", {localRecordForEveryWindow(),
                                                  recordFor(RemoteOrigin{remote}, {"*"}, {})});
    bundle.denied.insert("plugin:window|close", {recordFor(RemoteOrigin{remote}, {}, {})});
    CommandAuthority authority({}, std::move(bundle));

    EXPECT_TRUE(authority.admits("plugin:window|close", Caller::local("main", "main")));
    EXPECT_FALSE(authority.admits("plugin:window|close",
                                  Caller{"https", "app.example.com", "main", "main"}));
}

TEST(CommandAuthority, MatchesWindowOrWebviewLabels) {
    GrantBundle bundle;
    // Title is granted if the window is "main" or the webview matches "side-*". Either label
    // matching is enough, as the first two calls show.
    bundle.granted.insert("plugin:window|title", {recordFor(LocalOrigin{}, {"main"}, {"side-*"})});
    bundle.granted.insert("plugin:window|theme", {recordFor(LocalOrigin{}, {}, {})});
    auto remote = GlobPattern::compile("https://docs.example.com").value();
    bundle.granted.insert("plugin:window|scale_factor",
                          {recordFor(RemoteOrigin{remote}, {"*"}, {})});
    CommandAuthority authority({}, std::move(bundle));

    EXPECT_TRUE(authority.admits("plugin:window|title", Caller::local("main", "other")));
    EXPECT_TRUE(authority.admits("plugin:window|title", Caller::local("popup", "side-panel")));
    EXPECT_FALSE(authority.admits("plugin:window|title", Caller::local("popup", "other")));
    // A record with no pattern at all admits no one.
    EXPECT_FALSE(authority.admits("plugin:window|theme", Caller::local("main", "main")));
    // A remote grant does not extend to the application's own pages, nor to other hosts.
    EXPECT_TRUE(authority.admits("plugin:window|scale_factor",
                                 Caller{"https", "docs.example.com", "main", "main"}));
    // The scale_factor grant names only a remote origin, so the application's own local pages get
    // nothing from it.
    EXPECT_FALSE(authority.admits("plugin:window|scale_factor", Caller::local("main", "main")));
    EXPECT_FALSE(authority.admits("plugin:window|scale_factor",
                                  Caller{"https", "evil.com", "main", "main"}));
}

}  // namespace
}  // namespace velmora::permissions
