// The GTK backend's shared state: the backend itself and one record a window. Each concern
// (the window, the scheme and the network block, the bridge, downloads, navigation) has its
// own file; they meet here.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gobject_ptr.hpp"
#include "velmora/shell/call_admission.hpp"
#include "velmora/shell/shell.hpp"

namespace velmora::shell::gtk {

using UserScriptPtr = std::unique_ptr<WebKitUserScript, FreeWith<&webkit_user_script_unref>>;
using ContentFilterPtr =
    std::unique_ptr<WebKitUserContentFilter, FreeWith<&webkit_user_content_filter_unref>>;
using ProxySettingsPtr =
    std::unique_ptr<WebKitNetworkProxySettings, FreeWith<&webkit_network_proxy_settings_free>>;

class GtkBackend;
struct NetworkBlock;

struct PendingSave {
    std::string name;
    unsigned attempt = 0;
};

struct Window {
    GtkBackend* backend = nullptr;
    WindowHost* host = nullptr;
    std::string label;
    std::string address;  // what the web view opens
    bool visible = true;
    GtkWidget* widget = nullptr;
    WebKitWebView* view = nullptr;
    GObjectPtr<WebKitWebContext> context;
    GObjectPtr<WebKitUserContentManager> content;
    // When the front end was last reloaded after its web process ended.
    std::optional<gint64> lastReload;
    // The web view while the window shows its own message in its place.
    GObjectPtr<GtkWidget> parkedView;
    // Saves the page asked for whose download has not started yet.
    std::vector<std::pair<std::string, PendingSave>> pendingSaves;  // by address
    CallAdmission calls;
};

class GtkBackend final : public Backend {
public:
    GtkBackend();
    ~GtkBackend() override;

    Status openWindowLayer() override;
    Status createWindow(const WindowConfig& config, const std::optional<RgbaImage>& icon,
                        WindowHost& host) override;
    Result<int> runLoop(const std::function<Status()>& onReady) override;

    // Nothing thrown may unwind through GTK's C frames: it is recorded and ends the loop.
    // Running out of memory ends the process at once, as it does everywhere else.
    template <class Body>
    void guarded(Body&& body) {
        try {
            body();
        } catch (const std::bad_alloc&) {
            std::abort();
        } catch (const std::exception& error) {
            fail(std::string("error in a shell callback: ") + error.what());
        } catch (...) {
            fail("unknown error in a shell callback");
        }
    }

    void fail(std::string message);
    void windowClosed(Window& window);

    /// The secret the top document's bridge sends with every message.
    const std::string& bridgeToken() const { return bridgeToken_; }

    // The test probe exists in the test build only: in the shipped one `probing()` is a
    // constant false, and what a probe line would say is never made, so none of its text is in
    // the program.
#ifdef VELMORA_TEST_PROBE_BUILD
    bool probing() const { return probeOptions_.has_value(); }
    const std::optional<std::string>& probeOptions() const { return probeOptions_; }
    void probeLine(std::string_view json);
#else
    static constexpr bool probing() { return false; }
#endif
    /// A probe line, when probing: `line()` gives its JSON.
    template <class Line>
    void probe(Line&& line) {
#ifdef VELMORA_TEST_PROBE_BUILD
        if (probing()) probeLine(line());
#else
        (void)line;
#endif
    }

private:
    static gboolean onLoopReady(gpointer data);
    static gboolean onQuitSignal(gpointer data);

    const std::function<Status()>* ready_ = nullptr;
    std::unique_ptr<NetworkBlock> block_;
#ifdef VELMORA_TEST_PROBE_BUILD
    std::optional<std::string> probeOptions_;
#endif
    std::string bridgeToken_;
    std::vector<std::unique_ptr<Window>> windows_;
    std::optional<std::string> failure_;
    int openWindows_ = 0;
    int exitCode_ = 0;
    bool looping_ = false;
};

// window.cpp
void applyIcon(GtkWindow* widget, const RgbaImage& icon);
void applyWindowSettings(GtkWindow* widget, const WindowConfig& config);
void applyWebViewSettings(WebKitWebView* view, const WindowConfig& config, bool probing);

// scheme.cpp: serving the front end, and the block on every other address.
void registerLocalScheme(Window& window);
/// The block's rules, compiled once for the process while start-up goes on.
struct NetworkBlock {
    NetworkBlock() = default;
    NetworkBlock(const NetworkBlock&) = delete;
    NetworkBlock& operator=(const NetworkBlock&) = delete;
    ~NetworkBlock();
    void start();

    bool done = false;
    // A loopback port this process holds bound and never listens on: a connection to it is
    // refused at once, and no other program can take it over.
    int closedPort = -1;
    int closedPortSocket = -1;
    ContentFilterPtr filter;
    std::string error;
    std::string folder;
    GObjectPtr<WebKitUserContentFilterStore> store;
};
/// Waits for the rules and adds them to the window's content manager, and sends every
/// connection of the window's network session to the closed port.
Status installNetworkBlock(NetworkBlock& block, Window& window);

// bridge.cpp
void installBridge(Window& window);

// downloads.cpp
void watchDownloads(Window& window);
/// The page asked to save `url` under `name`.
void startPageSave(Window& window, const std::string& url, const std::string& name);

// navigation.cpp
void watchNavigation(Window& window);

// probe.cpp: only in the test build.
void installProbe(Window& window);
/// A new web context; the test build's may carry a memory limit a test asked for.
WebKitWebContext* newWebContext();

}  // namespace velmora::shell::gtk
