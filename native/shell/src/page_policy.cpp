#include "velmora/shell/page_policy.hpp"

#include "velmora/shell/command_check.hpp"

namespace velmora::shell {
namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool isLocalAddress(std::string_view address) {
    if (!startsWith(address, kLocalOrigin)) return false;
    if (address.size() == kLocalOrigin.size()) return true;
    char next = address[kLocalOrigin.size()];
    return next == '/' || next == '?' || next == '#';
}

std::optional<std::string> localRequestPath(std::string_view address) {
    if (!isLocalAddress(address)) return std::nullopt;
    std::string path(address.substr(kLocalOrigin.size()));
    if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
    return path;
}

bool mayNavigate(std::string_view address, bool opensNewWindow) {
    if (opensNewWindow) return false;
    return isLocalAddress(address) || address == "about:blank" || address == "about:srcdoc";
}

bool isPageSaveAddress(std::string_view address) {
    return startsWith(address, std::string("blob:") + std::string(kLocalOrigin) + "/") ||
           startsWith(address, "data:");
}

std::string downloadFolderFrom(const char* configured, std::string_view home) {
    if (configured && configured[0] == '/') return configured;
    std::string folder(home);
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + "Downloads";
}

const std::string& networkBlockRules() {
    // WebKit checks these in the web process before any request is made: documents, frames,
    // scripts and modules, styles, fonts, images, media, fetch and XHR, beacons, pings,
    // WebSocket and EventSource alike. The later rules lift the block for the front end's own
    // addresses; a port, a user part or another host on the scheme does not match them.
    static const std::string rules = std::string(R"JSON([
  {"trigger": {"url-filter": ".*"}, "action": {"type": "block"}},
  {"trigger": {"url-filter": "^)JSON") +
                                     std::string(kLocalScheme) + "://" + std::string(kLocalHost) +
                                     R"JSON([/?#]"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^blob:"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^data:"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^about:"}, "action": {"type": "ignore-previous-rules"}}
])JSON";
    return rules;
}

}  // namespace velmora::shell
