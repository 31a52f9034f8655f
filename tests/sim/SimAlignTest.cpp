// The stand-in unit's alignment service, from a raw client: each receive is one reply, as the
// alignment link reads them.

#include "sim/Unit.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>

#include "net/Socket.h"
#include "support/Loopback.h"

using namespace std::chrono_literals;

namespace {

const char* const kAddress = testing_support::kSimAlignTestAddress;

// Every test in this file starts its unit on this one loopback address, and its clients connect to
// it on sim::kAlignPort.
class AlignClient {
public:
    // The constructor does the whole connect. A refused or failed connect is only recorded in
    // connected(), so tests that depend on the connection assert on it before going on.
    AlignClient() {
        uint32_t a = 0;
        // The parsed address is treated as host order, which is why it passes through htonl below.
        net::ParseAddress(kAddress, &a);
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(sim::kAlignPort);
        sa.sin_addr.s_addr = htonl(a);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    }
    ~AlignClient() { ::close(fd_); }
    bool connected() const { return connected_; }

    // One receive: the reply as it arrived, "" when the unit closed, nothing when none came in time.
    std::optional<std::string> ReceiveOnce(std::chrono::milliseconds wait = 1s) {
        // A poll timeout or error gives nullopt, so a unit that stays silent shows up as "no
        // reply" after the wait instead of blocking the test.
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return std::nullopt;
        // One receive takes at most 127 bytes. A longer reply would be seen over several calls,
        // each one returned on its own.
        char buffer[128];
        ssize_t n = ::recv(fd_, buffer, sizeof buffer - 1, 0);
        // recv returning 0 (orderly close) and recv failing both become the empty string. The
        // tests read "" as "the unit closed".
        return n <= 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
    }
    // Ask is one send followed by one receive. MSG_NOSIGNAL keeps a send on a closed connection
    // from raising SIGPIPE in the test process, so such a failure only shows in the receive that
    // follows.
    std::optional<std::string> Ask(const std::string& request, std::chrono::milliseconds wait = 1s) {
        ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL);
        return ReceiveOnce(wait);
    }

private:
    // The connected socket. It is closed by the destructor and owned by this client alone.
    int fd_;
    bool connected_ = false;
};

TEST(SimAlign, AnswersEveryRequestWithOneTerminatedReply) {
    sim::Unit unit;
    ASSERT_TRUE(unit.Start(kAddress)) << unit.error();
    // Freezing the encoders makes every "Q" reply a fixed string that can be matched exactly.
    unit.FreezeEncoders(1234, -567);
    AlignClient client;
    ASSERT_TRUE(client.connected());
    struct Step {
        std::string request;
        std::string reply;  // regular expression for the reply, its CR included
    };
    // "Q" and "E" go out as bare letters, while the other requests end in a CR. The unit answers
    // both forms. The order matters: "E" is "not aligned" before any star is added and a number
    // with a prime mark after the two stars. The last five requests are malformed or out of range,
    // and each gets "?".
    const Step steps[] = {
        {"Q", "1234 -567\r"},
        {"E", "not aligned\r"},  // no stars yet
        {"R10000 10000\r", "OK\r"},
        {"R-8192 4096\r", "OK\r"},
        {"I0 0\r", "[R*].*\r"},
        {"T90\r", "OK\r"},
        {"T0\r", "OK\r"},
        {"A0 44.565195 -40.304735\r", "OK\r"},
        {"A1 292.680366 27.959671\r", "OK\r"},
        {"E", "[0-9]+\\.[0-9]'\r"},
        {"Q", "1234 -567\r"},
        {"Rx 1\r", "\\?\r"},
        {"T45\r", "\\?\r"},
        {"A2 1.0 1.0\r", "\\?\r"},
        {"A0 400.0 1.0\r", "\\?\r"},
        {"Z", "\\?\r"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.request);
        // Each Ask waits up to the default 1 s for the single receive that should hold the whole
        // reply.
        auto reply = client.Ask(s.request);
        // ASSERT stops at the first missing reply, because later steps depend on state that
        // earlier ones set up, such as the stars added.
        ASSERT_TRUE(reply);
        // regex_match must cover the whole reply, so a stray byte after the CR fails here as well
        // as in the terminator check below.
        EXPECT_TRUE(std::regex_match(*reply, std::regex(s.reply))) << '"' << *reply << '"';
        // Exactly one terminator: the link drops the last byte of every receive.
        EXPECT_EQ(reply->find('\r'), reply->size() - 1);
    }
    // The unit records each request as it arrived, CR included, so the record lines up one to one
    // with the steps. A request split in two or merged with another would change the count.
    std::vector<std::string> requests = unit.AlignRequests();
    ASSERT_EQ(requests.size(), std::size(steps));
    for (size_t i = 0; i < requests.size(); ++i) EXPECT_EQ(requests[i], steps[i].request);
}

TEST(SimAlign, AlignmentErrorIsPlausibleAndGrowsAsTheStarsCloseIn) {
    sim::Unit unit;
    ASSERT_TRUE(unit.Start(kAddress)) << unit.error();
    AlignClient client;
    // Each call starts again with an initial alignment, adds the same first star, varies only the
    // second star, and reads the error. atof reads the leading number and stops at the prime mark.
    // No reply gives -1, which fails the range checks.
    auto errorFor = [&](const char* starII) {
        client.Ask("I0 0\r");
        client.Ask("A0 44.565195 -40.304735\r");
        client.Ask(starII);
        auto reply = client.Ask("E");
        return reply ? std::atof(reply->c_str()) : -1.0;
    };
    // The second stars lie 90 (134.565195 − 44.565195) and 2 (46.565195 − 44.565195) apart from
    // the first in the first coordinate, at the same second coordinate.
    double wide = errorFor("A1 134.565195 -40.304735\r");
    double close = errorFor("A1 46.565195 -40.304735\r");
    EXPECT_GT(wide, 0.5);
    EXPECT_LT(wide, 10.0);
    EXPECT_GT(close, wide);
    EXPECT_LT(close, 60.0);
    // A new initial alignment forgets the stars.
    client.Ask("I0 0\r");
    // The Ask and "E" here reuse the connection on which both errorFor calls added their stars.
    EXPECT_EQ(client.Ask("E"), "not aligned\r");
}

TEST(SimAlign, EncodersMoveSmoothlyUnlessFrozen) {
    sim::Unit unit;
    ASSERT_TRUE(unit.Start(kAddress)) << unit.error();
    AlignClient client;
    // The EXPECT sits inside the lambda: a missing or unparsable reply records a failure but still
    // returns {0, 0}.
    auto counts = [&] {
        auto reply = client.Ask("Q");
        int az = 0, alt = 0;
        EXPECT_TRUE(reply && std::sscanf(reply->c_str(), "%d %d", &az, &alt) == 2);
        return std::pair{az, alt};
    };
    auto first = counts();
    // Over these 300 ms the encoders must change, and by less than 2000 counts on each axis.
    std::this_thread::sleep_for(300ms);
    auto second = counts();
    EXPECT_NE(first, second);
    // A slow slew: a few hundred counts per second at most, never a jump.
    EXPECT_LT(std::abs(second.first - first.first), 2000);
    EXPECT_LT(std::abs(second.second - first.second), 2000);

    // Freezing takes effect at once. The second read, 100 ms later, checks that the counts stay
    // put.
    unit.FreezeEncoders(10, 20);
    EXPECT_EQ(counts(), (std::pair{10, 20}));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(counts(), (std::pair{10, 20}));
    unit.ReleaseEncoders();
}

// Each block builds its own unit with a single fault option. Leaving the block destroys the unit
// before the next one starts on the same address.
TEST(SimAlign, FaultSwitches) {
    {
        SCOPED_TRACE("latency");
        sim::UnitOptions o;
        o.alignLatency = 150ms;
        sim::Unit unit(o);
        ASSERT_TRUE(unit.Start(kAddress)) << unit.error();
        unit.FreezeEncoders(1, 2);
        AlignClient client;
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(client.Ask("Q"), "1 2\r");
        // The elapsed time is checked against 140 ms, 10 ms under the configured 150 ms latency.
        EXPECT_GE(std::chrono::steady_clock::now() - start, 140ms);
    }
    {
        SCOPED_TRACE("silent after two requests");
        sim::UnitOptions o;
        o.alignSilentAfter = 2;
        sim::Unit unit(o);
        ASSERT_TRUE(unit.Start(kAddress)) << unit.error();
        AlignClient client;
        EXPECT_TRUE(client.Ask("Q"));
        EXPECT_TRUE(client.Ask("Q"));
        // The third request is recorded but not answered. The shorter 300 ms wait keeps the test
        // quick.
        EXPECT_EQ(client.Ask("Q", 300ms), std::nullopt);
        EXPECT_EQ(unit.AlignRequests().size(), 3u);
    }
    {
        SCOPED_TRACE("reply split in two");
        sim::UnitOptions o;
        o.alignSplitReplies = true;
        o.alignSplitPause = 100ms;
        sim::Unit unit(o);
        ASSERT_TRUE(unit.Start(kAddress)) << unit.error();
        unit.FreezeEncoders(1234, 5678);
        AlignClient client;
        // The head comes from Ask's receive and the tail from a second receive. Both must be
        // non-empty, so the reply really did arrive in two pieces, and together they give the
        // whole reply.
        auto head = client.Ask("Q");
        auto tail = client.ReceiveOnce();
        ASSERT_TRUE(head && tail);
        EXPECT_EQ(*head + *tail, "1234 5678\r");
        EXPECT_FALSE(head->empty());
        EXPECT_FALSE(tail->empty());
    }
    {
        SCOPED_TRACE("connection dropped after two requests");
        sim::UnitOptions o;
        o.alignDropAfter = 2;
        sim::Unit unit(o);
        ASSERT_TRUE(unit.Start(kAddress)) << unit.error();
        AlignClient client;
        EXPECT_TRUE(client.Ask("Q"));
        EXPECT_TRUE(client.Ask("E"));
        // recv returns 0 once the unit has closed this connection, and ReceiveOnce turns that into
        // "".
        EXPECT_EQ(client.Ask("Q"), "");  // closed
        AlignClient again;  // the unit itself goes on serving
        EXPECT_TRUE(again.Ask("Q"));
    }
    {
        SCOPED_TRACE("star messages never answered");
        sim::UnitOptions o;
        o.alignIgnore = "A";
        sim::Unit unit(o);
        ASSERT_TRUE(unit.Start(kAddress)) << unit.error();
        unit.FreezeEncoders(3, 4);
        AlignClient client;
        // With "A" set to be ignored, the star request gets no reply within 300 ms, yet the same
        // connection still gets its "Q" answered.
        EXPECT_EQ(client.Ask("A0 44.565195 -40.304735\r", 300ms), std::nullopt);
        EXPECT_EQ(client.Ask("Q"), "3 4\r") << "other requests are still answered";
    }
}

TEST(SimAlign, JunkAndOverlongLinesGetOneRefusalAndTheNextRequestIsAnswered) {
    sim::Unit unit;
    ASSERT_TRUE(unit.Start(kAddress)) << unit.error();
    unit.FreezeEncoders(1234, -567);
    struct Case {
        const char* name;
        std::string sent;  // in one send, so one receive on a quiet loopback
        std::string replies;
    };
    // The junk case is 103 bytes without a CR and draws exactly one "?". The over-long line is 302
    // bytes counting its CR. The longest line that fits is 1 + 61 + 1 + 63 + 1 = 127 bytes, and it
    // carries the values 1 and 1 padded with zeros.
    const Case cases[] = {
        {"junk", std::string(100, 'x') + "#!%", "?\r"},
        {"junk around a request", "xxQyy", "?\r1234 -567\r"},
        {"a line too long for the buffer", "R" + std::string(300, '7') + "\rQ", "?\r1234 -567\r"},
        {"the longest line that fits", "R" + std::string(60, '0') + "1 " + std::string(62, '0') + "1\rQ", "OK\r1234 -567\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlignClient client;
        ASSERT_TRUE(client.connected());
        std::string received;
        // The first reply comes from Ask. Each further receive waits 300 ms, so replies arriving
        // in several segments are joined. The loop ends on silence or on a close ("").
        for (auto reply = client.Ask(c.sent); reply && !reply->empty(); reply = client.ReceiveOnce(300ms))
            received += *reply;
        EXPECT_EQ(received, c.replies);
    }
}

TEST(SimAlign, RequestsSplitAcrossSegmentsAreJoined) {
    sim::Unit unit;
    ASSERT_TRUE(unit.Start(kAddress)) << unit.error();
    AlignClient client;
    // "T9" alone has no CR, so no reply may come within 200 ms. The "0\r" that follows completes
    // it, and the record holds the two pieces as one request.
    EXPECT_EQ(client.Ask("T9", 200ms), std::nullopt);
    EXPECT_EQ(client.Ask("0\r"), "OK\r");
    EXPECT_EQ(unit.AlignRequests(), (std::vector<std::string>{"T90\r"}));
}

TEST(SimAlign, StopIsPromptWhileClientsWait) {
    sim::UnitOptions o;
    o.alignLatency = 10s;
    sim::Unit unit(o);
    ASSERT_TRUE(unit.Start(kAddress)) << unit.error();
    // a has a "Q" pending under the 10 s latency, since its Ask waits only 50 ms. b is connected
    // and idle. Stop must still return in under 1 s.
    AlignClient a, b;
    a.Ask("Q", 50ms);
    auto start = std::chrono::steady_clock::now();
    unit.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

}  // namespace
