#pragma once
// The alignment link: a worker thread that holds the connection to the unit's alignment service,
// polls the encoder counts and runs the request machine for the Align page.
//
// Threads: every public call is safe from any thread; the page calls them from its UI thread. The
// worker talks to the page only through AlignLinkClient, and hands results over in a record the page
// takes with TakeResults() when it handles the update message.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "align/AlignLinkClient.h"
#include "align/AlignLinkState.h"
#include "align/AlignMachine.h"
#include "net/Socket.h"

namespace align {

// What the unit has answered since the page last looked.
struct AlignResults {
    int32_t azCount = 0;  // the page's counts: always the latest
    int32_t altCount = 0;
    bool starIAcknowledged = false;   // set the star I check
    bool starIIAcknowledged = false;  // set the star II check
    std::optional<std::string> alignmentError;  // new error text, 8-bit as the unit sent it
};

class AlignLink {
public:
    static constexpr int kUpdateMessage = 1025;  // WM_ALIGN_UPDATE
    static constexpr int kRetry = 4;             // IDRETRY
    static constexpr uint16_t kPort = 4060;
    static constexpr net::Millis kConnectTimeout{5000};
    static constexpr net::Millis kPass{10};
    // Empty passes after a reply before the next request goes out (about 50 ms); a silent unit gets
    // the current request again every kIdlePasses + 1 passes.
    static constexpr int kIdlePasses = 5;

    explicit AlignLink(AlignLinkClient& client);
    // Stops the worker and waits for it.
    ~AlignLink();
    AlignLink(const AlignLink&) = delete;
    AlignLink& operator=(const AlignLink&) = delete;

    // Connect: starts a worker for the unit at `address` (first octet in the top byte) and puts the
    // machine back in Poll. False, and nothing happens, while a worker exists (see Busy()).
    bool Start(uint32_t address);

    // Disconnect: tells the worker to end and returns at once. The next connection announces its
    // first position again (update wParam 1).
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

    // The worker's results since the last call; call it while handling the update message.
    AlignResults TakeResults();

    // A copy of the shared record (moduli and offset for the angles, initialAlignDone, ...).
    AlignLinkState Snapshot() const;

private:
    void Run(uint32_t address, std::stop_token stop);
    bool Connect(net::Socket& socket, uint32_t address, std::stop_token stop, const std::atomic<bool>& cancel);
    void Poll(net::Socket& socket, std::stop_token stop);
    void Deliver(net::Socket& socket, const AlignOutput& out);

    AlignLinkClient& client_;

    std::mutex control_;  // Start, Stop and StopAndWait
    std::thread worker_;
    std::stop_source stopSource_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> running_{false};

    mutable std::mutex mutex_;  // everything below, shared by the page and the worker
    AlignLinkState state_;
    AlignMachine machine_;
    AlignResults results_;
};

}  // namespace align
