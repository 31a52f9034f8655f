#pragma once
// Cuts the bytes the unit's alignment service sends into replies. A reply is a line: its text runs up
// to a CR or an LF (an LF right after a CR belongs to that CR, also when the two arrive apart). How
// the bytes happen to be split into receives does not matter: a reply that arrives in two pieces is
// one reply, and two replies that arrive in one piece are two. Counting replies this way is what lets
// the request machine tell which request a reply answers.
//
// Bounded: a text is kept up to kMaxText bytes; the rest of an over-long line is skipped up to its
// end, so a peer that never ends its line costs nothing but the bytes it sends.

#include <cstddef>
#include <string>
#include <string_view>

namespace align {

class ReplyFramer {
public:
    // The longest reply text kept (what the unit's largest reply of 127 bytes holds without its
    // terminator).
    static constexpr size_t kMaxText = 126;

    // Feeds received bytes; calls `reply(std::string_view text)` for each reply completed by them, in
    // order. The text ends at its first NUL: what follows a NUL on the same line is not text.
    template <class OnReply>
    void Feed(std::string_view bytes, OnReply&& reply) {
        for (char c : bytes) {
            if (c == '\n' && afterCr_) {
                afterCr_ = false;
                continue;
            }
            afterCr_ = c == '\r';
            if (c == '\r' || c == '\n') {
                reply(std::string_view(text_));
                text_.clear();
                ended_ = false;
                continue;
            }
            if (c == '\0') ended_ = true;
            if (!ended_ && text_.size() < kMaxText) text_ += c;
        }
    }

    // Forgets a reply in progress (a new connection starts clean).
    void Reset() {
        text_.clear();
        ended_ = false;
        afterCr_ = false;
    }

private:
    std::string text_;
    bool ended_ = false;    // a NUL ended the text; the line still runs to its terminator
    bool afterCr_ = false;  // the last byte was a CR
};

}  // namespace align
