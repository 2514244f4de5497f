// File names for downloads: what the page suggests becomes one plain name inside the download
// folder that never replaces an existing file. Pure logic; the folder is asked through a callback.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::shell {

inline constexpr std::string_view kFallbackDownloadName = "download";

/// Drops path separators, control characters, invalid UTF-8 and leading dots and spaces;
/// keeps the name within 255 bytes (the extension survives); never empty.
std::string sanitizeDownloadName(std::string_view suggested);

/// `name`, or "stem (2).ext", "stem (3).ext", ... : the first for which `taken` says no;
/// nothing once a few thousand numbers are taken.
std::optional<std::string> firstFreeName(const std::string& name,
                                         const std::function<bool(const std::string&)>& taken);

}  // namespace velmora::shell
