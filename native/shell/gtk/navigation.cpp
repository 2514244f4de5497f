// Where the web view may go: the front end and its frames' empty documents, nothing else; no
// pop-ups; no printing; no navigation ever becomes a download. A dead web process gets the front
// end back, told why, or the window says why by itself.
#include <cstdio>

#include "backend.hpp"
#include "signal.hpp"
#include "velmora/shell/bridge_names.hpp"
#include "velmora/shell/page_end.hpp"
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

// A print dialog would hand the open document, unburned, to whatever printer or file the
// dialog offers; the product never prints, so a request from the page is only noted.
gboolean onPrint(WebKitWebView*, WebKitPrintOperation*) {
    std::fprintf(stderr, "velmora-studio: the page asked to print; refused\n");
    return TRUE;
}

PageEndReason reasonOf(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return PageEndReason::memoryLimit;
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            return PageEndReason::endedByShell;
        default:
            return PageEndReason::crashed;
    }
}

void loadFrontEndTelling(Window& window, PageEndNotice notice) {
    window.lastReload = g_get_monotonic_time();
    const std::string address = addressWithPageEndNotice(window.address, notice);
    webkit_web_view_load_uri(window.view, address.c_str());
}

// The web view is taken out of the window, kept, and put back when the user starts again:
// showing even a plain page needs a web process, and this one has just failed twice.
void showEndMessage(Window& window, PageEndNotice notice) {
    if (!window.widget || window.parkedView) return;
    GtkWidget* view = GTK_WIDGET(window.view);
    window.parkedView.reset(GTK_WIDGET(g_object_ref(view)));
    gtk_container_remove(GTK_CONTAINER(window.widget), view);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 16);
    gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
    gtk_container_set_border_width(GTK_CONTAINER(box), 32);
    const std::string text(pageEndMessage(notice));
    GtkWidget* message = gtk_label_new(text.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(message), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(message), 60);
    gtk_label_set_justify(GTK_LABEL(message), GTK_JUSTIFY_CENTER);
    GtkWidget* again = gtk_button_new_with_label("Start again");
    gtk_widget_set_halign(again, GTK_ALIGN_CENTER);
    gtk_box_pack_start(GTK_BOX(box), message, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), again, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window.widget), box);
    gtk_widget_show_all(box);
    gtk_widget_grab_focus(again);

    connectSignal<void(GtkButton*)>(
        *window.backend, again, "clicked", [&window, box, notice](GtkButton*) {
            if (!window.widget || !window.parkedView) return;
            gtk_widget_destroy(box);
            gtk_container_add(GTK_CONTAINER(window.widget), window.parkedView.get());
            window.parkedView.reset();
            gtk_widget_show_all(window.widget);
            loadFrontEndTelling(window, notice);
        });
    window.backend->probe([&] {
        return "{\"kind\":\"page-end-message\",\"text\":" +
               javascriptStringLiteral(gtk_label_get_text(GTK_LABEL(message))) + "}";
    });
}

void onWebProcessTerminated(Window& window, WebKitWebProcessTerminationReason reason) {
    std::fprintf(stderr, "velmora-studio: the web view's process ended (%s)\n",
                 reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit"
                 : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API   ? "ended by the shell"
                                                                    : "crashed");
    const PageEndStep step =
        pageEndStep(reasonOf(reason), window.lastReload, g_get_monotonic_time());
    switch (step.action) {
        case PageEndStep::Action::none:
            return;
        case PageEndStep::Action::reload:
            loadFrontEndTelling(window, step.notice);
            return;
        case PageEndStep::Action::giveUp:
            std::fprintf(stderr,
                         "velmora-studio: the page ended again right after its reload; the "
                         "window shows why instead\n");
            showEndMessage(window, step.notice);
            return;
    }
}

}  // namespace

void watchNavigation(Window& window) {
    GtkBackend& backend = *window.backend;
    connectSignal<gboolean(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType)>(
        backend, window.view, "decide-policy", &onDecidePolicy, {TRUE});
    connectSignal<GtkWidget*(WebKitWebView*, WebKitNavigationAction*)>(backend, window.view,
                                                                       "create", &onCreateWebView);
    connectSignal<gboolean(WebKitWebView*, WebKitPrintOperation*)>(backend, window.view, "print",
                                                                   &onPrint, {TRUE});
    connectSignal<void(WebKitWebView*, WebKitWebProcessTerminationReason)>(
        backend, window.view, "web-process-terminated",
        [&window](WebKitWebView*, WebKitWebProcessTerminationReason reason) {
            onWebProcessTerminated(window, reason);
        });
}

}  // namespace velmora::shell::gtk
