/*
 * Adapts the GTK backend to the start-up sequence. One Builder is created, receives the plugin and
 * the setup step, and is consumed by build, which leaves an App behind for run.
 */
#include <optional>

#include "startup.hpp"
#include "velmora/shell/gtk_backend.hpp"

namespace velmora {
namespace {

class DesktopShell final : public StartupShell {
public:
    DesktopShell() : backend_(shell::makeGtkBackend()) {}

    // registerPlugin and setAppSetupStep dereference builder_, so createBuilder must come first
    // and build must not have run yet.
    void createBuilder() override { builder_.emplace(*backend_); }
    void registerPlugin(shell::PluginDescriptor plugin) override {
        builder_->plugin(std::move(plugin));
    }
    void setAppSetupStep(shell::AppSetupStep step) override { builder_->setup(std::move(step)); }

    shell::Status build(shell::ApplicationContext context) override {
        shell::Result<shell::App> app = std::move(*builder_).build(std::move(context));
        // The builder is reset whether build succeeded or failed, so only one build attempt is
        // possible.
        builder_.reset();
        if (!app) return app.error();
        app_.emplace(std::move(app).value());
        return shell::success();
    }

    // Requires a successful build; the App is moved from, and run does not return.
    void run(shell::EventCallback callback) override { std::move(*app_).run(std::move(callback)); }

private:
    std::unique_ptr<shell::Backend> backend_;
    std::optional<shell::Builder> builder_;
    std::optional<shell::App> app_;
};

}  // namespace

std::unique_ptr<StartupShell> makeDesktopShell() { return std::make_unique<DesktopShell>(); }

}  // namespace velmora
