/*
 * Runs process start-up in a fixed order. The shell's builder is created and given the native
 * plugin and the setup hook. The application context is then built on a separate thread with a
 * fixed 8 MiB stack, and the shell is built and run. Each failure along the way ends the process
 * through fatalError, and runAsMain turns an escaped exception into the same end.
 */
#include "startup.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "application_context.hpp"
#include "native_plugin.hpp"
#include "velmora/shell/process_end.hpp"

namespace velmora {
namespace {

struct ContextThreadJob {
    const assets::EmbeddedAssets* assets;
    ContextBuilder build;
    // Filled only when build returns; it stays empty when build throws.
    std::optional<shell::ApplicationContext> context;
};

void* contextThreadBody(void* data) {
    auto* job = static_cast<ContextThreadJob*>(data);
    const std::string name(kContextThreadName);
    // The result is ignored, so a failed rename does not stop the build.
    pthread_setname_np(pthread_self(), name.c_str());
    // Exceptions are caught here because one leaving the thread body would terminate the process;
    // instead the thread reports it and leaves context empty.
    try {
        job->context = job->build(*job->assets);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "thread '%s' failed: %s\n", name.c_str(), error.what());
    } catch (...) {
        std::fprintf(stderr, "thread '%s' failed with an unknown error\n", name.c_str());
    }
    return nullptr;
}

struct AttrGuard {
    pthread_attr_t attr;
    AttrGuard() { pthread_attr_init(&attr); }
    ~AttrGuard() { pthread_attr_destroy(&attr); }
};

}  // namespace

std::optional<shell::ApplicationContext> buildContextOnOwnThread(
    const assets::EmbeddedAssets& assets, ContextBuilder build) {
    ContextThreadJob job{&assets, build, std::nullopt};
    pthread_t thread;
    {
        AttrGuard attributes;
        // An explicit size, so that neither `ulimit -s` nor the C library's default decides.
        int failed = pthread_attr_setstacksize(&attributes.attr, kContextThreadStack);
        // The thread is created only if the stack size was accepted; either error code is passed
        // to strerror.
        if (!failed) failed = pthread_create(&thread, &attributes.attr, &contextThreadBody, &job);
        if (failed) shell::fatalError(std::string(kThreadFailure) + ": " + std::strerror(failed));
    }
    // The caller waits for the thread to finish, so job, which the thread writes through a
    // pointer, outlives every use.
    pthread_join(thread, nullptr);
    return std::move(job.context);
}

void runShellWith(StartupShell& shell, const assets::EmbeddedAssets& assets, ContextBuilder build) {
    shell.createBuilder();
    // A refused plugin name ends the process inside nativePluginInit.
    shell.registerPlugin(nativePluginInit());
    shell.setAppSetupStep(appSetupHook);

    std::optional<shell::ApplicationContext> context = buildContextOnOwnThread(assets, build);
    // The thread has already printed its own reason; this adds the fixed failure line.
    if (!context) shell::fatalError(kContextFailureLine);

    if (shell::Status built = shell.build(std::move(*context)); !built)
        shell::fatalError(std::string(kBuildFailure) + ": " + built.error().message);

    // The event callback ignores every event.
    shell.run([](const shell::RunEvent&) {});
    std::abort();  // run never returns; the loop ends the process
}

shell::Status appSetupHook(shell::App&) { return shell::success(); }

void runAsMain(void (*body)()) {
    try {
        body();
    } catch (const std::exception& error) {
        shell::fatalError(std::string(kEscapedErrorLine) + error.what());
    } catch (...) {
        shell::fatalError(std::string(kEscapedErrorLine) + "an unknown error");
    }
    // A normal return from body also ends through endProcess, which flushes the streams, with
    // status 0.
    shell::endProcess(0);
}

void prepareProcess() {
    // Failed allocations abort the process instead of throwing bad_alloc.
    std::set_new_handler([] { std::abort(); });
}

}  // namespace velmora
