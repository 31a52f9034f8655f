/*
 * Tests net::Socket and its address helpers against real sockets on a test address: the text form
 * of addresses, the mapping of send errors, and connect, send and receive with their time-outs, a
 * peer's close and cancellation. Each socket test uses its own port: 4070 with a listener, 4071
 * with none, 4072 with a full queue. Listener keeps a raw listening descriptor, closed when it
 * leaves scope, so the peer side is plain system calls while the side under test is net::Socket.
 */
#include "net/Socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/Loopback.h"

using namespace std::chrono_literals;

namespace {

uint32_t TestAddress() { return testing_support::LoopbackAddress(testing_support::kSocketTestAddress); }

// A bare listening socket on the test address.
struct Listener {
    explicit Listener(uint16_t port, int backlog = 4)
        : fd(testing_support::ListenOn(testing_support::kSocketTestAddress, port, backlog)) {}
    ~Listener() { ::close(fd); }
    int Accept() { return ::accept(fd, nullptr, nullptr); }
    int fd;
};

// The top byte of the value is the first part: 0xA9FE0101 splits into A9, FE, 01, 01, i.e. 169,
// 254, 1, 1.
TEST(AddressText, FormatsFromTheTopByteDown) {
    EXPECT_EQ(net::FormatAddress(0xA9FE0101u), "169.254.1.1");
    EXPECT_EQ(net::FormatAddress(0x0AFE0101u), "10.254.1.1");
    EXPECT_EQ(net::FormatAddress(0xFFFFFFFFu), "255.255.255.255");
    EXPECT_EQ(net::FormatAddress(0u), "0.0.0.0");
}

TEST(AddressText, ParsesOnlyDottedAddresses) {
    uint32_t a = 0;
    EXPECT_TRUE(net::ParseAddress("127.0.0.2", &a));
    EXPECT_EQ(a, 0x7F000002u);
    for (const char* bad : {"", "127.0.0", "256.1.1.1", "a.b.c.d", "1.2.3.4 "})
        EXPECT_FALSE(net::ParseAddress(bad, &a)) << bad;
}

// Pins four error inputs to the distinct result codes -1 to -4.
TEST(SendErrorCode, MapsErrorsToResultCodes) {
    EXPECT_EQ(net::SendErrorCode(0), -1);
    EXPECT_EQ(net::SendErrorCode(11001), -2);
    EXPECT_EQ(net::SendErrorCode(11004), -3);
    EXPECT_EQ(net::SendErrorCode(32), -4);
}

TEST(Socket, ConnectsSendsAndReceivesWithTimeOut) {
    ASSERT_TRUE(net::SocketStartup());
    Listener listener(4070);
    net::Socket s = net::Socket::CreateTcp();
    ASSERT_TRUE(s.valid());
    ASSERT_TRUE(s.Connect(TestAddress(), 4070, 2s));
    int peer = listener.Accept();
    ASSERT_GE(peer, 0);

    // The length 10 sends the literal's terminating NUL too, which the peer must receive as the
    // tenth byte.
    EXPECT_EQ(s.Send("get SSID\r", 10), 10);
    char buf[32] = {};
    ASSERT_EQ(::recv(peer, buf, sizeof buf, 0), 10);
    EXPECT_EQ(std::string(buf, 10), std::string("get SSID\r\0", 10));

    // Nothing to read: the receive gives up after its time-out.
    auto start = std::chrono::steady_clock::now();
    // A time-out reads as -1 with error() ETIMEDOUT; the 45 ms bound leaves slack for clock
    // granularity under the 50 ms asked for.
    EXPECT_EQ(s.Receive(buf, sizeof buf, 50ms), -1);
    EXPECT_EQ(s.error(), ETIMEDOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 45ms);

    ASSERT_EQ(::send(peer, "ok\r", 3, 0), 3);
    EXPECT_EQ(s.Receive(buf, sizeof buf, 1s), 3);

    // The peer's close reads as 0, and a send to it fails without SIGPIPE.
    ::close(peer);
    EXPECT_EQ(s.Receive(buf, sizeof buf, 1s), 0);
    long r = 0;
    // A send just after the peer closed can still succeed, so it is retried up to 50 times, 5 ms
    // apart, until one returns a negative result.
    for (int i = 0; i < 50 && r >= 0; ++i) {
        r = s.Send("x", 1);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(r, -1);
    EXPECT_NE(s.error(), 0);
}

TEST(Socket, RefusedConnectionFailsAtOnce) {
    net::Socket s = net::Socket::CreateTcp();
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(s.Connect(TestAddress(), 4071, 5s));
    EXPECT_EQ(s.error(), ECONNREFUSED);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(Socket, ConnectGivesUpAtTimeOutOrWhenCancelled) {
    // A listener that never accepts, with its queue filled, leaves further connects unanswered.
    Listener listener(4072, 0);
    // With backlog 0 and four connects the queue is full; the fillers' own results are ignored.
    std::vector<net::Socket> fillers;
    for (int i = 0; i < 4; ++i) {
        fillers.push_back(net::Socket::CreateTcp());
        fillers.back().Connect(TestAddress(), 4072, 100ms);
    }
    net::Socket s = net::Socket::CreateTcp();
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(s.Connect(TestAddress(), 4072, 200ms));
    EXPECT_EQ(s.error(), ETIMEDOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 190ms);

    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(100ms);
        cancel = true;
    });
    net::Socket c = net::Socket::CreateTcp();
    start = std::chrono::steady_clock::now();
    // The 10 s time-out cannot end this connect within 2 s, so only the flag, set after 100 ms,
    // can, giving ECANCELED.
    EXPECT_FALSE(c.Connect(TestAddress(), 4072, 10s, &cancel));
    EXPECT_EQ(c.error(), ECANCELED);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    canceller.join();
}

}  // namespace
