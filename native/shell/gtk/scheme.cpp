// Serving the front end on the local scheme, and the block that keeps every other address out.
#include <arpa/inet.h>
#include <glib/gstdio.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "backend.hpp"
#include "velmora/shell/command_check.hpp"
#include "velmora/shell/page_policy.hpp"

namespace velmora::shell::gtk {
namespace {

constexpr const char* kFilterName = "velmora-network-block";

void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
    auto* window = static_cast<Window*>(data);
    window->backend->guarded([&] {
        std::optional<std::string> path =
            localRequestPath(webkit_uri_scheme_request_get_uri(request));
        if (!path) {
            GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host"));
            webkit_uri_scheme_request_finish_error(request, error.get());
            return;
        }
        AssetReply reply = window->host->serveAsset(*path);
        // The reply's bytes go to the stream as they are; GLib frees them with the stream.
        auto body = std::make_unique<std::vector<std::uint8_t>>(std::move(reply.body));
        GBytesPtr bytes(g_bytes_new_with_free_func(
            body->data(), body->size(),
            [](gpointer owned) { delete static_cast<std::vector<std::uint8_t>*>(owned); },
            body.get()));
        body.release();
        GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
        GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(
            stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
        webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(reply.status),
                                              reply.status == 200 ? "OK" : "Internal Server Error");
        webkit_uri_scheme_response_set_content_type(response.get(), reply.mimeType.c_str());
        // The type also goes in as a header, so that fetch() in the page sees it.
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_replace(headers, "Content-Type", reply.mimeType.c_str());
        webkit_uri_scheme_response_set_http_headers(response.get(), headers);
        webkit_uri_scheme_request_finish_with_response(request, response.get());
    });
}

// The compiled rule list only has to exist while it is loaded into the content manager.
void removeFilterFolder(const std::string& folder) {
    if (folder.empty()) return;
    if (GDirPtr dir{g_dir_open(folder.c_str(), 0, nullptr)}) {
        while (const char* name = g_dir_read_name(dir.get())) {
            GCharPtr path(g_build_filename(folder.c_str(), name, nullptr));
            g_unlink(path.get());
        }
    }
    g_rmdir(folder.c_str());
}

void onFilterSaved(GObject* store, GAsyncResult* result, gpointer data) {
    auto* block = static_cast<NetworkBlock*>(data);
    GError* failure = nullptr;
    block->filter.reset(webkit_user_content_filter_store_save_finish(
        WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &failure));
    GErrorPtr error(failure);
    if (!block->filter) block->error = error ? error->message : "the rules did not compile";
    removeFilterFolder(block->folder);
    block->done = true;
}

}  // namespace

void registerLocalScheme(Window& window) {
    WebKitWebContext* context = window.context.get();
    const std::string scheme(kLocalScheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), &onSchemeRequest, &window,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

NetworkBlock::~NetworkBlock() {
    if (closedPortSocket >= 0) ::close(closedPortSocket);
}

namespace {

// Binding without listening keeps the port this process's own while nothing answers on it.
int holdClosedPort(int& socketOut) {
    int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (held < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(held, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(held, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(held);
        return -1;
    }
    socketOut = held;
    return ntohs(address.sin_port);
}

}  // namespace

void NetworkBlock::start() {
    closedPort = holdClosedPort(closedPortSocket);
    if (closedPort <= 0) {
        error = "no loopback port to hold";
        done = true;
        return;
    }
    GError* failure = nullptr;
    GCharPtr made(g_dir_make_tmp("velmora-filter-XXXXXX", &failure));
    GErrorPtr madeError(failure);
    if (!made) {
        error = madeError ? madeError->message : "no temporary folder";
        done = true;
        return;
    }
    folder = made.get();
    store.reset(webkit_user_content_filter_store_new(folder.c_str()));
    const std::string& rules = networkBlockRules();
    GBytesPtr source(g_bytes_new_static(rules.data(), rules.size()));
    webkit_user_content_filter_store_save(store.get(), kFilterName, source.get(), nullptr,
                                          &onFilterSaved, this);
}

Status installNetworkBlock(NetworkBlock& block, Window& window) {
    // The rules compile in a few milliseconds on WebKit's own thread, begun before the window
    // layer opens; the window waits for them, so that not one load happens before they are in
    // place.
    while (!block.done) g_main_context_iteration(nullptr, TRUE);
    if (!block.filter) return Error{block.error};
    webkit_user_content_manager_add_filter(window.content.get(), block.filter.get());

    // Below the page, the session itself goes nowhere: the rules above are checked in the web
    // process for what the page asks to load, while WebKit also connects on its own (the
    // preconnect of a clicked link, name look-ups ahead of a navigation). Every connection of
    // any scheme but the local one is sent to a SOCKS proxy on the closed port, which refuses it;
    // such a proxy is handed the host name as it is, so no name is looked up here either.
    WebKitWebsiteDataManager* data =
        webkit_web_context_get_website_data_manager(window.context.get());
    if (!data) return Error{"the web context has no data manager"};
    const std::string proxy = "socks5://127.0.0.1:" + std::to_string(block.closedPort);
    ProxySettingsPtr settings(webkit_network_proxy_settings_new(proxy.c_str(), nullptr));
    webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                                           settings.get());
    return success();
}

}  // namespace velmora::shell::gtk
