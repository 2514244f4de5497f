// The script bridge: the top document's messages on the one channel. A message proves it comes
// from the bridge by the process's token; the command is checked before its arguments are
// looked at, and they are converted only for a handler that will take them.
#include <jsc/jsc.h>

#include <cmath>

#include "backend.hpp"
#include "velmora/shell/bridge_names.hpp"
#include "velmora/shell/command_check.hpp"
#include "velmora/shell/page_policy.hpp"

namespace velmora::shell::gtk {
namespace {

// The JavaScript bridge code in the top frame only; frames get the service-worker stub alone.
// WebKit offers the service worker API on the local scheme and then rejects every
// registration, leaving an unhandled rejection in the page. Everything is served from the
// program itself, so there is nothing for a worker to keep offline: the page is told plainly
// that there are none, and its registration script does nothing.
constexpr const char* kNoServiceWorkerScript =
    "try { delete Navigator.prototype.serviceWorker; } catch (error) { void error; }";

std::string stringProperty(JSCValue* object, const char* name) {
    GObjectPtr<JSCValue> property(jsc_value_object_get_property(object, name));
    if (!property || !jsc_value_is_string(property.get())) return {};
    GCharPtr text(jsc_value_to_string(property.get()));
    return text ? text.get() : "";
}

double lengthOf(JSCValue* value) {
    GObjectPtr<JSCValue> length(jsc_value_object_get_property(value, "length"));
    if (!length || !jsc_value_is_number(length.get())) return 0;
    double count = jsc_value_to_double(length.get());
    return std::isfinite(count) && count > 0 ? count : 0;
}

// A lower bound of the arguments' size as JSON, walked without recursion; nothing when they
// are within the limit.
std::optional<std::string> tooLargeOrTooDeep(JSCValue* root) {
    const std::string tooLarge = "command refused: the arguments are larger than " +
                                 std::to_string(kArgumentLimitBytes / (1024 * 1024)) + " MB";
    std::vector<std::pair<GObjectPtr<JSCValue>, int>> pending;
    pending.emplace_back(GObjectPtr<JSCValue>(JSC_VALUE(g_object_ref(root))), 0);
    double size = 0;
    while (!pending.empty()) {
        auto [value, depth] = std::move(pending.back());
        pending.pop_back();
        if (depth > 1000) return "command refused: the arguments cannot be copied (nested too deeply)";
        JSCValue* v = value.get();
        if (jsc_value_is_string(v)) {
            size += lengthOf(v) + 2;
        } else if (jsc_value_is_typed_array(v)) {
            size += static_cast<double>(jsc_value_typed_array_get_size(v)) * 4;
        } else if (jsc_value_is_array_buffer(v)) {
            size += static_cast<double>(jsc_value_array_buffer_get_size(v)) * 4;
        } else if (jsc_value_is_object(v)) {
            if (jsc_value_is_array(v)) size += lengthOf(v) * 5;
            if (size > kArgumentLimitBytes) return tooLarge;
            gchar** names = jsc_value_object_enumerate_properties(v);
            for (gchar** name = names; name && *name; ++name) {
                size += std::char_traits<char>::length(*name) + 4;
                pending.emplace_back(GObjectPtr<JSCValue>(jsc_value_object_get_property(v, *name)),
                                     depth + 1);
            }
            g_strfreev(names);
        } else {
            size += 5;
        }
        if (size > kArgumentLimitBytes) return tooLarge;
    }
    return std::nullopt;
}

void refuse(WebKitScriptMessageReply* reply, Refusal refusal) {
    webkit_script_message_reply_return_error_message(reply,
                                                     std::string(refusalText(refusal)).c_str());
}

gboolean onBridgeMessage(WebKitUserContentManager*, JSCValue* message,
                         WebKitScriptMessageReply* reply, gpointer data) {
    auto* window = static_cast<Window*>(data);
    window->backend->guarded([&] {
        if (!jsc_value_is_object(message)) return refuse(reply, Refusal::malformed);
        // Frames reach the channel too; only the top document's bridge knows the token.
        if (!tokensMatch(window->backend->bridgeToken(), stringProperty(message, "token")))
            return refuse(reply, Refusal::foreignOrigin);
        const char* address = window->view ? webkit_web_view_get_uri(window->view) : nullptr;
        Caller caller = callerFromPageAddress(address ? address : "", window->label, window->label);
        if (!isLocalOrigin(caller)) return refuse(reply, Refusal::foreignOrigin);

        switch (messageKindOf(stringProperty(message, "kind"))) {
            case MessageKind::save: {
                std::string url = stringProperty(message, "url");
                if (isPageSaveAddress(url))
                    startPageSave(*window, url, stringProperty(message, "name"));
                GObjectPtr<JSCValue> nothing(jsc_value_new_null(jsc_value_get_context(message)));
                webkit_script_message_reply_return_value(reply, nothing.get());
                return;
            }
            case MessageKind::unknown:
                return refuse(reply, Refusal::malformed);
            case MessageKind::invoke:
                break;
        }

        std::string command = stringProperty(message, "command");
        ArgumentsJson args = [message]() -> Result<std::string> {
            GObjectPtr<JSCValue> value(jsc_value_object_get_property(message, "args"));
            if (!value || jsc_value_is_undefined(value.get())) return std::string("{}");
            if (auto refused = tooLargeOrTooDeep(value.get())) return Error{*refused};
            GCharPtr json(jsc_value_to_json(value.get(), 0));
            if (!json) return Error{"command refused: the arguments cannot be copied"};
            return std::string(json.get());
        };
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

}  // namespace

void installBridge(Window& window) {
    WebKitUserContentManager* content = window.content.get();
    // Only documents of the local origin get the bridge.
    const std::string local = std::string(kLocalOrigin) + "/*";
    const char* allowed[] = {local.c_str(), nullptr};
    WebKitUserScript* bridge = webkit_user_script_new(
        bridgeScript(window.backend->bridgeToken()).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
    webkit_user_content_manager_add_script(content, bridge);
    webkit_user_script_unref(bridge);
    WebKitUserScript* noServiceWorker =
        webkit_user_script_new(kNoServiceWorkerScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, noServiceWorker);
    webkit_user_script_unref(noServiceWorker);
    const std::string channel(kMessageChannel);
    g_signal_connect(content, ("script-message-with-reply-received::" + channel).c_str(),
                     G_CALLBACK(onBridgeMessage), &window);
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(
            content, channel.c_str(), nullptr))
        throw std::runtime_error("failed to register the script bridge");
}

}  // namespace velmora::shell::gtk
