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
    return m;
}

void AlignMachine::Reset() { owed_.clear(); }

void AlignMachine::Enter(AlignLinkState& s, int32_t state) {
    s.state = state;
    turnState_ = state;
    ++turn_;
}

void AlignMachine::Follow(const AlignLinkState& s) {
    if (s.state != turnState_) {
        turnState_ = s.state;
        ++turn_;
    }
}

void AlignMachine::Idle(AlignLinkState& s, AlignOutput& out) {
    if (s.state == kStartAlign) Enter(s, kSendSteps);  // and its request goes out at once
    if (owed_.size() >= kMaxOwed) return;  // the unit is far behind: asking again adds nothing
    int32_t star = -1;
    switch (s.state) {
    case kSendSteps: out.send = Message('R', {s.azSteps, s.altSteps}); break;
    case kInitAlign: out.send = std::string("I0 0\r"); break;
    case kPoll: out.send = std::string("Q"); break;
    case kSendAltReference: out.send = Message('T', {s.altReference}); break;
    case kAlignStar:
        out.send = StarMessage(s);
        star = s.starNumber;
        break;
    case kQueryError: out.send = std::string("E"); break;
    default: return;  // not a state of the machine: stay silent
    }
    owed_.push_back(Sent{turn_, star});
}

AlignOutput AlignMachine::OnIdle(AlignLinkState& s) {
    AlignOutput out;
    Follow(s);
    Idle(s, out);
    return out;
}

AlignOutput AlignMachine::OnReply(AlignLinkState& s, std::string_view reply) {
    AlignOutput out;
    Follow(s);
    if (owed_.empty()) return out;  // nobody asked
    const Sent answered = owed_.front();
    owed_.pop_front();
    if (answered.turn != turn_) {
        out.reply = ReplyKind::Late;
        return out;
    }
    out.reply = ReplyKind::Answer;
    switch (s.state) {
    case kSendSteps:
        Enter(s, kInitAlign);
        Idle(s, out);
        break;
    case kInitAlign:
        // The unit answers the start of an initial alignment with 'R' (ready) or '*'; anything else
        // is taken as not yet, and the request goes out again at the next idle action.
        if (!reply.empty() && (reply[0] == 'R' || reply[0] == '*')) {
            Enter(s, kSendAltReference);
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
        if (IsState(pending)) Enter(s, pending);
        break;  // the new state's request waits for the next idle action
    }
    case kSendAltReference:
        s.initialAlignDone = true;
        Enter(s, kPoll);
        Idle(s, out);
        break;
    case kAlignStar: {
        // The star of the A message answered: the page may have changed starNumber since it went out.
        const int32_t star = answered.star;
        s.alignedStars |= star == 0 ? 1u : 2u;
        out.starChecked = star == 0 ? 0 : 1;
        Enter(s, (s.alignedStars & 3u) == 3u ? kQueryError : kPoll);
        out.posts.push_back(0);
        Idle(s, out);
        break;
    }
    case kQueryError:
        if (reply.empty()) {
            Idle(s, out);
            break;
        }
        out.alignmentError = std::string(reply);
        out.posts.push_back(0);
        Enter(s, kPoll);
        Idle(s, out);
        break;
    default:
        break;  // state 0 asks nothing of its own; there is no state 6
    }
    return out;
}

}  // namespace align
