#include "private_network.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

namespace velmora::testing {
namespace {

// Reads the loopback flags, adds up and running, and writes them back; a new network namespace
// starts with lo down.
bool bringUpLoopback() {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP | IFF_RUNNING;
    up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    close(fd);
    return up;
}

}  // namespace

PrivateNetwork::PrivateNetwork() {
    char pattern[] = "/tmp/velmora-resolver-XXXXXX";
    int file = mkstemp(pattern);
    if (file < 0) {
        failure_ = "no temporary file";
        return;
    }
    close(file);
    resolverFile_ = pattern;
    std::ofstream(resolverFile_) << "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n";

    int ready[2];
    if (pipe(ready) != 0) {
        failure_ = "no pipe";
        return;
    }
    holder_ = fork();
    if (holder_ == 0) {
        close(ready[0]);
        // The holder is killed when its parent dies, so it cannot outlive the test process.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        char status = '1';
        // Each step that fails sets its own status letter, and '1' means all succeeded; mounts are
        // made private first so the bind mount over /etc/resolv.conf stays inside the new mount
        // namespace.
        if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
            status = 'n';
        else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                 mount(resolverFile_.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
            status = 'm';
        else if (!bringUpLoopback())
            status = 'l';
        (void)!write(ready[1], &status, 1);
        // The holder then sleeps forever, keeping the namespaces alive under its pid for others to
        // join through /proc.
        close(ready[1]);
        while (true) pause();
    }
    close(ready[1]);
    char status = 0;
    // A failed fork, or a holder that ends before writing its byte, gives 'f', reported as the
    // holder not starting.
    if (holder_ < 0 || read(ready[0], &status, 1) != 1) status = 'f';
    close(ready[0]);
    switch (status) {
        case '1':
            break;
        case 'n':
            failure_ = "no new network namespace (not root?)";
            break;
        case 'm':
            failure_ = "the resolver file could not be mounted";
            break;
        case 'l':
            failure_ = "the loopback interface did not come up";
            break;
        default:
            failure_ = "the namespace holder did not start";
    }
}

PrivateNetwork::~PrivateNetwork() {
    if (holder_ > 0) {
        kill(holder_, SIGKILL);
        waitpid(holder_, nullptr, 0);
    }
    if (!resolverFile_.empty()) unlink(resolverFile_.c_str());
}

void PrivateNetwork::inside(const std::function<void()>& body) {
    // setns changes only the calling thread, so body runs on a fresh thread and the test thread
    // keeps its own network; if joining fails, body is not run and nothing is reported.
    std::thread thread([&] {
        int network = open(("/proc/" + std::to_string(holder_) + "/ns/net").c_str(), O_RDONLY);
        if (network < 0 || setns(network, CLONE_NEWNET) != 0) {
            if (network >= 0) close(network);
            return;
        }
        close(network);
        body();
    });
    thread.join();
}

int PrivateNetwork::run(const std::string& command) {
    // Unlike inside, the child also joins the mount namespace, so the command sees the
    // bind-mounted resolver file. Returns 126 for a failed join, 127 for a failed exec, 128 plus
    // the signal for a killed shell, and -1 when fork or waitpid fails.
    pid_t child = fork();
    if (child == 0) {
        const std::string base = "/proc/" + std::to_string(holder_) + "/ns/";
        int network = open((base + "net").c_str(), O_RDONLY);
        int mounts = open((base + "mnt").c_str(), O_RDONLY);
        if (network < 0 || mounts < 0 || setns(network, CLONE_NEWNET) != 0 ||
            setns(mounts, CLONE_NEWNS) != 0)
            _exit(126);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

DnsTrap::DnsTrap() {
    // If the socket cannot be made or bound, socket_ is -1, no thread starts and queries stays
    // empty.
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(53);
    if (socket_ >= 0 && bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(socket_);
        socket_ = -1;
    }
    if (socket_ >= 0) thread_ = std::thread([this] { serve(); });
}

DnsTrap::~DnsTrap() {
    // serve checks stopping_ at least every 100 ms, so the join waits for about that long at most.
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (socket_ >= 0) close(socket_);
}

std::vector<std::string> DnsTrap::queries() {
    // Returns a copy taken under the lock, because serve appends from its own thread.
    std::lock_guard lock(mutex_);
    return queries_;
}

void DnsTrap::serve() {
    while (!stopping_) {
        pollfd ready{socket_, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        unsigned char packet[1500];
        ssize_t n = recv(socket_, packet, sizeof packet, 0);
        if (n < 12) continue;
        // The question's name, label by label, after the 12-byte header.
        std::string name;
        for (ssize_t at = 12; at < n && packet[at] != 0;) {
            std::size_t length = packet[at++];
            if (at + static_cast<ssize_t>(length) > n) break;
            if (!name.empty()) name += '.';
            name.append(reinterpret_cast<const char*>(packet + at), length);
            at += static_cast<ssize_t>(length);
        }
        std::lock_guard lock(mutex_);
        // Every packet of 12 bytes or more adds one entry, duplicates included, and no reply is
        // ever sent.
        queries_.push_back(name);
    }
}

}  // namespace velmora::testing
