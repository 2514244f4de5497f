// A listener on 127.0.0.1 that records every connection made to it: the proof that a page's
// request never left the web process.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::testing {

class TrapServer {
public:
    TrapServer();
    ~TrapServer();
    TrapServer(const TrapServer&) = delete;
    TrapServer& operator=(const TrapServer&) = delete;

    int port() const { return port_; }
    /// The first line of what each connection sent (the request line), in arrival order.
    std::vector<std::string> hits();

private:
    void serve();

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<std::string> hits_;
    std::thread thread_;
};

/// One plain request of the test's own ("GET /control"), from the calling thread's network, to
/// show that a trap records what reaches it.
bool knockOn(int port);

}  // namespace velmora::testing
