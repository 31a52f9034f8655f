/*
 * Carries the line-based exchange with a unit's configuration service over one socket. ReadLine
 * cuts the received bytes into reply lines. Bytes not yet read and a half-built line stay in the
 * object between calls, so replies are read one at a time in the order they arrive. Send pushes
 * out a whole request. A missing reply comes back as nothing, with the reason left in lastFault_
 * by Fail.
 */
#include "config/ConfigConnection.h"

#include <poll.h>

#include <cerrno>
#include <chrono>

ConfigConnection::ConfigConnection(net::Socket socket, ConfigLinkOptions options)
    : socket_(std::move(socket)), options_(options) {}

// Drops the partly built line, so a later ReadLine does not put it in front of the next reply.
std::optional<std::string> ConfigConnection::Fail(ReplyFault fault) {
    lastFault_ = fault;
    line_.clear();
    return std::nullopt;
}

// The deadline is set once per call, so the whole line must arrive within replyTimeout however
// many chunks it takes. Example: with received_ holding "OK\r\nNEXT\n", the first call returns
// "OK". The LF is swallowed as part of the CR, and the second call returns "NEXT" without a
// receive.
std::optional<std::string> ConfigConnection::ReadLine() {
    lastFault_ = ReplyFault::None;
    const auto deadline = std::chrono::steady_clock::now() + options_.replyTimeout;
    for (;;) {
        while (readPos_ < received_.size()) {
            char c = received_[readPos_++];
            if (c == '\0') continue;
            // lfEndsLine_ lasts across calls and chunks, so an LF that arrives in the next receive
            // after a CR still belongs to that CR.
            if (c == '\n' && lfEndsLine_) {
                lfEndsLine_ = false;
                continue;
            }
            lfEndsLine_ = false;
            if (c == '\r' || c == '\n') {
                lfEndsLine_ = c == '\r';
                std::string reply = std::move(line_);
                line_.clear();
                return reply;
            }
            // Checked before the append, so a line of exactly kMaxReplyLength bytes still passes.
            if (line_.size() >= kMaxReplyLength) return Fail(ReplyFault::TooLong);
            line_.push_back(c);
        }
        received_.clear();
        readPos_ = 0;

        auto left = std::chrono::duration_cast<net::Millis>(deadline - std::chrono::steady_clock::now());
        if (left <= net::Millis{0}) return Fail(ReplyFault::TimedOut);
        char chunk[1024];
        long n;
        // With a cancel token, the wait happens in CancelToken::Wait and the receive that follows
        // must not block. Without one, the socket's timed receive does both.
        if (options_.cancel) {
            switch (options_.cancel->Wait(socket_.fd(), POLLIN, left)) {
            case net::CancelToken::Cancelled: return Fail(ReplyFault::Cancelled);
            case net::CancelToken::TimedOut: return Fail(ReplyFault::TimedOut);
            case net::CancelToken::Failed: return Fail(ReplyFault::ReceiveFailed);
            case net::CancelToken::Ready: break;
            }
            n = socket_.ReceiveNow(chunk, sizeof chunk);
        } else {
            n = socket_.Receive(chunk, sizeof chunk, left);
        }
        if (n == 0) return Fail(ReplyFault::Closed);
        // A receive that ran out of time reports ETIMEDOUT and counts as a time-out, not as a
        // failed receive.
        if (n < 0) return Fail(socket_.error() == ETIMEDOUT ? ReplyFault::TimedOut : ReplyFault::ReceiveFailed);
        received_.assign(chunk, static_cast<size_t>(n));
    }
}

bool ConfigConnection::Send(const std::string& request) {
    // A request goes out in one send; should the stack take only part of it, the rest follows at once
    // rather than leaving the unit with half a request.
    size_t sent = 0;
    while (sent < request.size()) {
        long n = socket_.Send(request.data() + sent, request.size() - sent);
        if (n < 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}
