/*
 * Turns a byte stream into request items one at a time. A partial line, a pending-LF flag and a
 * skip flag are carried across calls, so a terminator or an overlong line split between receives
 * is handled like one that arrives whole.
 */
#include "sim/ConfigRequestReader.h"

namespace sim {

std::optional<ConfigRequestReader::Item> ConfigRequestReader::Next(std::string_view& data) {
    while (!data.empty()) {
        if (skipping_) {
            const size_t end = data.find_first_of("\r\n");
            if (end == std::string_view::npos) {
                data = {};
                break;
            }
            skipping_ = false;
            // A CR that ends the skipped line arms the LF drop, so CR LF after an overlong line
            // yields no empty request.
            lfAfterCr_ = data[end] == '\r';
            data.remove_prefix(end + 1);
            continue;
        }
        const char c = data.front();
        data.remove_prefix(1);
        if (request_.empty()) {
            if (c == '\0') continue;  // the client ends each request with a NUL
            if (c == '\n' && lfAfterCr_) {
                lfAfterCr_ = false;
                continue;
            }
        }
        lfAfterCr_ = false;
        const bool lineEnd = c == '\r' || c == '\n';
        if (lineEnd) {
            request_ += c;
            if (c == '\r' && !data.empty() && data.front() == '\n') {
                request_ += '\n';
                data.remove_prefix(1);
            } else {
                lfAfterCr_ = c == '\r';
            }
            Item item{Item::Request, std::move(request_)};
            request_.clear();
            return item;
        }
        // Checked before appending: 126 text bytes plus CR fit, but a 127th text byte is dropped
        // and reported, and the rest of its line is skipped.
        if (request_.size() == kMaxRequestText) {
            request_.clear();
            skipping_ = true;
            return Item{Item::TooLong, {}};
        }
        request_ += c;
    }
    return std::nullopt;
}

}  // namespace sim
