// The vantor-sim program against clients that would wear a careless server down: many idle
// connections, a process that may start no thread, endless junk, and being killed while it saves.
// Timing limits are generous for a loaded machine under the sanitizers; bench/sim-load.sh measures.

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/DeviceConfig.h"
#include "support/Loopback.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const char* const kAddress = testing_support::kSimHostileClientsTestAddress;
constexpr uint16_t kConfigPort = 4070;
constexpr uint16_t kAlignPort = 4060;

void RaiseDescriptorLimit() {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    limit.rlim_cur = limit.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
}

int Connect(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(testing_support::LoopbackAddress(kAddress));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends `request` and reads up to the reply's CR; empty when none came within 5 s.
std::string Ask(int fd, const std::string& request) {
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char c = 0;
    while (reply.empty() || reply.back() != '\r') {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1 || ::recv(fd, &c, 1, 0) != 1) return {};
        reply += c;
    }
    return reply;
}

const std::string kGetChannel("get CHANNEL\r\0", 13);

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A field of /proc/PID/status, such as "VmRSS:" (kB) or "Threads:".
long StatusField(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name, 0) == 0) return std::stol(line.substr(name.size()));
    return -1;
}

// utime + stime of a process, in seconds.
double CpuSeconds(pid_t pid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    unsigned long long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::stoull(field);
    return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// vantor-sim as a child process on this test's address, its output in a log file. `prepare` runs in
// the child just before the program starts. Ended with SIGTERM (or SIGKILL by Kill()).
class SimProcess {
public:
    SimProcess(std::vector<std::string> options, const std::string& log, std::function<void()> prepare = {}) {
        options.insert(options.begin(), {VANTOR_SIM_PROGRAM, "--address", kAddress});
        pid_ = ::fork();
        if (pid_ == 0) {
            int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            if (prepare) prepare();
            std::vector<char*> argv;
            for (auto& o : options) argv.push_back(o.data());
            argv.push_back(nullptr);
            ::execv(VANTOR_SIM_PROGRAM, argv.data());
            ::_exit(127);
        }
    }
    ~SimProcess() {
        if (pid_ > 0 && !Exited()) Stop();
    }

    pid_t pid() const { return pid_; }

    // Waits until the unit accepts connections, as a user would by retrying.
    bool WaitUntilServing() {
        for (auto start = Clock::now(); Clock::now() - start < 20s; std::this_thread::sleep_for(5ms)) {
            if (Exited()) return false;
            int fd = Connect(kConfigPort);
            if (fd >= 0) {
                ::close(fd);
                return true;
            }
        }
        return false;
    }

    // SIGTERM, then the exit status (-1 when it did not end within 10 s).
    int Stop() { return End(SIGTERM); }
    void Kill() { End(SIGKILL); }

private:
    bool Exited() {
        if (status_ >= 0) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        status_ = status;
        return true;
    }
    int End(int signal) {
        if (!Exited()) ::kill(pid_, signal);
        for (auto start = Clock::now(); !Exited() && Clock::now() - start < 10s;) std::this_thread::sleep_for(2ms);
        if (!Exited()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
            return -1;
        }
        return status_;
    }

    pid_t pid_ = -1;
    int status_ = -1;
};

TEST(SimHostileClients, ThousandIdleConnectionsCostNoCpuAndAWellBehavedClientIsAnsweredAtOnce) {
    RaiseDescriptorLimit();
    testing_support::TempDir dir;
    SimProcess sim({"--max-connections", "1100"}, dir.file("sim.log"));
    ASSERT_TRUE(sim.WaitUntilServing()) << ReadFile(dir.file("sim.log"));

    std::vector<int> idle;
    for (int i = 0; i < 1000; ++i) {
        int fd = Connect(i % 2 ? kAlignPort : kConfigPort);
        ASSERT_GE(fd, 0) << "connection " << i + 1;
        idle.push_back(fd);
    }
    std::this_thread::sleep_for(500ms);
    // All held open: the unit closed none of them.
    std::vector<pollfd> polls;
    for (int fd : idle) polls.push_back({fd, POLLIN, 0});
    EXPECT_EQ(::poll(polls.data(), polls.size(), 0), 0);
    EXPECT_EQ(StatusField(sim.pid(), "Threads:"), 1) << "the unit serves from its one thread";

    const double cpuBefore = CpuSeconds(sim.pid());
    const auto start = Clock::now();
    std::this_thread::sleep_for(2s);
    const double cpuShare = (CpuSeconds(sim.pid()) - cpuBefore) / std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_LT(cpuShare, 0.05) << "share of one core while 1000 clients sit idle";

    int client = Connect(kConfigPort);
    ASSERT_GE(client, 0);
    std::vector<double> trips;  // milliseconds
    for (int i = 0; i < 50; ++i) {
        const auto sent = Clock::now();
        ASSERT_EQ(Ask(client, kGetChannel), "6\r");
        trips.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    }
    std::sort(trips.begin(), trips.end());
    EXPECT_LT(trips[trips.size() / 2], 10.0) << "median round trip in ms";
    ::close(client);
    for (int fd : idle) ::close(fd);
    EXPECT_EQ(sim.Stop(), 0);
}

TEST(SimHostileClients, ServesUnderAProcessLimitThatAllowsNoNewThread) {
    RaiseDescriptorLimit();
    testing_support::TempDir dir;
    // Root is not held by the process limit: the child becomes a user of its own first. The limit of
    // one task is the child itself, so no thread can start.
    auto noNewThreads = [] {
        if (::getuid() == 0) {
            const uid_t nobody = 54321;
            if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
                ::setresuid(nobody, nobody, nobody) != 0)
                ::_exit(120);
        }
        rlimit one{1, 1};
        if (::setrlimit(RLIMIT_NPROC, &one) != 0) ::_exit(121);
        pthread_t thread;
        if (::pthread_create(&thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr) == 0) ::_exit(122);
        // Leak checking at exit runs on a thread of its own.
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    };
    SimProcess sim({"--max-connections", "400"}, dir.file("sim.log"), noNewThreads);
    ASSERT_TRUE(sim.WaitUntilServing()) << ReadFile(dir.file("sim.log"));

    std::vector<int> clients;
    for (int i = 0; i < 300; ++i) {
        int fd = Connect(i % 2 ? kAlignPort : kConfigPort);
        ASSERT_GE(fd, 0) << "connection " << i + 1;
        clients.push_back(fd);
    }
    for (size_t i = 0; i < clients.size(); ++i) {
        if (i % 2) {
            EXPECT_FALSE(Ask(clients[i], "Q").empty()) << "client " << i + 1;
        } else {
            EXPECT_EQ(Ask(clients[i], kGetChannel), "6\r") << "client " << i + 1;
        }
    }
    for (int fd : clients) ::close(fd);
    const int status = sim.Stop();
    EXPECT_TRUE(WIFEXITED(status)) << ReadFile(dir.file("sim.log"));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "120-122: the limit could not be set up or did not hold\n"
                                      << ReadFile(dir.file("sim.log"));
}

TEST(SimHostileClients, EndlessJunkKeepsMemoryAndLogBounded) {
    RaiseDescriptorLimit();
    std::string junk;  // every byte that starts no alignment request and separates none
    for (int b = 1; b < 256; ++b)
        if (std::string_view("QERITA\r\n ").find(static_cast<char>(b)) == std::string_view::npos)
            junk += static_cast<char>(b);
    struct Case {
        const char* name;
        uint16_t port;
        std::string head;     // sent first
        std::string pattern;  // then repeated up to `bytes`
        size_t bytes;
        std::string reply;     // the only reply there may be
        size_t maxReplies;     // how often it may come
    };
    const size_t kMB = 1 << 20;
    const Case cases[] = {
        {"50 MB of junk on the alignment port", kAlignPort, "", junk, 50 * kMB, "?\r", 50 * kMB / 64},
        {"a 10 MB alignment line", kAlignPort, "R", "1234567890", 10 * kMB, "?\r", 1},
        {"a 50 MB configuration line", kConfigPort, "get ", "ABCDEFGH", 50 * kMB, "ERR malformed request\r", 1},
    };
    testing_support::TempDir dir;
    const std::string log = dir.file("sim.log");
    SimProcess sim({}, log);
    ASSERT_TRUE(sim.WaitUntilServing()) << ReadFile(log);
    const long rssStart = StatusField(sim.pid(), "VmRSS:");
    ASSERT_GT(rssStart, 0);
    const long kSlackKb = 20 * 1024;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fd = Connect(c.port);
        ASSERT_GE(fd, 0);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        std::string chunk = c.head;
        while (chunk.size() < 64 * 1024) chunk += c.pattern;
        size_t sent = 0, offset = 0;
        std::string replies;
        long rssPeak = 0;
        auto lastByte = Clock::now();
        for (;;) {
            pollfd p{fd, static_cast<short>(POLLIN | (sent < c.bytes ? POLLOUT : 0)), 0};
            ::poll(&p, 1, 100);
            char buffer[4096];
            ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got > 0) {
                replies.append(buffer, static_cast<size_t>(got));
                lastByte = Clock::now();
            }
            ASSERT_NE(got, 0) << "the unit closed the connection";
            if (sent < c.bytes) {
                const size_t size = std::min(chunk.size() - offset, c.bytes - sent);
                ssize_t n = ::send(fd, chunk.data() + offset, size, MSG_NOSIGNAL);
                if (n > 0) {
                    sent += static_cast<size_t>(n);
                    offset = (offset + static_cast<size_t>(n)) % chunk.size();
                    if (offset == 0 && !c.head.empty()) offset = c.head.size();  // the head only once
                    lastByte = Clock::now();
                }
                if (sent % (1 << 20) < static_cast<size_t>(std::max<ssize_t>(n, 0)))
                    rssPeak = std::max(rssPeak, StatusField(sim.pid(), "VmRSS:"));
            } else if (Clock::now() - lastByte > 500ms) {
                break;  // all sent, and the unit has said what it had to say
            }
        }
        rssPeak = std::max(rssPeak, StatusField(sim.pid(), "VmRSS:"));
        EXPECT_LE(rssPeak - rssStart, kSlackKb) << "kB more than at the start while the junk flowed";

        ASSERT_FALSE(replies.empty());
        size_t count = 0;
        for (size_t at = 0; at < replies.size(); at += c.reply.size(), ++count)
            ASSERT_EQ(replies.compare(at, c.reply.size(), c.reply), 0) << "reply " << count + 1;
        EXPECT_LE(count, c.maxReplies);

        // The connection's memory goes with it, and the unit serves the next client.
        ::close(fd);
        std::this_thread::sleep_for(200ms);
        EXPECT_LE(StatusField(sim.pid(), "VmRSS:") - rssStart, kSlackKb) << "kB kept after the client left";
        int next = Connect(kConfigPort);
        EXPECT_EQ(Ask(next, kGetChannel), "6\r");
        ::close(next);
    }
    EXPECT_EQ(sim.Stop(), 0);
    const std::string output = ReadFile(log);
    EXPECT_LT(output.size(), 1u << 20) << "bytes of log";
    EXPECT_NE(output.find("log lines left out"), std::string::npos);
    EXPECT_NE(output.find("vantor-sim stopping (SIGTERM)"), std::string::npos);
}

// The state file as the unit writes it: every writable key once, in the unit's order, each line
// "key TAB value" ended by LF.
::testing::AssertionResult WholeStateFile(const std::string& text) {
    std::vector<std::string> keys;
    for (const std::string& key : sim::DeviceConfig::Keys())
        if (key != "SERIALN" && key != "FWVERSION") keys.push_back(key);
    if (text.empty() || text.back() != '\n') return ::testing::AssertionFailure() << "not ended by a line end";
    std::istringstream lines(text);
    std::string line;
    size_t n = 0;
    for (; std::getline(lines, line); ++n) {
        if (n >= keys.size()) return ::testing::AssertionFailure() << "more lines than keys";
        if (line.rfind(keys[n] + "\t", 0) != 0) return ::testing::AssertionFailure() << "line " << n + 1 << ": " << line;
    }
    if (n != keys.size()) return ::testing::AssertionFailure() << n << " lines";
    return ::testing::AssertionSuccess();
}

TEST(SimHostileClients, StateFileIsWholeAfterEveryKillMidSave) {
    testing_support::TempDir dir;
    const std::string state = dir.file("vantor.state");
    std::mt19937 random(13);
    int killedWhileSaving = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        SimProcess sim({"--state", state}, dir.file("sim.log"));
        ASSERT_TRUE(sim.WaitUntilServing()) << ReadFile(dir.file("sim.log"));
        int fd = Connect(kConfigPort);
        ASSERT_GE(fd, 0);
        // The first commit shows saving has begun; the rest keep the unit saving while it is killed.
        std::string burst;
        for (int i = 0; i < 50; ++i)
            burst += std::string("set SSID Round ") + std::to_string(round) + "-" + std::to_string(i) + '\r' + '\0' +
                     std::string("set CONFIGURE\r\0", 15);
        ASSERT_EQ(Ask(fd, std::string("set CONFIGURE\r\0", 15)), "OK\r");
        ::send(fd, burst.data(), burst.size(), MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
        char probe = 0;
        killedWhileSaving += ::recv(fd, &probe, 1, MSG_DONTWAIT) == 1;
        sim.Kill();
        ::close(fd);
        ASSERT_TRUE(WholeStateFile(ReadFile(state)));
    }
    EXPECT_GT(killedWhileSaving, 0) << "no kill came while commits were being answered";
}

}  // namespace
