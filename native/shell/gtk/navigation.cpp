// Where the web view may go: the front end and its frames' empty documents, nothing else; no
// pop-ups; no navigation ever becomes a download. A dead web process gets the front end back.
#include <cstdio>

#include "backend.hpp"
#include "signal.hpp"
#include "velmora/shell/page_policy.hpp"

namespace velmora::shell::gtk {
namespace {

// Always decided here, never left to WebKit's default.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        // A document the view cannot show is not saved instead: only the page's own saves
        // write files.
        if (webkit_response_policy_decision_is_mime_type_supported(response))
            webkit_policy_decision_use(decision);
        else
            webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (mayNavigate(address ? address : "", type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION))
        webkit_policy_decision_use(decision);
    else
        webkit_policy_decision_ignore(decision);
    return TRUE;
}

GtkWidget* onCreateWebView(WebKitWebView*, WebKitNavigationAction*) { return nullptr; }

// A web process that dies (out of memory on a huge file, a crash) leaves a blank window; the
// front end is reloaded so that the user gets the start screen back. A process that dies again
// right after its reload is left alone rather than restarted in a loop.
void onWebProcessTerminated(Window& window, WebKitWebView* view,
                            WebKitWebProcessTerminationReason reason) {
    std::fprintf(stderr, "velmora-studio: the web view's process ended (%s)\n",
                 reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit"
                 : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API   ? "ended by the shell"
                                                                    : "crashed");
    gint64 now = g_get_monotonic_time();
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API ||
        now - window.lastReload < 10 * G_USEC_PER_SEC)
        return;
    window.lastReload = now;
    webkit_web_view_reload(view);
}

}  // namespace

void watchNavigation(Window& window) {
    GtkBackend& backend = *window.backend;
    connectSignal<gboolean(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType)>(
        backend, window.view, "decide-policy", &onDecidePolicy, {TRUE});
    connectSignal<GtkWidget*(WebKitWebView*, WebKitNavigationAction*)>(backend, window.view,
                                                                       "create", &onCreateWebView);
    connectSignal<void(WebKitWebView*, WebKitWebProcessTerminationReason)>(
        backend, window.view, "web-process-terminated",
        [&window](WebKitWebView* view, WebKitWebProcessTerminationReason reason) {
            onWebProcessTerminated(window, view, reason);
        });
}

}  // namespace velmora::shell::gtk
