#pragma once
// Listening TCP sockets served from one event loop: every client connection is a coroutine on the
// loop's single thread, so connections cost no thread of their own and an idle one costs no CPU.
// The loop runs on a thread of its own (Start) or on the caller's (Run).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

namespace sim {

class Peer;

class TcpServer {
public:
    using Handler = std::function<asio::awaitable<void>(Peer&)>;
    using Log = std::function<void(const std::string&)>;

    // At most `maxConnections` clients at once, over all listening sockets together; one more is
    // accepted and closed at once, with a log line, so it learns at once instead of waiting.
    TcpServer(int maxConnections, Log log);
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // Listens on address:port (first octet in the top byte) with SO_REUSEADDR and a backlog of
    // SOMAXCONN; `service` names the port in log lines. False, with the reason in *error, when that
    // is not possible. Call before Start or Run.
    bool Listen(uint32_t address, uint16_t port, const std::string& service, Handler handler, std::string* error);

    // Serves on a thread of its own until Stop(). False, with the reason, when no thread can start.
    bool Start(std::string* error);

    // Serves on the calling thread until Stop() or until one of `stopSignals` arrives; returns that
    // signal, or 0.
    int Run(const std::vector<int>& stopSignals = {});

    // Stops accepting, ends every connection and waits until the loop has finished. Prompt.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim
