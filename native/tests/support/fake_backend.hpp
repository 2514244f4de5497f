// A backend that records what the shell asks of the platform, for tests without a display.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "velmora/shell/shell.hpp"

namespace velmora::testing {

// Appends one line to log for each call, in call order; the optional failure texts make
// openWindowLayer or createWindow return that error instead of succeeding.
class FakeBackend final : public shell::Backend {
public:
    std::vector<std::string> log;
    std::optional<std::string> windowLayerFailure;
    std::optional<std::string> windowFailure;
    int exitCode = 0;
    // Points at the window host from the last successful createWindow, so a test can call into it
    // while the loop runs.
    shell::WindowHost* host = nullptr;
    std::vector<shell::WindowConfig> windows;
    std::function<void()> whileRunning;

    shell::Status openWindowLayer() override {
        log.push_back("open window layer");
        if (windowLayerFailure) return shell::Error{*windowLayerFailure};
        return shell::success();
    }

    shell::Status createWindow(const shell::WindowConfig& window,
                               const std::optional<shell::RgbaImage>&,
                               shell::WindowHost& windowHost) override {
        log.push_back("create window " + window.label);
        if (windowFailure) return shell::Error{*windowFailure};
        windows.push_back(window);
        host = &windowHost;
        return shell::success();
    }

    shell::Result<int> runLoop(const std::function<shell::Status()>& onReady) override {
        log.push_back("loop running");
        // A failing ready callback ends the loop at once with its error, before whileRunning runs
        // and without logging loop ended.
        if (shell::Status ready = onReady(); !ready) return ready.error();
        if (whileRunning) whileRunning();
        log.push_back("loop ended");
        return exitCode;
    }
};

}  // namespace velmora::testing
