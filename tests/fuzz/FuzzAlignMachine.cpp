// The alignment request machine and the reply framer, driven by a sequence of events (empty passes,
// received bytes, queued requests, new parameters, reconnects) against a model written from the
// protocol's table and the pairing rule: which request each state sends, which reply answers which
// request, which reply moves the machine where, and what the page is told. A star is never
// acknowledged without an A message of its own turn. Position replies are read as strtol reads them;
// requests are formatted with snprintf; lines are cut with std::string searches.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "align/AlignMachine.h"
#include "align/ReplyFramer.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

using align::AlignLinkState;
using align::AlignOutput;

struct Model {
    AlignLinkState s;  // the fields the machine is expected to leave
    // Requests sent and not yet answered, each with the turn it went out in and, for an A message,
    // its star. A turn begins whenever the state changes.
    struct Owed {
        uint64_t turn;
        int32_t star;
    };
    std::deque<Owed> owed;
    uint64_t turn = 0;
    int32_t turnState = 3;
    bool starAsked = false;  // an A message went out in the current turn

    static bool IsState(int32_t n) { return (n >= 0 && n <= 5) || n == 7; }

    void Follow() {
        if (s.state != turnState) Enter(s.state);
    }
    void Enter(int32_t state) {
        s.state = turnState = state;
        ++turn;
        starAsked = false;
    }

    std::string Request() {
        char text[800];
        switch (s.state) {
        case 1: std::snprintf(text, sizeof text, "R%d %d\r", s.azSteps, s.altSteps); return text;
        case 2: return "I0 0\r";
        case 3: return "Q";
        case 4: std::snprintf(text, sizeof text, "T%d\r", s.altReference); return text;
        case 5: std::snprintf(text, sizeof text, "A%d %f %f\r", s.starNumber, s.starRaDegrees, s.starDecDegrees); return text;
        case 7: return "E";
        default: return "";
        }
    }

    // The current state's request, unless the unit owes a hundred answers already.
    void Ask(AlignOutput& out) {
        if (s.state == 0) Enter(1);
        if (owed.size() >= align::AlignMachine::kMaxOwed) return;
        out.send = Request();
        if (out.send.empty()) return;
        owed.push_back({turn, s.state == 5 ? s.starNumber : -1});
        if (s.state == 5) starAsked = true;
    }

    AlignOutput Idle() {
        AlignOutput out;
        Follow();
        Ask(out);
        return out;
    }

    // "%d %d": each number as strtol reads it, kept only when it fits 32 bits.
    void ReadCounts(const std::string& text) {
        const char* p = text.c_str();
        for (int32_t* count : {&s.lastAzCount, &s.lastAltCount}) {
            char* end = nullptr;
            errno = 0;
            const long v = std::strtol(p, &end, 10);
            if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) return;
            *count = static_cast<int32_t>(v);
            p = end;
        }
    }

    AlignOutput Reply(const std::string& text) {
        AlignOutput out;
        Follow();
        if (owed.empty()) return out;  // unasked
        const Owed answered = owed.front();
        owed.pop_front();
        if (answered.turn != turn) {
            out.reply = align::ReplyKind::Late;
            return out;
        }
        out.reply = align::ReplyKind::Answer;
        switch (s.state) {
        case 1: Enter(2); Ask(out); break;
        case 2:
            if (!text.empty() && (text[0] == 'R' || text[0] == '*')) {
                Enter(4);
                Ask(out);
            }
            break;
        case 3:
            ReadCounts(text);
            out.countsWritten = true;
            out.posts.push_back(0);
            if (!s.positionSeen) out.posts.push_back(1);
            s.positionSeen = true;
            if (s.pendingState != -1) {
                const int32_t pending = s.pendingState;
                s.pendingState = -1;
                if (IsState(pending)) Enter(pending);
            }
            break;
        case 4: s.initialAlignDone = true; Enter(3); Ask(out); break;
        case 5: {
            FUZZ_CHECK(starAsked, "a star is acknowledged only after its A message went out");
            const int32_t star = answered.star;
            s.alignedStars |= star == 0 ? 1u : 2u;
            out.starChecked = star == 0 ? 0 : 1;
            Enter(s.alignedStars == 3u ? 7 : 3);
            out.posts.push_back(0);
            Ask(out);
            break;
        }
        case 7:
            if (text.empty()) {
                Ask(out);
                break;
            }
            out.alignmentError = text;
            out.posts.push_back(0);
            Enter(3);
            Ask(out);
            break;
        default: break;
        }
        return out;
    }
};

// Lines as the unit's bytes make them: up to CR or LF (an LF right after a CR belongs to it), the
// text cut at its first NUL and at ReplyFramer::kMaxText bytes.
struct FramerModel {
    std::string stream;  // everything received so far
    size_t done = 0;     // bytes already cut into lines

    std::vector<std::string> Feed(const std::string& bytes) {
        std::vector<std::string> lines;
        stream += bytes;
        for (;;) {
            size_t start = done;
            if (start > 0 && stream[start - 1] == '\r' && start < stream.size() && stream[start] == '\n') ++start;
            const size_t end = stream.find_first_of("\r\n", start);
            if (end == std::string::npos) return lines;
            std::string line = stream.substr(start, end - start);
            line = line.substr(0, line.find('\0'));
            lines.push_back(line.substr(0, align::ReplyFramer::kMaxText));
            done = end + 1;
        }
    }
};

void Compare(const AlignOutput& got, const AlignOutput& want, const AlignLinkState& s, const AlignLinkState& m,
             size_t step) {
    FUZZ_CHECK(got.send == want.send, "step %zu: sends \"%s\", the model \"%s\"", step, fuzz::Shown(got.send).c_str(),
               fuzz::Shown(want.send).c_str());
    FUZZ_CHECK(got.posts == want.posts, "step %zu: posts differ", step);
    FUZZ_CHECK(got.countsWritten == want.countsWritten, "step %zu: counts written", step);
    FUZZ_CHECK(got.starChecked == want.starChecked, "step %zu: star checked %d, the model %d", step, got.starChecked,
               want.starChecked);
    FUZZ_CHECK(got.alignmentError == want.alignmentError, "step %zu: alignment error", step);
    FUZZ_CHECK(got.reply == want.reply, "step %zu: reply taken as %d, the model %d", step, static_cast<int>(got.reply),
               static_cast<int>(want.reply));
    FUZZ_CHECK(s.state == m.state, "step %zu: state %d, the model %d", step, s.state, m.state);
    FUZZ_CHECK(s.pendingState == m.pendingState, "step %zu: pending %d, the model %d", step, s.pendingState,
               m.pendingState);
    FUZZ_CHECK(s.alignedStars == m.alignedStars, "step %zu: stars", step);
    FUZZ_CHECK(s.initialAlignDone == m.initialAlignDone, "step %zu: initial alignment", step);
    FUZZ_CHECK(s.positionSeen == m.positionSeen, "step %zu: position seen", step);
    FUZZ_CHECK(s.lastAzCount == m.lastAzCount && s.lastAltCount == m.lastAltCount,
               "step %zu: counts %d %d, the model %d %d", step, s.lastAzCount, s.lastAltCount, m.lastAzCount,
               m.lastAltCount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    align::AlignMachine machine;
    align::ReplyFramer framer;
    FramerModel framerModel;
    AlignLinkState state;
    Model model;
    for (size_t step = 0; !in.empty(); ++step) {
        switch (in.Byte() % 6) {
        case 0: Compare(machine.OnIdle(state), model.Idle(), state, model.s, step); break;
        case 1: {
            // One receive as the worker sees it, cut into reply lines.
            const std::string received = in.Text(140);
            std::vector<std::string> lines;
            framer.Feed(received, [&lines](std::string_view text) { lines.emplace_back(text); });
            const std::vector<std::string> expected = framerModel.Feed(received);
            FUZZ_CHECK(lines == expected, "step %zu: \"%s\" gives %zu lines, the model %zu", step,
                       fuzz::Shown(received).c_str(), lines.size(), expected.size());
            for (const std::string& text : lines) Compare(machine.OnReply(state, text), model.Reply(text), state, model.s, step);
            break;
        }
        case 2: {
            // The page queues a request: its parameters first, then the state.
            const uint8_t kind = in.Byte();
            state.starNumber = model.s.starNumber = kind & 0x80 ? in.Value<int32_t>() : (kind & 1);
            state.starRaDegrees = model.s.starRaDegrees = in.Value<double>();
            state.starDecDegrees = model.s.starDecDegrees = in.Value<double>();
            const int32_t pending = kind & 0x40 ? in.Value<int32_t>() : (kind & 2 ? 5 : 0);
            state.pendingState = model.s.pendingState = pending;
            break;
        }
        case 3:
            state.azSteps = model.s.azSteps = in.Value<int32_t>();
            state.altSteps = model.s.altSteps = in.Value<int32_t>();
            state.altReference = model.s.altReference = in.Byte() & 1 ? 90 : in.Value<int32_t>();
            break;
        case 4:
            // A new connection: polling again, no position seen, nothing owed, no reply in progress.
            state.state = model.s.state = 3;
            state.positionSeen = model.s.positionSeen = false;
            machine.Reset();
            model.owed.clear();
            framer.Reset();
            framerModel = FramerModel{};
            break;
        case 5: {
            // A state the page never sets: the machine stays silent in it.
            const int32_t odd = in.Value<int32_t>();
            state.state = model.s.state = odd;
            break;
        }
        }
    }
    return 0;
}
