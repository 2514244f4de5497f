// The test probe's part in the window. Built into the test programs only; the shipped program
// has no trace of it and reads no environment variable of ours.
#include <cstdio>

#include "backend.hpp"
#include "signal.hpp"

#ifdef VELMORA_TEST_PROBE_BUILD
#include "velmora/shell/probe.hpp"
#endif

namespace velmora::shell::gtk {

#ifdef VELMORA_TEST_PROBE_BUILD
void installProbe(Window& window) {
    const auto& options = window.backend->probeOptions();
    if (!options) return;
    WebKitUserContentManager* content = window.content.get();
    const std::string probeChannel(kProbeChannel);
    UserScriptPtr probe(
        webkit_user_script_new(probeScript(*options).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr));
    webkit_user_content_manager_add_script(content, probe.get());
    GtkBackend& backend = *window.backend;
    connectSignal<void(WebKitUserContentManager*, WebKitJavascriptResult*)>(
        backend, content, ("script-message-received::" + probeChannel).c_str(),
        [&backend](WebKitUserContentManager*, WebKitJavascriptResult* result) {
            JSCValue* value = webkit_javascript_result_get_js_value(result);
            if (!jsc_value_is_string(value)) return;
            GCharPtr text(jsc_value_to_string(value));
            backend.probeLine(text.get());
        });
    webkit_user_content_manager_register_script_message_handler(content, probeChannel.c_str());
}
#else
void installProbe(Window&) {}
#endif

}  // namespace velmora::shell::gtk
