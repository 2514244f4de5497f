// The script bridge: the top document's messages on the one channel. A message proves it comes
// from the bridge by the process's token; the command is checked before its arguments are
// looked at, and they are converted only for a handler that will take them.
#include <jsc/jsc.h>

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

// What the first half of a call answers when a handler is waiting for the arguments.
constexpr const char* kArgumentsWanted = "\x01arguments wanted";
constexpr std::size_t kMostPendingCalls = 64;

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

        // A call comes in two halves: the command alone, checked and refused before anything
        // of the arguments crosses; then, for a command that a handler will take, the
        // arguments as JSON text under the ticket the first half handed out.
        std::string command = stringProperty(message, "command");
        ArgumentsJson args;
        GObjectPtr<JSCValue> ticketValue(jsc_value_object_get_property(message, "ticket"));
        if (ticketValue && jsc_value_is_number(ticketValue.get())) {
            auto ticket = static_cast<std::uint64_t>(jsc_value_to_double(ticketValue.get()));
            auto pending = window->pendingCalls.find(ticket);
            if (pending == window->pendingCalls.end() || pending->second != command)
                return refuse(reply, Refusal::malformed);
            window->pendingCalls.erase(pending);
            GObjectPtr<JSCValue> json(jsc_value_object_get_property(message, "json"));
            if (!json || !jsc_value_is_string(json.get())) return refuse(reply, Refusal::malformed);
            std::string argsJson = stringProperty(message, "json");
            if (argsJson.empty()) argsJson = "{}";
            args = [argsJson]() -> Result<std::string> {
                if (argsJson.size() > kArgumentLimitBytes)
                    return Error{"command refused: the arguments are larger than " +
                                 std::to_string(kArgumentLimitBytes / (1024 * 1024)) + " MB"};
                return argsJson;
            };
        } else {
            args = []() -> Result<std::string> { return Error{kArgumentsWanted}; };
        }
        Result<std::string> outcome = window->host->invoke(command, args, caller);
        if (!outcome && outcome.error().message == kArgumentsWanted) {
            if (window->pendingCalls.size() >= kMostPendingCalls)
                window->pendingCalls.erase(window->pendingCalls.begin());
            std::uint64_t ticket = window->nextTicket++;
            window->pendingCalls.emplace(ticket, command);
            GObjectPtr<JSCValue> value(
                jsc_value_new_from_json(jsc_value_get_context(message),
                                        ("{\"ticket\":" + std::to_string(ticket) + "}").c_str()));
            webkit_script_message_reply_return_value(reply, value.get());
            return;
        }
        // What the native side made of the call, next to what the page saw of it.
        window->backend->probe([&] {
            return "{\"kind\":\"bridge-call\",\"key\":" + javascriptStringLiteral(command) +
                   ",\"ok\":" + (outcome ? "true" : "false") +
                   ",\"handlerCalls\":" + std::to_string(window->host->handlerCalls()) + "}";
        });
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
    WebKitUserScript* startFailure =
        webkit_user_script_new(startFailureScript().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
    webkit_user_content_manager_add_script(content, startFailure);
    webkit_user_script_unref(startFailure);
    WebKitUserScript* noServiceWorker =
        webkit_user_script_new(kNoServiceWorkerScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, noServiceWorker);
    webkit_user_script_unref(noServiceWorker);
    const std::string guardWorld(kLinkGuardWorld);
    WebKitUserScript* linkGuard = webkit_user_script_new_for_world(
        linkGuardScript().c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, guardWorld.c_str(), nullptr, nullptr);
    webkit_user_content_manager_add_script(content, linkGuard);
    webkit_user_script_unref(linkGuard);
    const std::string channel(kMessageChannel);
    g_signal_connect(content, ("script-message-with-reply-received::" + channel).c_str(),
                     G_CALLBACK(onBridgeMessage), &window);
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(
            content, channel.c_str(), nullptr))
        throw std::runtime_error("failed to register the script bridge");
}

}  // namespace velmora::shell::gtk
