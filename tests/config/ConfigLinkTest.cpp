// The command link against a raw peer on the loopback address of this test program, so every byte
// the link sends can be checked and every reply scripted.

#include "config/ConfigLink.h"
#include "config/UnitTransfer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "support/Loopback.h"

using namespace std::chrono_literals;

namespace {

// The loopback address set aside for this test program, so a peer listening there sees only this
// link's traffic.
uint32_t TestAddress() { return testing_support::LoopbackAddress(testing_support::kConfigLinkTestAddress); }

// A reply time-out of 300 ms, the second field, keeps the tests that wait for a silent peer short.
// The first field is 2 s.
const ConfigLinkOptions kQuick{2s, 300ms};

// The backlog defaults to 4. A backlog of 0 is used when the queue must fill up at once.
int Listen(int backlog = 4) {
    return testing_support::ListenOn(testing_support::kConfigLinkTestAddress, CONFIG_PORT, backlog);
}

// MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE. Anything
// short of sending all the bytes in one call counts as a failure.
bool SendAll(int fd, const std::string& bytes) {
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// A connection from the link to a peer socket the test writes to directly.
struct Pair {
    // Listening first lets the connect complete from the backlog before accept runs. Closing the
    // listener afterwards means nothing else can connect to this pair.
    Pair() {
        int listener = Listen();
        auto c = OpenConfigConnection(TestAddress(), nullptr, kQuick);
        peer = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        EXPECT_TRUE(c.has_value());
        // link stays empty when opening failed, which the tests check with ASSERT_TRUE before
        // using it.
        if (c) link.emplace(std::move(*c));
    }
    ~Pair() {
        // A test that closed the peer itself sets it to -1 so it is not closed twice.
        if (peer >= 0) ::close(peer);
    }
    std::optional<ConfigConnection> link;
    int peer = -1;
};

// A peer that reads NUL-ended requests and answers each with the script's reply: bytes to send, or
// nothing to close the connection instead.
class ScriptedUnit {
public:
    using Script = std::function<std::optional<std::string>(const std::string& request, int index)>;

    // The thread starts in the constructor body, after every member is set up. It serves exactly
    // one accepted connection.
    explicit ScriptedUnit(Script script) : listener_(Listen()), script_(std::move(script)) {
        thread_ = std::thread([this] { Serve(); });
    }
    ~ScriptedUnit() {
        // Joining waits for Serve to end, which happens only when the link closes or the script
        // returns nullopt. The link must therefore be closed before the unit goes out of scope.
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }
    // Waits until the connection ended, then the requests exactly as received.
    std::vector<std::string> Requests() {
        // This join blocks until the connection has ended, so it must be called after the link is
        // closed; the lock then guards the list the serving thread filled.
        if (thread_.joinable()) thread_.join();
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // -1 until the serving thread has accepted; atomic because that thread writes it.
    int fd() const { return fd_.load(); }

private:
    // Reads one byte at a time so that each request ends exactly at its NUL and no byte of the
    // next request is consumed early.
    void Serve() {
        int fd = ::accept(listener_, nullptr, nullptr);
        fd_ = fd;
        std::string request;
        char c;
        while (::recv(fd, &c, 1, 0) == 1) {
            request += c;
            // The NUL stays part of the stored request, so the requests compare equal to Wire
            // texts.
            if (c != '\0') continue;
            int index;
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
                // index is the zero-based count of complete requests, which the scripts use to
                // choose a reply.
                index = static_cast<int>(requests_.size()) - 1;
            }
            // The script runs outside the lock, so it may act on sockets or shared state without
            // holding up Requests.
            std::optional<std::string> reply = script_(request, index);
            request.clear();
            // nullopt ends the loop and closes, so the link sees Closed. An empty reply sends
            // nothing and keeps reading, so the link waits until its time-out.
            if (!reply) break;
            if (!reply->empty()) SendAll(fd, *reply);
        }
        // Bytes left without a NUL when the link closed are kept as a final partial request.
        if (!request.empty()) {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        ::close(fd);
    }

    int listener_;
    Script script_;
    std::atomic<int> fd_{-1};
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// The two-argument string constructor is needed because a literal would stop at the embedded NUL.
std::string Wire(const std::string& text) { return text + std::string("\r\0", 2); }

// Flattens the parameter groups in table order, the order the get pass must ask in.
std::vector<std::string> AllKeys() {
    std::vector<std::string> keys;
    for (int g = 0; g < kParamGroupCount; ++g)
        for (int r = 0; r < g_paramGroups[g].count; ++r) keys.emplace_back(g_paramGroups[g].rows[r].key);
    return keys;
}

class ConfigLinkTest : public ::testing::Test {
protected:
    // The parameter table is global, so each test starts from a reset table and leaves one behind
    // for the next.
    void SetUp() override {
        ASSERT_TRUE(net::SocketStartup());
        ResetParamTable();
    }
    void TearDown() override { ResetParamTable(); }
};

TEST_F(ConfigLinkTest, RequestsAreByteExactWithCrAndNul) {
    // "get SSID" is 8 bytes; with CR and NUL that makes 10.
    EXPECT_EQ(*FormatGetRequest("SSID"), std::string("get SSID\r\0", 10));
    // "get " plus the 14-byte key is 18 bytes, plus CR and NUL is 20.
    EXPECT_EQ(FormatGetRequest("PORTI baudrate")->size(), 20u);
    // "set " + 14 + " " + 6 = 25 bytes, and 27 with CR and NUL.
    EXPECT_EQ(*FormatSetRequest("PORTI baudrate", "115200"), std::string("set PORTI baudrate 115200\r\0", 27));
    EXPECT_EQ(CommitRequest(), std::string("set CONFIGURE\r\0", 15));
    // An empty value keeps the blank after the key.
    EXPECT_EQ(*FormatSetRequest("PASSWORD", ""), std::string("set PASSWORD \r\0", 15));

    // The unit's request buffer holds 128 bytes with CR and NUL: key and value may fill 121.
    EXPECT_EQ(FormatSetRequest("SSID", std::string(117, 'a'))->size(), 128u);
    EXPECT_FALSE(FormatSetRequest("SSID", std::string(118, 'a')));
    // A CR inside the value would end the request early and let the rest arrive as a second
    // command. CR, LF and NUL are all refused.
    EXPECT_FALSE(FormatSetRequest("SSID", "a\rset CONFIGURE"));
    EXPECT_FALSE(FormatSetRequest("SSID", "a\nb"));
    EXPECT_FALSE(FormatSetRequest("SSID", std::string("a\0b", 3)));
}

TEST_F(ConfigLinkTest, ReplyLinesEndAtCrOrLfAndCrLfStaysInStep) {
    struct Case {
        const char* name;
        std::string stream;
        std::vector<std::optional<std::string>> replies;
    };
    const std::string long200(200, 'v');
    // kMaxReplyLength characters is the longest line accepted; one more makes the read fail.
    const std::string long4096(kMaxReplyLength, 'w');
    // CR LF counts as one terminator and LF then CR as two. "a\r\nb\r\n\r\n" therefore gives a, b
    // and one empty line, while "\n\r" gives two empty lines.
    const std::vector<Case> cases = {
        {"CR", "a\rb\r", {"a", "b"}},
        {"LF", "a\nb\n", {"a", "b"}},
        {"CR LF", "a\r\nb\r\n\r\n", {"a", "b", ""}},
        {"empty lines", "\r\r", {"", ""}},
        {"LF then CR is two lines", "\n\r", {"", ""}},
        {"leading blank kept", " 1\r-1\r", {" 1", "-1"}},
        {"NUL after the terminator", std::string("a\r\0b\r\0", 6), {"a", "b"}},
        {"200 characters", long200 + "\rnext\r", {long200, "next"}},
        {"4096 characters", long4096 + "\r", {long4096}},
        {"4097 characters", long4096 + "x\r", {std::nullopt}},
        {"UTF-8 passes through", "Caf\xC3\xA9\r", {"Caf\xC3\xA9"}},
        {"closed mid-line", "abc", {std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh pair for each case. Shutting the peer's write side lets reads past the last
        // terminator see the end and return nullopt.
        Pair p;
        ASSERT_TRUE(p.link);
        ASSERT_TRUE(SendAll(p.peer, c.stream));
        ::shutdown(p.peer, SHUT_WR);
        // Replies are read in order; nullopt means ReadReplyLine produced no line.
        for (const auto& want : c.replies) EXPECT_EQ(ReadReplyLine(*p.link), want);
    }
}

TEST_F(ConfigLinkTest, ReplyReaderReportsWhyAReplyIsMissing) {
    {
        Pair p;
        ASSERT_TRUE(p.link);
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(ReadReplyLine(*p.link));
        EXPECT_EQ(p.link->lastFault(), ReplyFault::TimedOut);
        auto took = std::chrono::steady_clock::now() - start;
        // The bounds bracket the 300 ms reply time-out, with room for timer slack.
        EXPECT_GE(took, 250ms);
        EXPECT_LT(took, 2s);
    }
    {
        Pair p;
        ::close(p.peer);
        p.peer = -1;
        EXPECT_FALSE(ReadReplyLine(*p.link));
        EXPECT_EQ(p.link->lastFault(), ReplyFault::Closed);
    }
    {
        Pair p;
        // No terminator is ever sent, so TooLong must come from passing the limit rather than from
        // waiting for the end of the line.
        SendAll(p.peer, std::string(kMaxReplyLength + 1, 'x'));
        EXPECT_FALSE(ReadReplyLine(*p.link));
        EXPECT_EQ(p.link->lastFault(), ReplyFault::TooLong);
    }
}

TEST_F(ConfigLinkTest, BareCrIsNotHeldUpWaitingForAnLf) {
    Pair p;
    // Moves the socket out and rebuilds the link with a 3 s reply time-out. Returning within 500
    // ms then shows the reader does not wait for a possible LF after the CR.
    net::Socket socket = std::move(p.link->socket());
    p.link.emplace(std::move(socket), ConfigLinkOptions{2s, 3s});
    SendAll(p.peer, "a\r");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadReplyLine(*p.link), "a");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    // The LF of a CR LF may come in a later segment; it still belongs to the CR before it.
    SendAll(p.peer, "\nb\r");
    // The leading LF is dropped as the second half of the earlier CR, not read as an empty line.
    EXPECT_EQ(ReadReplyLine(*p.link), "b");
}

TEST_F(ConfigLinkTest, GetPassAsksForEveryRowInTableOrderAndStoresTheReplies) {
    const std::vector<std::string> keys = AllKeys();
    // Row i is answered "v" followed by i. AZRATESIGN keeps a leading blank and PASSWORD gets an
    // empty line.
    ScriptedUnit unit([&](const std::string&, int i) -> std::optional<std::string> {
        if (keys[i] == "AZRATESIGN") return " 1\r";
        if (keys[i] == "PASSWORD") return "\r";
        return "v" + std::to_string(i) + "\r";
    });
    auto link = OpenConfigConnection(TestAddress(), nullptr, kQuick);
    ASSERT_TRUE(link);
    PassReport report = GetAllParams(*link);
    link->Close();

    EXPECT_TRUE(report.ok());
    EXPECT_EQ(report.code, 0);
    // 43 is one request per table row, and each one was answered.
    EXPECT_EQ(report.requestsSent, 43);
    EXPECT_EQ(report.repliesReceived, 43);
    std::vector<std::string> requests = unit.Requests();
    ASSERT_EQ(requests.size(), 43u);
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(requests[i], Wire("get " + keys[i]));
    // The request at flat index 8 is "get SSID", 10 bytes.
    EXPECT_EQ(requests[8].size(), 10u);  // get SSID

    // (0,0) is the first row at flat index 0, and (4,11) is the last at flat index 42.
    EXPECT_EQ(ParamAt(0, 0)->value, "v0");
    EXPECT_EQ(ParamAt(1, 4)->value, " 1");
    EXPECT_EQ(ParamAt(2, 1)->value, "");  // an empty reply is an empty value, not a missing one
    EXPECT_EQ(ParamAt(4, 11)->value, "v42");
    // Reading marks nothing as changed, so a following set pass would not send values that were
    // only read.
    EXPECT_EQ(ParamAt(2, 1)->flags & PF_CHANGED, 0u);  // reading marks nothing for sending
}

TEST_F(ConfigLinkTest, GetPassStopsAtTheFirstMissingReply) {
    struct Case {
        const char* name;
        ReplyFault fault;
        std::function<std::optional<std::string>(int)> reply;
    };
    const Case cases[] = {
        {"unit closes", ReplyFault::Closed,
         [](int i) -> std::optional<std::string> {
             // Request index 5 is the sixth: the unit closes on it without answering.
             if (i == 5) return std::nullopt;
             return "new\r";
         }},
        {"unit falls silent", ReplyFault::TimedOut,
         [](int i) -> std::optional<std::string> { return i < 5 ? "new\r" : ""; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetParamTable();
        // Setting group 1 to "old" shows which rows the pass overwrote before it stopped.
        for (int r = 0; r < 6; ++r) ParamAt(1, r)->value = "old";
        ScriptedUnit unit([&](const std::string&, int i) { return c.reply(i); });
        auto link = OpenConfigConnection(TestAddress(), nullptr, kQuick);
        ASSERT_TRUE(link);
        auto start = std::chrono::steady_clock::now();
        PassReport report = GetAllParams(*link);
        // One time-out at most, not one per remaining row.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
        link->Close();

        EXPECT_EQ(report.outcome, PassOutcome::Unanswered);
        EXPECT_FALSE(report.ok());
        EXPECT_EQ(report.code, 0);
        EXPECT_EQ(report.replyFault, c.fault);
        // Flat indices 0 to 4 were answered. Group 0 holds two rows, so index 5 is row 3 of group
        // 1.
        EXPECT_EQ(report.stoppedAt, (ParamAddress{1, 3}));
        EXPECT_EQ(report.requestsSent, 6);
        EXPECT_EQ(report.repliesReceived, 5);
        EXPECT_EQ(unit.Requests().size(), 6u);
        EXPECT_EQ(ParamAt(1, 2)->value, "new");
        // Rows after the stop keep their earlier values and are not cleared.
        for (int r = 3; r < 6; ++r) EXPECT_EQ(ParamAt(1, r)->value, "old") << r;
    }
}

TEST_F(ConfigLinkTest, SendFailureStopsThePassWithItsCodeAndNoSignal) {
    // Rows (1,0) and (1,1), flat indices 2 and 3, start as "old".
    for (int g = 0; g < 2; ++g) ParamAt(1, g)->value = "old";
    std::atomic<int> clientFd{-1};
    {
        // After the third reply the link can no longer send: its next request fails.
        ScriptedUnit unit([&](const std::string&, int i) -> std::optional<std::string> {
            // clientFd is the link's own socket in this process. Shutting its write side while the
            // third reply still goes out makes the fourth send fail.
            if (i == 2) ::shutdown(clientFd.load(), SHUT_WR);
            return "new\r";
        });
        auto link = OpenConfigConnection(TestAddress(), nullptr, kQuick);
        ASSERT_TRUE(link);
        // Set before the pass starts, so the script never reads -1.
        clientFd = link->socket().fd();
        PassReport report = GetAllParams(*link);
        EXPECT_EQ(report.outcome, PassOutcome::SendFailed);
        EXPECT_EQ(report.code, -4);
        // The failed send was flat index 3, row (1,1), which keeps "old" while earlier rows hold
        // "new". Had the send raised SIGPIPE, its default action would end this test program.
        EXPECT_EQ(report.stoppedAt, (ParamAddress{1, 1}));
        EXPECT_EQ(ParamAt(0, 1)->value, "new");
        EXPECT_EQ(ParamAt(1, 0)->value, "new");
        EXPECT_EQ(ParamAt(1, 1)->value, "old");
        link->Close();
        EXPECT_EQ(unit.Requests().size(), 3u);
    }

    // The set pass sends no commit after a failed send.
    SetParamInt(3, 0, 115200);
    SetParamInt(3, 1, 8);
    ScriptedUnit unit2([&](const std::string&, int) -> std::optional<std::string> {
        ::shutdown(clientFd.load(), SHUT_WR);
        return "OK\r";
    });
    auto link2 = OpenConfigConnection(TestAddress(), nullptr, kQuick);
    ASSERT_TRUE(link2);
    clientFd = link2->socket().fd();
    PassReport report2 = SendChangedParams(*link2);
    EXPECT_EQ(report2.outcome, PassOutcome::SendFailed);
    EXPECT_EQ(report2.code, -4);
    EXPECT_FALSE(report2.commitSent);
    link2->Close();
    // Only the first set reached the unit; neither the second set nor the commit went out.
    EXPECT_EQ(unit2.Requests(), (std::vector<std::string>{Wire("set PORTI baudrate 115200")}));
}

TEST_F(ConfigLinkTest, SetPassSendsChangedRowsInTableOrderThenTheCommit) {
    // Stored out of table order; sent in table order.
    SetParamInt(4, 1, 4030);
    SetParamText(0, "Home Net");
    SetParamInt(1, 4, -1);
    SetParamInt(3, 0, 115200);
    // 2147483648 does not fit in int32_t. The conversion wraps it to -2147483648, which is the
    // text the request must carry.
    SetParamInt(1, 0, static_cast<int32_t>(2147483648u));
    ParamAt(2, 5)->flags |= PF_CHANGED;  // marked, but without a value: skipped
    ParamAt(2, 6)->value = "1";           // a value, but not marked: skipped

    const std::vector<std::string> expected = {
        Wire("set AZENCRES -2147483648"), Wire("set AZRATESIGN -1"), Wire("set SSID Home Net"),
        Wire("set PORTI baudrate 115200"), Wire("set PORT 0 4030"), Wire("set CONFIGURE"),
    };
    // The pass leaves PF_CHANGED set, as checked at the end, so a second pass sends exactly the
    // same rows.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first pass" : "second pass sends the same rows");
        // Set replies are never interpreted: an error text is an answer like any other.
        ScriptedUnit unit([](const std::string&, int i) -> std::optional<std::string> {
            // The second set gets an error text, yet it counts as answered and the pass still
            // reaches the commit.
            return i == 1 ? "ERR bad value\r" : "OK\r";
        });
        auto link = OpenConfigConnection(TestAddress(), nullptr, kQuick);
        ASSERT_TRUE(link);
        PassReport report = SendChangedParams(*link);
        link->Close();
        EXPECT_TRUE(report.ok());
        // requestsSent counts only the five sets; the commit is reported by its own flags.
        EXPECT_EQ(report.requestsSent, 5);
        EXPECT_EQ(report.repliesReceived, 5);
        EXPECT_TRUE(report.commitSent);
        EXPECT_TRUE(report.commitAnswered);
        EXPECT_EQ(unit.Requests(), expected);
        // Request 3 is "set PORTI baudrate 115200" with CR and NUL, 27 bytes.
        EXPECT_EQ(unit.Requests()[3].size(), 27u);
        EXPECT_NE(ParamAt(4, 1)->flags & PF_CHANGED, 0u);
    }
}

TEST_F(ConfigLinkTest, SetPassWithNothingChangedSendsOnlyTheCommit) {
    ScriptedUnit unit([](const std::string&, int) -> std::optional<std::string> { return "OK\r"; });
    auto link = OpenConfigConnection(TestAddress(), nullptr, kQuick);
    ASSERT_TRUE(link);
    PassReport report = SendChangedParams(*link);
    link->Close();
    EXPECT_TRUE(report.ok());
    EXPECT_EQ(report.requestsSent, 0);
    EXPECT_TRUE(report.commitAnswered);
    auto requests = unit.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // "set CONFIGURE" with CR and NUL is 15 bytes.
    EXPECT_EQ(requests[0].size(), 15u);
    EXPECT_EQ(requests[0], Wire("set CONFIGURE"));
}

TEST_F(ConfigLinkTest, SetPassSendsNoCommitUnlessEverySetWasAnswered) {
    // Eight changed rows make the commit request index 8.
    for (int r = 0; r < 8; ++r) SetParamInt(2, r, r + 1);
    struct Case {
        const char* name;
        std::function<std::optional<std::string>(int)> reply;
        PassOutcome outcome;
        size_t requestsSeen;
        bool commitSent, commitAnswered;
    };
    const Case cases[] = {
        {"third set unanswered, unit closes", [](int i) -> std::optional<std::string> {
             if (i == 2) return std::nullopt;
             return "OK\r";
         }, PassOutcome::Unanswered, 3, false, false},
        {"third set unanswered, unit silent", [](int i) -> std::optional<std::string> {
             return i == 2 ? "" : "OK\r";
         }, PassOutcome::Unanswered, 3, false, false},
        // A unit that restarts to take over new settings closes instead of answering the commit.
        {"commit unanswered", [](int i) -> std::optional<std::string> {
             // Here every set is answered and the link closes on the commit, so the pass counts as
             // Complete with the commit sent but not answered.
             if (i == 8) return std::nullopt;
             return "OK\r";
         }, PassOutcome::Complete, 9, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedUnit unit([&](const std::string&, int i) { return c.reply(i); });
        auto link = OpenConfigConnection(TestAddress(), nullptr, kQuick);
        ASSERT_TRUE(link);
        PassReport report = SendChangedParams(*link);
        link->Close();
        EXPECT_EQ(report.outcome, c.outcome);
        EXPECT_EQ(report.code, 0);
        EXPECT_EQ(report.commitSent, c.commitSent);
        EXPECT_EQ(report.commitAnswered, c.commitAnswered);
        auto requests = unit.Requests();
        EXPECT_EQ(requests.size(), c.requestsSeen);
        if (!c.commitSent) {
            // When no commit was sent, none may appear among the requests the unit saw.
            for (const auto& r : requests) EXPECT_NE(r, Wire("set CONFIGURE"));
        }
        if (c.outcome == PassOutcome::Unanswered) {
            // Index 2 of the eight group-2 rows is row (2,2).
            EXPECT_EQ(report.stoppedAt, (ParamAddress{2, 2}));
        }
    }
}

TEST_F(ConfigLinkTest, SetRequestTooLongForTheUnitIsRefusedBeforeAnythingIsSent) {
    // Row (1,0) would fit and comes earlier in table order. Its not being sent shows every request
    // is checked before the first one goes out.
    SetParamInt(1, 0, 8192);
    std::u16string password(99, u'\u00e9');  // 99 characters, 198 bytes in UTF-8
    // 0 means the wide text was stored. "set PASSWORD " (13 bytes) plus 198 bytes plus CR and NUL
    // is 213 bytes, over the 128-byte limit.
    ASSERT_EQ(SetParamWideText(1, password.c_str()), 0);
    ScriptedUnit unit([](const std::string&, int) -> std::optional<std::string> { return "OK\r"; });
    auto link = OpenConfigConnection(TestAddress(), nullptr, kQuick);
    ASSERT_TRUE(link);
    PassReport report = SendChangedParams(*link);
    link->Close();
    EXPECT_EQ(report.outcome, PassOutcome::RequestRefused);
    EXPECT_EQ(report.code, kRequestRefusedCode);
    EXPECT_EQ(report.stoppedAt, (ParamAddress{2, 1}));
    EXPECT_EQ(report.requestsSent, 0);
    EXPECT_FALSE(report.commitSent);
    // The unit saw no request at all, not even the row that would have fitted.
    EXPECT_TRUE(unit.Requests().empty());
}

TEST_F(ConfigLinkTest, FailedConnectGoesThroughThePrompt) {
    // Nothing listens: refused at once, Retry tries again, Cancel ends with nothing.
    {
        // Each refused attempt asks the prompt once. Retry then 2 (Cancel) gives two attempts and
        // two questions.
        std::vector<int> answers = {kPromptRetry, 2};
        int asked = 0;
        auto link = OpenConfigConnection(TestAddress(), [&] { return answers[asked++]; }, kQuick);
        EXPECT_FALSE(link);
        EXPECT_EQ(asked, 2);
        // With no prompt there is one attempt, and a refusal simply returns nothing.
        EXPECT_FALSE(OpenConfigConnection(TestAddress(), nullptr, kQuick));
    }
    // Retry succeeds once the unit is there.
    {
        int listener = -1;
        int asked = 0;
        auto link = OpenConfigConnection(TestAddress(), [&] {
            ++asked;
            // The listener opened inside the prompt lets the retry that follows connect.
            listener = Listen();
            return kPromptRetry;
        }, kQuick);
        EXPECT_TRUE(link);
        EXPECT_EQ(asked, 1);
        ::close(listener);
    }
    // A unit that never completes the handshake: the connect gives up after its time-out.
    {
        // Backlog 0 and four filler connections that are never accepted occupy the listen queue,
        // so the link's handshake stays pending.
        int listener = Listen(0);
        std::vector<net::Socket> fillers;
        for (int i = 0; i < 4; ++i) {
            fillers.push_back(net::Socket::CreateTcp());
            fillers.back().Connect(TestAddress(), CONFIG_PORT, 100ms);
        }
        int asked = 0;
        auto start = std::chrono::steady_clock::now();
        // The comma operator counts the question and then answers 2, Cancel; the time taken shows
        // the 200 ms limit was waited out once.
        auto link = OpenConfigConnection(TestAddress(), [&] { return ++asked, 2; }, ConfigLinkOptions{200ms, 200ms});
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(link);
        EXPECT_EQ(asked, 1);
        EXPECT_GE(took, 190ms);
        EXPECT_LT(took, 2s);
        ::close(listener);
    }
}

}  // namespace

// Load and Save as whole transfers: they tell each step as it comes and stop where they are when
// their token is cancelled, from whatever thread.
class UnitTransferTest : public ConfigLinkTest {
protected:
    struct Seen {
        config::TransferProgress::Step step;
        int done, total;
        ParamAddress at;
    };
    // The prompt counts questions and always cancels. Progress records each step, then calls also,
    // which lets a test act at a chosen step.
    config::TransferHooks Hooks(std::function<void(const config::TransferProgress&)> also = nullptr) {
        config::TransferHooks hooks;
        hooks.prompt = [this] {
            ++prompts;
            return 2;  // Cancel
        };
        hooks.progress = [this, also](const config::TransferProgress& p) {
            seen.push_back({p.step, p.done, p.total, p.at});
            if (also) also(p);
        };
        return hooks;
    }
    ConfigLinkOptions Options() {
        ConfigLinkOptions options = kQuick;
        // A 10 s reply time-out means that within these tests only the token, not a time-out, can
        // end a wait.
        options.replyTimeout = 10s;
        options.cancel = &token;
        return options;
    }
    // Shared with the canceller thread and the progress hooks; Options passes the link its
    // address.
    net::CancelToken token;
    std::vector<Seen> seen;
    int prompts = 0;
};

TEST_F(UnitTransferTest, ALoadTellsEveryRowItReads) {
    using Step = config::TransferProgress::Step;
    ScriptedUnit unit([](const std::string&, int i) { return Wire("v" + std::to_string(i)); });
    const config::LoadResult load = config::LoadUnit(TestAddress(), {}, Options(), Hooks());
    ASSERT_TRUE(load.connected);
    EXPECT_TRUE(load.pass.ok());
    EXPECT_FALSE(load.cancelled);
    EXPECT_EQ(load.values[42], "v42");
    // 44 reports: one Connecting, then one Reading for each of the 43 rows. done is the number of
    // rows finished before that row.
    ASSERT_EQ(seen.size(), 44u);
    EXPECT_EQ(seen[0].step, Step::Connecting);
    for (int i = 0; i < 43; ++i) {
        EXPECT_EQ(seen[i + 1].step, Step::Reading);
        EXPECT_EQ(seen[i + 1].done, i);
        EXPECT_EQ(seen[i + 1].total, 43);
        EXPECT_EQ(seen[i + 1].at, ParamAddressAt(i));
    }
}

TEST_F(UnitTransferTest, CancelEndsAWaitForTheUnitAtOnce) {
    // Five rows, then the unit falls silent for good.
    ScriptedUnit unit([](const std::string&, int i) { return i < 5 ? Wire("v") : std::string(); });
    std::chrono::steady_clock::time_point cancelledAt;
    std::thread canceller([&] {
        std::this_thread::sleep_for(200ms);
        cancelledAt = std::chrono::steady_clock::now();
        token.Cancel();
    });
    const config::LoadResult load = config::LoadUnit(TestAddress(), {}, Options(), Hooks());
    const auto end = std::chrono::steady_clock::now();
    canceller.join();
    EXPECT_TRUE(load.cancelled);
    EXPECT_EQ(load.pass.outcome, PassOutcome::Cancelled);
    EXPECT_EQ(load.pass.stoppedAt, ParamAddressAt(5));
    EXPECT_EQ(load.values[4], "v");
    // The row that was waited on gets no value; the five rows before it keep theirs.
    EXPECT_EQ(load.values[5], std::nullopt);
    // Ending within 100 ms of Cancel shows the wait is cut short rather than running its 10 s.
    EXPECT_LT(end - cancelledAt, 100ms);
    EXPECT_EQ(unit.Requests().size(), 6u) << "nothing more goes out";
}

TEST_F(UnitTransferTest, ASaveCancelledBeforeTheCommitSendsNone) {
    ScriptedUnit unit([](const std::string&, int) { return Wire("OK"); });
    // Four group-2 rows to write; the hook cancels when the third write is reported.
    const std::vector<RowValue> rows = {{{2, 0}, "a"}, {{2, 1}, "b"}, {{2, 5}, "6"}, {{2, 7}, "9"}};
    // The user cancels while the third set is on its way.
    const config::SaveResult save = config::SaveUnit(TestAddress(), rows, Options(), Hooks([this](const auto& p) {
        if (p.step == config::TransferProgress::Step::Writing && p.done == 2) token.Cancel();
    }));
    EXPECT_TRUE(save.cancelledBeforeCommit);
    EXPECT_FALSE(save.pass.commitSent);
    const std::vector<std::string> requests = unit.Requests();
    // The cancel races the third set, so two or three sets may arrive, but never the commit.
    EXPECT_LE(requests.size(), 3u);
    for (const std::string& r : requests) EXPECT_NE(r, CommitRequest());
}

TEST_F(UnitTransferTest, ASaveCancelledAfterTheCommitSkipsOnlyTheCheck) {
    ScriptedUnit unit([](const std::string&, int) { return Wire("OK"); });
    const std::vector<RowValue> rows = {{{2, 0}, "a"}};
    const config::SaveResult save = config::SaveUnit(TestAddress(), rows, Options(), Hooks([this](const auto& p) {
        // Cancelling at the commit step comes too late to stop the commit, so only the read-back
        // that follows it is dropped.
        if (p.step == config::TransferProgress::Step::Committing) token.Cancel();
    }));
    EXPECT_FALSE(save.cancelledBeforeCommit) << "the commit was on its way";
    EXPECT_TRUE(save.pass.commitSent);
    EXPECT_TRUE(save.checkSkipped);
    EXPECT_FALSE(save.check.connected) << "no read-back connection";
    EXPECT_EQ(unit.Requests().back(), CommitRequest());
}

TEST_F(UnitTransferTest, ACancelledConnectAsksNothing) {
    // Already cancelled before the load starts, so no connection is tried and the prompt is never
    // asked.
    token.Cancel();
    const config::LoadResult load = config::LoadUnit(TestAddress(), {}, Options(), Hooks());
    EXPECT_FALSE(load.connected);
    EXPECT_TRUE(load.cancelled);
    EXPECT_EQ(prompts, 0);
}
