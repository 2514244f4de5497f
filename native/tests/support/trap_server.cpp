/*
 * Accepts loopback connections on a background thread, records each one's request line under a
 * mutex and answers with a fixed script reply. knockOn is a client that reads until the server
 * closes, so its hit is already recorded when it returns.
 */
#include "trap_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::testing {

TrapServer::TrapServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname below reads back.
    address.sin_port = 0;
    // On any failure the constructor returns with port_ 0 and no thread, so the destructor has
    // nothing to join.
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) ||
        listen(listener_, 64))
        return;
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

TrapServer::~TrapServer() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
}

std::vector<std::string> TrapServer::hits() {
    std::lock_guard lock(mutex_);
    return hits_;
}

void TrapServer::serve() {
    while (!stopping_) {
        pollfd ready{listener_, POLLIN, 0};
        // The 100 ms timeout lets the loop see stopping_ soon after the destructor sets it.
        if (poll(&ready, 1, 100) <= 0) continue;
        int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::string request;
        char buffer[2048];
        pollfd readable{client, POLLIN, 0};
        // One read of at most 2048 bytes within 500 ms; a client that sends nothing is still
        // recorded, as an empty line.
        if (poll(&readable, 1, 500) > 0) {
            ssize_t n = read(client, buffer, sizeof buffer);
            if (n > 0) request.assign(buffer, static_cast<std::size_t>(n));
        }
        {
            std::lock_guard lock(mutex_);
            // With no CRLF, find gives npos and the whole text is kept.
            hits_.push_back(request.substr(0, request.find("\r\n")));
        }
        // Answer like a real server would, so that a leak looks like success to the page.
        const char reply[] =
            "HTTP/1.1 200 OK\r\nContent-Type: text/javascript\r\nAccess-Control-Allow-Origin: "
            "*\r\nContent-Length: 24\r\nConnection: close\r\n\r\nwindow.__leaked = true;\n";
        (void)!write(client, reply, sizeof reply - 1);
        close(client);
    }
}

bool knockOn(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    bool sent = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                write(fd, "GET /control HTTP/1.0\r\n\r\n", 25) == 25;
    char buffer[256];
    // Reading to end of file waits for the server's close, which comes after it has pushed the
    // hit.
    while (sent && read(fd, buffer, sizeof buffer) > 0) {
    }
    close(fd);
    return sent;
}

}  // namespace velmora::testing
