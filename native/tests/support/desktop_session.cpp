/*
 * Starts the host binary as a child process with its own temporary home and XDG folders, its
 * standard output and error on pipes, and optionally inside another process's network and mount
 * namespaces. readLines is the only reader of both pipes: error text is kept whole, while standard
 * output is split into lines and only those starting with "probe: " are kept as reports. The
 * waiting methods poll these pipes, xdotool or waitpid against a deadline, and the destructor
 * kills a child that was never reaped and removes the home folder.
 */
#include "desktop_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace velmora::testing {

// Collects the command's standard output until end of file; returns an empty string when popen
// fails, and the command's exit status is ignored.
std::string commandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

DesktopSession::DesktopSession(const Options& options) {
    // mkdtemp fills in the XXXXXX in place and creates the folder, so home_ names a new directory
    // used by this session alone.
    char pattern[] = "/tmp/velmora-desktop-XXXXXX";
    home_ = mkdtemp(pattern);
    downloads_ = home_ + "/Downloads here";
    std::filesystem::create_directories(home_ + "/.config");
    // Points the XDG download directory at downloads_ inside the private home, the folder
    // downloadFolder hands to tests that check saved files.
    std::ofstream(home_ + "/.config/user-dirs.dirs")
        << "XDG_DOWNLOAD_DIR=\"" << downloads_ << "\"\n";

    int out[2], err[2];
    // If a pipe cannot be made no child is started, and pid_, stdout_ and stderr_ all stay -1.
    if (pipe(out) != 0 || pipe(err) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        // The child's descriptors 1 and 2 become the pipe write ends, so everything the host
        // prints reaches readLines.
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_ + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home_ + "/.local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home_ + "/.cache").c_str(), 1);
        setenv("GTK_A11Y", "none", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        if (options.probe.empty())
            unsetenv("VELMORA_TEST_PROBE");
        else
            setenv("VELMORA_TEST_PROBE", options.probe.c_str(), 1);
        if (options.withoutDisplay) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
        }
        for (const auto& [name, value] : options.environment)
            setenv(name.c_str(), value.c_str(), 1);
        // Joins the given process's namespaces through /proc; 126 marks a failed join and 127 a
        // failed exec, and waitForExit reports either as the exit status.
        if (options.network > 0) {
            const std::string base = "/proc/" + std::to_string(options.network) + "/ns/";
            int network = open((base + "net").c_str(), O_RDONLY);
            int mounts = open((base + "mnt").c_str(), O_RDONLY);
            if (network < 0 || mounts < 0 || setns(network, CLONE_NEWNET) != 0 ||
                setns(mounts, CLONE_NEWNS) != 0)
                _exit(126);
        }
        // Arguments are ignored by the host; pass one to show it.
        execl(options.binary.c_str(), options.binary.c_str(), "--ignored-argument",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // Closing the parent's write ends lets reads see end of file once the child and anything it
    // started have closed theirs.
    close(out[1]);
    close(err[1]);
    stdout_ = out[0];
    stderr_ = err[0];
}

DesktopSession::~DesktopSession() {
    // Only a child not yet reaped by waitForExit is killed and reaped here.
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (stdout_ >= 0) close(stdout_);
    if (stderr_ >= 0) close(stderr_);
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
}

bool DesktopSession::readLines(std::chrono::milliseconds budget) {
    pollfd fds[2] = {{stdout_, POLLIN, 0}, {stderr_, POLLIN, 0}};
    // A timeout or poll error returns false without reading anything.
    if (poll(fds, 2, static_cast<int>(budget.count())) <= 0) return false;
    char buffer[8192];
    // Standard error is read first and kept raw; each call reads at most 8 KiB per pipe, so long
    // output takes several calls.
    if (fds[1].revents & (POLLIN | POLLHUP)) {
        ssize_t n = read(stderr_, buffer, sizeof buffer);
        if (n > 0) errors_.append(buffer, static_cast<std::size_t>(n));
    }
    if (fds[0].revents & (POLLIN | POLLHUP)) {
        ssize_t n = read(stdout_, buffer, sizeof buffer);
        // End of file or a read error on standard output returns false, which ends the callers'
        // drain loops.
        if (n <= 0) return false;
        pending_.append(buffer, static_cast<std::size_t>(n));
        std::size_t end;
        // An unfinished last line stays in pending_ until its newline arrives: reading probe:
        // {"a":1}, a newline, then prob stores {"a":1} and keeps prob.
        while ((end = pending_.find('\n')) != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (line.rfind("probe: ", 0) == 0) reports_.push_back(line.substr(7));
        }
    }
    return true;
}

std::optional<std::string> DesktopSession::waitForReport(const std::string& needle,
                                                         std::chrono::seconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Scans every stored report from the start, so the earliest match is returned and a
        // repeated call with the same needle returns the same report.
        for (std::size_t i = 0; i < reports_.size(); ++i)
            if (reports_[i].find(needle) != std::string::npos) return reports_[i];
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        // After end of file poll returns at once, so the short sleep stops this loop from
        // spinning.
        if (!readLines(std::chrono::milliseconds(200)))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void DesktopSession::sendSignal(int signal) {
    if (pid_ > 0 && !status_) kill(pid_, signal);
}

int DesktopSession::visibleWindows() {
    std::string ids = commandOutput("xdotool search --onlyvisible --pid " + std::to_string(pid_) +
                                    " --name . 2>/dev/null");
    // xdotool prints one window id per line, so counting newlines counts the visible windows.
    return static_cast<int>(std::count(ids.begin(), ids.end(), '\n'));
}

std::optional<unsigned long> DesktopSession::waitForWindow(const std::string& title,
                                                           std::chrono::seconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // A zero budget drains whatever output is ready, so the child does not block on a full
        // pipe while the test waits.
        readLines(std::chrono::milliseconds(0));
        std::string ids =
            commandOutput("xdotool search --all --onlyvisible --pid " + std::to_string(pid_) +
                          " --name '^" + title + "' 2>/dev/null");
        if (!ids.empty()) return std::stoul(ids);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::nullopt;
}

std::optional<int> DesktopSession::waitForExit(std::chrono::seconds timeout) {
    // A stored status is returned because the child can be reaped only once.
    if (status_) return status_;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // Drains the remaining output before storing the status, so reports written just
            // before the exit are kept.
            while (readLines(std::chrono::milliseconds(0))) {
            }
            // A death by signal maps to 128 plus the signal number, as in a shell: SIGKILL (9)
            // gives 137.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_;
        }
        readLines(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

const std::string& DesktopSession::standardError() {
    // Reads until nothing more is ready, so the returned text holds everything written up to now.
    while (readLines(std::chrono::milliseconds(0))) {
    }
    return errors_;
}

}  // namespace velmora::testing
