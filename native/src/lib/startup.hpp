// Process start-up: assemble the shell, have the application context built on its own thread,
// build the shell and run it. Every failure ends the process with status 101.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "velmora/assets.hpp"
#include "velmora/shell/shell.hpp"

namespace velmora {

inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
inline constexpr std::string_view kContextThreadName = "velmora-context";  // Linux allows 15 bytes
inline constexpr std::string_view kThreadFailure = "unable to create thread with 8MiB stack";
inline constexpr std::string_view kContextFailureLine =
    "the generated application context failed during its creation";
inline constexpr std::string_view kBuildFailure =
    "an error occurred while building the application";

using ContextBuilder = shell::ApplicationContext (*)(const assets::EmbeddedAssets&);

/// The shell operations start-up calls, in the order it calls them.
class StartupShell {
public:
    virtual ~StartupShell() = default;
    virtual void createBuilder() = 0;
    virtual void registerPlugin(shell::PluginDescriptor plugin) = 0;
    virtual void setAppSetupStep(shell::AppSetupStep step) = 0;
    virtual shell::Status build(shell::ApplicationContext context) = 0;
    [[noreturn]] virtual void run(shell::EventCallback callback) = 0;
};

/// The desktop shell on this platform.
std::unique_ptr<StartupShell> makeDesktopShell();

/// The context creation thread's outcome: the context, or nothing when its body failed (the
/// failure has been reported). Ends the process when the thread cannot be created.
std::optional<shell::ApplicationContext> buildContextOnOwnThread(
    const assets::EmbeddedAssets& assets, ContextBuilder build);

[[noreturn]] void runShellWith(StartupShell& shell, const assets::EmbeddedAssets& assets,
                               ContextBuilder build);

[[noreturn]] void runShell();
void hostMain();
shell::Status appSetupHook(shell::App& app);

/// The runtime's part before `hostMain`: running out of memory aborts the process.
void prepareProcess();

/// The runtime's main wrapper: runs `body`, and turns anything thrown out of it into the one
/// fatal end (a line on standard error, status 101).
[[noreturn]] void runAsMain(void (*body)());

inline constexpr std::string_view kEscapedErrorLine = "fatal error: ";

}  // namespace velmora
