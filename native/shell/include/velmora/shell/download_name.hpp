// File names for downloads: what the page suggests becomes one plain name inside the download
// folder that never replaces an existing file. Pure logic; the folder is asked through a callback.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::shell {

inline constexpr std::string_view kFallbackDownloadName = "download";

/// Drops path separators, control and format characters (bidi controls among them), invalid
/// UTF-8, and leading and trailing dots and blanks; a NUL or a lone surrogate becomes "_"; keeps
/// the name within 255 bytes (a short extension survives, and a cut never leaves a dot or blank at
/// the end); never empty.
std::string sanitizeDownloadName(std::string_view suggested);

/// "stem (n).ext" within 255 bytes: the stem is shortened first, the extension only by what
/// still does not fit.
std::string numberedName(std::string_view name, unsigned number);

/// `name`, or "stem (2).ext", "stem (3).ext", ... : the first for which `taken` says no;
/// nothing once a few thousand numbers are taken.
std::optional<std::string> firstFreeName(const std::string& name,
                                         const std::function<bool(const std::string&)>& taken);

}  // namespace velmora::shell
