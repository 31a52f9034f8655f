// The stand-in unit's configuration service: its own checks, and the command link against it.

#include "sim/Unit.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "config/ConfigLink.h"
#include "support/Loopback.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;

namespace {

// Every unit in this file starts on this loopback address. RawClient reaches it on
// sim::kConfigPort, and the link through OpenConfigConnection.
const char* const kAddress = testing_support::kSimConfigTestAddress;
// These link options are passed to every OpenConfigConnection call in this file. The fault cases
// below expect each pass to finish within 3 s.
const ConfigLinkOptions kQuick{2s, 300ms};

// The value is in host order: RawClient runs it through htonl, while OpenConfigConnection takes it
// as it is.
uint32_t TestAddress() {
    uint32_t a = 0;
    net::ParseAddress(kAddress, &a);
    return a;
}

// The request framed with a CR and a NUL. The explicit length is needed because a plain "\r\0"
// literal would end at the NUL and drop it.
std::string Wire(const std::string& text) { return text + std::string("\r\0", 2); }

// Accepts is a static check that takes no unit or connection. Whitespace and signs count in the
// cases below: a trailing space or a leading "+" fails a number, while " 1" is a valid rate sign.
TEST(SimDeviceConfig, ChecksValuesAsTheUnitWould) {
    struct Case {
        const char* key;
        std::string value;
        bool accepted;
    };
    const Case cases[] = {
        {"AZENCRES", "8192", true},          {"AZENCRES", "128", true},
        {"AZENCRES", "127", false},          {"AZENCRES", "-2147483648", true},  // 2^31 as the link sends it
        {"AZENCRES", "-1", false},           {"AZENCRES", "8192 ", false},
        {"AZENCRES", "+8192", false},        {"AZENCRES", "", false},
        {"AZRATESIGN", "-1", true},          {"AZRATESIGN", "1", true},
        {"ALTRATESIGN", " 1", true},         {"ALTRATESIGN", "0", false},
        {"SSID", "Home Net", true},          {"SSID", "", false},
        {"SSID", std::string(33, 'a'), false},
        {"PASSWORD", "", true},              {"PASSWORD", "a\tb", false},
        {"IPADDRESS", "192.168.1.20", true}, {"IPADDRESS", "192.168.1", false},
        {"IPADDRESS", "256.1.1.1", false},   {"IPADDRESS", "1.2.3.4.5", false},
        {"IPMASK", "255.255.255.0", true},   {"IPMASK", "0.0.0.0", true},
        {"IPMASK", "255.0.255.0", false},
        {"DHCP", "0", true},                 {"DHCP", "4", true},
        {"DHCP", "2", false},                {"NTYPE", "1", true},
        {"NTYPE", "0", true},                {"NTYPE", "7", true},
        {"NTYPE", "3", false},               {"CHANNEL", "14", true},
        {"CHANNEL", "15", false},            {"TRANSPOWER", "0", false},
        {"TRANSPOWER", "12", true},          {"PORTI baudrate", "115200", true},
        {"PORTI baudrate", "4800", false},   {"USB databits", "9", true},
        {"USB stopbits", "3", false},        {"PORTII parity", "-1", false},  // nothing selected
        {"PORTII protocol", "3", true},      {"PORTII protocol", "4", false},
        {"PORTCONNECT 5", "9", true},
        {"PORTCONNECT 5", "10", false},      {"PORT 0", "1024", true},
        {"PORT 0", "65536", false},          {"SERIALN", "x", false},
        {"NOPE", "1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sim::DeviceConfig::Accepts(c.key, c.value), c.accepted) << c.key << " = \"" << c.value << '"';
}

// Handle takes one request line and the connection's Staged set. A "set" only stages its value,
// and "get" keeps reading the applied values until "set CONFIGURE" takes the staged ones over.
// Keys are case-sensitive, a value may hold spaces, and a two-word key such as "PORT 0" comes
// before its value.
TEST(SimDeviceConfig, AnswersEveryRequestWithOneLineAndStagesSets) {
    sim::DeviceConfig config;
    sim::DeviceConfig::Staged staged;
    struct Step {
        const char* request;
        const char* reply;
    };
    const Step steps[] = {
        {"get SSID", "Vantor"},
        {"get AZRATESIGN", " 1"},
        {"get PORTI baudrate", "9600"},
        {"set PORTI baudrate 115200", "OK"},
        {"get PORTI baudrate", "9600"},  // staged, not yet taken over
        {"set SSID My Home Net", "OK"},  // a value may hold spaces
        {"set PORT 0 4040", "OK"},
        {"set PORTCONNECT 0 3", "OK"},
        {"set CHANNEL 99", "ERR bad value"},
        {"set SERIALN X1", "ERR read-only"},
        {"set NOPE 1", "ERR unknown key"},
        {"get NOPE", "ERR unknown key"},
        {"get ssid", "ERR unknown key"},
        {"set SSID", "ERR malformed request"},
        {"hello", "ERR malformed request"},
        {"", "ERR malformed request"},
        {"set CONFIGURE", "OK"},
        {"get PORTI baudrate", "115200"},
        {"get SSID", "My Home Net"},
        {"get PORT 0", "4040"},
        {"get PORTCONNECT 0", "3"},
        {"get CHANNEL", "6"},
    };
    for (const Step& s : steps) EXPECT_EQ(config.Handle(s.request, staged).reply, s.reply) << s.request;
    // The 43 keys here match the 43 replies a full get pass reads further down.
    EXPECT_EQ(sim::DeviceConfig::Keys().size(), 43u);
}

TEST(SimDeviceConfig, StateFileKeepsAppliedValuesAndSkipsBadLines) {
    testing_support::TempDir dir;
    const std::string path = dir.file("unit.state");
    {
        sim::DeviceConfig config;
        sim::DeviceConfig::Staged staged;
        config.Handle("set SSID Saved Net", staged);
        config.Handle("set CONFIGURE", staged);
        std::string error;
        ASSERT_TRUE(config.Save(path, &error)) << error;
    }
    // This checks that Save leaves no ".tmp" file next to the state file.
    EXPECT_FALSE(std::ifstream(path + ".tmp").good()) << "temporary file left behind";
    // Five lines are appended: an out-of-range CHANNEL, an unknown key, the read-only SERIALN, a
    // line without a tab, and a valid TRANSPOWER. The first four are skipped, so CHANNEL keeps 6
    // and SERIALN its factory value, while TRANSPOWER becomes 5.
    std::ofstream(path, std::ios::app) << "CHANNEL\t99\nNOPE\t1\nSERIALN\tforged\nno tab here\nTRANSPOWER\t5\n";
    sim::DeviceConfig loaded;
    int skipped = 0;
    std::string error;
    ASSERT_TRUE(loaded.Load(path, &skipped, &error)) << error;
    EXPECT_EQ(skipped, 4);
    EXPECT_EQ(loaded.Get("SSID"), "Saved Net");
    EXPECT_EQ(loaded.Get("CHANNEL"), "6");
    EXPECT_EQ(loaded.Get("TRANSPOWER"), "5");
    EXPECT_EQ(loaded.Get("SERIALN"), "VT-2107-00419");
    // A missing state file still loads successfully.
    EXPECT_TRUE(loaded.Load(dir.file("missing"), &skipped, &error));
}

class SimConfigTest : public ::testing::Test {
protected:
    // The parameter table is global (g_paramGroups), so it is reset both before and after each
    // test to keep one test's values from leaking into the next.
    void SetUp() override {
        ASSERT_TRUE(net::SocketStartup());
        ResetParamTable();
    }
    void TearDown() override { ResetParamTable(); }

    // One pass on a connection of its own.
    static PassReport RunPass(PassReport (*pass)(ConfigConnection&)) {
        auto link = OpenConfigConnection(TestAddress(), nullptr, kQuick);
        EXPECT_TRUE(link);
        if (!link) {
            PassReport none;
            none.outcome = PassOutcome::SendFailed;
            return none;
        }
        return pass(*link);
    }
    static PassReport GetPass() { return RunPass(&GetAllParams); }
    static PassReport SetPass() { return RunPass(&SendChangedParams); }
    // Marks the 39 rows a save writes, with values the unit takes.
    static void ChangeAllWritableRows() {
        SetParamInt(1, 0, 10000);
        // 2^31 stored as int32 becomes -2147483648, the form Accepts takes for an encoder
        // resolution.
        SetParamInt(1, 1, static_cast<int32_t>(2147483648u));
        SetParamInt(1, 4, -1);
        SetParamInt(1, 5, 1);
        SetParamWideText(0, u"Observatory");
        SetParamWideText(1, u"secret-password");
        SetParamText(2, "192.168.4.20");
        SetParamText(3, "255.255.255.0");
        SetParamInt(2, 4, 1);
        SetParamInt(2, 5, 11);
        SetParamInt(2, 6, 1);
        SetParamInt(2, 7, 8);
        for (int r = 0; r < 15; r += 5) {
            SetParamInt(3, r, 57600);
            SetParamInt(3, r + 1, 8);
            SetParamInt(3, r + 2, 2);
            SetParamInt(3, r + 3, 1);
            SetParamInt(3, r + 4, 2);
        }
        // For n = 0..5, row 2n gets n + 3 and row 2n + 1 gets 5000 + n. So with n = 5, row 10 is 8
        // and row 11 is 5005, which is what the commit and the read-back check.
        for (int n = 0; n < 6; ++n) {
            SetParamInt(4, 2 * n, n + 3);
            SetParamInt(4, 2 * n + 1, 5000 + n);
        }
    }
};

TEST_F(SimConfigTest, GetPassReadsTheFactoryValues) {
    sim::Unit unit;
    ASSERT_TRUE(unit.Start(kAddress)) << unit.error();
    PassReport report = GetPass();
    EXPECT_TRUE(report.ok());
    EXPECT_EQ(report.repliesReceived, 43);
    for (int g = 0; g < kParamGroupCount; ++g)
        for (int r = 0; r < g_paramGroups[g].count; ++r) {
            const ParamEntry& e = g_paramGroups[g].rows[r];
            // Every row of every group must hold exactly the unit's own value for its key, which
            // also shows the rows stayed in step with the replies.
            EXPECT_EQ(e.value, unit.Value(e.key)) << e.key;
        }
    EXPECT_EQ(ParamAt(1, 4)->value, " 1");
    EXPECT_EQ(ParamAt(1, 0)->value, "8192");
    // One request per key. Index 8 is SSID, the first row of group 2.
    EXPECT_EQ(unit.ConfigRequests().size(), 43u);
    EXPECT_EQ(unit.ConfigRequests()[8], "get SSID\r");
}

TEST_F(SimConfigTest, SavedValuesAreTakenOverAtTheCommitAndReadBack) {
    sim::Unit unit;
    ASSERT_TRUE(unit.Start(kAddress)) << unit.error();
    ChangeAllWritableRows();
    PassReport report = SetPass();
    EXPECT_TRUE(report.ok());
    EXPECT_EQ(report.requestsSent, 39);
    EXPECT_TRUE(report.commitAnswered);

    auto requests = unit.ConfigRequests();
    // 39 sets plus the commit. The sets follow row order: group 1 gives requests 0–3, and group 2
    // starts at 4, so its row 6 (NTYPE) is request 10.
    ASSERT_EQ(requests.size(), 40u);
    EXPECT_EQ(requests[0], "set AZENCRES 10000\r");
    EXPECT_EQ(requests[1], "set ALTENCRES -2147483648\r");
    EXPECT_EQ(requests[4], "set SSID Observatory\r");
    EXPECT_EQ(requests[10], "set NTYPE 1\r");
    EXPECT_EQ(requests[39], "set CONFIGURE\r");
    EXPECT_EQ(unit.Value("SSID"), "Observatory");
    EXPECT_EQ(unit.Value("PORT 5"), "5005");

    // A fresh table reads back what was saved, rows in step.
    ResetParamTable();
    unit.ClearRequests();
    EXPECT_TRUE(GetPass().ok());
    EXPECT_EQ(ParamAt(1, 1)->value, "-2147483648");
    EXPECT_EQ(ParamAt(2, 0)->value, "Observatory");
    EXPECT_EQ(ParamAt(2, 2)->value, "192.168.4.20");
    EXPECT_EQ(ParamAt(3, 0)->value, "57600");
    EXPECT_EQ(ParamAt(4, 10)->value, "8");
    EXPECT_EQ(ParamAt(4, 11)->value, "5005");
}

TEST_F(SimConfigTest, ValuesAreNotTakenOverWithoutTheCommit) {
    sim::Unit unit;
    ASSERT_TRUE(unit.Start(kAddress)) << unit.error();
    {
        // The set is answered "OK" but only staged: a get on the same connection still returns the
        // applied value. Leaving the block closes this connection.
        auto link = OpenConfigConnection(TestAddress(), nullptr, kQuick);
        ASSERT_TRUE(link);
        ASSERT_TRUE(link->Send(*FormatSetRequest("SSID", "Staged")));
        EXPECT_EQ(ReadReplyLine(*link), "OK");
        ASSERT_TRUE(link->Send(*FormatGetRequest("SSID")));
        EXPECT_EQ(ReadReplyLine(*link), "Vantor");
    }
    // The staged value went with its connection.
    auto link = OpenConfigConnection(TestAddress(), nullptr, kQuick);
    // This commit comes on a new connection with nothing staged, so SSID keeps its factory value.
    ASSERT_TRUE(link->Send(CommitRequest()));
    EXPECT_EQ(ReadReplyLine(*link), "OK");
    EXPECT_EQ(unit.Value("SSID"), "Vantor");
}

TEST_F(SimConfigTest, GetPassAgainstEachFaultGivesTheDocumentedResult) {
    struct Case {
        const char* name;
        sim::UnitOptions options;
        PassOutcome outcome;
        ReplyFault fault;
        std::optional<ParamAddress> stoppedAt;
        std::optional<std::string> ssid;  // value read for SSID when the pass completes
    };
    // with builds a default UnitOptions and lets a lambda change one field, so each case names
    // just its fault.
    auto with = [](auto set) {
        sim::UnitOptions o;
        set(o);
        return o;
    };
    const Case cases[] = {
        {"closes after 5 requests", with([](auto& o) { o.configCloseAfter = 5; }), PassOutcome::Unanswered,
         ReplyFault::Closed, ParamAddress{1, 3}, {}},
        {"silent after 5 requests", with([](auto& o) { o.configSilentAfter = 5; }), PassOutcome::Unanswered,
         ReplyFault::TimedOut, ParamAddress{1, 3}, {}},
        {"never answers", with([](auto& o) { o.configSilentAfter = 0; }), PassOutcome::Unanswered,
         ReplyFault::TimedOut, ParamAddress{0, 0}, {}},
        {"CR LF terminators", with([](auto& o) { o.configCrLf = true; }), PassOutcome::Complete, ReplyFault::None,
         {}, "Vantor"},
        {"200-character replies", with([](auto& o) { o.configLongReply = 200; }), PassOutcome::Complete,
         ReplyFault::None, {}, std::string(200, 'x')},
        {"5000-character replies", with([](auto& o) { o.configLongReply = 5000; }), PassOutcome::Unanswered,
         ReplyFault::TooLong, ParamAddress{0, 0}, {}},
        {"garbage values", with([](auto& o) { o.configGarbage = true; }), PassOutcome::Complete, ReplyFault::None,
         {}, "#~garbage~#"},
        {"latency", with([](auto& o) { o.configLatency = 5ms; }), PassOutcome::Complete, ReplyFault::None, {},
         "Vantor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case so a value read by an earlier case can't pass a later case's check.
        ResetParamTable();
        sim::Unit unit(c.options);
        ASSERT_TRUE(unit.Start(kAddress)) << unit.error();
        auto start = std::chrono::steady_clock::now();
        PassReport report = GetPass();
        // The 3 s bound also holds when the unit never answers, so each wait on a reply must be
        // bounded.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
        EXPECT_EQ(report.outcome, c.outcome);
        EXPECT_EQ(report.replyFault, c.fault);
        EXPECT_EQ(report.stoppedAt, c.stoppedAt);
        // Only cases that complete carry an SSID value to check.
        if (c.ssid) {
            EXPECT_EQ(ParamAt(2, 0)->value, c.ssid);
            // Rows stay in step: the last row has its own value, not a neighbour's.
            if (c.options.configCrLf) {
                EXPECT_EQ(ParamAt(4, 11)->value, "4035");
            }
        }
    }
}

TEST_F(SimConfigTest, SetPassSendsNoCommitWhenASetGoesUnanswered) {
    ChangeAllWritableRows();
    struct Case {
        const char* name;
        sim::UnitOptions options;
        PassOutcome outcome;
        bool commitSent, commitAnswered, takenOver;
    };
    // The options are set before the cases are built, since each Case copies them.
    sim::UnitOptions closes, silent, restarts;
    // With a limit of 3, the first three sets are answered and the fourth is not.
    closes.configCloseAfter = 3;
    silent.configSilentAfter = 3;
    restarts.configCloseAfter = 39;  // takes the commit over, then restarts without answering
    const Case cases[] = {
        {"unit closes at the fourth set", closes, PassOutcome::Unanswered, false, false, false},
        {"unit falls silent at the fourth set", silent, PassOutcome::Unanswered, false, false, false},
        {"unit restarts at the commit", restarts, PassOutcome::Complete, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Unit unit(c.options);
        ASSERT_TRUE(unit.Start(kAddress)) << unit.error();
        PassReport report = SetPass();
        EXPECT_EQ(report.outcome, c.outcome);
        EXPECT_EQ(report.ok(), c.outcome == PassOutcome::Complete);
        EXPECT_EQ(report.commitSent, c.commitSent);
        EXPECT_EQ(report.commitAnswered, c.commitAnswered);
        auto requests = unit.ConfigRequests();
        // The commit was sent exactly when it is the last request the unit recorded.
        EXPECT_EQ(!requests.empty() && requests.back() == "set CONFIGURE\r", c.commitSent);
        EXPECT_EQ(unit.Value("SSID"), c.takenOver ? "Observatory" : "Vantor");
    }
}

TEST_F(SimConfigTest, RefusedConnectionGoesThroughThePrompt) {
    sim::Unit unit;
    int asked = 0;
    // The first connect finds nothing listening, so the prompt runs. It starts the unit and asks
    // for a retry, and the retry succeeds, so the prompt is asked exactly once.
    auto link = OpenConfigConnection(TestAddress(), [&] {
        ++asked;
        return unit.Start(kAddress) ? kPromptRetry : 2;
    }, kQuick);
    ASSERT_TRUE(link);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(GetAllParams(*link).ok());
    link.reset();

    unit.Stop();
    asked = 0;
    // With the unit stopped, the prompt asks for a retry twice and then returns 2, so the open
    // fails after three prompts.
    EXPECT_FALSE(OpenConfigConnection(TestAddress(), [&] { return ++asked < 3 ? kPromptRetry : 2; }, kQuick));
    EXPECT_EQ(asked, 3);
}

// Raw clients: what the unit tolerates on the wire, and several clients at once.
class RawClient {
public:
    // Like AlignClient, but aimed at the configuration port. A failed connect only shows in
    // connected().
    RawClient() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(sim::kConfigPort);
        sa.sin_addr.s_addr = htonl(TestAddress());
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    }
    ~RawClient() { ::close(fd_); }
    bool connected() const { return connected_; }
    // The send result is not looked at. MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
    void Send(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Everything that arrives until nothing more comes for `quiet`; the first bytes may take longer
    // on a loaded machine.
    std::string Receive(std::chrono::milliseconds quiet = 200ms) {
        std::string out;
        char buffer[256];
        // The first receive may wait 3 s. Every later one waits only `quiet`, set through
        // SO_RCVTIMEO before each recv.
        for (std::chrono::milliseconds wait = 3s;; wait = quiet) {
            // The wait is split into seconds and microseconds: 200 ms gives {0, 200000} and 3 s
            // gives {3, 0}.
            timeval tv{static_cast<time_t>(wait.count() / 1000), static_cast<suseconds_t>(wait.count() % 1000 * 1000)};
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            // A timeout, a close or an error all end the read, returning whatever has arrived so
            // far.
            if (n <= 0) return out;
            out.append(buffer, static_cast<size_t>(n));
        }
    }

    // Bytes up to and including the first CR; what came when the unit closed or 3 s passed first.
    std::string ReceiveLine() {
        std::string out;
        char c = 0;
        timeval tv{3, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        // Reading one byte at a time stops right after the CR, so bytes of a later reply stay in
        // the socket for the next call.
        while (out.empty() || out.back() != '\r') {
            if (::recv(fd_, &c, 1, 0) != 1) break;
            out += c;
        }
        return out;
    }

private:
    int fd_;
    bool connected_ = false;
};

// The soft descriptor limit is raised to the hard limit because the 256 clients and the unit's own
// sockets all live in this one process.
void RaiseDescriptorLimit() {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    limit.rlim_cur = limit.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
}

// Counts the entries of /proc/self/task, which is the number of threads in this process on Linux.
size_t ThreadCount() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

TEST_F(SimConfigTest, ToleratesLfCrLfAndNulsAndAnswersEachRequestOnce) {
    sim::Unit unit;
    ASSERT_TRUE(unit.Start(kAddress)) << unit.error();
    struct Case {
        const char* name;
        std::string sent;
        std::string received;
    };
    // "longest request that fits" is "get " plus 122 K's, which is 126 characters; with the CR and
    // the NUL that makes 128. One more K is refused, and the request after it is still answered.
    // 20000 bytes without any CR still draw one refusal.
    const Case cases[] = {
        {"CR and NUL", Wire("get CHANNEL"), "6\r"},
        {"LF", "get CHANNEL\n", "6\r"},
        {"CR LF", "get CHANNEL\r\nget TRANSPOWER\r\n", "6\r12\r"},
        {"NULs between requests", std::string("\0\0get CHANNEL\r\0\0\0get NTYPE\r\0", 28), "6\r7\r"},
        {"two requests in one segment", Wire("get DHCP") + Wire("get CHANNEL"), "4\r6\r"},
        {"malformed", "frobnicate\r", "ERR malformed request\r"},
        {"out of the domain", Wire("set CHANNEL 15") + Wire("set CONFIGURE") + Wire("get CHANNEL"),
         "ERR bad value\rOK\r6\r"},
        {"over-long request", std::string(5000, 'a') + "\rget CHANNEL\r", "ERR malformed request\r6\r"},
        // The unit's buffer holds 128 bytes: the text, its CR and the NUL.
        {"longest request that fits", Wire("get " + std::string(122, 'K')), "ERR unknown key\r"},
        {"one byte more", Wire("get " + std::string(123, 'K')) + Wire("get CHANNEL"), "ERR malformed request\r6\r"},
        {"over-long request without its end yet", std::string(20000, 'a'), "ERR malformed request\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client;
        ASSERT_TRUE(client.connected());
        client.Send(c.sent);
        EXPECT_EQ(client.Receive(), c.received);
    }
    // Only the next request matters here, and the record keeps it exactly as sent, CR LF included.
    unit.ClearRequests();
    RawClient client;
    client.Send("get CHANNEL\r\n");
    client.Receive();
    EXPECT_EQ(unit.ConfigRequests(), (std::vector<std::string>{"get CHANNEL\r\n"}));
}

TEST_F(SimConfigTest, ServesSeveralClientsAtOnce) {
    // Each reply takes 400 ms: served one after another, three clients would wait 1.2 s in all.
    sim::UnitOptions options;
    options.configLatency = 400ms;
    sim::Unit unit(options);
    ASSERT_TRUE(unit.Start(kAddress)) << unit.error();
    RawClient a, b, c;
    ASSERT_TRUE(a.connected() && b.connected() && c.connected());
    auto start = std::chrono::steady_clock::now();
    a.Send(Wire("get CHANNEL"));
    b.Send(Wire("get NTYPE"));
    c.Send(Wire("get DHCP"));
    EXPECT_EQ(a.Receive(50ms), "6\r");
    EXPECT_EQ(b.Receive(50ms), "7\r");
    EXPECT_EQ(c.Receive(50ms), "4\r");
    // The 1000 ms bound is under the 1.2 s that serving the three requests one after another would
    // take.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
}

TEST_F(SimConfigTest, ConnectionCapRefusesOneMoreAndServesAgainWhenOneCloses) {
    RaiseDescriptorLimit();
    std::mutex logMutex;
    std::vector<std::string> log;
    sim::UnitOptions options;  // the default cap: 256 clients
    // The unit calls the log callback from its own threads, so the vector is guarded by the mutex.
    options.log = [&](const std::string& line) {
        std::lock_guard lock(logMutex);
        log.push_back(line);
    };
    sim::Unit unit(options);
    ASSERT_TRUE(unit.Start(kAddress)) << unit.error();
    // The thread count is taken after Start, so any threads the unit starts are already counted.
    const size_t threads = ThreadCount();
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 256; ++i) {
        clients.push_back(std::make_unique<RawClient>());
        ASSERT_TRUE(clients.back()->connected()) << "client " << i + 1;
    }
    for (size_t i = 0; i < clients.size(); ++i) {
        clients[i]->Send(Wire("get CHANNEL"));
        ASSERT_EQ(clients[i]->ReceiveLine(), "6\r") << "client " << i + 1;
    }
    // Serving 256 connections must not add threads to the process.
    EXPECT_EQ(ThreadCount(), threads) << "a thread per connection";

    RawClient refused;  // accepted and closed at once
    refused.Send(Wire("get CHANNEL"));
    EXPECT_EQ(refused.ReceiveLine(), "");
    {
        std::lock_guard lock(logMutex);
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
            return l.find("refused: 256 connections open") != std::string::npos;
        }));
    }

    // Closing the first client frees one of the 256 slots.
    clients.front().reset();
    // The unit notices the close on its own time: a new client may still be refused for a moment.
    std::string reply;
    // The loop retries for up to 5 s, 20 ms apart, until a new client gets a reply.
    for (auto start = std::chrono::steady_clock::now(); reply.empty() && std::chrono::steady_clock::now() - start < 5s;) {
        RawClient next;
        next.Send(Wire("get CHANNEL"));
        reply = next.ReceiveLine();
        if (reply.empty()) std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(reply, "6\r");
    clients.back()->Send(Wire("get NTYPE"));
    EXPECT_EQ(clients.back()->ReceiveLine(), "7\r") << "the clients already in are still served";
}

TEST_F(SimConfigTest, RequestRecordKeepsTheLatestRequestsOnly) {
    struct Case {
        size_t record;
        std::vector<std::string> kept;
    };
    // A record of 3 keeps the last three of the five requests, in order. A record of 0 keeps none.
    const Case cases[] = {
        {3, {"get NTYPE\r", "get DHCP\r", "get TRANSPOWER\r"}},
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        sim::UnitOptions options;
        options.requestRecord = c.record;
        sim::Unit unit(options);
        ASSERT_TRUE(unit.Start(kAddress)) << unit.error();
        RawClient client;
        for (const char* key : {"SSID", "CHANNEL", "NTYPE", "DHCP", "TRANSPOWER"}) {
            client.Send(Wire(std::string("get ") + key));
            // Waiting for each reply before the next send keeps the five requests recorded in the
            // order sent.
            EXPECT_FALSE(client.ReceiveLine().empty());
        }
        EXPECT_EQ(unit.ConfigRequests(), c.kept);
    }
}

TEST_F(SimConfigTest, StateFileCarriesTheConfigurationAcrossARestart) {
    testing_support::TempDir dir;
    sim::UnitOptions options;
    options.stateFile = dir.file("vantor.state");
    {
        // Only SSID is changed. The pass commits it, and the unit is destroyed at the end of the
        // block.
        sim::Unit unit(options);
        ASSERT_TRUE(unit.Start(kAddress)) << unit.error();
        SetParamWideText(0, u"Kept Net");
        EXPECT_TRUE(SetPass().ok());
    }
    // The restarted unit reads the same state file, so the committed SSID is its applied value.
    sim::Unit restarted(options);
    ASSERT_TRUE(restarted.Start(kAddress)) << restarted.error();
    EXPECT_EQ(restarted.Value("SSID"), "Kept Net");
}

TEST_F(SimConfigTest, StopEndsPromptlyWithClientsConnected) {
    sim::UnitOptions options;
    options.configLatency = 10s;
    sim::Unit unit(options);
    ASSERT_TRUE(unit.Start(kAddress)) << unit.error();
    RawClient waiting, idle;
    waiting.Send(Wire("get SSID"));
    // The 50 ms sleep lets the request reach the unit before Stop, so Stop interrupts a reply that
    // is still waiting.
    std::this_thread::sleep_for(50ms);
    auto start = std::chrono::steady_clock::now();
    unit.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    // The waiting client gets no reply, only the close.
    EXPECT_EQ(waiting.Receive(), "");
}

TEST_F(SimConfigTest, StartFailsWithAReason) {
    sim::Unit unit;
    EXPECT_FALSE(unit.Start("not-an-address"));
    EXPECT_FALSE(unit.error().empty());
    sim::Unit first, second;
    ASSERT_TRUE(first.Start(kAddress)) << first.error();
    EXPECT_FALSE(second.Start(kAddress));  // the ports are taken
    // The error text must name the configuration port whose bind failed.
    EXPECT_NE(second.error().find("4070"), std::string::npos) << second.error();
}

}  // namespace
