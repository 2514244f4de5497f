// Callbacks as C++ callables whose lifetime GLib owns: the callable is the connection's data and
// the closure's destroy notify deletes it, when the handler is disconnected or its object goes.
// Every call runs inside the backend's guard, so nothing thrown unwinds through GTK's C frames.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "backend.hpp"

namespace velmora::shell::gtk {

template <class Signature>
class SignalHandler;

template <class Return, class... Args>
class SignalHandler<Return(Args...)> {
public:
    // What the handler answers when its body throws: the loop is ending by then, and the answer
    // must still be the safe one (a policy decision taken, not handed to WebKit's default).
    struct Fallback {
        std::conditional_t<std::is_void_v<Return>, bool, Return> value{};
    };

    SignalHandler(GtkBackend& backend, std::function<Return(Args...)> body, Fallback fallback)
        : backend_(&backend), body_(std::move(body)), fallback_(fallback) {}

    static Return call(Args... args, gpointer data) {
        auto* self = static_cast<SignalHandler*>(data);
        if constexpr (std::is_void_v<Return>) {
            self->backend_->guarded([&] { self->body_(args...); });
        } else {
            Return answer = self->fallback_.value;
            self->backend_->guarded([&] { answer = self->body_(args...); });
            return answer;
        }
    }

    static void destroy(gpointer data, GClosure*) { delete static_cast<SignalHandler*>(data); }

private:
    GtkBackend* backend_;
    std::function<Return(Args...)> body_;
    Fallback fallback_;
};

/// Connects `body` to `signal` of `instance`; `Signature` is the signal's C signature without the
/// trailing user data, its first parameter the instance.
template <class Signature, class Body>
gulong connectSignal(GtkBackend& backend, gpointer instance, const char* signal, Body&& body,
                     typename SignalHandler<Signature>::Fallback fallback = {}) {
    using Handler = SignalHandler<Signature>;
    auto* handler = new Handler(backend, std::forward<Body>(body), fallback);
    return g_signal_connect_data(instance, signal, reinterpret_cast<GCallback>(&Handler::call),
                                 handler, &Handler::destroy, GConnectFlags{});
}

/// Runs `body` once after `milliseconds`, inside the guard; GLib owns it until then.
inline void runLater(GtkBackend& backend, unsigned milliseconds, std::function<void()> body) {
    struct Later {
        GtkBackend* backend;
        std::function<void()> body;
    };
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, milliseconds,
        [](gpointer data) -> gboolean {
            auto* later = static_cast<Later*>(data);
            later->backend->guarded(later->body);
            return G_SOURCE_REMOVE;
        },
        new Later{&backend, std::move(body)},
        [](gpointer data) { delete static_cast<Later*>(data); });
}

}  // namespace velmora::shell::gtk
