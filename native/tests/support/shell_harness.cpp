// The real start-up and shell with the front end served from a folder named by
// VELMORA_HARNESS_DIR: for desktop tests of the shell itself with fixture pages. Beside the
// native plugin it registers a test plugin, "velmora-test", whose one granted command "echo"
// answers with what the page sent, so that a desktop test can follow arguments all the way to a
// handler; the shipped program has no such plugin and no command that reaches a handler.
#include <cstdlib>

#include "application_context.hpp"
#include "directory_assets.hpp"
#include "startup.hpp"

namespace {

using namespace velmora;

constexpr std::string_view kEchoKey = "plugin:velmora-test|echo";

class WithEcho final : public shell::CommandAuthority {
public:
    explicit WithEcho(std::unique_ptr<shell::CommandAuthority> shipped)
        : shipped_(std::move(shipped)) {}
    bool admits(std::string_view key, const shell::Caller& caller) const override {
        if (key == kEchoKey) return caller.scheme == "velmora" && caller.host == "localhost";
        return shipped_ && shipped_->admits(key, caller);
    }

private:
    std::unique_ptr<shell::CommandAuthority> shipped_;
};

class HarnessShell final : public StartupShell {
public:
    explicit HarnessShell(std::unique_ptr<StartupShell> real) : real_(std::move(real)) {}
    void createBuilder() override { real_->createBuilder(); }
    void registerPlugin(shell::PluginDescriptor plugin) override {
        real_->registerPlugin(std::move(plugin));
        real_->registerPlugin(shell::PluginDescriptor{
            "velmora-test", [](shell::App&, shell::PluginApi) { return shell::success(); },
            [](std::string_view command,
               std::string_view args) -> std::optional<shell::Result<std::string>> {
                if (command != "echo") return std::nullopt;
                return shell::Result<std::string>("{\"bytes\":" + std::to_string(args.size()) +
                                                  ",\"args\":" + std::string(args) + "}");
            }});
    }
    void setAppSetupStep(shell::AppSetupStep step) override {
        real_->setAppSetupStep(std::move(step));
    }
    shell::Status build(shell::ApplicationContext context) override {
        context.authority = std::make_unique<WithEcho>(std::move(context.authority));
        return real_->build(std::move(context));
    }
    void run(shell::EventCallback callback) override { real_->run(std::move(callback)); }

private:
    std::unique_ptr<StartupShell> real_;
};

}  // namespace

int main() {
    velmora::prepareProcess();
    velmora::runAsMain([] {
        static const velmora::assets::EmbeddedAssets none{};
        HarnessShell shell(velmora::makeDesktopShell());
        velmora::runShellWith(shell, none, [](const velmora::assets::EmbeddedAssets&) {
            const char* folder = std::getenv("VELMORA_HARNESS_DIR");
            return velmora::buildContext(
                velmora::compiledInInputs(),
                velmora::testing::makeDirectoryAssets(folder ? folder : "."));
        });
    });
}
