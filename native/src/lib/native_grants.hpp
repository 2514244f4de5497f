// The granted-command table for the native plugin alone: its seven commands, from the
// application's own pages, in every window.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/shell/context.hpp"

namespace velmora {

/// A compiled glob pattern; "*" matches any text, "?" any one character.
class GlobPattern {
public:
    explicit GlobPattern(std::string pattern) : pattern_(std::move(pattern)) {}
    bool matches(std::string_view text) const;
    const std::string& text() const { return pattern_; }

private:
    std::string pattern_;
};

struct GrantRecord {
    enum class Origin { local } origin = Origin::local;
    std::vector<GlobPattern> windows;
    std::vector<GlobPattern> webviews;
    std::optional<std::uint64_t> scope;
};

/// Keys ordered by their bytes, as the granted-command table is.
using GrantTable = std::map<std::string, std::vector<GrantRecord>, std::less<>>;

inline constexpr std::string_view kNativeCommandPrefix = "plugin:velmora-native|";

GrantTable nativeGrantTable();

class GrantAuthority final : public shell::CommandAuthority {
public:
    explicit GrantAuthority(GrantTable granted) : granted_(std::move(granted)) {}
    bool admits(std::string_view key, const shell::Caller& caller) const override;
    const GrantTable& granted() const { return granted_; }

private:
    GrantTable granted_;
};

}  // namespace velmora
