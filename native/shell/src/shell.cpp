/*
 * Assembles the shell application. PluginBuilder describes a plugin and Builder collects plugins;
 * Builder::build puts the core plugins first and the registered ones after, then runs each setup
 * in that order. The resulting App owns a State that is also the window host, so each page command
 * from a window is routed through the command check and the plugin list to a handler. runLoop
 * creates the configured windows and runs the application setup inside the backend's loop. run
 * then ends the process with the loop's status.
 */
#include "velmora/shell/shell.hpp"

#include <algorithm>
#include <variant>

#include "velmora/shell/command_check.hpp"

namespace velmora::shell {

// Reserved names are checked here; the core plugin names are rejected separately in
// Builder::build.
bool isReservedPluginName(std::string_view name) { return name == "core" || name == kShellName; }

PluginBuilder::PluginBuilder(std::string name) {
    descriptor_.name = std::move(name);
    // A plugin that is never given a setup step gets one that succeeds and does nothing.
    descriptor_.setup = [](App&, PluginApi) { return success(); };
}

PluginBuilder& PluginBuilder::setup(PluginSetupStep step) {
    descriptor_.setup = std::move(step);
    return *this;
}

// On success the descriptor is moved out, so the builder is spent; a reserved name returns the
// error and leaves the descriptor in place.
Result<PluginDescriptor> PluginBuilder::build() {
    if (isReservedPluginName(descriptor_.name))
        return Error{"plugin name `" + descriptor_.name + "` is reserved by the shell"};
    return std::move(descriptor_);
}

// A function-local static, built on the first call and shared by every later call.
const std::vector<std::string>& corePluginNames() {
    static const std::vector<std::string> names = {"app",       "event", "image",   "menu",  "path",
                                                   "resources", "tray",  "webview", "window"};
    return names;
}

struct App::State final : WindowHost {
    Backend* backend = nullptr;
    ApplicationContext context;
    std::vector<PluginDescriptor> plugins;  // core plugins first, then the registered ones
    // Names of the plugins whose setup succeeded, in the order the setups ran.
    std::vector<std::string> initialised;
    AppSetupStep setup;
    // Counts calls handed to a handler; refused calls and calls whose arguments fail to produce
    // text are not counted.
    std::uint64_t handlerCallCount = 0;

    AssetReply serveAsset(std::string_view requestPath) const override {
        // Without an asset source, every request gets status 500 with an empty body.
        if (!context.assets) return AssetReply{500, "text/plain", {}};
        return context.assets->serve(requestPath);
    }

    // The plugin whose handler takes a call and the command it is handed, or the call's refusal.
    struct Route {
        const PluginDescriptor* plugin;
        std::string command;
    };
    // When the context carries no authority, refuseAll is given to checkCommand instead, and it
    // admits no command.
    std::variant<Route, Refusal> route(std::string_view command, const Caller& caller) const {
        struct RefuseAll final : CommandAuthority {
            bool admits(std::string_view, const Caller&) const override { return false; }
        };
        static const RefuseAll refuseAll;
        const CommandAuthority& authority = context.authority
                                                ? *context.authority
                                                : static_cast<const CommandAuthority&>(refuseAll);
        CheckOutcome outcome = checkCommand(command, caller, authority);
        if (auto* refusal = std::get_if<Refusal>(&outcome)) return *refusal;
        auto& dispatch = std::get<Dispatch>(outcome);
        // Names are unique in the list, because Builder::plugin replaces duplicates and
        // Builder::build rejects core names, so the first match is the only one.
        auto plugin = std::find_if(plugins.begin(), plugins.end(), [&](const PluginDescriptor& p) {
            return p.name == dispatch.plugin;
        });
        // An empty plugin name, an unknown plugin and a plugin without a handler are all refused
        // as not found.
        if (dispatch.plugin.empty() || plugin == plugins.end() || !plugin->handler)
            return Refusal::notFound;
        return Route{&*plugin, std::move(dispatch.command)};
    }

    // Applies the same routing as invoke without producing arguments or calling a handler.
    Status admit(std::string_view command, const Caller& caller) const override {
        auto routed = route(command, caller);
        if (auto* refusal = std::get_if<Refusal>(&routed))
            return Error{std::string(refusalText(*refusal))};
        return success();
    }

    using WindowHost::invoke;
    Result<std::string> invoke(std::string_view command, const ArgumentsJson& args,
                               const Caller& caller) override {
        auto routed = route(command, caller);
        if (auto* refusal = std::get_if<Refusal>(&routed))
            return Error{std::string(refusalText(*refusal))};
        const Route& to = std::get<Route>(routed);
        // Arguments are produced only after routing succeeds, so a refused call never evaluates
        // them.
        Result<std::string> argsJson = args();
        if (!argsJson) return argsJson.error();
        ++handlerCallCount;
        // An empty reply from the handler is reported with the same not-found text as an unknown
        // plugin.
        if (auto reply = to.plugin->handler(to.command, *argsJson)) return std::move(*reply);
        return Error{std::string(refusalText(Refusal::notFound))};
    }

    std::uint64_t handlerCalls() const override { return handlerCallCount; }
};

App::App(std::unique_ptr<State> state) : state_(std::move(state)) {}
App::App(App&&) noexcept = default;
App& App::operator=(App&&) noexcept = default;
App::~App() = default;

const ApplicationContext& App::context() const { return state_->context; }
const std::vector<std::string>& App::initialisedPlugins() const { return state_->initialised; }

// Until setup is given, the application setup step succeeds and does nothing.
Builder::Builder(Backend& backend) : backend_(&backend), setup_([](App&) { return success(); }) {}

Builder& Builder::plugin(PluginDescriptor descriptor) {
    // Registering a name again drops the earlier descriptor, and the new one moves to the end of
    // the order.
    std::erase_if(plugins_, [&](const PluginDescriptor& p) { return p.name == descriptor.name; });
    plugins_.push_back(std::move(descriptor));
    return *this;
}

Builder& Builder::setup(AppSetupStep step) {
    setup_ = std::move(step);
    return *this;
}

// The window layer opens first, so if it fails no plugin setup runs.
Result<App> Builder::build(ApplicationContext context) && {
    if (Status opened = backend_->openWindowLayer(); !opened) return opened.error();

    auto state = std::make_unique<App::State>();
    state->backend = backend_;
    state->context = std::move(context);
    state->setup = std::move(setup_);
    // Core plugins get a setup that does nothing, so their names lead initialised in this list's
    // order.
    for (const std::string& name : corePluginNames())
        state->plugins.push_back(
            PluginDescriptor{name, [](App&, PluginApi) { return success(); }, {}});
    for (PluginDescriptor& plugin : plugins_) {
        // This check also catches descriptors not made by PluginBuilder::build, and it covers the
        // core names as well as the reserved ones.
        if (isReservedPluginName(plugin.name) ||
            std::find(corePluginNames().begin(), corePluginNames().end(), plugin.name) !=
                corePluginNames().end())
            return Error{"plugin name `" + plugin.name + "` collides with one of the shell's own"};
        state->plugins.push_back(std::move(plugin));
    }

    // State moves into the App before the setups run, so each setup receives the App it belongs
    // to; if a setup fails, that App is destroyed on return.
    App app(std::move(state));
    for (const PluginDescriptor& plugin : app.state_->plugins) {
        // Setups stop at the first failure, and its message is prefixed with that plugin's name.
        if (Status ran = plugin.setup(app, PluginApi(plugin.name)); !ran)
            return Error{"failed to set up plugin `" + plugin.name + "`: " + ran.error().message};
        app.state_->initialised.push_back(plugin.name);
    }
    return app;
}

Result<int> App::runLoop(EventCallback callback) {
    State& state = *state_;
    // Inside the backend's loop, windows are created in configuration order with State as their
    // host, then the application setup runs, then ready is sent. Any error here goes back to the
    // backend's runLoop.
    return state.backend->runLoop([this, &state, &callback]() -> Status {
        for (const WindowConfig& window : state.context.config.app.windows) {
            // Windows whose create flag is unset are not made here.
            if (!window.create) continue;
            if (Status created =
                    state.backend->createWindow(window, state.context.defaultWindowIcon, state);
                !created)
                return Error{"failed to create window `" + window.label +
                             "`: " + created.error().message};
        }
        if (Status ran = state.setup(*this); !ran)
            return Error{"application setup failed: " + ran.error().message};
        if (callback) callback(RunEvent{RunEvent::Kind::ready});
        return success();
    });
}

void App::run(EventCallback callback) && {
    Result<int> outcome = runLoop(callback);
    // A loop failure ends the process through fatalError, so the exit event is sent only after a
    // successful loop.
    if (!outcome) fatalError(outcome.error().message);
    if (callback) callback(RunEvent{RunEvent::Kind::exit});
    // The loop's integer result becomes the process exit status.
    endProcess(*outcome);
}

}  // namespace velmora::shell
