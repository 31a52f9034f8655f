#pragma once
// A listening TCP socket that serves every client on a thread of its own until Stop().

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "sim/Peer.h"

namespace sim {

class TcpServer {
public:
    using Handler = std::function<void(Peer&)>;

    TcpServer() = default;
    ~TcpServer() { Stop(); }
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // Listens on address:port (first octet in the top byte) with SO_REUSEADDR. False, with the reason
    // in *error, when that is not possible.
    bool Start(uint32_t address, uint16_t port, Handler handler, std::string* error);

    // Stops accepting, ends every connection and waits for their threads.
    void Stop();

private:
    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void AcceptLoop();
    void ReapFinished(bool all);

    int listenFd_ = -1;
    Handler handler_;
    std::atomic<bool> stop_{false};
    std::thread acceptThread_;
    std::list<Connection> connections_;  // touched by the accept thread, then by Stop() after joining it
};

}  // namespace sim
