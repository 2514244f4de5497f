#include "velmora/shell/download_name.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

namespace velmora::shell {
namespace {

constexpr std::size_t kNameMax = 255;
constexpr unsigned kMaxNumbered = 9999;
// Longer tails after the last dot are not an extension worth keeping whole.
constexpr std::size_t kExtensionMax = 16;

// Unicode's format controls (category Cf): invisible, and the bidi ones among them make
// "invoice_<U+202E>fdp.exe" list as "invoice_exe.pdf".
constexpr std::pair<std::uint32_t, std::uint32_t> kFormatControls[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

bool isFormatControl(std::uint32_t cp) {
    auto range = std::upper_bound(
        std::begin(kFormatControls), std::end(kFormatControls), cp,
        [](std::uint32_t value, const auto& entry) { return value < entry.first; });
    return range != std::begin(kFormatControls) && cp <= std::prev(range)->second;
}

// Length of the valid, wanted UTF-8 sequence at `text[at]`, or 0.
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
    if (isFormatControl(cp)) return 0;
    return length;
}

// Cuts `text` to at most `limit` bytes without splitting a character.
std::string_view cutAtCharacter(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<std::uint8_t>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// A name ending in a dot or a blank is awkward on every system and invisible in most lists.
void dropTrailingDotsAndBlanks(std::string& name) {
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
}

// The short tail from the last dot on, or nothing; a leading dot is not an extension.
std::size_t extensionStart(std::string_view name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot > kExtensionMax)
        return name.size();
    return dot;
}

}  // namespace

std::string sanitizeDownloadName(std::string_view suggested) {
    std::string clean;
    for (std::size_t i = 0; i < suggested.size();) {
        std::size_t length = utf8SequenceLength(suggested, i);
        if (length == 0) {
            // An invalid byte goes alone; a whole unwanted character goes with all its bytes.
            std::size_t whole = 1;
            std::uint8_t lead = static_cast<std::uint8_t>(suggested[i]);
            if (lead >= 0xC0) {
                std::size_t expected = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
                while (whole < expected && i + whole < suggested.size() &&
                       (static_cast<std::uint8_t>(suggested[i + whole]) & 0xC0) == 0x80)
                    ++whole;
            }
            // A surrogate half written out on its own (the page's text held it unpaired)
            // stood for a character: it keeps its place, as a NUL does.
            if (whole == 3 && lead == 0xED &&
                (static_cast<std::uint8_t>(suggested[i + 1]) & 0xE0) == 0xA0)
                clean += '_';
            i += whole;
            continue;
        }
        char c = suggested[i];
        if (c == '\0') {
            clean += '_';
            ++i;
            continue;
        }
        bool drop = length == 1 &&
                    (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '/' || c == '\\');
        if (!drop) clean.append(suggested.substr(i, length));
        i += length;
    }
    // A leading dot would hide the file, and "." or ".." would name a folder.
    std::size_t first = clean.find_first_not_of(". ");
    clean = first == std::string::npos ? std::string() : clean.substr(first);
    dropTrailingDotsAndBlanks(clean);
    if (clean.empty()) return std::string(kFallbackDownloadName);

    if (clean.size() > kNameMax) {
        std::size_t dot = extensionStart(clean);
        std::string extension = clean.substr(dot);
        std::string_view stem = std::string_view(clean).substr(0, dot);
        clean = std::string(cutAtCharacter(stem, kNameMax - extension.size()));
        dropTrailingDotsAndBlanks(clean);
        clean += extension;
    }
    return clean;
}

std::string numberedName(std::string_view name, unsigned number) {
    std::size_t dot = extensionStart(name);
    std::string_view stem = name.substr(0, dot);
    std::string_view extension = name.substr(dot);
    const std::string suffix = " (" + std::to_string(number) + ")";
    // The stem gives way first, down to its first character; only then the extension's tail.
    std::size_t room = kNameMax - suffix.size();
    std::size_t firstCharacter =
        stem.empty() ? 0 : std::max<std::size_t>(utf8SequenceLength(stem, 0), 1);
    std::size_t stemRoom =
        extension.size() + firstCharacter <= room ? room - extension.size() : firstCharacter;
    std::string out(cutAtCharacter(stem, stemRoom));
    dropTrailingDotsAndBlanks(out);
    out += suffix;
    std::string tail(cutAtCharacter(extension, kNameMax - out.size()));
    dropTrailingDotsAndBlanks(tail);
    return out + tail;
}

std::optional<std::string> firstFreeName(const std::string& name,
                                         const std::function<bool(const std::string&)>& taken) {
    if (!taken(name)) return name;
    for (unsigned n = 2; n <= kMaxNumbered; ++n) {
        std::string candidate = numberedName(name, n);
        if (!taken(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace velmora::shell
