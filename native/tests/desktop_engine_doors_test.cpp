// The shipped program started with each of the web engine's debugging variables set: no
// inspector listens, and none of the engine's processes is started with the variable, so none
// of them acts on it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "desktop_session.hpp"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Binding to port 0 (sin_port is zeroed) lets the kernel pick a free loopback port, which
// getsockname reads back. The socket is closed at once, so the port is left free for the inspector
// variables to name.
int freeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// A connect that succeeds means some process accepts on that loopback port. A refused connect
// gives false.
bool somethingListensOn(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string.
std::string fileText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Every process below `root`, by its parent's number in /proc.
std::vector<pid_t> descendants(pid_t root) {
    // The root is counted as its own descendant. The whole /proc listing is swept again until a
    // pass adds nothing, because a child can be listed before its parent has joined `found`.
    std::vector<pid_t> found{root};
    bool grew = true;
    while (grew) {
        grew = false;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
            std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            pid_t pid = std::stoi(name);
            if (std::find(found.begin(), found.end(), pid) != found.end()) continue;
            std::string stat = fileText(entry.path() / "stat");
            // The command name sits in parentheses and may itself hold ')' or spaces, so the last
            // ')' is used. In "1234 (WebKitWebProces) S 1200 ...", the text after ") " is "S
            // 1200"; %*c skips the state and the parent is 1200.
            std::size_t close = stat.rfind(')');
            if (close == std::string::npos) continue;
            pid_t parent = 0;
            if (std::sscanf(stat.c_str() + close + 2, "%*c %d", &parent) != 1) continue;
            if (std::find(found.begin(), found.end(), parent) != found.end()) {
                found.push_back(pid);
                grew = true;
            }
        }
    }
    return found;
}

// /proc comm holds at most 15 characters, so the web process's name is matched by this cut-off
// prefix.
bool hasWebProcess(pid_t root) {
    for (pid_t pid : descendants(root))
        if (fileText("/proc/" + std::to_string(pid) + "/comm").rfind("WebKitWebProces", 0) == 0)
            return true;
    return false;
}

TEST(DesktopEngineDoors, EachDebuggingVariableIsClearedBeforeTheEngineStarts) {
    const int port = freeLoopbackPort();
    const std::string address = "127.0.0.1:" + std::to_string(port);
    const std::vector<std::pair<std::string, std::string>> doors = {
        {"WEBKIT_INSPECTOR_HTTP_SERVER", address},
        {"WEBKIT_INSPECTOR_SERVER", address},
        {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1"},
        {"WEBKIT_ENABLE_DEBUG_PERMISSIONS_IN_SANDBOX", "1"},
        {"WEBKIT_INJECTED_BUNDLE_PATH", "/tmp/velmora-no-such-bundle"},
        {"WEBKIT_GST_ALLOWED_URI_PROTOCOLS", "http,https"},
        {"JSC_useDollarVM", "1"},
    };
    // Each variable gets a fresh program of its own, so one variable's effect cannot hide
    // another's.
    for (const auto& [name, value] : doors) {
        SCOPED_TRACE(name);
        DesktopSession::Options options;
        options.binary = VELMORA_RELEASE_STUDIO;
        options.environment[name] = value;
        DesktopSession host(options);
        ASSERT_TRUE(host.waitForWindow("Velmora Studio", 60s).has_value()) << host.standardError();
        auto deadline = std::chrono::steady_clock::now() + 60s;
        // Waiting for the web process ensures the engine's children exist before their
        // environments are read.
        while (!hasWebProcess(host.pid()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(hasWebProcess(host.pid()));

        EXPECT_FALSE(somethingListensOn(port));
        // The program's own first environment still shows what it was started with; the
        // processes it started show what they were handed.
        for (pid_t pid : descendants(host.pid())) {
            if (pid == host.pid()) continue;
            // environ holds NUL-separated NAME=value entries, so finding name= anywhere means the
            // process was handed the variable.
            std::string environment = fileText("/proc/" + std::to_string(pid) + "/environ");
            EXPECT_EQ(environment.find(name + "="), std::string::npos)
                << fileText("/proc/" + std::to_string(pid) + "/comm");
        }
        // An exit code of 0 after SIGTERM shows the program also shuts down normally with the
        // variable set.
        host.sendSignal(SIGTERM);
        EXPECT_EQ(host.waitForExit(60s), 0) << host.standardError();
    }
}

}  // namespace
}  // namespace velmora::testing
