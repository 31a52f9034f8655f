#pragma once
// A way for one thread to stop another that waits on a socket: Cancel() wakes every wait at once,
// instead of leaving it to run into its time-out.

#include <atomic>
#include <chrono>

namespace net {

class CancelToken {
public:
    CancelToken();
    ~CancelToken();
    CancelToken(const CancelToken&) = delete;
    CancelToken& operator=(const CancelToken&) = delete;

    // From any thread; every wait ends at once and every later one at its start.
    void Cancel();
    bool cancelled() const { return flag_.load(); }
    // For waits that check a flag (a connect in progress).
    const std::atomic<bool>& flag() const { return flag_; }

    enum WaitResult { Ready = 1, TimedOut = 0, Failed = -1, Cancelled = -2 };
    // Waits until `fd` has one of `events`, `timeout` passes or the token is cancelled. Failed leaves
    // the reason in errno.
    WaitResult Wait(int fd, short events, std::chrono::milliseconds timeout) const;

private:
    std::atomic<bool> flag_{false};
    int wakeFd_ = -1;  // readable once cancelled
};

}  // namespace net
