#pragma once
// A TCP socket that owns its descriptor, with time-outs on connect and receive, a connect that can be
// cancelled from another thread, and sends that never raise SIGPIPE.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace net {

using Millis = std::chrono::milliseconds;

// Prepares the process for sockets; on POSIX it ignores SIGPIPE so a write to a closed peer is an
// error result instead of the end of the program. Returns false when sockets cannot be used.
bool SocketStartup();

// "a.b.c.d" of an address whose first octet is in the most significant byte.
std::string FormatAddress(uint32_t address);

// Parses a dotted IPv4 address into the same form; false for anything else.
bool ParseAddress(const std::string& text, uint32_t* address);

// Result code of a failed send, from the error that caused it: 0 gives -1, host-not-found -2,
// no-data -3, anything else -4.
int SendErrorCode(int error);

class Socket {
public:
    Socket() = default;
    ~Socket();
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // A new TCP/IPv4 socket; check valid(), and error() for the reason.
    static Socket CreateTcp();

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // errno of the last call that failed on this socket (0 when none failed).
    int error() const { return error_; }
    void Close();

    // Connects to address:port. Gives up after `timeout`, or as soon as *cancel becomes true (checked
    // every few milliseconds). Returns true when connected. The socket is blocking again afterwards.
    bool Connect(uint32_t address, uint16_t port, Millis timeout, const std::atomic<bool>* cancel = nullptr);

    // One send of `size` bytes. Returns what send returned: the byte count, or -1 (see error()).
    long Send(const void* data, size_t size);
    long Send(const std::string& data) { return Send(data.data(), data.size()); }

    // Waits up to `timeout` for something to read, then receives up to `size` bytes.
    // Returns the byte count, 0 when the peer closed the connection, -1 on error or time-out
    // (error() is ETIMEDOUT then).
    long Receive(void* data, size_t size, Millis timeout);

    // Receives what is waiting without blocking: the byte count, 0 when the peer closed, -1 when
    // nothing is waiting or on error.
    long ReceiveNow(void* data, size_t size);

    // Waits up to `timeout` until something can be read (data or the peer's close). False on time-out.
    bool WaitReadable(Millis timeout);

    bool SetNonBlocking(bool on);

    // Address and port this socket is bound to locally (after connect), for logs and tests.
    uint16_t LocalPort() const;

private:
    explicit Socket(int fd) : fd_(fd) {}
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace net
