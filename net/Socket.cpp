/*
 * Wraps a POSIX TCP/IPv4 descriptor. CreateTcp makes it, Connect reaches the peer in non-blocking
 * mode and then restores blocking mode, and Send and Receive move the bytes. Each of them keeps
 * the errno of a failed call in error_. Addresses travel as host-order integers with the first
 * octet in the top byte, and are converted only when a sockaddr is built. SocketStartup ignores
 * SIGPIPE for the whole process, and Send also passes MSG_NOSIGNAL.
 */
#include "net/Socket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace net {

namespace {

// Cancellation and time-out are checked at this interval while a connect is in progress.
constexpr Millis kConnectSlice{20};

sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(address);
    return sa;
}

int PollFor(int fd, short events, Millis timeout) {
    pollfd p{fd, events, 0};
    int r;
    do {
        r = ::poll(&p, 1, static_cast<int>(timeout.count()));
    } while (r < 0 && errno == EINTR);
    return r;
}

}  // namespace

bool SocketStartup() {
    return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
}

std::string FormatAddress(uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int>((address >> 24) & 0xFF),
                  static_cast<int>((address >> 16) & 0xFF), static_cast<int>((address >> 8) & 0xFF),
                  static_cast<int>(address & 0xFF));
    return text;
}

bool ParseAddress(const std::string& text, uint32_t* address) {
    in_addr a{};
    if (::inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
    *address = ntohl(a.s_addr);
    return true;
}

int SendErrorCode(int error) {
    // The two name-service codes cannot come out of a send on a connected POSIX socket, but the
    // mapping is kept whole so every caller reports the same codes.
    constexpr int kHostNotFound = 11001;
    constexpr int kNoData = 11004;
    switch (error) {
    case 0: return -1;
    case kHostNotFound: return -2;
    case kNoData: return -3;
    default: return -4;
    }
}

Socket::~Socket() { Close(); }

// The source gives up its descriptor, so only one object closes it.
Socket::Socket(Socket&& other) noexcept : fd_(other.fd_), error_(other.error_) { other.fd_ = -1; }

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far is closed before this object takes the other's.
        Close();
        fd_ = other.fd_;
        error_ = other.error_;
        other.fd_ = -1;
    }
    return *this;
}

Socket Socket::CreateTcp() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    Socket s(fd);
    if (fd < 0) s.error_ = errno;
    return s;
}

void Socket::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool Socket::SetNonBlocking(bool on) {
    int flags = ::fcntl(fd_, F_GETFL, 0);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) < 0) {
        error_ = errno;
        return false;
    }
    return true;
}

bool Socket::Connect(uint32_t address, uint16_t port, Millis timeout, const std::atomic<bool>* cancel) {
    if (!valid()) {
        error_ = EBADF;
        return false;
    }
    if (!SetNonBlocking(true)) return false;
    sockaddr_in sa = MakeAddress(address, port);
    int r = ::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    // EINTR is handled like EINPROGRESS: the connect goes on in the background, and the loop below
    // waits for it.
    if (r < 0 && errno != EINPROGRESS && errno != EINTR) {
        error_ = errno;
        SetNonBlocking(false);
        return false;
    }
    if (r < 0) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // Cancellation and the deadline are checked between polls of at most 20 ms. For
            // example, a 1000 ms timeout takes up to 50 polls, and a cancel is seen within about
            // one slice.
            if (cancel && cancel->load()) {
                error_ = ECANCELED;
                SetNonBlocking(false);
                return false;
            }
            auto left = std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now());
            if (left <= Millis{0}) {
                error_ = ETIMEDOUT;
                SetNonBlocking(false);
                return false;
            }
            int p = PollFor(fd_, POLLOUT, std::min(left, kConnectSlice));
            if (p < 0) {
                error_ = errno;
                SetNonBlocking(false);
                return false;
            }
            // Writable means the attempt has ended, either way; SO_ERROR below tells whether it
            // succeeded.
            if (p > 0) break;
        }
        int soError = 0;
        socklen_t len = sizeof soError;
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &soError, &len) < 0) soError = errno;
        if (soError != 0) {
            error_ = soError;
            SetNonBlocking(false);
            return false;
        }
    }
    // A connection counts as made only when blocking mode is restored as well.
    return SetNonBlocking(false);
}

long Socket::Send(const void* data, size_t size) {
    ssize_t r;
    do {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE result. A partial count is
        // returned as it is, so the caller has to send the rest.
        r = ::send(fd_, data, size, MSG_NOSIGNAL);
    } while (r < 0 && errno == EINTR);
    if (r < 0) error_ = errno;
    return static_cast<long>(r);
}

bool Socket::WaitReadable(Millis timeout) {
    int p = PollFor(fd_, POLLIN, timeout);
    if (p < 0) error_ = errno;
    return p > 0;
}

long Socket::Receive(void* data, size_t size, Millis timeout) {
    int p = PollFor(fd_, POLLIN, timeout);
    // poll returning 0 is the time-out; it is reported as -1 with ETIMEDOUT so the caller can tell
    // it apart from a failure.
    if (p == 0) {
        error_ = ETIMEDOUT;
        return -1;
    }
    if (p < 0) {
        error_ = errno;
        return -1;
    }
    return ReceiveNow(data, size);
}

long Socket::ReceiveNow(void* data, size_t size) {
    ssize_t r;
    do {
        // MSG_DONTWAIT keeps this call from blocking: when nothing is waiting, recv fails with
        // EAGAIN or EWOULDBLOCK.
        r = ::recv(fd_, data, size, MSG_DONTWAIT);
    } while (r < 0 && errno == EINTR);
    if (r < 0) error_ = errno;
    return static_cast<long>(r);
}

uint16_t Socket::LocalPort() const {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    // Returns 0 when the socket's local name cannot be read.
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) < 0) return 0;
    return ntohs(sa.sin_port);
}

}  // namespace net
