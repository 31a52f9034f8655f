#pragma once
// The unit's end of one client connection. A connection is served by a coroutine on the unit's one
// event loop thread: every wait (for bytes, for a send to drain, for a latency pause) gives the loop
// back to the other clients, so an idle or slow client costs no thread and no CPU.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

namespace sim {

class Peer {
public:
    // Bytes taken by one receive, at most.
    static constexpr size_t kReceiveSize = 4096;

    Peer(asio::ip::tcp::socket socket, std::string name);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Waits for bytes and takes what one receive gives. The view stays valid until the next
    // Receive; it is empty when the client left, the unit is stopping or reading failed.
    asio::awaitable<std::string_view> Receive();

    // Sends all of `data`; false when the client is gone or the unit is stopping.
    asio::awaitable<bool> Send(std::string_view data);

    // Waits `pause` without holding up other clients; false when the unit is stopping meanwhile.
    asio::awaitable<bool> Pause(std::chrono::milliseconds pause);

    // Ends the connection; a coroutine waiting on it wakes with a failure.
    void Close();

    const std::string& name() const { return name_; }

private:
    asio::ip::tcp::socket socket_;
    asio::steady_timer timer_;
    std::string name_;  // "address:port" of the client, for the log
    // Taken at the first receive and kept, so a client that never sends holds no buffer and one
    // that streams reuses the same one.
    std::unique_ptr<char[]> buffer_;
    bool closed_ = false;
};

}  // namespace sim
