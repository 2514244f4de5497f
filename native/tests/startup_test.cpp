/*
 * Drives the startup sequence through runShellWith against a shell double that prints each call to
 * standard error, so death tests in child processes can match the exact call order and exit code
 * with anchored patterns. The context builders passed in stand in for the generated context: one
 * reports the name of the thread it runs on, one throws, and one measures its thread's stack.
 * Other tests check the end-of-process path, the native plugin's descriptor, and that the context
 * thread keeps an 8 MiB stack and its name even when the default stack limit is small.
 */
#include "startup.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>

#include "native_plugin.hpp"
#include "velmora/shell/process_end.hpp"

namespace velmora {
namespace {

// Empty asset table shared by every test; none of the builders here read it.
const assets::EmbeddedAssets kNoAssets{};

// Writes every call to standard error, which the death tests read back in order.
class RecordingShell final : public StartupShell {
public:
    // Called from setAppSetupStep after that step is printed, which is the last recorded call
    // before the context is built, so a test can change process limits at exactly that point.
    std::function<void()> beforeThread;
    // When set, build returns this text as an error, and the test expects the process to end with
    // 101 before run is reached.
    std::optional<std::string> buildFailure;

    void createBuilder() override { say("create builder"); }
    void registerPlugin(shell::PluginDescriptor plugin) override {
        say("register plugin " + plugin.name);
        plugin_ = std::move(plugin);
    }
    void setAppSetupStep(shell::AppSetupStep step) override {
        // The step is printed as appSetupHook only when the std::function wraps that exact plain
        // function pointer; a lambda or any other callable prints other.
        auto* target = step.target<shell::Status (*)(shell::App&)>();
        say(std::string("set app setup step ") +
            (target && *target == &appSetupHook ? "appSetupHook" : "other"));
        if (beforeThread) beforeThread();
    }
    shell::Status build(shell::ApplicationContext context) override {
        say("build with " + std::to_string(context.config.app.windows.size()) + " window(s)");
        if (buildFailure) return shell::Error{*buildFailure};
        return shell::success();
    }
    void run(shell::EventCallback callback) override {
        say("run");
        callback(shell::RunEvent{shell::RunEvent::Kind::ready});
        // Exits with 0 right after the ready event, so EXPECT_EXIT sees a clean end and run never
        // returns.
        std::exit(0);
    }

private:
    static void say(const std::string& line) { std::fprintf(stderr, "[%s]\n", line.c_str()); }
    std::optional<shell::PluginDescriptor> plugin_;
};

// Prints the current thread's name (at most 15 characters plus terminator) and returns a context
// with one default window, so build reports 1 window(s).
shell::ApplicationContext namingContext(const assets::EmbeddedAssets&) {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    std::fprintf(stderr, "[context built on %s]\n", name);
    shell::ApplicationContext context;
    context.config.app.windows.emplace_back();
    return context;
}

shell::ApplicationContext failingContext(const assets::EmbeddedAssets&) {
    // The test expects this text reprinted after "thread 'velmora-context' failed:", followed by a
    // line naming the failed context creation and no build line.
    throw std::runtime_error("called `Result::unwrap()` on an `Err` value: empty host");
}

// The ^ and $ anchors require exactly these six lines on standard error, in this order, with
// nothing before or after.
TEST(StartupDeathTest, RunsTheSevenStepsInTheirFixedOrder) {
    EXPECT_EXIT(
        {
            RecordingShell shell;
            runShellWith(shell, kNoAssets, namingContext);
        },
        ::testing::ExitedWithCode(0),
        "^\\[create builder\\]\n\\[register plugin velmora-native\\]\n\\[set app setup step "
        "appSetupHook\\]\n"
        "\\[context built on velmora-context\\]\n\\[build with 1 window\\(s\\)\\]\n\\[run\\]\n$");
}

// Only the end of the output is anchored: after the setup-step line there must be the thread's
// failure and the context message, and nothing else.
TEST(StartupDeathTest, AContextBuilderFailureEndsWith101AndNoBuild) {
    EXPECT_EXIT(
        {
            RecordingShell shell;
            runShellWith(shell, kNoAssets, failingContext);
        },
        ::testing::ExitedWithCode(101),
        "\\[set app setup step appSetupHook\\]\n"
        "thread 'velmora-context' failed: called `Result::unwrap\\(\\)` on an `Err` value: empty "
        "host\n"
        "velmora-studio: the generated application context failed during its creation\n$");
}

TEST(StartupDeathTest, ABuildFailureEndsWith101BeforeTheLoop) {
    EXPECT_EXIT(
        {
            RecordingShell shell;
            shell.buildFailure = "failed to open the display";
            runShellWith(shell, kNoAssets, namingContext);
        },
        ::testing::ExitedWithCode(101),
        "\\[build with 1 window\\(s\\)\\]\n"
        "velmora-studio: an error occurred while building the application: failed to open the "
        "display\n$");
}

// Leaves just enough address space that no 8 MiB stack fits.
void exhaustAddressSpace() {
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    rlimit limit{};
    // The first statm field is the process size in pages; with 4096-byte pages, 50,000 pages gives
    // a cap of 204,800,000 + 4,194,304 bytes, so only 4 MiB of new mappings can still be made.
    limit.rlim_cur = limit.rlim_max = pages * 4096 + 4 * 1024 * 1024;
    setrlimit(RLIMIT_AS, &limit);
}

// The limit is set from the setup-step hook, so it applies just before the context thread is
// created, and the expected message reports that creation failing.
TEST(StartupDeathTest, AThreadThatCannotBeCreatedEndsWith101) {
    EXPECT_EXIT(
        {
            RecordingShell shell;
            shell.beforeThread = exhaustAddressSpace;
            runShellWith(shell, kNoAssets, namingContext);
        },
        ::testing::ExitedWithCode(101),
        "\\[set app setup step appSetupHook\\]\n"
        "velmora-studio: unable to create thread with 8MiB stack: Resource temporarily "
        "unavailable\n$");
}

// An allocation of 2^60 bytes cannot succeed; volatile keeps the size from being known at compile
// time and printing the pointer keeps the allocation in use. After prepareProcess the test expects
// SIGABRT rather than an exit with 101.
TEST(StartupDeathTest, RunningOutOfMemoryAbortsInsteadOf101) {
    EXPECT_EXIT(
        {
            prepareProcess();
            volatile std::size_t huge = std::size_t{1} << 60;
            char* block = new char[huge];
            std::printf("%p\n", static_cast<void*>(block));
        },
        ::testing::KilledBySignal(SIGABRT), "");
}

// Each EXPECT_EXIT forks on its own: a std::exception must print its what() text, and any other
// thrown value the fixed unknown-error text.
TEST(StartupDeathTest, AnErrorEscapingMainEndsWith101NotAnAbort) {
    EXPECT_EXIT(runAsMain([] { throw std::runtime_error("the loop broke"); }),
                ::testing::ExitedWithCode(101), "^velmora-studio: fatal error: the loop broke\n$");
    EXPECT_EXIT(runAsMain([] { throw 42; }), ::testing::ExitedWithCode(101),
                "^velmora-studio: fatal error: an unknown error\n$");
}

// The atexit line must not appear, and the unterminated text must still reach stderr, so
// endProcess has to flush standard error and end without running exit handlers.
TEST(StartupDeathTest, TheProcessEndsWithWhatWasWrittenFlushedAndNoExitHandlers) {
    EXPECT_EXIT(
        {
            std::atexit([] { std::fputs("an exit handler ran\n", stderr); });
            std::fputs("written before the end", stderr);
            shell::endProcess(3);
        },
        ::testing::ExitedWithCode(3), "^written before the end$");
}

// target<> returns null unless setup holds exactly this function-pointer type, so the test pins
// both the step's signature and which function it is.
TEST(NativePlugin, CarriesItsNameAndASetupStepThatSucceeds) {
    shell::PluginDescriptor plugin = nativePluginInit();
    EXPECT_EQ(plugin.name, "velmora-native");
    EXPECT_FALSE(plugin.handler);
    ASSERT_TRUE(plugin.setup);
    auto* step = plugin.setup.target<shell::Status (*)(shell::App&, shell::PluginApi)>();
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(*step, &nativePluginSetup);
}

// Filled by measuringContext on the context thread and read by the test once the build returns; it
// is global because the builder receives only the assets.
struct StackReport {
    std::size_t contextStack = 0;
    std::size_t defaultStack = 0;
    std::string name;
};
StackReport stackReport;

shell::ApplicationContext measuringContext(const assets::EmbeddedAssets&) {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stackReport.contextStack);
    pthread_attr_destroy(&attributes);
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    stackReport.name = name;
    return {};
}

// The default stack size is what a new thread would get without its own attributes; when the
// environment variable is set the run is expected to have a limit of 256 KiB or less, so the exact
// 8 MiB check shows the context thread chooses its own size.
TEST(ContextThread, HasAnEightMebibyteStackAndItsNameWhateverTheStackLimit) {
    pthread_attr_t defaults;
    pthread_getattr_default_np(&defaults);
    pthread_attr_getstacksize(&defaults, &stackReport.defaultStack);
    pthread_attr_destroy(&defaults);
    if (std::getenv("VELMORA_EXPECT_SMALL_STACK_LIMIT")) {
        ASSERT_LE(stackReport.defaultStack, 256u * 1024u) << "the stack limit did not take";
    }

    auto context = buildContextOnOwnThread(kNoAssets, measuringContext);
    ASSERT_TRUE(context.has_value());
    EXPECT_EQ(stackReport.contextStack, 8u * 1024u * 1024u);
    EXPECT_EQ(stackReport.name, "velmora-context");
    // Linux thread names hold at most 15 characters plus the terminator, so a longer constant
    // would be cut short.
    EXPECT_LE(kContextThreadName.size(), 15u);
}

}  // namespace
}  // namespace velmora
