#include "align/AlignMachine.h"

#include <charconv>
#include <utility>

namespace align {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One "%d" conversion at `pos`: false (and `value` untouched) unless a whole number in range is there.
bool ParseInt(std::string_view text, size_t& pos, int32_t& value) {
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    size_t i = pos;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || !IsDigit(text[i])) return false;
    uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), magnitude);
    const uint64_t limit = negative ? uint64_t{2147483648u} : uint64_t{2147483647u};
    if (ec != std::errc{} || magnitude > limit) return false;
    value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
    pos = static_cast<size_t>(end - text.data());
    return true;
}

bool IsState(int32_t n) { return (n >= kStartAlign && n <= kAlignStar) || n == kQueryError; }

// printf's "%f": six decimals and always a decimal point, whatever the process locale says.
void AppendFixed6(std::string& out, double value) {
    char digits[400];  // room for the largest double in fixed notation
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
    if (ec == std::errc{}) out.append(digits, end);
}

}  // namespace

std::string AlignMachine::ReplyText(const char* data, size_t size) {
    if (size == 0) return {};
    std::string_view text(data, size - 1);
    return std::string(text.substr(0, text.find('\0')));
}

void AlignMachine::ParsePosition(std::string_view text, int32_t& azCount, int32_t& altCount) {
    size_t pos = 0;
    if (ParseInt(text, pos, azCount)) ParseInt(text, pos, altCount);
}

namespace {

// "<letter><n1> <n2>...\r". Messages are built by appending or moved in whole: GCC 12 misreports a
// string assigned from a literal or concatenated with one as an overlapping copy (-Wrestrict) when optimising.
std::string Message(char letter, std::initializer_list<int32_t> numbers) {
    std::string m(1, letter);
    bool first = true;
    for (int32_t n : numbers) {
        if (!first) m += ' ';
        m += std::to_string(n);
        first = false;
    }
    m += '\r';
    return m;
}

}  // namespace

std::string AlignMachine::StarMessage(const AlignLinkState& s) {
    std::string m(1, 'A');
    m += std::to_string(s.starNumber);
    m += ' ';
    AppendFixed6(m, s.starRaDegrees);
    m += ' ';
    AppendFixed6(m, s.starDecDegrees);
    m += '\r';
    lastStarSent_ = s.starNumber;
    return m;
}

void AlignMachine::Idle(AlignLinkState& s, AlignOutput& out) {
    switch (s.state) {
    case kStartAlign:
        s.state = kSendSteps;  // and its request goes out at once
        [[fallthrough]];
    case kSendSteps:
        out.send = Message('R', {s.azSteps, s.altSteps});
        break;
    case kInitAlign: out.send = std::string("I0 0\r"); break;
    case kPoll: out.send = std::string("Q"); break;
    case kSendAltReference: out.send = Message('T', {s.altReference}); break;
    case kAlignStar: out.send = StarMessage(s); break;
    case kQueryError: out.send = std::string("E"); break;
    default: break;  // not a state of the machine: stay silent
    }
}

AlignOutput AlignMachine::OnIdle(AlignLinkState& s) {
    AlignOutput out;
    Idle(s, out);
    return out;
}

AlignOutput AlignMachine::OnReply(AlignLinkState& s, std::string_view reply) {
    AlignOutput out;
    switch (s.state) {
    case kStartAlign:
        break;  // nothing has been asked yet
    case kSendSteps:
        s.state = kInitAlign;
        Idle(s, out);
        break;
    case kInitAlign:
        // The unit answers the start of an initial alignment with 'R' (ready) or '*'; anything else
        // is taken as not yet, and the request goes out again at the next empty pass.
        if (!reply.empty() && (reply[0] == 'R' || reply[0] == '*')) {
            s.state = kSendAltReference;
            Idle(s, out);
        }
        break;
    case kPoll: {
        ParsePosition(reply, s.lastAzCount, s.lastAltCount);
        out.countsWritten = true;
        out.posts.push_back(0);
        if (!s.positionSeen) {
            out.posts.push_back(1);
            s.positionSeen = true;
        }
        const int32_t pending = std::exchange(s.pendingState, kNoPendingState);
        // Anything but a state of the machine would silence the link for good, so it is dropped.
        if (IsState(pending)) {
            s.state = pending;
            lastStarSent_.reset();  // a new request: only an A message sent from now on is answered
        }
        break;  // the new state's request waits for the next empty pass
    }
    case kSendAltReference:
        s.initialAlignDone = true;
        s.state = kPoll;
        Idle(s, out);
        break;
    case kAlignStar: {
        // Mark the star the answered A message was for; the page may have changed starNumber since.
        const int32_t star = lastStarSent_.value_or(s.starNumber);
        lastStarSent_.reset();
        s.alignedStars |= star == 0 ? 1u : 2u;
        out.starChecked = star == 0 ? 0 : 1;
        s.state = (s.alignedStars & 3u) == 3u ? kQueryError : kPoll;
        out.posts.push_back(0);
        Idle(s, out);
        break;
    }
    case kQueryError:
        if (reply.empty()) {
            Idle(s, out);
            break;
        }
        s.state = kPoll;
        out.alignmentError = std::string(reply);
        out.posts.push_back(0);
        Idle(s, out);
        break;
    default:
        break;
    }
    return out;
}

}  // namespace align
