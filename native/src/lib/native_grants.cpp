/*
 * Decides whether a caller may run a native plugin command. The table maps each prefixed command
 * name to grant records, and a record admits a caller whose webview or window label matches one of
 * its glob patterns. A record marked local also requires the caller to have a local origin.
 */
#include "native_grants.hpp"

#include "velmora/shell/command_check.hpp"

namespace velmora {

bool GlobPattern::matches(std::string_view text) const {
    // Iterative matching with one backtrack point: linear enough for labels.
    std::size_t p = 0, t = 0, star = std::string::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern_.size() && (pattern_[p] == '?' || pattern_[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern_.size() && pattern_[p] == '*') {
            // Records the star and the text position at that point; the star first matches
            // nothing.
            star = p++;
            resume = t;
        } else if (star != std::string::npos) {
            // Backtrack: the last star takes one more character and the pattern after it is
            // retried. For "a*c" on "abc", the star first matches nothing, fails at b, then takes
            // b, and c matches.
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern_.size() && pattern_[p] == '*') ++p;
    return p == pattern_.size();
}

GrantTable nativeGrantTable() {
    static constexpr std::string_view commands[] = {"is_available",    "pdf_close", "pdf_open",
                                                    "pdf_render_page", "save_file", "save_image",
                                                    "share_file"};
    GrantTable table;
    for (std::string_view command : commands) {
        GrantRecord record;
        // Each command gets one local record with the single pattern "*", which matches every
        // window label.
        record.windows.emplace_back("*");
        std::vector<GrantRecord> records;
        records.push_back(std::move(record));
        table.insert_or_assign(std::string(kNativeCommandPrefix) + std::string(command),
                               std::move(records));
    }
    return table;
}

bool GrantAuthority::admits(std::string_view key, const shell::Caller& caller) const {
    auto entry = granted_.find(key);
    if (entry == granted_.end()) return false;
    for (const GrantRecord& record : entry->second) {
        if (record.origin == GrantRecord::Origin::local && !shell::isLocalOrigin(caller)) continue;
        // Webview patterns are tried before window patterns, and a match in either admits the
        // caller.
        for (const GlobPattern& pattern : record.webviews)
            if (pattern.matches(caller.webviewLabel)) return true;
        for (const GlobPattern& pattern : record.windows)
            if (pattern.matches(caller.windowLabel)) return true;
    }
    return false;
}

}  // namespace velmora
