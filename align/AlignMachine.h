#pragma once
// The alignment request machine: what to send to the unit and what to tell the Align page, given
// the current state and either a reply from the unit or an empty pass with no reply. Pure: no
// sockets, no threads, no clock; the worker calls it and does the sending and posting.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "align/AlignLinkState.h"

namespace align {

// The result of one call.
struct AlignOutput {
    std::string send;          // exact bytes for one send; empty when nothing goes out
    std::vector<int> posts;    // wParam of each update message to post, in order (0 refresh, 1 first position)
    bool countsWritten = false;  // the page's counts become state.lastAzCount / state.lastAltCount
    int starChecked = -1;        // 0 or 1: the unit acknowledged that star; the page sets its check
    std::optional<std::string> alignmentError;  // the unit's error text (8-bit, as received)
};

class AlignMachine {
public:
    // A reply from the unit. The text is what one receive returned without its last byte.
    AlignOutput OnReply(AlignLinkState& s, std::string_view reply);

    // An empty pass: the current state's request (again).
    AlignOutput OnIdle(AlignLinkState& s);

    // The reply text of one receive: the last byte (the unit's terminator) dropped, and cut at the
    // first NUL, since the text always ended there.
    static std::string ReplyText(const char* data, size_t size);

    // Reads "<az> <alt>" as decimal integers into the two counts, like "%d %d": leading white space
    // is skipped, the altitude is read only after the azimuth, and a number that is missing, not a
    // number or out of the 32-bit range leaves its count (and the ones after it) unchanged.
    static void ParsePosition(std::string_view text, int32_t& azCount, int32_t& altCount);

    // The star number of the last A message sent, if any.
    std::optional<int32_t> lastStarSent() const { return lastStarSent_; }

private:
    void Idle(AlignLinkState& s, AlignOutput& out);
    std::string StarMessage(const AlignLinkState& s);

    std::optional<int32_t> lastStarSent_;
};

}  // namespace align
