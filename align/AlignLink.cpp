#include "align/AlignLink.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <utility>
#include <vector>

#include "align/AlignAngles.h"
#include "align/StarCatalogue.h"

namespace align {

AlignLink::AlignLink(AlignLinkClient& client) : client_(client) {}

AlignLink::~AlignLink() { StopAndWait(); }

bool AlignLink::Start(uint32_t address) {
    std::lock_guard control(control_);
    if (Busy()) return false;
    if (worker_.joinable()) worker_.join();  // a worker that has already taken its last step
    {
        std::lock_guard lock(mutex_);
        state_.state = kPoll;
        // Also cleared here, not only at Stop: a worker told to stop may still have handled a
        // position reply after the clear, and then the next connection would never enable Initial Align.
        state_.positionSeen = false;
        results_.live = false;
        results_.ended = false;  // a worker that gave up before this one speaks for no connection now
    }
    stopSource_ = std::stop_source();
    running_.store(true, std::memory_order_release);
    // Marked busy before the worker exists, so its last step (clearing the mark) cannot come first.
    busy_.store(true, std::memory_order_release);
    try {
        worker_ = std::thread(&AlignLink::Run, this, address, stopSource_.get_token());
    } catch (const std::system_error&) {
        busy_.store(false, std::memory_order_release);
        running_.store(false, std::memory_order_release);
        return false;
    }
    return true;
}

void AlignLink::Stop() {
    std::lock_guard control(control_);
    running_.store(false, std::memory_order_release);
    stopSource_.request_stop();
    std::lock_guard lock(mutex_);
    state_.positionSeen = false;
    results_.live = false;
}

void AlignLink::StopAndWait() {
    Stop();
    std::thread ending;
    {
        std::lock_guard control(control_);
        // From the worker itself (a client callback) there is nothing to wait for: it ends on its own.
        if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) ending = std::move(worker_);
    }
    // Joined without the lock, so a client callback that calls Stop() while ending cannot deadlock.
    // Start() meanwhile refuses to begin another worker: this one is still busy.
    if (ending.joinable()) ending.join();
}

bool AlignLink::QueueInitialAlign(int32_t azSteps, int32_t altSteps, int32_t altReference) {
    if (altReference != 0 && altReference != 90) return false;
    std::lock_guard lock(mutex_);
    state_.azSteps = azSteps;
    state_.altSteps = altSteps;
    state_.altReference = altReference;
    state_.azModulus = StepsModulus(azSteps);
    state_.altModulus = StepsModulus(altSteps);
    state_.altOffset = AltitudeOffset(state_.altModulus, altReference);
    state_.alignedStars = 0;
    // The page clears its checks and error text now; an answer it has not taken yet must not set
    // them again.
    results_.starIAcknowledged = results_.starIIAcknowledged = false;
    results_.alignmentError.reset();
    state_.pendingState = kStartAlign;
    return true;
}

bool AlignLink::QueueStar(int32_t starNumber, int row) {
    const StarEntry* star = StarCatalogue::Find(row);
    if (!star || (starNumber != 0 && starNumber != 1)) return false;
    std::lock_guard lock(mutex_);
    state_.starNumber = starNumber;
    state_.starRaDegrees = StarCatalogue::RaDegrees(*star);
    state_.starDecDegrees = StarCatalogue::DecDegrees(*star);
    state_.pendingState = kAlignStar;
    return true;
}

AlignResults AlignLink::TakeResults() {
    std::lock_guard lock(mutex_);
    AlignResults taken = results_;
    shownAzCount_ = results_.azCount;
    shownAltCount_ = results_.altCount;
    shownLive_ = results_.live;
    results_.firstPosition = false;
    results_.starIAcknowledged = results_.starIIAcknowledged = false;
    results_.alignmentError.reset();
    results_.lost = results_.ended = false;
    updatePosted_ = false;
    return taken;
}

AlignLinkState AlignLink::Snapshot() const {
    std::lock_guard lock(mutex_);
    return state_;
}

namespace {

// Wakes the worker from its wait on the socket as soon as it is told to stop.
class WakePipe {
public:
    WakePipe() {
        if (::pipe2(fds_, O_NONBLOCK | O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
    }
    ~WakePipe() {
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;

    int readFd() const { return fds_[0]; }
    void Wake() {
        if (fds_[1] < 0) return;
        const char byte = 1;
        // A full pipe is already readable, which is all the wake-up needs.
        [[maybe_unused]] const ssize_t written = ::write(fds_[1], &byte, 1);
    }

private:
    int fds_[2];
};

// Without a wake pipe the worker still looks for the stop this often.
constexpr net::Millis kStopCheck{10};

// Receives per wake-up before the worker looks at its deadlines and the stop again.
constexpr int kMaxReadsPerWake = 16;

}  // namespace

void AlignLink::Run(uint32_t address, std::stop_token stop) {
    bool gaveUpAfterLoss = false;
    {
        WakePipe wake;
        std::atomic<bool> cancel{false};
        std::stop_callback onStop(stop, [&cancel, &wake] {
            cancel.store(true);
            wake.Wake();
        });
        net::Socket socket;
        bool lost = false;
        while (Connect(socket, address, stop, cancel)) {
            const Outcome outcome = Serve(socket, stop, wake.readFd());
            socket.Close();
            if (outcome == Outcome::Stopped) break;
            lost = true;
            int post = -1;
            {
                std::lock_guard lock(mutex_);
                if (stop.stop_requested()) break;  // Disconnect came first: the page knows already
                results_.live = false;
                results_.lost = true;
                state_.positionSeen = false;
                post = UpdateToPostLocked();
            }
            Post(post);
            if (client_.PromptConnectionError(stop) != kRetry) break;
        }
        gaveUpAfterLoss = lost && !stop.stop_requested();
    }  // the socket is closed here on every path
    int post = -1;
    {
        // Under the control lock, so that a Start() can only come after this: it clears `ended`, which
        // then belongs to no connection of the new worker.
        std::lock_guard control(control_);
        if (gaveUpAfterLoss) {
            std::lock_guard lock(mutex_);
            results_.ended = true;
            post = UpdateToPostLocked();
        }
        busy_.store(false, std::memory_order_release);
    }
    // The link is joined before it goes, so the client is still there.
    Post(post);
}

bool AlignLink::Connect(net::Socket& socket, uint32_t address, std::stop_token stop,
                        const std::atomic<bool>& cancel) {
    for (;;) {
        if (stop.stop_requested()) return false;
        if (!socket.valid()) {
            socket = net::Socket::CreateTcp();
            if (!socket.valid()) {
                if (client_.PromptConnectionError(stop) != kRetry) return false;
                continue;
            }
        }
        if (socket.Connect(address, kPort, kConnectTimeout, &cancel)) break;
        // A socket whose connect failed is not reused: each attempt gets a fresh one.
        socket.Close();
        if (stop.stop_requested()) return false;  // given up by Disconnect, not a failure to report
        if (client_.PromptConnectionError(stop) != kRetry) return false;
    }
    socket.SetNonBlocking(true);
    client_.SetConnectButtonText("Disconnect");
    return true;
}

bool AlignLink::Send(net::Socket& socket, const std::string& message) {
    if (socket.Send(message) >= 0) return true;
    // A full send buffer only means the unit is not reading: the request counts as sent and unanswered.
    return socket.error() == EAGAIN || socket.error() == EWOULDBLOCK;
}

int AlignLink::UpdateToPostLocked() {
    if (updatePosted_) return -1;  // the page takes everything with the update already on its way
    updatePosted_ = true;
    lastPosted_ = std::chrono::steady_clock::now();
    return results_.firstPosition ? 1 : 0;
}

void AlignLink::Post(int wParam) {
    if (wParam >= 0) client_.PostUpdate(wParam);
}

bool AlignLink::Received(net::Socket& socket, ReplyFramer& framer, std::string_view bytes,
                         std::stop_token stop, bool* answered, bool* sendFailed) {
    bool stopped = false;
    framer.Feed(bytes, [&](std::string_view text) {
        // A reply while nothing is owed was asked for by nobody. Told apart without the lock (the
        // machine is the worker's own), so a peer that floods the port never keeps the page waiting.
        if (stopped || *sendFailed || machine_.owed() == 0) return;
        AlignOutput out;
        int post = -1;
        {
            std::lock_guard lock(mutex_);
            // Checked under the lock that Stop() takes: after a Disconnect nothing more reaches the page.
            if (stop.stop_requested()) {
                stopped = true;
                return;
            }
            out = machine_.OnReply(state_, text);
            // Anything the page has not shown yet: it hears of it at once. A reply that changes nothing
            // refreshes the page only now and then, which spares waking the window for every poll.
            bool news = out.starChecked >= 0 || out.alignmentError.has_value() || out.posts.size() > 1;
            if (out.countsWritten) {
                results_.azCount = state_.lastAzCount;
                results_.altCount = state_.lastAltCount;
                results_.live = true;
                news = news || !shownLive_ || state_.lastAzCount != shownAzCount_ ||
                       state_.lastAltCount != shownAltCount_;
            }
            for (int wParam : out.posts)
                if (wParam != 0) results_.firstPosition = true;
            if (out.starChecked == 0) results_.starIAcknowledged = true;
            if (out.starChecked == 1) results_.starIIAcknowledged = true;
            if (out.alignmentError) results_.alignmentError = std::move(out.alignmentError);
            if (!out.posts.empty() &&
                (news || std::chrono::steady_clock::now() - lastPosted_ >= kUnchangedRefresh))
                post = UpdateToPostLocked();
        }
        if (out.reply != ReplyKind::Unasked) *answered = true;
        Post(post);
        if (!out.send.empty() && !Send(socket, out.send)) *sendFailed = true;
    });
    return !stopped;
}

AlignLink::Outcome AlignLink::Serve(net::Socket& socket, std::stop_token stop, int wakeFd) {
    using Clock = std::chrono::steady_clock;
    {
        std::lock_guard lock(mutex_);
        // Every connection starts polling, with nothing owed.
        state_.state = kPoll;
        state_.positionSeen = false;
        machine_.Reset();
    }
    ReplyFramer framer;  // a new connection starts with no reply half received
    Clock::time_point nextRequest = Clock::now();  // the first "Q" goes out at once
    Clock::time_point lastHeard = nextRequest;     // the unit's time to answer runs from the connect
    char buffer[4096];
    while (!stop.stop_requested()) {
        Clock::time_point now = Clock::now();
        if (now - lastHeard >= kReplyTimeout) return Outcome::Lost;
        if (now >= nextRequest) {
            std::string message;
            {
                std::lock_guard lock(mutex_);
                message = machine_.OnIdle(state_).send;
            }
            if (!message.empty() && !Send(socket, message)) return Outcome::Lost;
            nextRequest = now + kRepeat;
        }

        // Sleep until the unit sends something, the next request is due or the stop comes.
        const Clock::time_point due = std::min(nextRequest, lastHeard + kReplyTimeout);
        auto wait = std::chrono::ceil<net::Millis>(due - now);
        if (wakeFd < 0) wait = std::min(wait, kStopCheck);
        pollfd fds[2] = {{socket.fd(), POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int timeout = static_cast<int>(std::max(wait, net::Millis{0}).count());
        const int ready = ::poll(fds, wakeFd >= 0 ? 2 : 1, timeout);
        if (ready < 0 && errno != EINTR) return Outcome::Lost;
        if (ready <= 0 || fds[0].revents == 0) continue;

        bool answered = false;
        for (int reads = 0; reads < kMaxReadsPerWake; ++reads) {
            const long n = socket.ReceiveNow(buffer, sizeof buffer);
            if (n == 0) return Outcome::Lost;  // the unit closed the connection
            if (n < 0) {
                if (socket.error() == EAGAIN || socket.error() == EWOULDBLOCK) break;
                return Outcome::Lost;  // reset or broken
            }
            bool sendFailed = false;
            const std::string_view bytes(buffer, static_cast<size_t>(n));
            if (!Received(socket, framer, bytes, stop, &answered, &sendFailed))
                return Outcome::Stopped;
            if (sendFailed) return Outcome::Lost;
            if (static_cast<size_t>(n) < sizeof buffer) break;  // nothing more waiting
        }
        if (answered) {
            lastHeard = Clock::now();
            nextRequest = lastHeard + kAfterReply;
        }
    }
    return Outcome::Stopped;
}

}  // namespace align
