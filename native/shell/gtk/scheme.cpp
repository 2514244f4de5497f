// Serving the front end on the local scheme, and the block that keeps every other address out.
#include <glib/gstdio.h>
#include <libsoup/soup.h>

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
            g_autoptr(GError) error =
                g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host");
            webkit_uri_scheme_request_finish_error(request, error);
            return;
        }
        AssetReply reply = window->host->serveAsset(*path);
        auto* body = new std::vector<std::uint8_t>(std::move(reply.body));
        GBytesPtr bytes(g_bytes_new_with_free_func(
            body->data(), body->size(),
            [](gpointer owned) { delete static_cast<std::vector<std::uint8_t>*>(owned); }, body));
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
    if (GDir* dir = g_dir_open(folder.c_str(), 0, nullptr)) {
        while (const char* name = g_dir_read_name(dir)) {
            GCharPtr path(g_build_filename(folder.c_str(), name, nullptr));
            g_unlink(path.get());
        }
        g_dir_close(dir);
    }
    g_rmdir(folder.c_str());
}

struct PendingBlock {
    Window* window;
    std::function<void(Status)> then;
};

void onFilterSaved(GObject* store, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingBlock> pending(static_cast<PendingBlock*>(data));
    Window& window = *pending->window;
    window.backend->guarded([&] {
        GError* error = nullptr;
        WebKitUserContentFilter* filter = webkit_user_content_filter_store_save_finish(
            WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error);
        removeFilterFolder(window.filterFolder);
        if (!filter) {
            std::string reason = error ? error->message : "the rules did not compile";
            if (error) g_error_free(error);
            pending->then(Error{reason});
            return;
        }
        webkit_user_content_manager_add_filter(window.content.get(), filter);
        webkit_user_content_filter_unref(filter);
        pending->then(success());
    });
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

void installNetworkBlock(Window& window, std::function<void(Status)> then) {
    GError* error = nullptr;
    GCharPtr folder(g_dir_make_tmp("velmora-filter-XXXXXX", &error));
    if (!folder) {
        std::string reason = error ? error->message : "no temporary folder";
        if (error) g_error_free(error);
        then(Error{reason});
        return;
    }
    window.filterFolder = folder.get();
    window.filters.reset(webkit_user_content_filter_store_new(folder.get()));
    const std::string& rules = networkBlockRules();
    GBytesPtr source(g_bytes_new_static(rules.data(), rules.size()));
    webkit_user_content_filter_store_save(window.filters.get(), kFilterName, source.get(), nullptr,
                                          &onFilterSaved,
                                          new PendingBlock{&window, std::move(then)});
}

}  // namespace velmora::shell::gtk
