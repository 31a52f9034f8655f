// Timing of the alignment link against a scripted unit on loopback: how soon a reply is acted on,
// how long the link waits before polling again, and how often it repeats a request to a silent unit.
// Built and run by align-link-timing.sh.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "align/AlignLink.h"

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// The scripted unit listens on this address on the link's own port, and the link is started with
// the same address.
constexpr const char* kAddress = "127.0.0.50";

struct Event {
    Clock::time_point at;
    std::string request;   // what arrived
    bool answered = false; // a reply went out right after it
};

// Serves one connection: records every request with its arrival time and answers it unless silent.
class ScriptedUnit {
public:
    // Binds and listens before the link is started, and ends the whole bench if that fails.
    // SO_REUSEADDR lets a rerun bind while sockets from the previous run linger.
    ScriptedUnit() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(align::AlignLink::kPort);
        ::inet_pton(AF_INET, kAddress, &sa.sin_addr);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(listener_, 1) != 0) {
            std::perror("bind/listen");
            std::exit(1);
        }
        // The serving thread starts only once the listener is ready, so a connect from the link
        // finds a listening socket.
        thread_ = std::thread([this] { Serve(); });
    }
    // Serve checks stop_ after each poll, and each poll waits at most 5 ms, so the join returns
    // soon after stop_ is set.
    ~ScriptedUnit() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    void SetSilent(bool silent) { silent_ = silent; }
    std::vector<Event> Take() {
        std::lock_guard lock(mutex_);
        return std::exchange(events_, {});
    }

private:
    // Chooses the reply by the request's first character. Serve only passes requests of at least
    // one character, so request[0] is in range.
    static std::string Reply(const std::string& request) {
        switch (request[0]) {
        case 'Q': return "100 200\r";
        case 'R': return "ok\r";
        case 'I': return "R\r";
        case 'T': return "\r";
        default: return "\r";
        }
    }
    void Serve() {
        int peer = -1;
        std::string pending;
        while (!stop_) {
            // Polls the listener until one peer is accepted and then only that peer, so any later
            // connection is never accepted.
            pollfd p{peer >= 0 ? peer : listener_, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0) continue;
            if (peer < 0) {
                peer = ::accept(listener_, nullptr, nullptr);
                continue;
            }
            char buffer[256];
            long n = ::recv(peer, buffer, sizeof buffer, 0);
            // The time is taken once per read, so every request parsed from one read gets the same
            // arrival time.
            auto now = Clock::now();
            // A closed peer or a receive error ends serving for good.
            if (n <= 0) break;
            pending.append(buffer, static_cast<size_t>(n));
            while (!pending.empty()) {
                size_t length = 1;
                // Q and E are single-byte requests with no terminator, and every other request
                // runs up to and including a CR. For example, "R 1 2\rQ" splits into "R 1 2\r" and
                // "Q".
                if (pending[0] != 'Q' && pending[0] != 'E') {
                    size_t cr = pending.find('\r');
                    if (cr == std::string::npos) break;  // the rest is still on its way
                    length = cr + 1;
                }
                // Whether the request is answered follows silent_ as it is at this moment, so a
                // switch to silent takes effect from the next request.
                Event e{now, pending.substr(0, length), !silent_};
                pending.erase(0, length);
                if (e.answered) {
                    std::string reply = Reply(e.request);
                    ::send(peer, reply.data(), reply.size(), MSG_NOSIGNAL);
                }
                // The lock covers only the push, so Take never waits on a send.
                std::lock_guard lock(mutex_);
                events_.push_back(e);
            }
        }
        if (peer >= 0) ::close(peer);
    }

    int listener_;
    std::thread thread_;
    std::atomic<bool> stop_{false}, silent_{false};
    std::mutex mutex_;
    std::vector<Event> events_;
};

// A client that ignores the link's updates and button text, and answers the connection-error
// prompt at once with a fixed value.
struct Page : align::AlignLinkClient {
    void PostUpdate(int) override {}
    void SetConnectButtonText(const std::string&) override {}
    int PromptConnectionError(std::stop_token) override { return 2; }
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Sorts its own copy of the samples. For an even count the median is the upper middle, so 4
// samples give index 2.
void Report(const char* what, std::vector<double> v) {
    if (v.empty()) {
        std::printf("%-52s no samples\n", what);
        return;
    }
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v) sum += x;
    std::printf("%-52s n=%3zu  min %7.3f  median %7.3f  mean %7.3f  max %7.3f ms\n", what, v.size(), v.front(),
                v[v.size() / 2], sum / static_cast<double>(v.size()), v.back());
}

}  // namespace

int main() {
    net::SocketStartup();
    ScriptedUnit unit;
    Page page;
    align::AlignLink link(page);
    uint32_t address = 0;
    net::ParseAddress(kAddress, &address);
    if (!link.Start(address)) return 1;

    // 1. Polling with an answering unit: "Q" to the next "Q" (the reply comes back at once).
    std::this_thread::sleep_for(2s);
    // Every gap between consecutive requests in these 2 s counts, whatever the requests are.
    std::vector<double> pollPeriod;
    std::vector<Event> events = unit.Take();
    for (size_t i = 1; i < events.size(); ++i) pollPeriod.push_back(Ms(events[i].at - events[i - 1].at));

    // 2. Requests sent "at once" after a reply: R -> I -> T -> Q of 40 initial alignments.
    std::vector<double> atOnce;
    for (int run = 0; run < 40; ++run) {
        link.QueueInitialAlign(10000, 10000, 90);
        auto deadline = Clock::now() + 2s;
        // Waits up to 2 s for the link to be polling again with nothing pending and the initial
        // alignment done. A run that misses the deadline is still measured.
        while (Clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
            auto s = link.Snapshot();
            if (s.state == align::kPoll && s.pendingState == align::kNoPendingState && s.initialAlignDone) break;
        }
        // The 20 ms margin lets the Q that follows T arrive before Take empties the record.
        std::this_thread::sleep_for(20ms);
        events = unit.Take();
        for (size_t i = 1; i < events.size(); ++i) {
            const char first = events[i].request[0];
            const char before = events[i - 1].request[0];
            if ((before == 'R' && first == 'I') || (before == 'I' && first == 'T') || (before == 'T' && first == 'Q'))
                atOnce.push_back(Ms(events[i].at - events[i - 1].at));
        }
    }

    // 3. A silent unit: the same request again and again.
    unit.SetSilent(true);
    std::this_thread::sleep_for(200ms);
    // Drops the requests from the 200 ms around the switch, so the 3 s sample that follows holds
    // only unanswered requests.
    unit.Take();
    std::this_thread::sleep_for(3s);
    std::vector<double> repeat;
    events = unit.Take();
    for (size_t i = 1; i < events.size(); ++i) repeat.push_back(Ms(events[i].at - events[i - 1].at));
    // The link stops before the results are printed, and before the unit is destroyed at the end
    // of main.
    link.StopAndWait();

    std::printf("alignment link timing against a scripted unit on %s:%d\n", kAddress, align::AlignLink::kPort);
    Report("poll period, unit answering at once (about 50 ms)", pollPeriod);
    Report("request -> next request when sent at once", atOnce);
    Report("repeat period, silent unit (about 60 ms)", repeat);
    return 0;
}
