/*
 * Works as a small state machine across calls. While skipping_ is set, it discards a too-long line
 * up to that line's end. While line_ is non-empty, it collects a line request. Otherwise it sorts
 * single bytes into separators, line starts, one-byte requests or junk.
 */
#include "sim/AlignRequestReader.h"

namespace sim {

namespace {

bool LineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

std::optional<AlignRequestReader::Item> AlignRequestReader::Next(std::string_view& data) {
    while (!data.empty()) {
        if (skipping_) {
            const size_t end = data.find_first_of("\r\n");
            if (end == std::string_view::npos) {
                data = {};
                return std::nullopt;
            }
            data.remove_prefix(end + 1);
            skipping_ = false;
            continue;
        }
        if (!line_.empty()) {
            const size_t end = data.find_first_of("\r\n");
            const size_t text = end == std::string_view::npos ? data.size() : end;
            // The check leaves out the terminator, so 126 text bytes still fit. Example: line_
            // holds 101 bytes and 30 more arrive with no line end, so 25 are appended, the 126
            // bytes are reported and skipping_ is set.
            if (line_.size() + text > kMaxRequestText) {
                // The text and its CR no longer fit: report what the buffer holds, skip the rest.
                const size_t room = kMaxRequestText - line_.size();
                line_.append(data.substr(0, room));
                Item item{Item::TooLong, std::move(line_)};
                line_.clear();
                if (end == std::string_view::npos) {
                    skipping_ = true;
                    data = {};
                } else {
                    data.remove_prefix(end + 1);
                }
                return item;
            }
            line_.append(data.substr(0, text));
            if (end == std::string_view::npos) {
                data = {};
                return std::nullopt;
            }
            // The CR or LF that ended the line is kept in the item; an LF that follows a CR then
            // arrives on its own and is dropped as a separator.
            line_ += data[end];
            data.remove_prefix(end + 1);
            Item item{Item::Request, std::move(line_)};
            line_.clear();
            return item;
        }
        const char c = data.front();
        data.remove_prefix(1);
        if (LineEnd(c) || c == '\0' || c == ' ') continue;
        if (c == 'R' || c == 'I' || c == 'T' || c == 'A') {
            line_ = c;
            continue;
        }
        if (c == 'Q' || c == 'E') return Item{Item::Request, std::string(1, c)};
        if (junkReported_) continue;
        junkReported_ = true;
        return Item{Item::Junk, std::string(1, c)};
    }
    return std::nullopt;
}

}  // namespace sim
