#include "align/AlignLink.h"

#include <cerrno>
#include <system_error>
#include <utility>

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
    results_.starIAcknowledged = results_.starIIAcknowledged = false;
    results_.alignmentError.reset();
    return taken;
}

AlignLinkState AlignLink::Snapshot() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void AlignLink::Run(uint32_t address, std::stop_token stop) {
    {
        std::atomic<bool> cancel{false};
        std::stop_callback cancelConnect(stop, [&cancel] { cancel.store(true); });
        net::Socket socket;
        if (Connect(socket, address, stop, cancel)) Poll(socket, stop);
    }  // the socket is closed here on every path
    busy_.store(false, std::memory_order_release);  // last step: nothing of this object is used after it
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

void AlignLink::Deliver(net::Socket& socket, const AlignOutput& out) {
    for (int wParam : out.posts) client_.PostUpdate(wParam);
    // The unit's silence is handled by repeating the request, so a failed send needs nothing more.
    if (!out.send.empty()) socket.Send(out.send);
}

void AlignLink::Poll(net::Socket& socket, std::stop_token stop) {
    int countdown = 0;  // 0: the first empty pass sends "Q" at once
    char buffer[127];
    while (!stop.stop_requested()) {
        const long received = socket.ReceiveNow(buffer, sizeof buffer);
        if (received > 0) {
            const std::string reply = AlignMachine::ReplyText(buffer, static_cast<size_t>(received));
            AlignOutput out;
            {
                std::lock_guard lock(mutex_);
                out = machine_.OnReply(state_, reply);
                if (out.countsWritten) {
                    results_.azCount = state_.lastAzCount;
                    results_.altCount = state_.lastAltCount;
                }
                if (out.starChecked == 0) results_.starIAcknowledged = true;
                if (out.starChecked == 1) results_.starIIAcknowledged = true;
                if (out.alignmentError) results_.alignmentError = out.alignmentError;
            }
            Deliver(socket, out);
            countdown = kIdlePasses;
            continue;  // no pause after a reply
        }
        if (countdown > 0) {
            --countdown;
        } else {
            AlignOutput out;
            {
                std::lock_guard lock(mutex_);
                out = machine_.OnIdle(state_);
            }
            Deliver(socket, out);
            countdown = kIdlePasses;
        }
        // Nothing waiting: wait up to one pass, but take a reply as soon as it comes. A closed or
        // broken connection is always "readable", so it gets a plain pause instead of a busy loop.
        const bool nothingYet = received < 0 && (socket.error() == EAGAIN || socket.error() == EWOULDBLOCK);
        if (nothingYet)
            socket.WaitReadable(kPass);
        else
            std::this_thread::sleep_for(kPass);
    }
}

}  // namespace align
