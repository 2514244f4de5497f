// The script bridge: the top document's messages on the one channel. A message proves it comes
// from the bridge by the process's token; the command is checked before its arguments are
// looked at, and they are converted only for a handler that will take them.
#include <jsc/jsc.h>

#include "backend.hpp"
#include "signal.hpp"
#include "velmora/shell/bridge_names.hpp"
#include "velmora/shell/call_admission.hpp"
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

// The whole text, NULs included: a C string would end at the first one.
std::string stringProperty(JSCValue* object, const char* name) {
    GObjectPtr<JSCValue> property(jsc_value_object_get_property(object, name));
    if (!property || !jsc_value_is_string(property.get())) return {};
    GBytesPtr bytes(jsc_value_to_string_as_bytes(property.get()));
    if (!bytes) return {};
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    return data ? std::string(data, size) : std::string();
}

void refuse(WebKitScriptMessageReply* reply, Refusal refusal) {
    webkit_script_message_reply_return_error_message(reply,
                                                     std::string(refusalText(refusal)).c_str());
}

CallMessage callMessageOf(JSCValue* message) {
    CallMessage call{stringProperty(message, "command"), std::nullopt, std::nullopt};
    GObjectPtr<JSCValue> ticket(jsc_value_object_get_property(message, "ticket"));
    if (ticket && jsc_value_is_number(ticket.get()))
        call.ticket = jsc_value_to_double(ticket.get());
    GObjectPtr<JSCValue> json(jsc_value_object_get_property(message, "json"));
    if (json && jsc_value_is_string(json.get()))
        call.argumentsJson = stringProperty(message, "json");
    return call;
}

void deliver(Window& window, JSCValue* message, WebKitScriptMessageReply* reply,
             const std::string& command, const CallAnswer& answer) {
    JSCContext* context = jsc_value_get_context(message);
    if (auto* ticket = std::get_if<CallTicket>(&answer)) {
        GObjectPtr<JSCValue> value(jsc_value_new_from_json(
            context, ("{\"ticket\":" + std::to_string(ticket->ticket) + "}").c_str()));
        webkit_script_message_reply_return_value(reply, value.get());
        return;
    }
    // What the native side made of the call, next to what the page saw of it.
    const bool replied = std::holds_alternative<CallReply>(answer);
    window.backend->probe([&] {
        return "{\"kind\":\"bridge-call\",\"key\":" + javascriptStringLiteral(command) +
               ",\"ok\":" + (replied ? "true" : "false") +
               ",\"handlerCalls\":" + std::to_string(window.host->handlerCalls()) + "}";
    });
    if (auto* refused = std::get_if<CallRefused>(&answer)) {
        webkit_script_message_reply_return_error_message(reply, refused->message.c_str());
        return;
    }
    GObjectPtr<JSCValue> value(
        jsc_value_new_from_json(context, std::get<CallReply>(answer).json.c_str()));
    if (!value) {
        webkit_script_message_reply_return_error_message(reply, "the reply is not valid JSON");
        return;
    }
    webkit_script_message_reply_return_value(reply, value.get());
}

void answerSave(Window& window, JSCValue* message, WebKitScriptMessageReply* reply) {
    std::string url = stringProperty(message, "url");
    if (isPageSaveAddress(url)) startPageSave(window, url, stringProperty(message, "name"));
    GObjectPtr<JSCValue> nothing(jsc_value_new_null(jsc_value_get_context(message)));
    webkit_script_message_reply_return_value(reply, nothing.get());
}

void onBridgeMessage(Window& window, JSCValue* message, WebKitScriptMessageReply* reply) {
    if (!jsc_value_is_object(message)) return refuse(reply, Refusal::malformed);
    // Frames reach the channel too; only the top document's bridge knows the token.
    if (!tokensMatch(window.backend->bridgeToken(), stringProperty(message, "token")))
        return refuse(reply, Refusal::foreignOrigin);
    const char* address = window.view ? webkit_web_view_get_uri(window.view) : nullptr;
    Caller caller = callerFromPageAddress(address ? address : "", window.label, window.label);
    if (!isLocalOrigin(caller)) return refuse(reply, Refusal::foreignOrigin);

    switch (messageKindOf(stringProperty(message, "kind"))) {
        case MessageKind::save:
            answerSave(window, message, reply);
            break;
        case MessageKind::unknown:
            refuse(reply, Refusal::malformed);
            break;
        case MessageKind::invoke: {
            CallMessage call = callMessageOf(message);
            CallAnswer answer = window.calls.answer(call, *window.host, caller);
            deliver(window, message, reply, call.command, answer);
            break;
        }
    }
}

// Every script at document start; `world` names a script world of its own, or is empty.
void addScript(WebKitUserContentManager* content, const std::string& source,
               WebKitUserContentInjectedFrames frames, const char* const* allowed,
               const std::string& world = {}) {
    UserScriptPtr script(
        world.empty()
            ? webkit_user_script_new(source.c_str(), frames,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr)
            : webkit_user_script_new_for_world(source.c_str(), frames,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                               world.c_str(), allowed, nullptr));
    webkit_user_content_manager_add_script(content, script.get());
}

}  // namespace

void installBridge(Window& window) {
    WebKitUserContentManager* content = window.content.get();
    // Only documents of the local origin get the bridge.
    const std::string local = std::string(kLocalOrigin) + "/*";
    const char* allowed[] = {local.c_str(), nullptr};
    addScript(content, bridgeScript(window.backend->bridgeToken()),
              WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, allowed);
    addScript(content, startFailureScript(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, allowed);
    addScript(content, kNoServiceWorkerScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, nullptr);
    addScript(content, linkGuardScript(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, nullptr,
              std::string(kLinkGuardWorld));
    const std::string channel(kMessageChannel);
    connectSignal<gboolean(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*)>(
        *window.backend, content, ("script-message-with-reply-received::" + channel).c_str(),
        [&window](WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply) {
            onBridgeMessage(window, message, reply);
            return TRUE;
        },
        {TRUE});
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(
            content, channel.c_str(), nullptr))
        throw std::runtime_error("failed to register the script bridge");
}

}  // namespace velmora::shell::gtk
