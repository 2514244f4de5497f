// What the web view may load, navigate to and save, decided from addresses alone. Pure logic;
// the GTK side asks these and acts on the answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::shell {

/// The local origin itself, or an address on it ("velmora://localhost", then "/", "?" or "#").
bool isLocalAddress(std::string_view address);

/// The request path ("/" first, query and fragment kept) of an address on the local origin;
/// nothing for any other address.
std::optional<std::string> localRequestPath(std::string_view address);

/// Whether the web view may show `address` in the frame it targets. Only the front end and
/// the empty documents of its own frames; never a pop-up, never in-page data as a document.
bool mayNavigate(std::string_view address, bool opensNewWindow);

/// Whether `address` may be saved as a download the page asked for: an object URL that the
/// local origin created, or an inline data: URL.
bool isPageSaveAddress(std::string_view address);

/// The folder downloads land in: the user's configured download folder when it is an absolute
/// path, otherwise "Downloads" in the home folder.
std::string downloadFolderFrom(const char* configured, std::string_view home);

/// The content-filter rules (WebKit's JSON rule-list format) that refuse every load but the
/// local origin's, blob: and data:.
const std::string& networkBlockRules();

}  // namespace velmora::shell
