/*
 * Drives Builder against FakeBackend. It registers plugins and app setup callbacks, builds an app
 * from an ApplicationContext, and runs it. FakeBackend's window list, event log, exit code and
 * failure strings let each test see when setup ran relative to window creation, and control how
 * the loop ends. Builds that fail return errors, while window creation failures surface only from
 * runLoop or run.
 */
#include <gtest/gtest.h>

#include "fake_backend.hpp"
#include "velmora/shell/shell.hpp"

namespace velmora::shell {
namespace {

using velmora::testing::FakeBackend;

// The setup callback records the plugin's name and how many windows exist at that moment, which
// shows whether it ran before or after window creation. The build is expected to succeed before
// its value is moved out.
PluginDescriptor recordingPlugin(const std::string& name, std::vector<std::string>& log,
                                 FakeBackend& backend) {
    auto built = PluginBuilder(name)
                     .setup([name, &log, &backend](App&, PluginApi api) {
                         log.push_back("setup " + std::string(api.name()) +
                                       " windows=" + std::to_string(backend.windows.size()));
                         return success();
                     })
                     .build();
    EXPECT_TRUE(built.ok());
    return std::move(built).value();
}

// The unlabelled config is expected to be created as "main". "later" has create set to false, so
// the backend log never shows it being created.
ApplicationContext oneWindow() {
    ApplicationContext context;
    WindowConfig main;
    WindowConfig later;
    later.label = "later";
    later.create = false;
    context.config.app.windows = {main, later};
    return context;
}

TEST(ShellBuilder, RefusesTheShellsReservedPluginNames) {
    EXPECT_FALSE(PluginBuilder("core").build().ok());
    EXPECT_FALSE(PluginBuilder(std::string(kShellName)).build().ok());
    // "core" and kShellName are refused, while a name that merely resembles them is accepted.
    EXPECT_TRUE(PluginBuilder("velmora-native").build().ok());
}

TEST(ShellBuilder, KeepsOnePluginPerName) {
    FakeBackend backend;
    std::vector<std::string> log;
    Builder builder(backend);
    builder.plugin(recordingPlugin("a", log, backend));
    builder.plugin(recordingPlugin("b", log, backend));
    // Registering "a" again replaces the earlier entry and moves it to the end, so the order
    // becomes b, a.
    builder.plugin(recordingPlugin("a", log, backend));
    ASSERT_EQ(builder.plugins().size(), 2u);
    EXPECT_EQ(builder.plugins()[0].name, "b");
    EXPECT_EQ(builder.plugins()[1].name, "a");
}

TEST(ShellBuilder, SetsUpCorePluginsThenOursBeforeAnyWindowAndTheAppAfterIt) {
    FakeBackend backend;
    std::vector<std::string> log;
    Builder builder(backend);
    builder.plugin(recordingPlugin("first", log, backend));
    builder.plugin(recordingPlugin("second", log, backend));
    builder.setup([&](App&) {
        log.push_back("app setup windows=" + std::to_string(backend.windows.size()));
        return success();
    });
    auto app = std::move(builder).build(oneWindow());
    ASSERT_TRUE(app.ok());
    std::vector<std::string> expectedPlugins = corePluginNames();
    expectedPlugins.insert(expectedPlugins.end(), {"first", "second"});
    EXPECT_EQ(app->initialisedPlugins(), expectedPlugins);
    // Plugin setup runs during build with zero windows: core plugins first, then registered
    // plugins in order. App setup has not run yet.
    EXPECT_EQ(log, (std::vector<std::string>{"setup first windows=0", "setup second windows=0"}));

    backend.exitCode = 7;
    auto ran = app->runLoop({});
    ASSERT_TRUE(ran.ok());
    EXPECT_EQ(*ran, 7);
    // App setup runs inside runLoop once "main" exists. runLoop returns the backend's exit code,
    // 7.
    EXPECT_EQ(log.back(), "app setup windows=1");
    EXPECT_EQ(backend.log, (std::vector<std::string>{"open window layer", "loop running",
                                                     "create window main", "loop ended"}));
}

TEST(ShellBuilder, AFailingWindowLayerOrPluginFailsTheBuild) {
    FakeBackend noDisplay;
    noDisplay.windowLayerFailure = "failed to open the display";
    auto refused = Builder(noDisplay).build(oneWindow());
    ASSERT_FALSE(refused.ok());
    // A failure to open the window layer is passed on as its message unchanged.
    EXPECT_EQ(refused.error().message, "failed to open the display");

    FakeBackend backend;
    Builder builder(backend);
    builder.plugin(
        PluginDescriptor{"broken", [](App&, PluginApi) -> Status { return Error{"no"}; }, {}});
    auto failed = std::move(builder).build(oneWindow());
    ASSERT_FALSE(failed.ok());
    // A plugin setup error is wrapped with the plugin's name.
    EXPECT_EQ(failed.error().message, "failed to set up plugin `broken`: no");

    FakeBackend clash;
    Builder clashing(clash);
    // The descriptor is built directly, bypassing PluginBuilder's name checks, yet building with
    // the name "window" still fails.
    clashing.plugin(PluginDescriptor{"window", [](App&, PluginApi) { return success(); }, {}});
    EXPECT_FALSE(std::move(clashing).build(oneWindow()).ok());
}

TEST(ShellBuilder, AWindowThatCannotBeCreatedIsAReadinessFailureAndTheAppSetupNeverRuns) {
    FakeBackend backend;
    backend.windowFailure = "no web view";
    bool setupRan = false;
    Builder builder(backend);
    builder.setup([&](App&) {
        setupRan = true;
        return success();
    });
    auto app = std::move(builder).build(oneWindow());
    // The build itself succeeds, and the window failure appears only when the loop runs.
    ASSERT_TRUE(app.ok());
    auto ran = app->runLoop({});
    ASSERT_FALSE(ran.ok());
    EXPECT_EQ(ran.error().message, "failed to create window `main`: no web view");
    EXPECT_FALSE(setupRan);
}

TEST(ShellBuilderDeathTest, RunEndsTheProcessWithTheLoopsCodeOr101) {
    // run ends the process itself, so each scenario runs in a death test.
    EXPECT_EXIT(
        {
            FakeBackend backend;
            backend.exitCode = 0;
            auto app = Builder(backend).build(oneWindow());
            std::move(app).value().run({});
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            FakeBackend backend;
            backend.windowFailure = "no web view";
            auto app = Builder(backend).build(oneWindow());
            std::move(app).value().run({});
        },
        ::testing::ExitedWithCode(101),
        "velmora-studio: failed to create window `main`: no web view");
}

}  // namespace
}  // namespace velmora::shell
