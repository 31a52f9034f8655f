#pragma once
// The alignment request machine: what to send to the unit and what to tell the Align page, given
// the current state and either a reply from the unit or an idle action with no reply. Pure: no
// sockets, no threads, no clock; the worker calls it and does the sending, posting and timing.
//
// Which request a reply answers
// -----------------------------
// The protocol carries no request ids, so the machine pairs replies with requests by counting. The
// unit answers requests one by one in the order they arrive, one reply line each (the worker cuts the
// byte stream into lines with ReplyFramer, so a reply split over two receives is still one reply).
// Every request the machine hands out is noted, in order, with the "turn" it belongs to: a turn begins
// whenever the machine enters a state, and the idle repeats of that state's request belong to it.
//  - A reply answers the oldest request that has not been answered yet.
//  - It acts on the state only when that request belongs to the current turn. A reply owed to an
//    earlier request (the answer to a repeated "Q" that arrives after the A message went out, the
//    rest of a reply the unit was still sending when the state changed) is late: it is taken off the
//    count and otherwise ignored. So the A message is acknowledged only by a reply to an A message of
//    its own turn, and the same holds for R, I, T and E.
//  - A reply while nothing is owed was asked for by nobody and is ignored.
// A late answer is not mistaken for a lost one: a silent unit still gets the request again about
// every 60 ms, and each repeat is counted, so however late the unit answers, its replies line up with
// the requests they belong to. A unit that drops a request without answering leaves the count one
// ahead; the only effect is that the first answer of each later turn is taken as late and the request
// goes out once more. The worker ends a connection whose unit answers nothing for its reply time-out,
// and that clears the count.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "align/AlignLinkState.h"

namespace align {

// What a reply turned out to be.
enum class ReplyKind {
    Unasked,  // nothing was owed: ignored
    Late,     // the answer to a request of an earlier turn: ignored
    Answer,   // the answer to a request of the current turn: acted on
};

// The result of one call.
struct AlignOutput {
    std::string send;          // exact bytes for one send; empty when nothing goes out
    std::vector<int> posts;    // wParam of each update message to post, in order (0 refresh, 1 first position)
    bool countsWritten = false;  // the page's counts become state.lastAzCount / state.lastAltCount
    int starChecked = -1;        // 0 or 1: the unit acknowledged that star; the page sets its check
    std::optional<std::string> alignmentError;  // the unit's error text (8-bit, as received)
    ReplyKind reply = ReplyKind::Unasked;       // OnReply only
};

class AlignMachine {
public:
    // More requests than this unanswered, and the idle action sends nothing until some are answered.
    // Above what the worker sends within its reply time-out (one request per 60 ms for 5 s).
    static constexpr size_t kMaxOwed = 100;

    // A reply line from the unit, without its terminator.
    AlignOutput OnReply(AlignLinkState& s, std::string_view reply);

    // The idle action: the current state's request (again).
    AlignOutput OnIdle(AlignLinkState& s);

    // A new connection: nothing sent before is owed any more.
    void Reset();

    // Requests sent and not yet answered.
    size_t owed() const { return owed_.size(); }

    // Reads "<az> <alt>" as decimal integers into the two counts, like "%d %d": leading white space
    // is skipped, the altitude is read only after the azimuth, and a number that is missing, not a
    // number or out of the 32-bit range leaves its count (and the ones after it) unchanged.
    static void ParsePosition(std::string_view text, int32_t& azCount, int32_t& altCount);

private:
    struct Sent {
        uint64_t turn;
        int32_t star;  // the star number of an A message; -1 for the other requests
    };

    // Moves to `state`, which begins a new turn.
    void Enter(AlignLinkState& s, int32_t state);
    // The page may have put the machine in another state (Connect puts it in Poll): a new turn.
    void Follow(const AlignLinkState& s);
    // The current state's request, noted as owed.
    void Idle(AlignLinkState& s, AlignOutput& out);
    std::string StarMessage(const AlignLinkState& s);

    std::deque<Sent> owed_;
    uint64_t turn_ = 0;
    int32_t turnState_ = kPoll;  // the state the current turn belongs to
};

}  // namespace align
