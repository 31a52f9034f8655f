/*
 * Runs every listener and connection on one io_context. Listen builds bound acceptors, Begin
 * spawns one accept coroutine per listener plus a signal wait for Run, and Loop runs the context
 * on a started thread or on the caller's. Each accepted socket gets a Serve coroutine that
 * registers its Peer in a shared set while the handler runs. Shutdown closes acceptors, cancels
 * retry timers and signals, and closes every registered Peer so their coroutines finish. Stop
 * posts Shutdown to the serving thread when there is one, since the peer set is touched only
 * there.
 */
#include "sim/TcpServer.h"

#include <chrono>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_set>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/signal_set.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include "net/Socket.h"
#include "sim/Peer.h"

namespace sim {

namespace {
// After a failed accept (out of descriptors or memory) the waiting client stays queued; accepting
// again at once would only spin.
constexpr std::chrono::milliseconds kAcceptRetry{100};
}  // namespace

struct TcpServer::Impl {
    struct Listener {
        Listener(asio::io_context& context, std::string service, Handler handler)
            : acceptor(context), retry(context), service(std::move(service)), handler(std::move(handler)) {}
        asio::ip::tcp::acceptor acceptor;
        asio::steady_timer retry;
        std::string service;
        Handler handler;
    };

    Impl(int maxConnections, Log log) : maxConnections(maxConnections), log(std::move(log)) {}

    void Write(const std::string& line) {
        if (log) log(line);
    }

    asio::awaitable<void> Accept(Listener& listener);
    asio::awaitable<void> Serve(asio::ip::tcp::socket socket, std::string name, Listener* listener);
    void Begin(const std::vector<int>& stopSignals);
    void Loop();
    void Shutdown();

    asio::io_context context{1};  // one thread runs it: no locking inside
    std::vector<std::unique_ptr<Listener>> listeners;
    std::optional<asio::signal_set> signals;
    // The stop signal that ended Run, or 0 when it ended another way.
    int signal = 0;
    const int maxConnections;
    const Log log;
    // Touched only on the loop's thread (or before it runs).
    std::unordered_set<Peer*> peers;
    // Set by Shutdown and read by the accept and serve coroutines, so a socket accepted in the
    // same turn is closed too.
    bool stopping = false;
    // Whether Begin has run; Stop uses it to tell a server that never served from one that did.
    bool began = false;
    std::thread thread;
};

TcpServer::TcpServer(int maxConnections, Log log) : impl_(std::make_unique<Impl>(maxConnections, std::move(log))) {}

TcpServer::~TcpServer() { Stop(); }

bool TcpServer::Listen(uint32_t address, uint16_t port, const std::string& service, Handler handler,
                       std::string* error) {
    auto listener = std::make_unique<Impl::Listener>(impl_->context, service, std::move(handler));
    const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4(address), port);
    asio::error_code ec;
    auto& acceptor = listener->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (!ec) {
        // Only a listener that bound and listened is kept; on failure the listener is destroyed
        // here, closing its acceptor.
        impl_->listeners.push_back(std::move(listener));
        return true;
    }
    *error = net::FormatAddress(address) + ":" + std::to_string(port) + ": " + ec.message();
    return false;
}

bool TcpServer::Start(std::string* error) {
    impl_->Begin({});
    try {
        // The thread holds only the Impl pointer; the destructor's Stop joins it before impl_ is
        // destroyed.
        impl_->thread = std::thread([impl = impl_.get()] { impl->Loop(); });
    } catch (const std::system_error& e) {
        *error = std::string("cannot start the serving thread: ") + e.what();
        impl_->Shutdown();
        impl_->Loop();  // lets the accept coroutines see the shutdown and end
        return false;
    }
    return true;
}

int TcpServer::Run(const std::vector<int>& stopSignals) {
    impl_->Begin(stopSignals);
    impl_->Loop();
    // Returns once context.run() has no work left.
    return impl_->signal;
}

// With a serving thread, Shutdown must run on that thread, so it is posted and the join waits for
// the loop to finish. Before Begin has run, Shutdown runs here to close the acceptors.
void TcpServer::Stop() {
    if (impl_->thread.joinable()) {
        asio::post(impl_->context, [impl = impl_.get()] { impl->Shutdown(); });
        impl_->thread.join();
    } else if (!impl_->began) {
        impl_->Shutdown();
    }
}

void TcpServer::Impl::Begin(const std::vector<int>& stopSignals) {
    began = true;
    if (!stopSignals.empty()) {
        signals.emplace(context);
        for (int s : stopSignals) signals->add(s);
        // Runs on the loop thread, so Shutdown needs no lock; a cancelled wait (ec set) leaves
        // signal at 0.
        signals->async_wait([this](const asio::error_code& ec, int received) {
            if (ec) return;
            signal = received;
            Shutdown();
        });
    }
    for (auto& listener : listeners) {
        // An accept coroutine that throws is logged and not restarted, so that port stops
        // accepting.
        asio::co_spawn(context, Accept(*listener), [this, service = listener->service](std::exception_ptr e) {
            if (!e) return;
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& x) {
                Write(service + " stopped accepting: " + x.what());
            }
        });
    }
}

// An exception escaping a handler leaves run(); it is logged and run() is called again, and Loop
// returns only when run() ends normally.
void TcpServer::Impl::Loop() {
    for (;;) {
        try {
            context.run();
            return;
        } catch (const std::exception& e) {
            // A failure in one client's handling is that client's; the loop goes on for the others.
            Write(std::string("event loop: ") + e.what());
        }
    }
}

void TcpServer::Impl::Shutdown() {
    stopping = true;
    asio::error_code ignored;
    for (auto& listener : listeners) {
        listener->acceptor.close(ignored);
        listener->retry.cancel();
    }
    if (signals) signals->cancel(ignored);
    const std::vector<Peer*> open(peers.begin(), peers.end());
    // Closing a Peer wakes its coroutine with a failure; the Peer leaves the set later, when its
    // Serve coroutine ends.
    for (Peer* peer : open) peer->Close();
}

asio::awaitable<void> TcpServer::Impl::Accept(Listener& listener) {
    while (!stopping) {
        asio::error_code ec;
        asio::ip::tcp::socket socket =
            co_await listener.acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
        // After Shutdown the pending accept aborts, and a socket accepted in the same turn is
        // closed as this coroutine exits.
        if (stopping || ec == asio::error::operation_aborted) break;
        if (ec) {
            Write(listener.service + " cannot accept a connection: " + ec.message());
            listener.retry.expires_after(kAcceptRetry);
            // The wait's outcome is ignored; Shutdown sets stopping before cancelling the timer,
            // so the while condition ends the loop.
            co_await listener.retry.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            continue;
        }
        const asio::ip::tcp::endpoint remote = socket.remote_endpoint(ec);
        std::string name = ec ? std::string("?") : remote.address().to_string() + ":" + std::to_string(remote.port());
        // The set holds every live Serve over all listeners: with a limit of 2 and two config
        // clients open, a first align client is refused.
        if (static_cast<int>(peers.size()) >= maxConnections) {
            Write(listener.service + " " + name + " refused: " + std::to_string(peers.size()) +
                  " connections open");
            socket.close(ec);
            continue;
        }
        // The socket moves into its own coroutine, and the accept loop goes straight on to the
        // next client.
        asio::co_spawn(context, Serve(std::move(socket), name, &listener),
                       [this, service = listener.service, name](std::exception_ptr e) {
                           if (!e) return;
                           try {
                               std::rethrow_exception(e);
                           } catch (const std::exception& x) {
                               Write(service + " " + name + " dropped: " + x.what());
                           }
                       });
    }
}

asio::awaitable<void> TcpServer::Impl::Serve(asio::ip::tcp::socket socket, std::string name, Listener* listener) {
    Peer peer(std::move(socket), std::move(name));
    // Erases the Peer from the set when the frame ends, whether the handler returns or throws; it
    // is declared after the Peer, so it runs before the Peer is destroyed.
    struct Registration {
        std::unordered_set<Peer*>& peers;
        Peer* peer;
        ~Registration() { peers.erase(peer); }
    } registration{peers, &peer};
    peers.insert(&peer);
    if (stopping) peer.Close();  // spawned just before the shutdown: ends at its first wait
    co_await listener->handler(peer);
}

}  // namespace sim
