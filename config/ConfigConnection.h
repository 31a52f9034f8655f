#pragma once
// One connection to the unit's configuration service: the socket and the bytes received but not yet
// read as a reply. Replies are read in chunks, so a reply of many bytes costs few receives and a
// reply ended by CR LF can be recognised without waiting for the LF.

#include <cstddef>
#include <optional>
#include <string>

#include "net/CancelToken.h"
#include "net/Socket.h"

struct ConfigLinkOptions {
    // How long a connect may take before the user is asked to retry.
    net::Millis connectTimeout{5000};
    // How long a reply may take before it counts as missing.
    net::Millis replyTimeout{5000};
    // When set, cancelling it ends a connect or a wait for a reply at once.
    const net::CancelToken* cancel = nullptr;
};

// Why a reply is missing.
enum class ReplyFault {
    None,
    Closed,         // the unit closed the connection
    TimedOut,       // no complete reply within the reply time-out
    TooLong,        // more than kMaxReplyLength characters without a terminator
    ReceiveFailed,  // the receive itself failed
    Cancelled,      // the transfer was cancelled while waiting
};

// The longest reply carried, in bytes before its terminator.
inline constexpr size_t kMaxReplyLength = 4096;

class ConfigConnection {
public:
    explicit ConfigConnection(net::Socket socket, ConfigLinkOptions options = {});

    ConfigConnection(ConfigConnection&&) noexcept = default;
    ConfigConnection& operator=(ConfigConnection&&) noexcept = default;

    // The next reply line without its terminator, or nothing when it is missing (see lastFault()).
    // A line ends at CR or LF; an LF right after a CR belongs to that CR, and NUL bytes are no part
    // of any reply.
    std::optional<std::string> ReadLine();

    // Sends the whole request. False when a send failed; socket().error() says why.
    bool Send(const std::string& request);

    ReplyFault lastFault() const { return lastFault_; }
    net::Socket& socket() { return socket_; }
    const ConfigLinkOptions& options() const { return options_; }
    void Close() { socket_.Close(); }

private:
    std::optional<std::string> Fail(ReplyFault fault);

    net::Socket socket_;
    ConfigLinkOptions options_;
    std::string received_;  // bytes received, from readPos_ on not yet looked at
    size_t readPos_ = 0;
    std::string line_;      // the reply being assembled
    bool lfEndsLine_ = false;  // the last terminator was a CR, so an LF next is part of it
    ReplyFault lastFault_ = ReplyFault::None;
};
