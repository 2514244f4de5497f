// A network of the test's own: a holder process in fresh network and mount namespaces, with
// nothing but a loopback interface and a resolver file that names 127.0.0.1 as the only name
// server. A host started in it and the traps made inside it can reach nothing else.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::testing {

class PrivateNetwork {
public:
    PrivateNetwork();
    ~PrivateNetwork();
    PrivateNetwork(const PrivateNetwork&) = delete;
    PrivateNetwork& operator=(const PrivateNetwork&) = delete;

    /// Empty when the namespaces are in place, otherwise why they are not.
    const std::string& failure() const { return failure_; }
    /// The process whose namespaces a host joins (DesktopSession::Options::network).
    pid_t holder() const { return holder_; }
    /// Runs `body` on a thread inside the network: the sockets it makes belong there.
    void inside(const std::function<void()>& body);
    /// Runs a shell command in the network and its mounts, as a host runs there; its status.
    int run(const std::string& command);

private:
    pid_t holder_ = -1;
    std::string failure_;
    std::string resolverFile_;
};

/// A name server on 127.0.0.1:53 that answers nothing and records the name of every query.
class DnsTrap {
public:
    DnsTrap();
    ~DnsTrap();
    DnsTrap(const DnsTrap&) = delete;
    DnsTrap& operator=(const DnsTrap&) = delete;

    bool listening() const { return socket_ >= 0; }
    std::vector<std::string> queries();

private:
    void serve();

    int socket_ = -1;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<std::string> queries_;
    std::thread thread_;
};

}  // namespace velmora::testing
