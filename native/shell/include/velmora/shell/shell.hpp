// The desktop shell as the start-up code sees it: plugins with setup steps, a builder, the built
// application and its run. The platform work (window layer, windows, web views, the event loop)
// sits behind `Backend`; one implementation per platform.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/shell/context.hpp"
#include "velmora/shell/process_end.hpp"
#include "velmora/shell/result.hpp"

namespace velmora::shell {

class App;

/// What a plugin's setup step is handed besides the application; dropping it releases it.
class PluginApi {
public:
    explicit PluginApi(std::string name) : name_(std::move(name)) {}
    std::string_view name() const { return name_; }

private:
    std::string name_;
};

using PluginSetupStep = std::function<Status(App&, PluginApi)>;
using AppSetupStep = std::function<Status(App&)>;

/// A plugin's answer to one command: nothing when it handles no such command, otherwise the reply
/// as JSON text or an error.
using CommandHandler = std::function<std::optional<Result<std::string>>(std::string_view command,
                                                                        std::string_view argsJson)>;

struct PluginDescriptor {
    std::string name;
    PluginSetupStep setup;
    CommandHandler handler;  // empty: the default, which accepts no command
};

/// Names the shell keeps for its own plugins.
bool isReservedPluginName(std::string_view name);

class PluginBuilder {
public:
    explicit PluginBuilder(std::string name);
    PluginBuilder& setup(PluginSetupStep step);
    /// Refused for a reserved name.
    Result<PluginDescriptor> build();

private:
    PluginDescriptor descriptor_;
};

struct RunEvent {
    enum class Kind { ready, exitRequested, exit } kind;
};
using EventCallback = std::function<void(const RunEvent&)>;

/// Produces a call's arguments as JSON text, or the reason they cannot be had.
using ArgumentsJson = std::function<Result<std::string>()>;

/// What a window's web view asks of the application while it runs.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    virtual AssetReply serveAsset(std::string_view requestPath) const = 0;
    /// Whether a call of `command` would reach a handler: success, or the text the call is
    /// refused with. Nothing of the arguments is looked at.
    virtual Status admit(std::string_view command, const Caller& caller) const = 0;
    /// The JSON reply of an admitted, handled command, or the text the call rejects with. The
    /// arguments are converted only once a handler is about to get them; a conversion that
    /// fails (too large, not copyable) is the call's rejection.
    virtual Result<std::string> invoke(std::string_view command, const ArgumentsJson& args,
                                       const Caller& caller) = 0;
    Result<std::string> invoke(std::string_view command, std::string_view argsJson,
                               const Caller& caller) {
        return invoke(
            command, [argsJson]() -> Result<std::string> { return std::string(argsJson); }, caller);
    }
    /// How many calls have reached a plugin's handler so far, whatever it answered. The test
    /// probe reports it, so that a desktop test can show a refused call ran none of our code.
    virtual std::uint64_t handlerCalls() const = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    /// Opens the window system; failing here fails the build.
    virtual Status openWindowLayer() = 0;
    /// Called inside the running loop.
    virtual Status createWindow(const WindowConfig& window, const std::optional<RgbaImage>& icon,
                                WindowHost& host) = 0;
    /// Runs the loop, calling `onReady` once it is running; a failed `onReady` or an error escaping
    /// a callback stops the loop and comes back as the error. Otherwise the loop's exit code.
    virtual Result<int> runLoop(const std::function<Status()>& onReady) = 0;
};

/// The shell's own plugins; they answer no command here.
const std::vector<std::string>& corePluginNames();

class Builder {
public:
    explicit Builder(Backend& backend);
    /// A plugin of the same name already registered is dropped first.
    Builder& plugin(PluginDescriptor descriptor);
    Builder& setup(AppSetupStep step);
    const std::vector<PluginDescriptor>& plugins() const { return plugins_; }

    /// Opens the window layer, registers the core plugins, then runs every plugin's setup step
    /// in registration order.
    Result<App> build(ApplicationContext context) &&;

private:
    Backend* backend_;
    std::vector<PluginDescriptor> plugins_;
    AppSetupStep setup_;
};

class App {
public:
    App(App&&) noexcept;
    App& operator=(App&&) noexcept;
    ~App();

    /// Creates the windows marked for creation once the loop runs, then runs the application's
    /// setup step; ends the process with the loop's exit code, or with status 101 after
    /// reporting a failure.
    [[noreturn]] void run(EventCallback callback) &&;

    /// The loop's outcome without ending the process.
    Result<int> runLoop(EventCallback callback);

    const ApplicationContext& context() const;
    const std::vector<std::string>& initialisedPlugins() const;

private:
    friend class Builder;
    struct State;
    explicit App(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace velmora::shell
