/*
 * Cancels waits by setting an atomic flag and making an eventfd readable. Wait polls the caller's
 * descriptor together with that eventfd, so a cancel ends the poll at once instead of at its
 * time-out.
 */
#include "net/CancelToken.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace net {

CancelToken::CancelToken() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CancelToken::~CancelToken() {
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void CancelToken::Cancel() {
    // Set before the wake-up write, so a waiter that the eventfd wakes already sees the token as
    // cancelled.
    flag_.store(true);
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
}

CancelToken::WaitResult CancelToken::Wait(int fd, short events, std::chrono::milliseconds timeout) const {
    if (cancelled()) return Cancelled;
    pollfd p[2] = {{fd, events, 0}, {wakeFd_, POLLIN, 0}};
    const nfds_t count = wakeFd_ >= 0 ? 2 : 1;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Without a wake-up descriptor the flag is looked at every 20 ms.
        const auto slice = count == 2 ? left : std::min(left, std::chrono::milliseconds(20));
        // A negative remainder becomes 0, so poll returns at once and the deadline check below
        // ends the wait.
        const int r = ::poll(p, count, static_cast<int>(std::max<long long>(0, slice.count())));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return Failed;
        // Checked before readiness, so a cancel wins when both arrive together.
        if (cancelled()) return Cancelled;
        if (p[0].revents != 0) return Ready;
        if (std::chrono::steady_clock::now() >= deadline) return TimedOut;
    }
}

}  // namespace net
