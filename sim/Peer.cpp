/*
 * Wraps one accepted socket, a timer and a lazily made receive buffer for a single connection
 * coroutine. Close is the one way to end it, and each awaiting method checks the closed flag after
 * waking, so a Close from elsewhere on the loop turns any pending wait into a failure.
 */
#include "sim/Peer.h"

#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

namespace sim {

Peer::Peer(asio::ip::tcp::socket socket, std::string name)
    : socket_(std::move(socket)), timer_(socket_.get_executor()), name_(std::move(name)) {
    asio::error_code ignored;
    // Non-blocking, so a read after a readiness wake returns would_block rather than stalling the
    // loop thread.
    socket_.non_blocking(true, ignored);
}

Peer::~Peer() { Close(); }

void Peer::Close() {
    if (closed_) return;
    closed_ = true;
    asio::error_code ignored;
    timer_.cancel();
    socket_.close(ignored);
}

asio::awaitable<std::string_view> Peer::Receive() {
    for (;;) {
        if (closed_) co_return std::string_view();
        asio::error_code ec;
        // Waiting for readiness first keeps a client that sends nothing free of any buffer.
        co_await socket_.async_wait(asio::ip::tcp::socket::wait_read, asio::redirect_error(asio::use_awaitable, ec));
        if (ec || closed_) co_return std::string_view();
        if (!buffer_) buffer_ = std::make_unique<char[]>(kReceiveSize);
        size_t n = socket_.read_some(asio::buffer(buffer_.get(), kReceiveSize), ec);
        // A spurious wake or an interrupted read goes back to waiting for readiness.
        if (ec == asio::error::would_block || ec == asio::error::try_again || ec == asio::error::interrupted)
            continue;
        if (ec || n == 0) co_return std::string_view();
        co_return std::string_view(buffer_.get(), n);
    }
}

asio::awaitable<bool> Peer::Send(std::string_view data) {
    if (closed_) co_return false;
    asio::error_code ec;
    co_await asio::async_write(socket_, asio::buffer(data.data(), data.size()),
                               asio::redirect_error(asio::use_awaitable, ec));
    co_return !ec && !closed_;
}

asio::awaitable<bool> Peer::Pause(std::chrono::milliseconds pause) {
    if (closed_) co_return false;
    if (pause <= std::chrono::milliseconds::zero()) co_return true;
    asio::error_code ec;
    timer_.expires_after(pause);
    co_await timer_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    co_return !ec && !closed_;
}

}  // namespace sim
