#pragma once
// Splits what a client sends to the alignment service into requests: "Q" and "E" are one byte each,
// "R", "I", "T" and "A" run up to their CR (or LF). CR, LF, NUL and spaces between requests are
// dropped. Bytes that start no request are junk: the first junk byte of a receive is reported, the
// rest of that receive's junk is dropped, so junk costs at most one reply per receive. A line that
// does not fit the unit's 128-byte buffer is reported once and skipped up to its end.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

class AlignRequestReader {
public:
    // The request buffer holds the text, its CR and a NUL.
    static constexpr size_t kRequestBuffer = 128;
    static constexpr size_t kMaxRequestText = kRequestBuffer - 2;

    struct Item {
        enum Kind { Request, Junk, TooLong } kind;
        // A request: its bytes, terminator included. Junk: the byte reported. Too long: the line's
        // first kMaxRequestText bytes.
        std::string bytes;
    };

    // Call before the bytes of each new receive.
    void BeginReceive() { junkReported_ = false; }

    // Takes bytes from the front of `data` until one item is complete and returns it; nothing when
    // `data` ran out first (a partial line is kept for the next call).
    std::optional<Item> Next(std::string_view& data);

private:
    std::string line_;           // a line request begun but not yet ended
    bool skipping_ = false;      // inside a line that was too long, up to its end
    bool junkReported_ = false;  // this receive's junk has had its report
};

}  // namespace sim
