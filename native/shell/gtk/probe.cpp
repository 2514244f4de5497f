// The test probe's part in the window. Built into the test programs only; the shipped program
// has no trace of it and reads no environment variable of ours.
#include <cstdio>
#include <cstdlib>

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

// A test can give the web process a memory limit it is ended at, so that a page that needs
// too much ends as it would on a smaller machine with such a limit.
WebKitWebContext* newWebContext() {
    const char* limit = std::getenv("VELMORA_TEST_WEB_MEMORY_LIMIT_MB");
    const unsigned megabytes = limit ? static_cast<unsigned>(std::strtoul(limit, nullptr, 10)) : 0;
    if (megabytes == 0) return webkit_web_context_new();
    std::unique_ptr<WebKitMemoryPressureSettings, FreeWith<&webkit_memory_pressure_settings_free>>
        settings(webkit_memory_pressure_settings_new());
    webkit_memory_pressure_settings_set_memory_limit(settings.get(), megabytes);
    webkit_memory_pressure_settings_set_kill_threshold(settings.get(), 1.0);
    webkit_memory_pressure_settings_set_poll_interval(settings.get(), 0.2);
    return WEBKIT_WEB_CONTEXT(
        g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", settings.get(), nullptr));
}
#else
void installProbe(Window&) {}
WebKitWebContext* newWebContext() { return webkit_web_context_new(); }
#endif

}  // namespace velmora::shell::gtk
