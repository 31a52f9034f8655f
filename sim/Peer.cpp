#include "sim/Peer.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

namespace sim {

namespace {
// How often a waiting connection looks at the stop flag.
constexpr int kStopCheckMs = 10;
}  // namespace

long Peer::Read(char* data, size_t size) {
    while (!stop_.load()) {
        pollfd p{fd_, POLLIN, 0};
        int r = ::poll(&p, 1, kStopCheckMs);
        if (r < 0 && errno != EINTR) return 0;
        if (r <= 0) continue;
        ssize_t n;
        do {
            n = ::recv(fd_, data, size, 0);
        } while (n < 0 && errno == EINTR);
        return n > 0 ? static_cast<long>(n) : 0;
    }
    return 0;
}

bool Peer::Send(std::string_view data) {
    size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool Peer::Pause(std::chrono::milliseconds pause) {
    const auto end = std::chrono::steady_clock::now() + pause;
    while (!stop_.load()) {
        auto left = end - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(kStopCheckMs)));
    }
    return false;
}

}  // namespace sim
