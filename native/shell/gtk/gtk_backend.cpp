#include "velmora/shell/gtk_backend.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <libsoup/soup.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gobject_ptr.hpp"
#include "velmora/shell/bridge_names.hpp"
#include "velmora/shell/command_check.hpp"
#include "velmora/shell/download_name.hpp"
#include "velmora/shell/probe.hpp"

namespace velmora::shell {
namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The local origin in the exact form WebKit reports it.
bool isLocalAddress(std::string_view address) {
    return startsWith(address, std::string(kLocalOrigin) + "/") || address == kLocalOrigin;
}

bool isInPageData(std::string_view address) {
    return startsWith(address, "blob:") || startsWith(address, "data:");
}

std::string downloadFolder() {
    const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (special && *special) return special;
    GCharPtr fallback(g_build_filename(g_get_home_dir(), "Downloads", nullptr));
    return fallback.get();
}

// WebKit offers the service worker API on the local scheme and then rejects every
// registration, leaving an unhandled rejection in the page. Everything is served from the
// program itself, so there is nothing for a worker to keep offline: the page is told plainly
// that there are none, and its registration script does nothing.
constexpr const char* kNoServiceWorkerScript =
    "try { delete Navigator.prototype.serviceWorker; } catch (error) { void error; }";

class GtkBackend;

struct Window {
    GtkBackend* backend = nullptr;
    WindowHost* host = nullptr;
    std::string label;
    GtkWidget* widget = nullptr;
    WebKitWebView* view = nullptr;
    GObjectPtr<WebKitWebContext> context;
    GObjectPtr<WebKitUserContentManager> content;
    gint64 lastReload = 0;
};

class GtkBackend final : public Backend {
public:
    GtkBackend() : probeOptions_(probeOptionsFromEnvironment()) {}

    Status openWindowLayer() override {
        g_set_prgname("velmora-studio");
        if (!gtk_init_check(nullptr, nullptr)) {
            const char* display = g_getenv("DISPLAY");
            return Error{std::string("failed to open the display") +
                         (display && *display ? std::string(" ") + display
                                              : std::string(": no display is set"))};
        }
        return success();
    }

    Status createWindow(const WindowConfig& config, const std::optional<RgbaImage>& icon,
                        WindowHost& host) override;

    Result<int> runLoop(const std::function<Status()>& onReady) override {
        ready_ = &onReady;
        g_idle_add(&GtkBackend::onLoopReady, this);
        guint term = g_unix_signal_add(SIGTERM, &GtkBackend::onQuitSignal, this);
        guint interrupt = g_unix_signal_add(SIGINT, &GtkBackend::onQuitSignal, this);
        looping_ = true;
        gtk_main();
        looping_ = false;
        g_source_remove(term);
        g_source_remove(interrupt);
        if (failure_) return Error{*failure_};
        return exitCode_;
    }

    // Nothing thrown may unwind through GTK's C frames: it is recorded and ends the loop.
    template <class Body>
    void guarded(Body&& body) {
        try {
            body();
        } catch (const std::exception& error) {
            fail(std::string("error in a shell callback: ") + error.what());
        } catch (...) {
            fail("unknown error in a shell callback");
        }
    }

    void fail(std::string message) {
        if (!failure_) failure_ = std::move(message);
        if (looping_) gtk_main_quit();
    }

    bool probing() const { return probeOptions_.has_value(); }

    void probeLine(std::string_view json) {
        if (!probing()) return;
        std::printf("probe: %.*s\n", static_cast<int>(json.size()), json.data());
        std::fflush(stdout);
    }

    void windowClosed(Window& window) {
        window.widget = nullptr;
        window.view = nullptr;
        if (--openWindows_ == 0 && looping_) gtk_main_quit();
    }

private:
    static gboolean onLoopReady(gpointer data) {
        auto* self = static_cast<GtkBackend*>(data);
        self->guarded([self] {
            if (Status ready = (*self->ready_)(); !ready)
                self->fail(ready.error().message);
            else if (self->openWindows_ == 0)
                gtk_main_quit();
        });
        return G_SOURCE_REMOVE;
    }

    static gboolean onQuitSignal(gpointer data) {
        auto* self = static_cast<GtkBackend*>(data);
        self->exitCode_ = 0;
        if (self->looping_) gtk_main_quit();
        return G_SOURCE_CONTINUE;
    }

    const std::function<Status()>* ready_ = nullptr;
    std::optional<std::string> probeOptions_;
    std::vector<std::unique_ptr<Window>> windows_;
    std::optional<std::string> failure_;
    int openWindows_ = 0;
    int exitCode_ = 0;
    bool looping_ = false;
};

// ---- serving the front end -------------------------------------------------------------------

void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
    auto* window = static_cast<Window*>(data);
    window->backend->guarded([&] {
        std::string_view address = webkit_uri_scheme_request_get_uri(request);
        std::string_view origin = kLocalOrigin;
        if (!startsWith(address, origin) ||
            (address.size() > origin.size() && address[origin.size()] != '/' &&
             address[origin.size()] != '?' && address[origin.size()] != '#')) {
            g_autoptr(GError) error =
                g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host");
            webkit_uri_scheme_request_finish_error(request, error);
            return;
        }
        std::string path(address.substr(origin.size()));
        if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');

        AssetReply reply = window->host->serveAsset(path);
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

// ---- the script bridge -----------------------------------------------------------------------

std::string stringProperty(JSCValue* object, const char* name) {
    GObjectPtr<JSCValue> property(jsc_value_object_get_property(object, name));
    if (!property || !jsc_value_is_string(property.get())) return {};
    GCharPtr text(jsc_value_to_string(property.get()));
    return text ? text.get() : "";
}

gboolean onBridgeMessage(WebKitUserContentManager*, JSCValue* message,
                         WebKitScriptMessageReply* reply, gpointer data) {
    auto* window = static_cast<Window*>(data);
    window->backend->guarded([&] {
        if (!jsc_value_is_object(message)) {
            webkit_script_message_reply_return_error_message(
                reply, std::string(refusalText(Refusal::malformed)).c_str());
            return;
        }
        std::string command = stringProperty(message, "command");
        std::string args = "{}";
        GObjectPtr<JSCValue> argsValue(jsc_value_object_get_property(message, "args"));
        if (argsValue && !jsc_value_is_undefined(argsValue.get())) {
            GCharPtr json(jsc_value_to_json(argsValue.get(), 0));
            if (json) args = json.get();
        }
        const char* address = window->view ? webkit_web_view_get_uri(window->view) : nullptr;
        Caller caller = callerFromPageAddress(address ? address : "", window->label, window->label);
        Result<std::string> outcome = window->host->invoke(command, args, caller);
        // What the native side made of the call, next to what the page saw of it.
        if (window->backend->probing())
            window->backend->probeLine(
                "{\"kind\":\"bridge-call\",\"key\":" + javascriptStringLiteral(command) +
                ",\"ok\":" + (outcome ? "true" : "false") +
                ",\"handlerCalls\":" + std::to_string(window->host->handlerCalls()) + "}");
        if (!outcome) {
            webkit_script_message_reply_return_error_message(reply,
                                                             outcome.error().message.c_str());
            return;
        }
        GObjectPtr<JSCValue> value(
            jsc_value_new_from_json(jsc_value_get_context(message), outcome->c_str()));
        if (!value) {
            webkit_script_message_reply_return_error_message(reply, "the reply is not valid JSON");
            return;
        }
        webkit_script_message_reply_return_value(reply, value.get());
    });
    return TRUE;
}

void onProbeMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* window = static_cast<Window*>(data);
    window->backend->guarded([&] {
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        if (!jsc_value_is_string(value)) return;
        GCharPtr text(jsc_value_to_string(value));
        window->backend->probeLine(text.get());
    });
}

// ---- navigation and downloads ----------------------------------------------------------------

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer data) {
    auto* window = static_cast<Window*>(data);
    window->backend->guarded([&] {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            if (webkit_response_policy_decision_is_mime_type_supported(response))
                webkit_policy_decision_use(decision);
            else
                webkit_policy_decision_download(decision);
            return;
        }
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(navigation);
        std::string_view address =
            webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
        if (isInPageData(address)) {
            webkit_policy_decision_download(decision);
        } else if (!newWindow && (isLocalAddress(address) || address == "about:blank" ||
                                  address == "about:srcdoc")) {
            webkit_policy_decision_use(decision);
        } else {
            // Pop-ups and every other origin stay out; the web view never leaves the front end.
            webkit_policy_decision_ignore(decision);
        }
    });
    return TRUE;
}

// Reserves a fresh file in the folder, so that nothing that exists is ever replaced.
std::optional<std::string> reserveDownloadPath(const std::string& folder,
                                               const std::string& suggested) {
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return std::nullopt;
    bool failed = false;
    std::string name = sanitizeDownloadName(suggested);
    auto chosen = firstFreeName(name, [&](const std::string& candidate) {
        if (failed) return false;
        GCharPtr path(g_build_filename(folder.c_str(), candidate.c_str(), nullptr));
        int fd = ::open(path.get(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            ::close(fd);
            return false;
        }
        if (errno != EEXIST) failed = true;
        return !failed;
    });
    if (failed || !chosen) return std::nullopt;
    GCharPtr path(g_build_filename(folder.c_str(), chosen->c_str(), nullptr));
    return std::string(path.get());
}

gboolean onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer data) {
    auto* window = static_cast<Window*>(data);
    gboolean handled = TRUE;
    window->backend->guarded([&] {
        auto path = reserveDownloadPath(downloadFolder(), suggested ? suggested : "");
        if (!path) {
            std::fprintf(stderr, "velmora-studio: no place in the download folder for \"%s\"\n",
                         suggested ? suggested : "");
            webkit_download_cancel(download);
            return;
        }
        GCharPtr uri(g_filename_to_uri(path->c_str(), nullptr, nullptr));
        // Only the empty file reserved above is replaced.
        webkit_download_set_allow_overwrite(download, TRUE);
        webkit_download_set_destination(download, uri.get());
    });
    return handled;
}

void onDownloadFinished(WebKitDownload* download, gpointer data) {
    auto* window = static_cast<Window*>(data);
    window->backend->guarded([&] {
        const char* destination = webkit_download_get_destination(download);
        GCharPtr path(destination ? g_filename_from_uri(destination, nullptr, nullptr) : nullptr);
        std::string where = path ? path.get() : (destination ? destination : "");
        window->backend->probeLine(
            "{\"kind\":\"download-finished\",\"path\":" + javascriptStringLiteral(where) + "}");
    });
}

void onDownloadFailed(WebKitDownload* download, GError* error, gpointer data) {
    auto* window = static_cast<Window*>(data);
    window->backend->guarded([&] {
        const char* destination = webkit_download_get_destination(download);
        std::fprintf(stderr, "velmora-studio: download failed: %s\n",
                     error ? error->message : "unknown error");
        if (destination) {
            // Leave no empty or partial file behind under the reserved name.
            GCharPtr path(g_filename_from_uri(destination, nullptr, nullptr));
            if (path) ::unlink(path.get());
        }
        window->backend->probeLine(std::string("{\"kind\":\"download-failed\",\"error\":") +
                                   javascriptStringLiteral(error ? error->message : "") + "}");
    });
}

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* window = static_cast<Window*>(data);
    window->backend->guarded([&] {
        WebKitURIRequest* request = webkit_download_get_request(download);
        std::string_view address = request ? webkit_uri_request_get_uri(request) : "";
        if (!isInPageData(address) && !isLocalAddress(address)) {
            webkit_download_cancel(download);
            return;
        }
        g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), window);
        g_signal_connect(download, "finished", G_CALLBACK(onDownloadFinished), window);
        g_signal_connect(download, "failed", G_CALLBACK(onDownloadFailed), window);
    });
}

// A web process that dies (out of memory on a huge file, a crash) leaves a blank window; the
// front end is reloaded so that the user gets the start screen back. A process that dies again
// right after its reload is left alone rather than restarted in a loop.
void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                            gpointer data) {
    auto* window = static_cast<Window*>(data);
    window->backend->guarded([&] {
        std::fprintf(stderr, "velmora-studio: the web view's process ended (%s)\n",
                     reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit"
                     : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API   ? "ended by the shell"
                                                                        : "crashed");
        gint64 now = g_get_monotonic_time();
        if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API ||
            now - window->lastReload < 10 * G_USEC_PER_SEC)
            return;
        window->lastReload = now;
        webkit_web_view_reload(view);
    });
}

GtkWidget* onCreateWebView(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void onWindowDestroyed(GtkWidget*, gpointer data) {
    auto* window = static_cast<Window*>(data);
    window->backend->guarded([&] { window->backend->windowClosed(*window); });
}

// ---- window ----------------------------------------------------------------------------------

void applyIcon(GtkWindow* widget, const RgbaImage& icon) {
    if (icon.width == 0 || icon.height == 0 ||
        icon.rgba.size() != std::size_t{icon.width} * icon.height * 4)
        return;
    GBytesPtr bytes(g_bytes_new(icon.rgba.data(), icon.rgba.size()));
    GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(
        bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
        static_cast<int>(icon.height), static_cast<int>(icon.width * 4)));
    gtk_window_set_icon(widget, pixbuf.get());
}

void applyWindowSettings(GtkWindow* widget, const WindowConfig& config) {
    gtk_window_set_title(widget, config.title.c_str());
    gtk_window_set_default_size(widget, static_cast<int>(config.width),
                                static_cast<int>(config.height));
    GdkGeometry geometry{};
    int hints = 0;
    if (config.minWidth || config.minHeight) {
        geometry.min_width = static_cast<int>(config.minWidth.value_or(0));
        geometry.min_height = static_cast<int>(config.minHeight.value_or(0));
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (config.maxWidth || config.maxHeight) {
        geometry.max_width = static_cast<int>(config.maxWidth.value_or(G_MAXINT16));
        geometry.max_height = static_cast<int>(config.maxHeight.value_or(G_MAXINT16));
        hints |= GDK_HINT_MAX_SIZE;
    }
    if (hints)
        gtk_window_set_geometry_hints(widget, nullptr, &geometry,
                                      static_cast<GdkWindowHints>(hints));
    gtk_window_set_resizable(widget, config.resizable);
    gtk_window_set_decorated(widget, config.decorations);
    gtk_window_set_deletable(widget, config.closable);
    gtk_window_set_accept_focus(widget, config.focusable);
    gtk_window_set_focus_on_map(widget, config.focus);
    gtk_window_set_keep_above(widget, config.alwaysOnTop);
    gtk_window_set_keep_below(widget, config.alwaysOnBottom);
    gtk_window_set_skip_taskbar_hint(widget, config.skipTaskbar);
    if (config.visibleOnAllWorkspaces) gtk_window_stick(widget);
    if (config.center) gtk_window_set_position(widget, GTK_WIN_POS_CENTER);
    if (config.x && config.y)
        gtk_window_move(widget, static_cast<int>(*config.x), static_cast<int>(*config.y));
    if (config.maximized) gtk_window_maximize(widget);
    if (config.fullscreen) gtk_window_fullscreen(widget);
}

void applyWebViewSettings(WebKitWebView* view, const WindowConfig& config, bool probing) {
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, config.devtools.value_or(false));
    webkit_settings_set_enable_javascript(settings, !config.javascriptDisabled);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, probing);
    if (config.userAgent) webkit_settings_set_user_agent(settings, config.userAgent->c_str());
    if (config.backgroundColor) {
        GdkRGBA color{config.backgroundColor->red / 255.0, config.backgroundColor->green / 255.0,
                      config.backgroundColor->blue / 255.0, config.backgroundColor->alpha / 255.0};
        webkit_web_view_set_background_color(view, &color);
    }
}

Status GtkBackend::createWindow(const WindowConfig& config, const std::optional<RgbaImage>& icon,
                                WindowHost& host) {
    auto window = std::make_unique<Window>();
    window->backend = this;
    window->host = &host;
    window->label = config.label;

    window->context.reset(webkit_web_context_new());
    if (!window->context) return Error{"failed to create the web context"};
    WebKitWebContext* context = window->context.get();
    const std::string scheme(kLocalScheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), &onSchemeRequest, window.get(),
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), window.get());

    window->content.reset(webkit_user_content_manager_new());
    WebKitUserContentManager* content = window->content.get();
    WebKitUserScript* bridge =
        webkit_user_script_new(bridgeScript().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, bridge);
    webkit_user_script_unref(bridge);
    WebKitUserScript* noServiceWorker =
        webkit_user_script_new(kNoServiceWorkerScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, noServiceWorker);
    webkit_user_script_unref(noServiceWorker);
    const std::string channel(kMessageChannel);
    g_signal_connect(content, ("script-message-with-reply-received::" + channel).c_str(),
                     G_CALLBACK(onBridgeMessage), window.get());
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(
            content, channel.c_str(), nullptr))
        return Error{"failed to register the script bridge"};
    if (probeOptions_) {
        const std::string probeChannel(kProbeChannel);
        WebKitUserScript* probe = webkit_user_script_new(
            probeScript(*probeOptions_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, probe);
        webkit_user_script_unref(probe);
        g_signal_connect(content, ("script-message-received::" + probeChannel).c_str(),
                         G_CALLBACK(onProbeMessage), window.get());
        webkit_user_content_manager_register_script_message_handler(content, probeChannel.c_str());
    }

    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", content, nullptr));
    if (!view) return Error{"failed to create the web view"};
    window->view = WEBKIT_WEB_VIEW(view);
    applyWebViewSettings(window->view, config, probing());
    g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), window.get());
    g_signal_connect(view, "create", G_CALLBACK(onCreateWebView), window.get());
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated),
                     window.get());

    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (!widget) return Error{"failed to create the window"};
    window->widget = widget;
    applyWindowSettings(GTK_WINDOW(widget), config);
    if (icon) applyIcon(GTK_WINDOW(widget), *icon);
    gtk_container_add(GTK_CONTAINER(widget), view);
    g_signal_connect(widget, "destroy", G_CALLBACK(onWindowDestroyed), window.get());
    ++openWindows_;

    std::string address =
        config.url.external ? config.url.value : std::string(kLocalOrigin) + "/" + config.url.value;
    if (config.url.external && !isLocalAddress(address))
        return Error{"the window's address is not the local origin"};
    webkit_web_view_load_uri(window->view, address.c_str());
    if (config.visible) gtk_widget_show_all(widget);
    windows_.push_back(std::move(window));
    return success();
}

}  // namespace

std::unique_ptr<Backend> makeGtkBackend() { return std::make_unique<GtkBackend>(); }

}  // namespace velmora::shell
