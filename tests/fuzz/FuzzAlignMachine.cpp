// The alignment request machine driven by a sequence of events (empty passes, replies, queued
// requests, new parameters, reconnects) against a model written from the protocol's table: which
// request each state sends, which reply moves it where, and what the page is told. Position replies
// are read as strtol reads them, one number after the other; requests are formatted with snprintf.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "align/AlignMachine.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

using align::AlignLinkState;
using align::AlignOutput;

struct Model {
    AlignLinkState s;  // the fields the machine is expected to leave
    std::optional<int32_t> lastStar;

    static bool IsState(int32_t n) { return (n >= 0 && n <= 5) || n == 7; }

    std::string Request() {
        char text[800];
        switch (s.state) {
        case 1: std::snprintf(text, sizeof text, "R%d %d\r", s.azSteps, s.altSteps); return text;
        case 2: return "I0 0\r";
        case 3: return "Q";
        case 4: std::snprintf(text, sizeof text, "T%d\r", s.altReference); return text;
        case 5:
            std::snprintf(text, sizeof text, "A%d %f %f\r", s.starNumber, s.starRaDegrees, s.starDecDegrees);
            lastStar = s.starNumber;
            return text;
        case 7: return "E";
        default: return "";
        }
    }

    AlignOutput Idle() {
        AlignOutput out;
        if (s.state == 0) s.state = 1;
        out.send = Request();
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
        switch (s.state) {
        case 1: s.state = 2; out.send = Request(); break;
        case 2:
            if (!text.empty() && (text[0] == 'R' || text[0] == '*')) {
                s.state = 4;
                out.send = Request();
            }
            break;
        case 3:
            ReadCounts(text);
            out.countsWritten = true;
            out.posts.push_back(0);
            if (!s.positionSeen) out.posts.push_back(1);
            s.positionSeen = true;
            if (s.pendingState != -1) {
                if (IsState(s.pendingState)) {
                    s.state = s.pendingState;
                    lastStar.reset();
                }
                s.pendingState = -1;
            }
            break;
        case 4: s.initialAlignDone = true; s.state = 3; out.send = Request(); break;
        case 5: {
            const int32_t star = lastStar.value_or(s.starNumber);
            lastStar.reset();
            s.alignedStars |= star == 0 ? 1u : 2u;
            out.starChecked = star == 0 ? 0 : 1;
            s.state = s.alignedStars == 3u ? 7 : 3;
            out.posts.push_back(0);
            out.send = Request();
            break;
        }
        case 7:
            if (text.empty()) {
                out.send = Request();
                break;
            }
            s.state = 3;
            out.alignmentError = text;
            out.posts.push_back(0);
            out.send = Request();
            break;
        default: break;
        }
        return out;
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
    AlignLinkState state;
    Model model;
    for (size_t step = 0; !in.empty(); ++step) {
        switch (in.Byte() % 6) {
        case 0: Compare(machine.OnIdle(state), model.Idle(), state, model.s, step); break;
        case 1: {
            // One receive as the worker sees it: the last byte dropped, cut at a NUL.
            const std::string received = in.Text(140);
            const std::string text = align::AlignMachine::ReplyText(received.data(), received.size());
            const std::string expected = received.empty() ? "" : received.substr(0, received.size() - 1);
            FUZZ_CHECK(text == expected.substr(0, expected.find('\0')), "ReplyText(\"%s\")",
                       fuzz::Shown(received).c_str());
            Compare(machine.OnReply(state, text), model.Reply(text), state, model.s, step);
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
            // Connect: polling again, no position seen on the new connection.
            state.state = model.s.state = 3;
            state.positionSeen = model.s.positionSeen = false;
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
