/*
 * Tests the alignment link: a worker that connects to a unit's alignment service, polls it with
 * "Q", sends queued initial-align and star requests, and hands its results to a page that takes
 * them after an update is posted. FakeUnit is a scripted server on the test loopback address that
 * records each request; sim::Unit stands in where latency, silence or dropped connections are
 * wanted; UnansweringUnit keeps a connect pending. FakePage records posts, button texts and
 * failure-box prompts, answers the box through a replaceable function, and takes results in Pump
 * on the test thread. Each test polls with time-outs and then checks the recorded requests and
 * taken results.
 */
#include "align/AlignLink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "align/StarCatalogue.h"
#include "sim/Unit.h"
#include "support/Loopback.h"

using namespace std::chrono_literals;

namespace {

using align::AlignLink;

uint32_t UnitAddress() { return testing_support::LoopbackAddress(testing_support::kAlignWorkerTestAddress); }

// Calls pred every 2 ms; false only once the deadline has passed with pred still false, and pred
// is always tried at least once.
template <class Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

size_t OpenDescriptors() {
    size_t n = 0;
    // The iterator's own open directory is among the entries, but every measurement is taken the
    // same way, so two counts still compare like for like.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// A scripted stand-in for the unit's alignment service: it splits what it receives into requests
// ("Q" and "E" are one byte, the others end in CR), records them, and answers each with what the
// script returns (nothing when the script returns an empty text; kReset resets the connection). It
// serves one connection at a time.
class FakeUnit {
public:
    using Script = std::function<std::string(const std::string& request)>;
    // A script result compared as a whole string in Serve; it is never sent, it makes the server
    // reset the connection instead.
    static constexpr const char* kReset = "\x01reset";

    explicit FakeUnit(Script script) : script_(std::move(script)) {
        // Listening before the thread starts means a link connecting right after construction is
        // queued rather than refused.
        listener_ = testing_support::ListenOn(testing_support::kAlignWorkerTestAddress, AlignLink::kPort);
        thread_ = std::thread([this] { Serve(); });
    }

    ~FakeUnit() {
        // Serve checks stop_ at least every 5 ms, so join returns promptly.
        stop_ = true;
        thread_.join();
        if (peer_ >= 0) ::close(peer_);
        ::close(listener_);
    }

    std::vector<std::string> Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    size_t Count(const std::string& request) {
        std::lock_guard lock(mutex_);
        return static_cast<size_t>(std::count(requests_.begin(), requests_.end(), request));
    }
    int Connections() {
        std::lock_guard lock(mutex_);
        return connections_;
    }
    bool PeerClosed() {
        std::lock_guard lock(mutex_);
        return peerClosed_;
    }
    // When the first request of the latest connection arrived, measured from its accept.
    std::chrono::milliseconds FirstRequestDelay() {
        std::lock_guard lock(mutex_);
        // -1 ms until a connection has sent anything.
        return firstRequestDelay_;
    }

private:
    void Serve() {
        std::string pending;
        std::chrono::steady_clock::time_point accepted;
        bool sawFirst = false;
        while (!stop_) {
            // With no client, nfds is 1 and the second entry is never polled.
            pollfd fds[2] = {{listener_, POLLIN, 0}, {peer_, POLLIN, 0}};
            // The 5 ms time-out lets the loop see stop_; a poll error is treated like a time-out.
            if (::poll(fds, peer_ >= 0 ? 2 : 1, 5) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                int fd = ::accept(listener_, nullptr, nullptr);
                if (fd >= 0) {
                    // A new connection replaces the current one, which keeps the server to one
                    // client at a time.
                    if (peer_ >= 0) ::close(peer_);
                    peer_ = fd;
                    pending.clear();
                    accepted = std::chrono::steady_clock::now();
                    sawFirst = false;
                    std::lock_guard lock(mutex_);
                    ++connections_;
                    peerClosed_ = false;
                }
                // fds[1] described the previous peer, so the loop polls again before reading.
                continue;
            }
            // POLLHUP and POLLERR are read too, so a peer that has gone is seen through recv
            // returning 0 or less.
            if (peer_ < 0 || !(fds[1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[256];
            long n = ::recv(peer_, buffer, sizeof buffer, 0);
            // 0 is an orderly close and a negative result an error such as a reset; both end the
            // connection and mark it closed.
            if (n <= 0) {
                ::close(peer_);
                peer_ = -1;
                std::lock_guard lock(mutex_);
                peerClosed_ = true;
                continue;
            }
            // Measured at the first bytes received, not the first complete request.
            if (!sawFirst) {
                sawFirst = true;
                std::lock_guard lock(mutex_);
                firstRequestDelay_ =
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - accepted);
            }
            pending.append(buffer, static_cast<size_t>(n));
            // Splits pending into requests: "Q12 3\rE" gives "Q", "12 3\r" and "E"; text without a
            // CR waits in pending for more bytes.
            for (;;) {
                size_t length = 0;
                if (pending.empty()) break;
                if (pending[0] == 'Q' || pending[0] == 'E') {
                    length = 1;
                } else {
                    size_t cr = pending.find('\r');
                    if (cr == std::string::npos) break;
                    length = cr + 1;
                }
                std::string request = pending.substr(0, length);
                pending.erase(0, length);
                {
                    std::lock_guard lock(mutex_);
                    requests_.push_back(request);
                }
                // The script runs outside mutex_, on the server thread.
                std::string reply = script_(request);
                // Bytes after the reset request are left in pending; the next accept clears them.
                if (reply == kReset) {
                    linger abort{1, 0};  // closing now sends a reset instead of an orderly end
                    ::setsockopt(peer_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
                    ::close(peer_);
                    peer_ = -1;
                    break;
                }
                // A failed send is ignored; MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
                if (!reply.empty()) ::send(peer_, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
        }
    }

    Script script_;
    int listener_ = -1;
    int peer_ = -1;  // the server thread's only
    // Set by the destructor on the test thread and read by the server thread.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
    int connections_ = 0;
    bool peerClosed_ = false;
    std::chrono::milliseconds firstRequestDelay_{-1};
};

// The Align page as the worker sees it: records what it is told, answers the failure box as the test
// says, and takes the link's results when an update was posted, as the page does while handling the
// update message (here on the test's thread, in Pump()).
class FakePage : public align::AlignLinkClient {
public:
    // By default every failure box returns 2, the answer these tests use for Cancel.
    std::function<int(std::stop_token)> answer = [](std::stop_token) { return 2; };

    // Called by the link's worker; the flag tells Pump there are results to take.
    void PostUpdate(int wParam) override {
        std::lock_guard lock(mutex_);
        posts_.push_back(wParam);
        updatePosted_ = true;
    }
    void SetConnectButtonText(const std::string& text) override {
        std::lock_guard lock(mutex_);
        buttonTexts_.push_back(text);
    }
    int PromptConnectionError(std::stop_token stop) override {
        {
            std::lock_guard lock(mutex_);
            // Counted before answer runs, so a test can see a box is open while the answer blocks.
            ++prompts_;
            promptTimes_.push_back(std::chrono::steady_clock::now());
        }
        return answer(stop);
    }

    // Handles a posted update: takes the results and keeps what they said.
    void Pump(AlignLink& link) {
        {
            std::lock_guard lock(mutex_);
            // exchange clears the flag, so each posted update is taken once however often Pump
            // runs.
            if (!std::exchange(updatePosted_, false)) return;
        }
        // Taken with mutex_ released, so a PostUpdate from the worker during the take is not held
        // up.
        const align::AlignResults r = link.TakeResults();
        std::lock_guard lock(mutex_);
        taken_.push_back(r);
    }
    // Pumps until `done` or the time-out; true when done.
    bool WaitUntil(AlignLink& link, const std::function<bool()>& done, std::chrono::milliseconds timeout = 3s) {
        // The qualified name reaches the free WaitUntil, which this member hides.
        return ::WaitUntil(
            [&] {
                Pump(link);
                return done();
            },
            timeout);
    }

    std::vector<int> Posts() {
        std::lock_guard lock(mutex_);
        return posts_;
    }
    std::vector<std::string> ButtonTexts() {
        std::lock_guard lock(mutex_);
        return buttonTexts_;
    }
    int Prompts() {
        std::lock_guard lock(mutex_);
        return prompts_;
    }
    std::vector<std::chrono::steady_clock::time_point> PromptTimes() {
        std::lock_guard lock(mutex_);
        return promptTimes_;
    }
    // Every set of results taken so far.
    std::vector<align::AlignResults> Taken() {
        std::lock_guard lock(mutex_);
        return taken_;
    }
    // Whether any results taken so far satisfy `what`.
    bool Saw(const std::function<bool(const align::AlignResults&)>& what) {
        std::lock_guard lock(mutex_);
        return std::any_of(taken_.begin(), taken_.end(), what);
    }

private:
    std::mutex mutex_;
    std::vector<int> posts_;
    bool updatePosted_ = false;
    std::vector<std::string> buttonTexts_;
    int prompts_ = 0;
    std::vector<std::chrono::steady_clock::time_point> promptTimes_;
    std::vector<align::AlignResults> taken_;
};

// A box the user never answers: it goes only when the worker is told to stop.
int UnansweredBox(std::stop_token stop) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    // Only a stop request ends the wait: the predicate is always false, so spurious wake-ups just
    // wait again.
    cv.wait(lock, stop, [] { return false; });
    // Returns 2, the Cancel answer, once the worker is stopping.
    return 2;
}

// A listener whose queue is full, so a further connect stays unanswered until it gives up.
struct UnansweringUnit {
    UnansweringUnit() {
        // The third argument is 0 here so the listener's queue can be filled.
        listener = testing_support::ListenOn(testing_support::kAlignWorkerTestAddress, AlignLink::kPort, 0);
        for (int i = 0; i < 4; ++i) {
            fillers.push_back(net::Socket::CreateTcp());
            // Four filler connects, each given 100 ms, occupy the queue; whether each succeeds is
            // not checked.
            fillers.back().Connect(UnitAddress(), AlignLink::kPort, 100ms);
        }
    }
    ~UnansweringUnit() { ::close(listener); }
    int listener;
    std::vector<net::Socket> fillers;
};

// Answers every "Q" with azimuth 120 and altitude -45, and nothing else.
std::string Counts(const std::string& request) { return request == "Q" ? "120 -45\r" : std::string(); }

TEST(AlignLink, PollsAtOnceAndAnnouncesTheFirstPositionOncePerConnection) {
    FakeUnit unit(Counts);
    FakePage page;
    AlignLink link(page);
    ASSERT_TRUE(link.Start(UnitAddress()));
    // Start is refused while the worker from the first Start is still busy.
    EXPECT_FALSE(link.Start(UnitAddress())) << "a second worker while busy";
    ASSERT_TRUE(page.WaitUntil(link, [&] { return page.Taken().size() >= 3; }));

    EXPECT_EQ(unit.Requests().front(), "Q");
    // 40 ms is well under the 60 ms repeat, so the first Q went out without a wait.
    EXPECT_LT(unit.FirstRequestDelay(), 40ms) << "the first Q waits for no countdown";
    EXPECT_EQ(page.ButtonTexts(), std::vector<std::string>{"Disconnect"});
    std::vector<int> posts = page.Posts();
    EXPECT_EQ(posts[0], 1) << "the first position enables Initial Align";
    // Exactly one post with 1 per connection, however many positions follow.
    EXPECT_EQ(std::count(posts.begin(), posts.end(), 1), 1);
    std::vector<align::AlignResults> taken = page.Taken();
    EXPECT_TRUE(taken[0].firstPosition);
    // Later results are ordinary updates carrying the counts from "120 -45".
    EXPECT_FALSE(taken[1].firstPosition);
    EXPECT_EQ(taken[1].azCount, 120);
    EXPECT_EQ(taken[1].altCount, -45);
    EXPECT_TRUE(taken[1].live);
    EXPECT_EQ(unit.Connections(), 1);

    // After Disconnect the counts are no longer live; the next connection announces its first
    // position again.
    link.Stop();
    // Running is false at once after Stop, while Busy may stay true until the worker has ended.
    EXPECT_FALSE(link.Running());
    EXPECT_FALSE(link.TakeResults().live);
    ASSERT_TRUE(WaitUntil([&] { return !link.Busy(); }, 1s));
    size_t before = page.Posts().size();
    ASSERT_TRUE(link.Start(UnitAddress()));
    ASSERT_TRUE(page.WaitUntil(link, [&] { return page.Posts().size() >= before + 2; }));
    posts = page.Posts();
    EXPECT_EQ(posts[before], 1);
    // Two connections so far, so two posts of 1 in all.
    EXPECT_EQ(std::count(posts.begin(), posts.end(), 1), 2);
    EXPECT_EQ(unit.Connections(), 2);
}

TEST(AlignLink, AtMostOneUpdateIsOnItsWay) {
    FakeUnit unit(Counts);
    FakePage page;
    AlignLink link(page);
    ASSERT_TRUE(link.Start(UnitAddress()));
    // The page does not get round to the update: the unit answers on, and nothing more is posted.
    ASSERT_TRUE(WaitUntil([&] { return unit.Count("Q") >= 6; }, 3s));
    // The page never pumps, so after six answers the only post is the first.
    EXPECT_EQ(page.Posts(), std::vector<int>{1});
    // Taking the results lets the next update go, and it still carries the latest counts.
    align::AlignResults r = link.TakeResults();
    EXPECT_TRUE(r.firstPosition);
    EXPECT_EQ(r.azCount, 120);
    ASSERT_TRUE(WaitUntil([&] { return page.Posts().size() == 2; }, 3s));
    // The next post is 0, an ordinary update.
    EXPECT_EQ(page.Posts()[1], 0);
}

TEST(AlignLink, NewsIsPostedAtOnceARepeatedPositionOnlyNowAndThen) {
    const struct {
        const char* what;
        bool moving;
        size_t fewest, most;  // updates taken in one second
    } cases[] = {
        {"counts that change: every position", true, 10, 25},
        {"the same counts again: now and then", false, 2, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<int> az{0};
        FakeUnit unit([&](const std::string& request) {
            if (request != "Q") return std::string();
            // Moving counts step the azimuth on each Q; az is atomic because the script runs on
            // the fake's thread.
            return std::to_string(c.moving ? ++az : 0) + " 0\r";
        });
        FakePage page;
        AlignLink link(page);
        ASSERT_TRUE(link.Start(UnitAddress()));
        ASSERT_TRUE(page.WaitUntil(link, [&] { return !page.Taken().empty(); }));
        const size_t before = page.Taken().size();
        // Pumps for the full second; the result of WaitUntil is not needed.
        page.WaitUntil(link, [] { return false; }, 1s);
        const size_t taken = page.Taken().size() - before;
        EXPECT_GE(taken, c.fewest);
        EXPECT_LE(taken, c.most);
    }
}

TEST(AlignLink, RepeatsTheRequestWhileTheUnitIsSilent) {
    FakeUnit unit([](const std::string&) { return std::string(); });
    FakePage page;
    AlignLink link(page);
    ASSERT_TRUE(link.Start(UnitAddress()));
    ASSERT_TRUE(WaitUntil([&] { return unit.Count("Q") >= 1; }, 3s));
    std::this_thread::sleep_for(600ms);
    // About one request per 60 ms: roughly 10, fewer on a loaded machine, never a flood.
    size_t repeats = unit.Count("Q") - 1;
    // Bounds for 600 ms of repeats at about one per 60 ms.
    EXPECT_GE(repeats, 4u);
    EXPECT_LE(repeats, 13u);
    // No answer ever came, so nothing is posted.
    EXPECT_TRUE(page.Posts().empty());
}

TEST(AlignLink, RunsAnInitialAlignmentQueuedBeforeConnecting) {
    FakeUnit unit([](const std::string& request) -> std::string {
        switch (request[0]) {
        case 'Q': return "0 0\r";
        case 'R': return "ok\r";
        case 'I': return "*\r";
        case 'T': return "\r";
        default: return {};
        }
    });
    FakePage page;
    AlignLink link(page);
    // Queued while disconnected: carried out at the first position reply of the next connection.
    ASSERT_TRUE(link.QueueInitialAlign(-10000, 9999, 90));
    ASSERT_TRUE(link.Start(UnitAddress()));
    ASSERT_TRUE(WaitUntil([&] { return link.Snapshot().initialAlignDone && unit.Count("Q") >= 2; }, 3s));
    link.StopAndWait();

    std::vector<std::string> requests = unit.Requests();
    // "I0 0\r" repeats the counts of the "0 0" position reply that triggered the alignment, and
    // polling resumes after "T".
    std::vector<std::string> expected = {"Q", "R-10000 9999\r", "I0 0\r", "T90\r", "Q"};
    ASSERT_GE(requests.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + 5), expected);
    align::AlignLinkState s = link.Snapshot();
    // The azimuth modulus is the size of the -10000 steps.
    EXPECT_EQ(s.azModulus, 10000);
    EXPECT_EQ(s.altModulus, 9999);
    EXPECT_EQ(s.altOffset, -2499);
    EXPECT_EQ(s.pendingState, -1);

    // A -90 reference is refused and the earlier offset stays.
    EXPECT_FALSE(link.QueueInitialAlign(10000, 10000, -90)) << "Alt Reference list without a selection";
    EXPECT_EQ(link.Snapshot().altOffset, -2499);
}

TEST(AlignLink, AligningOnBothStarsEndsWithTheErrorText) {
    FakeUnit unit([](const std::string& request) -> std::string {
        switch (request[0]) {
        case 'Q': return "10 20\r";
        case 'A': return "\r";
        case 'E': return "0.42\r";
        default: return {};
        }
    });
    FakePage page;
    AlignLink link(page);
    ASSERT_TRUE(link.Start(UnitAddress()));
    ASSERT_TRUE(link.QueueStar(0, 0));  // Acamar
    // Three Qs make sure the acknowledging answer has been read before the results are taken.
    ASSERT_TRUE(WaitUntil([&] { return unit.Count("A0 44.565195 -40.304735\r") == 1 && unit.Count("Q") >= 3; }, 3s));
    align::AlignResults first = link.TakeResults();
    EXPECT_TRUE(first.starIAcknowledged);
    EXPECT_FALSE(first.starIIAcknowledged);
    // The acknowledgement flag is cleared by the first take.
    EXPECT_FALSE(link.TakeResults().starIAcknowledged) << "taken once";

    EXPECT_FALSE(link.QueueStar(1, 91)) << "Star II list without a selection";
    EXPECT_FALSE(link.QueueStar(1, -1)) << "Star II list without a selection";
    EXPECT_FALSE(link.QueueStar(2, 5)) << "there is no third star";
    ASSERT_TRUE(link.QueueStar(1, 69));  // Polaris
    ASSERT_TRUE(WaitUntil([&] { return unit.Count("E") >= 1 && unit.Count("Q") >= 6; }, 3s));
    link.StopAndWait();
    std::vector<std::string> requests = unit.Requests();
    // Star II is sent, then "E" for the error, then polling resumes with "Q".
    auto a1 = std::find(requests.begin(), requests.end(), "A1 37.954772 89.264103\r");
    ASSERT_NE(a1, requests.end());
    ASSERT_GE(requests.end() - a1, 3);
    EXPECT_EQ(a1[1], "E");
    EXPECT_EQ(a1[2], "Q");
    align::AlignResults second = link.TakeResults();
    EXPECT_TRUE(second.starIIAcknowledged);
    EXPECT_EQ(second.alignmentError, "0.42");
    EXPECT_EQ(link.Snapshot().alignedStars, 3u);

    // Initial Align clears the pair, and answers the page has not taken yet with it: they must not
    // set the checks and the error text again after the page has cleared them.
    ASSERT_TRUE(link.Start(UnitAddress()));
    ASSERT_TRUE(link.QueueStar(1, 82));  // Sirius
    ASSERT_TRUE(WaitUntil([&] { return unit.Count("E") >= 2 && unit.Count("Q") >= 10; }, 3s));
    link.StopAndWait();
    // Queued while disconnected, so it applies at once to the link's state and to results not yet
    // taken.
    ASSERT_TRUE(link.QueueInitialAlign(10000, 10000, 0));
    EXPECT_EQ(link.Snapshot().alignedStars, 0u);
    align::AlignResults afterInitialAlign = link.TakeResults();
    EXPECT_FALSE(afterInitialAlign.starIIAcknowledged);
    EXPECT_FALSE(afterInitialAlign.alignmentError.has_value());
    // The counts of the last "10 20" position reply survive the clearing.
    EXPECT_EQ(afterInitialAlign.azCount, 10);
}

TEST(AlignLink, RefusedConnectionOffersRetryUntilCancelled) {
    FakePage page;
    AlignLink link(page);
    size_t descriptors = OpenDescriptors();
    // Read by answer through asked, one entry per box.
    int answers[] = {4, 4, 2};  // Retry, Retry, Cancel
    std::atomic<int> asked{0};
    page.answer = [&](std::stop_token) { return answers[asked++]; };
    ASSERT_TRUE(link.Start(UnitAddress()));
    // After the third box is cancelled the worker ends on its own.
    ASSERT_TRUE(WaitUntil([&] { return !link.Busy(); }, 3s));
    EXPECT_EQ(page.Prompts(), 3);
    // No connection was ever made, so the button never changed.
    EXPECT_TRUE(page.ButtonTexts().empty());
    EXPECT_EQ(OpenDescriptors(), descriptors) << "a cancelled attempt leaves no socket open";

    // Retry after the unit has come up connects.
    std::atomic<bool> unitUp{false};
    page.answer = [&](std::stop_token) {
        // The box stays open until the unit is up, then answers Retry.
        WaitUntil([&] { return unitUp.load(); }, 3s);
        return AlignLink::kRetry;
    };
    ASSERT_TRUE(link.Start(UnitAddress()));
    // Three boxes from the first Start plus this one.
    ASSERT_TRUE(WaitUntil([&] { return page.Prompts() == 4; }, 3s));
    FakeUnit unit(Counts);
    unitUp = true;
    ASSERT_TRUE(WaitUntil([&] { return unit.Count("Q") >= 1; }, 3s));
    // The retried connect succeeded, so no further box came.
    EXPECT_EQ(page.Prompts(), 4);
    EXPECT_EQ(page.ButtonTexts(), std::vector<std::string>{"Disconnect"});
    link.StopAndWait();
}

TEST(AlignLink, EndsPromptlyInEveryPhase) {
    enum Phase { kConnecting, kPolling, kFailureBox };
    enum Ending { kStop, kDestroy };
    const struct {
        const char* what;
        Phase phase;
        Ending ending;
    } cases[] = {
        {"Disconnect while connecting", kConnecting, kStop},
        {"Disconnect while polling", kPolling, kStop},
        {"Disconnect while the failure box is open", kFailureBox, kStop},
        {"destroyed while connecting", kConnecting, kDestroy},
        {"destroyed while polling", kPolling, kDestroy},
        {"destroyed while the failure box is open", kFailureBox, kDestroy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<UnansweringUnit> unanswering;
        std::unique_ptr<FakeUnit> unit;
        if (c.phase == kConnecting) unanswering = std::make_unique<UnansweringUnit>();
        if (c.phase == kPolling) unit = std::make_unique<FakeUnit>(Counts);
        FakePage page;
        page.answer = UnansweredBox;
        auto link = std::make_unique<AlignLink>(page);
        ASSERT_TRUE(link->Start(UnitAddress()));
        bool reached = true;
        // A fixed pause for the connect to be under way; the phase is not otherwise checked.
        if (c.phase == kConnecting) std::this_thread::sleep_for(100ms);
        if (c.phase == kPolling)
            reached = WaitUntil([&] { return unit->Count("Q") >= 2 && !page.Posts().empty(); }, 3s);
        if (c.phase == kFailureBox) reached = WaitUntil([&] { return page.Prompts() == 1; }, 3s);
        ASSERT_TRUE(reached);
        // The worker must still be busy, or the timing below would prove nothing.
        ASSERT_TRUE(link->Busy());

        auto start = std::chrono::steady_clock::now();
        if (c.ending == kStop) {
            link->Stop();
            EXPECT_TRUE(WaitUntil([&] { return !link->Busy(); }, 1s));
        } else {
            link.reset();  // the worker must be gone when this returns: the page goes next
        }
        // Both endings must finish within 500 ms even though the unit or box would never let go.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
        // Only the failure-box phase ever opens a box; stopping a connect must not open one.
        EXPECT_EQ(page.Prompts(), c.phase == kFailureBox ? 1 : 0) << "a stopped connect is no failure";
        if (unit) {
            EXPECT_TRUE(WaitUntil([&] { return unit->PeerClosed(); }, 1s)) << "the socket is closed";
        }
        size_t posts = page.Posts().size();
        // 30 ms for any late post to show up.
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(page.Posts().size(), posts) << "nothing is posted after the worker has ended";
    }
}

// The stand-in unit on this program's address, with the fault switches a test asks for.
std::unique_ptr<sim::Unit> StandIn(sim::UnitOptions options) {
    auto unit = std::make_unique<sim::Unit>(std::move(options));
    // EXPECT rather than ASSERT, since gtest's ASSERT needs a function returning void.
    EXPECT_TRUE(unit->Start(testing_support::kAlignWorkerTestAddress)) << unit->error();
    return unit;
}

TEST(AlignLink, ASlowUnitThatNeverAnswersTheStarNeverTicksIt) {
    sim::UnitOptions options;
    options.alignLatency = 100ms;  // slower than the 60 ms repeat: "Q" goes out twice
    options.alignIgnore = "A";
    auto unit = StandIn(options);
    FakePage page;
    AlignLink link(page);
    // Queued before Start, so it goes out after the first position reply.
    ASSERT_TRUE(link.QueueStar(0, 0));
    ASSERT_TRUE(link.Start(UnitAddress()));
    const auto stars = [&] {
        std::vector<std::string> r = unit->AlignRequests();
        return std::count_if(r.begin(), r.end(), [](const std::string& q) { return q[0] == 'A'; });
    };
    // Five "A" requests show the star being sent again while it stays unanswered.
    ASSERT_TRUE(page.WaitUntil(link, [&] { return stars() >= 5; }, 5s));
    // Late answers to the repeated "Q" arrived after the A message: none of them acknowledges it.
    const std::vector<std::string> requests = unit->AlignRequests();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[0], "Q");
    EXPECT_EQ(requests[1], "Q") << "the unit was slow enough to be asked twice";
    EXPECT_FALSE(page.Saw([](const align::AlignResults& r) { return r.starIAcknowledged; }));
    EXPECT_EQ(link.Snapshot().alignedStars, 0u);
    // The link is still waiting on the star, with no box opened.
    EXPECT_EQ(link.Snapshot().state, align::kAlignStar);
    EXPECT_EQ(page.Prompts(), 0);
}

TEST(AlignLink, ALostUnitBringsTheFailureBoxAndRetryConnectsAgain) {
    enum Fault { kDropped, kReset, kSilent };
    const struct {
        const char* what;
        Fault fault;
        std::chrono::milliseconds earliest, latest;  // from the unit's last answer to the box
    } cases[] = {
        {"the unit closes the connection", kDropped, 0ms, 1000ms},
        {"the unit resets the connection", kReset, 0ms, 1000ms},
        {"the unit falls silent", kSilent, AlignLink::kReplyTimeout - 100ms, AlignLink::kReplyTimeout + 1500ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Three answers on each connection, then the fault.
        std::mutex mutex;
        std::chrono::steady_clock::time_point lastAnswer;
        int standInConnections = 0;
        std::unique_ptr<sim::Unit> standIn;
        std::unique_ptr<FakeUnit> fake;
        if (c.fault == kReset) {
            // Shared by the script's copies: every fourth request resets, so each connection gets
            // three answers, for example 1 to 3 answered and 4 reset, then 5 to 7 and 8 reset.
            auto answered = std::make_shared<int>(0);
            fake = std::make_unique<FakeUnit>([&, answered](const std::string&) -> std::string {
                if (++*answered % 4 == 0) return FakeUnit::kReset;
                std::lock_guard lock(mutex);
                lastAnswer = std::chrono::steady_clock::now();
                return "1 2\r";
            });
        } else {
            sim::UnitOptions options;
            (c.fault == kDropped ? options.alignDropAfter : options.alignSilentAfter) = 3;
            options.log = [&](const std::string& line) {
                std::lock_guard lock(mutex);
                if (line.ends_with(" connected")) ++standInConnections;
                if (line.find(" -> ") != std::string::npos) lastAnswer = std::chrono::steady_clock::now();
            };
            standIn = StandIn(options);
        }
        // Counted by whichever unit the case uses.
        const auto connections = [&] {
            std::lock_guard lock(mutex);
            return standIn ? standInConnections : fake->Connections();
        };

        FakePage page;
        std::atomic<int> boxes{0};
        std::atomic<bool> retry{false};
        std::chrono::steady_clock::duration delay{};  // from the last answer to the first box
        // The first box is answered with Retry once the test has looked at the page, the second with Cancel.
        page.answer = [&](std::stop_token stop) {
            // The second box is cancelled at once.
            if (++boxes > 1) return 2;
            {
                std::lock_guard lock(mutex);
                delay = std::chrono::steady_clock::now() - lastAnswer;
            }
            // Holds the first box open until the test allows Retry or the worker stops.
            WaitUntil([&] { return retry.load() || stop.stop_requested(); }, 10s);
            return AlignLink::kRetry;
        };
        AlignLink link(page);
        ASSERT_TRUE(link.Start(UnitAddress()));
        // Three reply time-outs leave room for the silent case to be noticed.
        const auto timeout = AlignLink::kReplyTimeout * 3;
        ASSERT_TRUE(page.WaitUntil(link, [&] { return boxes >= 1; }, timeout));
        {
            std::lock_guard lock(mutex);
            EXPECT_GE(delay, c.earliest);
            EXPECT_LE(delay, c.latest);
        }
        // The page hears of the loss: the counts are no longer live.
        const auto lost = [](const align::AlignResults& r) { return r.lost; };
        ASSERT_TRUE(page.WaitUntil(link, [&] { return page.Saw(lost); }));
        EXPECT_FALSE(page.Taken().back().live);
        // The worker is held in the first box while the test checks the page.
        EXPECT_TRUE(link.Busy()) << "the link waits for the answer to the box";

        // Retry connects again, and that connection announces its first position again.
        retry = true;
        const auto firstPositions = [&] {
            const std::vector<align::AlignResults> taken = page.Taken();
            const auto first = [](const align::AlignResults& r) { return r.firstPosition; };
            return std::count_if(taken.begin(), taken.end(), first);
        };
        // Two first positions means the Retry made a second connection.
        ASSERT_TRUE(page.WaitUntil(link, [&] { return firstPositions() == 2; }, timeout));
        EXPECT_EQ(connections(), 2);
        EXPECT_TRUE(page.Taken().back().live);
        EXPECT_EQ(page.ButtonTexts(), (std::vector<std::string>{"Disconnect", "Disconnect"}));

        // The second loss is cancelled: the link ends, disconnected.
        ASSERT_TRUE(page.WaitUntil(link, [&] { return !link.Busy(); }, timeout));
        EXPECT_EQ(boxes, 2);
        const auto ended = [](const align::AlignResults& r) { return r.ended; };
        ASSERT_TRUE(page.WaitUntil(link, [&] { return page.Saw(ended); }));
        EXPECT_FALSE(page.Taken().back().live);
    }
}

TEST(AlignLink, DisconnectWhileTheLostUnitBoxIsOpenIsNoGivingUp) {
    // Every request resets, so the first Q loses the connection and opens the box.
    FakeUnit unit([](const std::string&) { return std::string(FakeUnit::kReset); });
    FakePage page;
    page.answer = UnansweredBox;
    AlignLink link(page);
    ASSERT_TRUE(link.Start(UnitAddress()));
    ASSERT_TRUE(page.WaitUntil(link, [&] { return page.Prompts() == 1; }));
    link.Stop();
    ASSERT_TRUE(page.WaitUntil(link, [&] { return !link.Busy(); }, 1s));
    // Takes whatever the ending left, so the check below sees everything.
    link.TakeResults();
    EXPECT_FALSE(page.Saw([](const align::AlignResults& r) { return r.ended; }))
        << "the page has disconnected itself; nothing is left to report";
    EXPECT_EQ(page.Prompts(), 1);
}

}  // namespace
