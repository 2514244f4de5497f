#include "velmora/shell/download_name.hpp"

#include <cstdint>

namespace velmora::shell {
namespace {

constexpr std::size_t kNameMax = 255;
constexpr unsigned kMaxNumbered = 9999;

// Length of the valid UTF-8 sequence at `text[at]`, or 0.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::uint8_t lead = byte(at);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    std::uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (byte(at + i) & 0x3F);
    static constexpr std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    // C1 control characters are as unwelcome in a file name as C0 ones.
    if (cp >= 0x80 && cp <= 0x9F) return 0;
    return length;
}

// Cuts `text` to at most `limit` bytes without splitting a character.
std::string_view cutAtCharacter(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<std::uint8_t>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

std::string sanitizeDownloadName(std::string_view suggested) {
    std::string clean;
    for (std::size_t i = 0; i < suggested.size();) {
        std::size_t length = utf8SequenceLength(suggested, i);
        if (length == 0) {
            ++i;
            continue;
        }
        char c = suggested[i];
        bool drop = length == 1 &&
                    (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '/' || c == '\\');
        if (!drop) clean.append(suggested.substr(i, length));
        i += length;
    }
    // A leading dot would hide the file, and "." or ".." would name a folder.
    std::size_t first = clean.find_first_not_of(". ");
    clean = first == std::string::npos ? std::string() : clean.substr(first);
    while (!clean.empty() && (clean.back() == ' ' || clean.back() == '.')) clean.pop_back();
    if (clean.empty()) return std::string(kFallbackDownloadName);

    if (clean.size() > kNameMax) {
        std::size_t dot = clean.rfind('.');
        std::string extension =
            dot != std::string::npos && clean.size() - dot <= 16 ? clean.substr(dot) : "";
        std::string_view stem = std::string_view(clean).substr(0, clean.size() - extension.size());
        clean = std::string(cutAtCharacter(stem, kNameMax - extension.size())) + extension;
    }
    return clean;
}

std::optional<std::string> firstFreeName(const std::string& name,
                                         const std::function<bool(const std::string&)>& taken) {
    if (!taken(name)) return name;
    std::size_t dot = name.rfind('.');
    if (dot == 0) dot = std::string::npos;
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    for (unsigned n = 2; n <= kMaxNumbered; ++n) {
        std::string suffix = " (" + std::to_string(n) + ")";
        std::string candidate =
            std::string(cutAtCharacter(stem, kNameMax - suffix.size() - extension.size())) +
            suffix + extension;
        if (!taken(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace velmora::shell
