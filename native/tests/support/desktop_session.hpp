// Runs the desktop host as a user would, under the test's X display, in a home folder of its
// own, and reads the probe's reports from its standard output.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora::testing {

/// Output of a shell command (standard output only).
std::string commandOutput(const std::string& command);

class DesktopSession {
public:
    struct Options {
        std::string binary;
        std::string probe;  // JSON, empty: no probe
        std::map<std::string, std::string> environment;
        bool withoutDisplay = false;
        /// A process whose network and mount namespaces the host runs in (0: the test's own).
        pid_t network = 0;
    };

    explicit DesktopSession(const Options& options);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    /// The next probe report (the JSON after "probe: ") whose text contains `needle`.
    std::optional<std::string> waitForReport(const std::string& needle,
                                             std::chrono::seconds timeout);
    /// The visible window of this process whose title begins with `title`, once it is mapped.
    std::optional<unsigned long> waitForWindow(const std::string& title,
                                               std::chrono::seconds timeout);
    int visibleWindows();
    void sendSignal(int signal);
    pid_t pid() const { return pid_; }
    /// The exit status, or nothing when the process did not end in time (it is then killed).
    std::optional<int> waitForExit(std::chrono::seconds timeout);

    const std::string& downloadFolder() const { return downloads_; }
    const std::string& home() const { return home_; }
    const std::string& standardError();
    const std::vector<std::string>& reports() const { return reports_; }

private:
    bool readLines(std::chrono::milliseconds budget);

    pid_t pid_ = -1;
    int stdout_ = -1;
    int stderr_ = -1;
    std::string home_;
    std::string downloads_;
    std::string pending_;
    std::string errors_;
    std::vector<std::string> reports_;
    std::size_t consumed_ = 0;
    std::optional<int> status_;
};

}  // namespace velmora::testing
