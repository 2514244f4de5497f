// The backend itself: the window layer, the loop, and a window put together from its parts.
#include "velmora/shell/gtk_backend.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <sys/random.h>

#include <cstdio>
#include <cstdlib>

#include "backend.hpp"
#include "signal.hpp"
#include "velmora/shell/command_check.hpp"
#include "velmora/shell/engine_environment.hpp"
#include "velmora/shell/page_policy.hpp"

#ifdef VELMORA_TEST_PROBE_BUILD
#include "velmora/shell/probe.hpp"
#endif

namespace velmora::shell::gtk {
namespace {

// Fills 16 bytes from getrandom, looping over short reads; an error or a zero return throws. Each
// byte becomes two lowercase hex digits, so the token is 32 characters long. For example, byte 10
// becomes "0a". The pair buffer holds the two digits and the NUL.
std::string randomToken() {
    unsigned char bytes[16];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got <= 0) throw std::runtime_error("no random bytes for the bridge's token");
        filled += static_cast<std::size_t>(got);
    }
    std::string token;
    for (unsigned char byte : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        token += pair;
    }
    return token;
}

}  // namespace

// Made once per backend, so the bridge script of every window and every message check compare
// against the same token. If no randomness is available, construction throws.
GtkBackend::GtkBackend() : bridgeToken_(randomToken()) {
#ifdef VELMORA_TEST_PROBE_BUILD
    probeOptions_ = probeOptionsFromEnvironment();
#endif
}

GtkBackend::~GtkBackend() = default;

Status GtkBackend::openWindowLayer() {
    // Before any part of the engine has read them, and for every process it starts.
    for (const std::string& name : engineDoorVariables(environ)) unsetenv(name.c_str());
    g_set_prgname("velmora-studio");
    // Needs no display; compiles while the window system is opened.
    block_ = std::make_unique<NetworkBlock>();
    block_->start();
    // The error names the display in use. For example, DISPLAY ":0" gives "failed to open the
    // display :0", and an unset or empty value says that no display is set.
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = g_getenv("DISPLAY");
        return Error{std::string("failed to open the display") +
                     (display && *display ? std::string(" ") + display
                                          : std::string(": no display is set"))};
    }
    return success();
}

Result<int> GtkBackend::runLoop(const std::function<Status()>& onReady) {
    // Only a pointer is kept. This is sound because runLoop blocks until the loop ends, and
    // onReady outlives that.
    ready_ = &onReady;
    // onReady runs once, from the first idle pass, once the loop is running.
    g_idle_add(&GtkBackend::onLoopReady, this);
    guint term = g_unix_signal_add(SIGTERM, &GtkBackend::onQuitSignal, this);
    guint interrupt = g_unix_signal_add(SIGINT, &GtkBackend::onQuitSignal, this);
    // fail, windowClosed and the quit signal call gtk_main_quit only while this is true, since
    // quitting outside gtk_main is not allowed.
    looping_ = true;
    gtk_main();
    looping_ = false;
    g_source_remove(term);
    g_source_remove(interrupt);
    // A recorded failure takes precedence over the exit code.
    if (failure_) return Error{*failure_};
    return exitCode_;
}

void GtkBackend::fail(std::string message) {
    // Only the first message is kept; later failures still stop the loop but do not replace it.
    if (!failure_) failure_ = std::move(message);
    if (looping_) gtk_main_quit();
}

void GtkBackend::windowClosed(Window& window) {
    // Cleared so that code reached later, such as download reports and bridge replies, sees a null
    // view and skips it. Closing the last window ends the loop.
    window.widget = nullptr;
    window.view = nullptr;
    if (--openWindows_ == 0 && looping_) gtk_main_quit();
}

#ifdef VELMORA_TEST_PROBE_BUILD
void GtkBackend::probeLine(std::string_view json) {
    if (!probing()) return;
    std::printf("probe: %.*s\n", static_cast<int>(json.size()), json.data());
    std::fflush(stdout);
}
#endif

gboolean GtkBackend::onLoopReady(gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    self->guarded([self] {
        if (Status ready = (*self->ready_)(); !ready)
            self->fail(ready.error().message);
        else if (self->openWindows_ == 0 && !self->failure_)
            gtk_main_quit();
    });
    return G_SOURCE_REMOVE;
}

gboolean GtkBackend::onQuitSignal(gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    // A termination signal counts as a clean exit with code 0. The source stays installed until
    // runLoop removes it.
    self->exitCode_ = 0;
    if (self->looping_) gtk_main_quit();
    return G_SOURCE_CONTINUE;
}

// Every record is kept until the process ends, whatever happens part-way: the signal handlers
// connected so far hold it, so a failure returns with the record still alive.
Status GtkBackend::createWindow(const WindowConfig& config, const std::optional<RgbaImage>& icon,
                                WindowHost& host) {
    windows_.push_back(std::make_unique<Window>());
    Window& window = *windows_.back();
    window.backend = this;
    window.host = &host;
    window.label = config.label;
    window.visible = config.visible;
    // An external address is used as given; any other value is placed under the local origin. For
    // example, "index.html" becomes kLocalOrigin followed by "/index.html". Either way it must
    // pass isLocalAddress.
    window.address =
        config.url.external ? config.url.value : std::string(kLocalOrigin) + "/" + config.url.value;
    if (!isLocalAddress(window.address))
        return Error{"the window's address is not the local origin"};

    // The context and content manager are fully set up, with scheme, downloads, block and bridge,
    // before the view is created, because the view takes both at construction.
    window.context.reset(newWebContext());
    if (!window.context) return Error{"failed to create the web context"};
    registerLocalScheme(window);
    watchDownloads(window);

    window.content.reset(webkit_user_content_manager_new());
    if (!window.content) return Error{"failed to create the content manager"};
    // Nothing is loaded without the block: a window that cannot have it ends the program.
    if (!block_) return Error{"the window layer is not open"};
    if (Status blocked = installNetworkBlock(*block_, window); !blocked)
        return Error{"the network block could not be set up: " + blocked.error().message};
    installBridge(window);
    if (probing()) installProbe(window);

    GtkWidget* created =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", window.context.get(),
                                "user-content-manager", window.content.get(), nullptr));
    if (!created) return Error{"failed to create the web view"};
    // The window holds the view from here on; a failure before that must not leak it.
    GObjectPtr<GtkWidget> view(GTK_WIDGET(g_object_ref_sink(created)));
    window.view = WEBKIT_WEB_VIEW(view.get());
    applyWebViewSettings(window.view, config, probing());
    watchNavigation(window);

    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (!widget) {
        // The owner frees the view on return, so the window must not keep pointing at it.
        window.view = nullptr;
        return Error{"failed to create the window"};
    }
    window.widget = widget;
    applyWindowSettings(GTK_WINDOW(widget), config);
    if (icon) applyIcon(GTK_WINDOW(widget), *icon);
    gtk_container_add(GTK_CONTAINER(widget), view.get());
    // Each destroyed window decrements openWindows_ through windowClosed.
    connectSignal<void(GtkWidget*)>(*this, widget, "destroy",
                                    [this, &window](GtkWidget*) { windowClosed(window); });
    ++openWindows_;
    webkit_web_view_load_uri(window.view, window.address.c_str());
    if (window.visible) gtk_widget_show_all(widget);
    return success();
}

}  // namespace velmora::shell::gtk

namespace velmora::shell {

// The only place the GTK backend is created; callers see it only as a Backend.
std::unique_ptr<Backend> makeGtkBackend() { return std::make_unique<gtk::GtkBackend>(); }

}  // namespace velmora::shell
