#pragma once
// The alignment link: a worker thread that holds the connection to the unit's alignment service,
// polls the encoder counts and runs the request machine for the Align page.
//
// The worker sleeps on the socket until a reply comes or the next request is due, so an idle link
// wakes only for its own requests. A connection the unit closes or resets, or whose unit answers
// nothing for kReplyTimeout, is lost: the worker ends it and shows the failure box, whose Retry
// connects again; Cancel leaves the link disconnected.
//
// Threads: every public call is safe from any thread; the page calls them from its UI thread. The
// worker talks to the page only through AlignLinkClient, and hands results over in a record the page
// takes with TakeResults() when it handles the update message.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "align/AlignLinkClient.h"
#include "align/AlignLinkState.h"
#include "align/AlignMachine.h"
#include "align/ReplyFramer.h"
#include "net/Socket.h"

namespace align {

// What the unit has answered since the page last looked, and how the link stands.
struct AlignResults {
    int32_t azCount = 0;  // the page's counts: always the latest
    int32_t altCount = 0;
    // The counts are live: the current connection has brought a position reply. False from Connect,
    // Disconnect or a lost connection until the next position reply.
    bool live = false;
    bool firstPosition = false;       // the connection's first position reply: enable Initial Align
    bool starIAcknowledged = false;   // set the star I check
    bool starIIAcknowledged = false;  // set the star II check
    std::optional<std::string> alignmentError;  // new error text, 8-bit as the unit sent it
    bool lost = false;   // a connection was lost (closed, reset, or the unit fell silent)
    bool ended = false;  // after a lost connection the user gave up: the link is disconnected
};

class AlignLink {
public:
    static constexpr int kUpdateMessage = 1025;  // WM_ALIGN_UPDATE
    static constexpr int kRetry = 4;             // IDRETRY
    static constexpr uint16_t kPort = 4060;
    static constexpr net::Millis kConnectTimeout{5000};
    // After a reply, the next request waits this long; a request the unit leaves unanswered goes out
    // again after kRepeat.
    static constexpr net::Millis kAfterReply{50};
    static constexpr net::Millis kRepeat{60};
    // A unit that answers nothing for this long is gone (as the configuration link's reply time-out).
    static constexpr net::Millis kReplyTimeout{5000};
    // While the unit's answers change nothing the page shows, the page is refreshed this often rather
    // than at every answer (a check box the user clicked is still set back soon).
    static constexpr net::Millis kUnchangedRefresh{250};

    explicit AlignLink(AlignLinkClient& client);
    // Stops the worker and waits for it.
    ~AlignLink();
    AlignLink(const AlignLink&) = delete;
    AlignLink& operator=(const AlignLink&) = delete;

    // Connect: starts a worker for the unit at `address` (first octet in the top byte) and puts the
    // machine back in Poll. False, and nothing happens, while a worker exists (see Busy()).
    bool Start(uint32_t address);

    // Disconnect: tells the worker to end and returns at once. The counts are no longer live, and the
    // next connection announces its first position again (update wParam 1).
    void Stop();

    // Stop, then wait until the worker has ended (promptly: every wait of the worker is bounded or
    // cancelled by the stop). Call it before anything the client needs goes away, and never destroy
    // the link from inside a client callback.
    void StopAndWait();

    // A worker exists: from Start until the worker's last step (also while it connects or shows its
    // failure box). While busy, the page's button means Disconnect.
    bool Busy() const { return busy_.load(std::memory_order_acquire); }

    // A worker exists and has not been told to stop.
    bool Running() const { return running_.load(std::memory_order_acquire) && Busy(); }

    // Initial Align: sets the steps, the altitude reference (0 or 90 degrees) and the display's
    // moduli and offset, clears the acknowledged stars, and queues the initial alignment. False, with
    // nothing changed, for any other reference.
    bool QueueInitialAlign(int32_t azSteps, int32_t altSteps, int32_t altReference);

    // Align I (starNumber 0) or Align II (1) on catalogue row `row`: the star's degrees, then the
    // request. False, with nothing changed, for another star number or a row outside the catalogue
    // (a list without a selection).
    bool QueueStar(int32_t starNumber, int row);

    // The worker's results since the last call; call it while handling the update message. At most one
    // update message is on its way at a time: the worker posts the next one only after this call, and
    // whatever arrives meanwhile is merged into the results this call takes. News (other counts, a
    // first position, an acknowledged star, an error text, a lost connection) is posted at once; a
    // position reply that repeats what the page took last is posted only every kUnchangedRefresh.
    AlignResults TakeResults();

    // A copy of the shared record (moduli and offset for the angles, initialAlignDone, ...).
    AlignLinkState Snapshot() const;

private:
    enum class Outcome { Stopped, Lost };

    void Run(uint32_t address, std::stop_token stop);
    bool Connect(net::Socket& socket, uint32_t address, std::stop_token stop, const std::atomic<bool>& cancel);
    // Serves one connection until the stop or until the unit is gone.
    Outcome Serve(net::Socket& socket, std::stop_token stop, int wakeFd);
    // Hands the replies completed by received bytes to the machine. False when stopped meanwhile;
    // *answered tells whether a reply answered a request of ours, *sendFailed that the connection broke.
    bool Received(net::Socket& socket, ReplyFramer& framer, std::string_view bytes,
                  std::stop_token stop, bool* answered, bool* sendFailed);
    // Sends one message; false when the connection is broken.
    static bool Send(net::Socket& socket, const std::string& message);
    // Posts an update unless one is on its way already. Call with mutex_ held; returns the wParam to
    // post, or -1 for none, which the caller posts after unlocking.
    int UpdateToPostLocked();
    void Post(int wParam);

    AlignLinkClient& client_;

    std::mutex control_;  // Start, Stop, StopAndWait and the worker's last step
    std::thread worker_;
    std::stop_source stopSource_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> running_{false};

    // The worker's own: only the worker thread calls it (and only while it holds mutex_ when the call
    // reads or writes state_).
    AlignMachine machine_;

    mutable std::mutex mutex_;  // everything below, shared by the page and the worker
    AlignLinkState state_;
    AlignResults results_;
    bool updatePosted_ = false;  // an update message is on its way and the page has not taken it yet
    std::chrono::steady_clock::time_point lastPosted_;
    // What the page took last.
    int32_t shownAzCount_ = 0;
    int32_t shownAltCount_ = 0;
    bool shownLive_ = false;
};

}  // namespace align
