#pragma once
// Splits what a client sends to the configuration service into request lines, as the unit reads
// them into its 128-byte request buffer. A line ends at CR or LF; an LF right after a CR belongs to
// that CR; NULs between requests are dropped. A line that does not fit the buffer is reported once
// and skipped up to its end, so a client can never make the unit hold more than one buffer.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

class ConfigRequestReader {
public:
    // The request buffer holds the text, its CR and the NUL after it.
    static constexpr size_t kRequestBuffer = 128;
    static constexpr size_t kMaxRequestText = kRequestBuffer - 2;

    struct Item {
        enum Kind { Request, TooLong } kind;
        std::string bytes;  // a request: its text and terminator (CR, LF or CR LF); too long: empty
    };

    // Takes bytes from the front of `data` until one item is complete and returns it; nothing when
    // `data` ran out first (the partial request is kept for the next call).
    std::optional<Item> Next(std::string_view& data);

private:
    std::string request_;
    bool lfAfterCr_ = false;  // the last line ended with CR: an LF now ends no second request
    bool skipping_ = false;   // inside a line that was too long, up to its end
};

}  // namespace sim
