// Load on the stand-in unit as a separate vantor-sim process, on one loopback address:
//   - requests per second served to 200 clients at once, each asking again as soon as its reply is
//     in (configuration "get CHANNEL" on 4070, then position "Q" on 4060),
//   - the time 1000 connections take to be accepted, then the unit's RSS and CPU use while they
//     sit idle, and the round trip of one well-behaved client meanwhile.
// Usage: sim-load VANTOR_SIM ADDRESS [SECONDS] [EXTRA-OPTION...]

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

sockaddr_in Endpoint(const std::string& address, uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1 || (ntohl(sa.sin_addr.s_addr) >> 24) != 127) {
        std::fprintf(stderr, "sim-load: %s is no loopback address\n", address.c_str());
        std::exit(2);
    }
    return sa;
}

// Gives -1, with the socket closed, when the connect fails.
int Connect(const sockaddr_in& sa) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// utime + stime of a process, in seconds.
double CpuSeconds(pid_t pid) {
    // The process name in /proc/PID/stat is in parentheses and may hold spaces, so parsing starts
    // after the last ")". close + 2 skips ") " and makes the first field read field 3. Ticks are
    // divided by _SC_CLK_TCK to give seconds, and an unreadable file gives 0.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

long StatusField(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name, 0) == 0) return std::atol(line.c_str() + std::strlen(name));
    // -1 when the field is absent, for example once the process has gone.
    return -1;
}

// Clients that each send `request` and send it again as soon as a reply ending in CR is in.
double RequestsPerSecond(const sockaddr_in& sa, const std::string& request, int clients, double seconds) {
    int ep = ::epoll_create1(EPOLL_CLOEXEC);
    std::vector<int> fds;
    for (int i = 0; i < clients; ++i) {
        int fd = Connect(sa);
        if (fd < 0) {
            std::fprintf(stderr, "sim-load: connection %d refused\n", i + 1);
            std::exit(1);
        }
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        ::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
        fds.push_back(fd);
    }
    // One request per client starts the traffic, and after that only replies trigger sends.
    for (int fd : fds) ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    long replies = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    epoll_event events[256];
    char buffer[512];
    while (Clock::now() < end) {
        // The 100 ms timeout lets the loop notice the end time even with no traffic.
        int n = ::epoll_wait(ep, events, 256, 100);
        for (int i = 0; i < n; ++i) {
            ssize_t got = ::recv(events[i].data.fd, buffer, sizeof buffer, 0);
            // A closed connection aborts the whole bench with status 1.
            if (got <= 0) {
                std::fprintf(stderr, "sim-load: the unit closed a connection\n");
                std::exit(1);
            }
            // Each CR in this read is one finished reply, and one new request goes out per reply.
            // For example, a read holding two replies sends two requests.
            const long done = std::count(buffer, buffer + got, '\r');
            replies += done;
            for (long k = 0; k < done; ++k) ::send(events[i].data.fd, request.data(), request.size(), MSG_NOSIGNAL);
        }
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    for (int fd : fds) ::close(fd);
    ::close(ep);
    // The rate uses the measured elapsed time, which can slightly exceed the requested seconds.
    return static_cast<double>(replies) / elapsed;
}

// Round trips of one client asking "get CHANNEL", in microseconds, sorted.
std::vector<double> RoundTrips(const sockaddr_in& sa, int count) {
    std::vector<double> times;
    int fd = Connect(sa);
    if (fd < 0) return times;
    // The length-taking constructor keeps the trailing NUL as the thirteenth byte, which a plain
    // char* constructor would drop.
    const std::string request("get CHANNEL\r\0", 13);
    char buffer[64];
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        std::string reply;
        // Reads until a CR arrives. A failed receive ends the wait, and that trip is still
        // recorded.
        while (reply.find('\r') == std::string::npos) {
            ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            reply.append(buffer, static_cast<size_t>(got));
        }
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        // The 5 ms pause between trips keeps this client light next to the idle connections.
        std::this_thread::sleep_for(5ms);
    }
    ::close(fd);
    std::sort(times.begin(), times.end());
    return times;
}

double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    // Rounds to the nearest rank. For example, 200 samples at p = 0.99 give 0.99 × 199 + 0.5 =
    // 197.51, so index 197.
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: sim-load VANTOR_SIM ADDRESS [SECONDS] [EXTRA-OPTION...]\n");
        return 2;
    }
    const std::string program = argv[1], address = argv[2];
    const double seconds = argc > 3 ? std::atof(argv[3]) : 5.0;
    // Port 4070 is the configuration port and 4060 the position port, and both must be on
    // loopback.
    const sockaddr_in config = Endpoint(address, 4070), align = Endpoint(address, 4060);

    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // Raises the soft descriptor limit to the hard limit, capped at 8192. The 1000 idle
    // connections plus 200 clients at a time need more than a low default allows, and the forked
    // unit inherits the raised limit.
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 8192);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ::signal(SIGPIPE, SIG_IGN);

    pid_t pid = ::fork();
    if (pid == 0) {
        // Only the unit's standard output is discarded, so its errors still reach the terminal.
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        std::vector<char*> args{const_cast<char*>(program.c_str()), const_cast<char*>("--address"),
                                const_cast<char*>(address.c_str())};
        // Options after SECONDS go to the unit unchanged, so passing any of them requires giving
        // SECONDS too.
        for (int i = 4; i < argc; ++i) args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execv(program.c_str(), args.data());
        ::_exit(127);
    }
    int probe = -1;
    // Up to 200 tries 25 ms apart, about 5 s in all, for the unit to accept on the configuration
    // port.
    for (int i = 0; i < 200 && probe < 0; ++i) {
        std::this_thread::sleep_for(25ms);
        probe = Connect(config);
    }
    if (probe < 0) {
        std::fprintf(stderr, "sim-load: the unit does not answer on %s\n", address.c_str());
        ::kill(pid, SIGKILL);
        return 1;
    }
    ::close(probe);

    const long rssStart = StatusField(pid, "VmRSS:");
    std::printf("unit RSS at start: %.1f MB\n", static_cast<double>(rssStart) / 1024.0);
    std::printf("200 clients, configuration get: %.0f requests/s\n",
                RequestsPerSecond(config, std::string("get CHANNEL\r\0", 13), 200, seconds));
    std::printf("200 clients, position Q:        %.0f requests/s\n", RequestsPerSecond(align, "Q", 200, seconds));

    std::this_thread::sleep_for(500ms);  // let the unit see the 400 clients go
    std::vector<int> idle;
    const auto connectStart = Clock::now();
    for (int i = 0; i < 1000; ++i) {
        int fd = Connect(config);
        // Stops at the first refused connect, so fewer than 1000 may be held open.
        if (fd < 0) break;
        idle.push_back(fd);
    }
    const double connectSeconds = std::chrono::duration<double>(Clock::now() - connectStart).count();
    std::printf("1000 connects: %zu accepted in %.3f s\n", idle.size(), connectSeconds);
    // The one-second wait keeps the accept work out of the CPU measurement.
    std::this_thread::sleep_for(1s);
    const double cpuBefore = CpuSeconds(pid);
    const auto idleStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    // CPU seconds per wall second. For example, 0.05 s of CPU over 5 s prints 1.0 %.
    const double cpu = (CpuSeconds(pid) - cpuBefore) / std::chrono::duration<double>(Clock::now() - idleStart).count();
    std::printf("1000 idle connections: unit CPU %.1f %% of one core, RSS %.1f MB, %ld threads\n", cpu * 100.0,
                static_cast<double>(StatusField(pid, "VmRSS:")) / 1024.0, StatusField(pid, "Threads:"));
    const std::vector<double> trips = RoundTrips(config, 200);
    std::printf("one more client meanwhile: round trip median %.0f us, p99 %.0f us, max %.0f us\n",
                Percentile(trips, 0.5), Percentile(trips, 0.99), trips.empty() ? 0.0 : trips.back());
    for (int fd : idle) ::close(fd);

    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return 0;
}
