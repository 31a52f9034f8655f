#pragma once
// The unit's end of one client connection, served on its own thread until the client leaves or the
// unit stops.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace sim {

class Peer {
public:
    Peer(int fd, std::string name, const std::atomic<bool>& stop) : fd_(fd), name_(std::move(name)), stop_(stop) {}

    // Waits for bytes; the count, or 0 when the client left, the unit is stopping or reading failed.
    long Read(char* data, size_t size);

    // Sends all of `data`; false when the client is gone.
    bool Send(std::string_view data);

    // Waits `pause`; false when the unit is stopping meanwhile.
    bool Pause(std::chrono::milliseconds pause);

    const std::string& name() const { return name_; }

private:
    int fd_;
    std::string name_;  // "address:port" of the client, for the log
    const std::atomic<bool>& stop_;
};

}  // namespace sim
