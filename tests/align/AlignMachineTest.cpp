#include "align/AlignMachine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using align::AlignLinkState;
using align::AlignMachine;
using align::AlignOutput;

// Parameters that differ from the defaults, so a message built from the wrong field shows.
AlignLinkState Parameters() {
    AlignLinkState s;
    s.azSteps = -4096;
    s.altSteps = 8192;
    s.altReference = 0;
    s.starNumber = 0;
    s.starRaDegrees = 44.565195;  // Acamar
    s.starDecDegrees = -40.304735;
    s.positionSeen = true;
    s.lastAzCount = 11;
    s.lastAltCount = 22;
    return s;
}

TEST(AlignMachine, TransitionTable) {
    const char* kIdle = nullptr;
    const struct {
        const char* what;
        int32_t state;
        const char* reply;  // kIdle: an empty pass
        int32_t pending = -1;
        int32_t starNumber = 0;
        uint32_t alignedStars = 0;
        bool positionSeen = true;
        // expected
        int32_t toState;
        std::string send;
        std::vector<int> posts = {};
        int starChecked = -1;
        std::optional<std::string> error = std::nullopt;
    } cases[] = {
        {.what = "start: idle sends the steps at once", .state = 0, .reply = kIdle, .toState = 1, .send = "R-4096 8192\r"},
        {.what = "start: a reply is ignored", .state = 0, .reply = "12 34", .toState = 0, .send = ""},
        {.what = "steps: idle repeats them", .state = 1, .reply = kIdle, .toState = 1, .send = "R-4096 8192\r"},
        {.what = "steps: any reply starts the alignment", .state = 1, .reply = "?", .toState = 2, .send = "I0 0\r"},
        {.what = "steps: an empty reply too", .state = 1, .reply = "", .toState = 2, .send = "I0 0\r"},
        {.what = "init: idle repeats it", .state = 2, .reply = kIdle, .toState = 2, .send = "I0 0\r"},
        {.what = "init: R moves on", .state = 2, .reply = "R", .toState = 4, .send = "T0\r"},
        {.what = "init: * moves on", .state = 2, .reply = "*", .toState = 4, .send = "T0\r"},
        {.what = "init: only the first character counts", .state = 2, .reply = "Ready 1", .toState = 4, .send = "T0\r"},
        {.what = "init: other text is ignored", .state = 2, .reply = "E1", .toState = 2, .send = ""},
        {.what = "init: leading blank is other text", .state = 2, .reply = " R", .toState = 2, .send = ""},
        {.what = "init: empty reply is ignored", .state = 2, .reply = "", .toState = 2, .send = ""},
        {.what = "poll: idle asks for the counts", .state = 3, .reply = kIdle, .toState = 3, .send = "Q"},
        {.what = "poll: counts refresh the page", .state = 3, .reply = "-7 9", .toState = 3, .send = "", .posts = {0}},
        {.what = "poll: first counts of a connection", .state = 3, .reply = "1 2", .positionSeen = false, .toState = 3,
         .send = "", .posts = {0, 1}},
        {.what = "poll: empty reply still refreshes", .state = 3, .reply = "", .toState = 3, .send = "", .posts = {0}},
        {.what = "poll: takes a queued initial alignment", .state = 3, .reply = "1 2", .pending = 0, .toState = 0,
         .send = "", .posts = {0}},
        {.what = "poll: takes a queued star", .state = 3, .reply = "1 2", .pending = 5, .toState = 5, .send = "",
         .posts = {0}},
        {.what = "poll: an unknown queued state is dropped", .state = 3, .reply = "1 2", .pending = 6, .toState = 3,
         .send = "", .posts = {0}},
        {.what = "reference: idle repeats it", .state = 4, .reply = kIdle, .toState = 4, .send = "T0\r"},
        {.what = "reference: any reply, back to polling", .state = 4, .reply = "", .toState = 3, .send = "Q"},
        {.what = "star: idle sends the star", .state = 5, .reply = kIdle, .toState = 5,
         .send = "A0 44.565195 -40.304735\r"},
        {.what = "star I acknowledged", .state = 5, .reply = "", .toState = 3, .send = "Q", .posts = {0},
         .starChecked = 0},
        {.what = "star II acknowledged", .state = 5, .reply = "ok", .starNumber = 1, .toState = 3, .send = "Q",
         .posts = {0}, .starChecked = 1},
        {.what = "star II after star I: ask the error", .state = 5, .reply = "ok", .starNumber = 1, .alignedStars = 1,
         .toState = 7, .send = "E", .posts = {0}, .starChecked = 1},
        {.what = "star I after star II: ask the error", .state = 5, .reply = "ok", .alignedStars = 2, .toState = 7,
         .send = "E", .posts = {0}, .starChecked = 0},
        {.what = "star I again: no error query", .state = 5, .reply = "ok", .alignedStars = 1, .toState = 3,
         .send = "Q", .posts = {0}, .starChecked = 0},
        {.what = "error: idle asks again", .state = 7, .reply = kIdle, .toState = 7, .send = "E"},
        {.what = "error: empty reply asks again", .state = 7, .reply = "", .toState = 7, .send = "E"},
        {.what = "error: the text is the error", .state = 7, .reply = "0.0123", .toState = 3, .send = "Q",
         .posts = {0}, .error = "0.0123"},
        {.what = "no state 6: idle", .state = 6, .reply = kIdle, .toState = 6, .send = ""},
        {.what = "no state 6: reply", .state = 6, .reply = "1 2", .toState = 6, .send = ""},
        {.what = "unknown state: reply", .state = -5, .reply = "1 2", .toState = -5, .send = ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AlignLinkState s = Parameters();
        s.state = c.state;
        s.pendingState = c.pending;
        s.starNumber = c.starNumber;
        s.alignedStars = c.alignedStars;
        s.positionSeen = c.positionSeen;
        AlignMachine machine;
        AlignOutput out = c.reply ? machine.OnReply(s, c.reply) : machine.OnIdle(s);
        EXPECT_EQ(s.state, c.toState);
        EXPECT_EQ(out.send, c.send);
        EXPECT_EQ(out.posts, c.posts);
        EXPECT_EQ(out.starChecked, c.starChecked);
        EXPECT_EQ(out.alignmentError, c.error);
        // Only a position reply writes the counts, and it always takes the queued request.
        EXPECT_EQ(out.countsWritten, c.state == 3 && c.reply);
        EXPECT_EQ(s.pendingState, c.state == 3 && c.reply ? -1 : c.pending);
        if (c.state == 3 && c.reply) {
            EXPECT_TRUE(s.positionSeen);
        }
        EXPECT_EQ(s.initialAlignDone, c.state == 4 && c.reply);
        uint32_t marked = c.starChecked < 0 ? 0u : 1u << c.starChecked;
        EXPECT_EQ(s.alignedStars, c.alignedStars | marked);
    }
}

TEST(AlignMachine, ReplyTextDropsTheLastByteAndEndsAtNul) {
    const struct {
        std::string received;
        std::string text;
    } cases[] = {
        {"12 34\r", "12 34"},
        {"*\r", "*"},
        {"\r", ""},          // one byte: empty text
        {"12 3", "12 "},     // the first half of a split reply loses its own last byte
        {std::string("ab\0cd\r", 6), "ab"},
        {std::string("\0\r", 2), ""},
        {std::string(127, 'x'), std::string(126, 'x')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AlignMachine::ReplyText(c.received.data(), c.received.size()), c.text) << c.received;
    EXPECT_EQ(AlignMachine::ReplyText(nullptr, 0), "");
}

TEST(AlignMachine, PositionRepliesKeepCountsThatDoNotParse) {
    const struct {
        const char* reply;
        int32_t az, alt;
    } cases[] = {
        {"12 34", 12, 34},
        {"  -5\t+7", -5, 7},
        {"\r\n8\n9", 8, 9},
        {"100-200", 100, -200},                 // the blank between the numbers may be missing
        {"2147483647 -2147483648", 2147483647, -2147483647 - 1},
        {"12", 12, -2},                          // no second number
        {"12,34", 12, -2},
        {"0x10 5", 0, -2},
        {"", -1, -2},
        {"abc 5", -1, -2},                       // the second number is read only after the first
        {"+-5 6", -1, -2},
        {"- 5 6", -1, -2},
        {"2147483648 5", -1, -2},                // out of range is no number
        {"-2147483649 5", -1, -2},
        {"99999999999999999999999 5", -1, -2},
        {"5 4294967296", 5, -2},
    };
    for (const auto& c : cases) {
        int32_t az = -1, alt = -2;
        AlignMachine::ParsePosition(c.reply, az, alt);
        EXPECT_EQ(az, c.az) << '"' << c.reply << '"';
        EXPECT_EQ(alt, c.alt) << '"' << c.reply << '"';
    }

    // Through the machine: the last counts stay, and the page is still told.
    AlignLinkState s;
    AlignMachine machine;
    machine.OnReply(s, "1500 -300");
    AlignOutput out = machine.OnReply(s, "garbage");
    EXPECT_TRUE(out.countsWritten);
    EXPECT_EQ(out.posts, std::vector<int>{0});
    EXPECT_EQ(s.lastAzCount, 1500);
    EXPECT_EQ(s.lastAltCount, -300);
}

TEST(AlignMachine, SecondAlignPressBeforeTheNextPositionSendsOneStarMessage) {
    AlignLinkState s = Parameters();
    AlignMachine machine;
    // Align I twice, the second time on another star: each press writes its parameters, then queues.
    s.starNumber = 0, s.starRaDegrees = 1.5, s.starDecDegrees = 2.5, s.pendingState = 5;
    s.starNumber = 0, s.starRaDegrees = 101.287264, s.starDecDegrees = -16.716031, s.pendingState = 5;

    EXPECT_EQ(machine.OnReply(s, "0 0").send, "");
    EXPECT_EQ(s.state, 5);
    EXPECT_EQ(machine.OnIdle(s).send, "A0 101.287264 -16.716031\r");
    EXPECT_EQ(machine.OnReply(s, "").send, "Q");
    EXPECT_EQ(machine.OnReply(s, "0 0").send, "");
    EXPECT_EQ(machine.OnIdle(s).send, "Q");  // the second press left nothing queued
}

TEST(AlignMachine, TheAnswerMarksTheStarOfTheLastStarMessageSent) {
    AlignLinkState s = Parameters();
    AlignMachine machine;
    s.state = 5;
    EXPECT_EQ(machine.OnIdle(s).send, "A0 44.565195 -40.304735\r");
    // Align II pressed while the unit has not answered star I yet.
    s.starNumber = 1, s.starRaDegrees = 37.954772, s.starDecDegrees = 89.264103, s.pendingState = 5;
    AlignOutput out = machine.OnReply(s, "");
    EXPECT_EQ(out.starChecked, 0);
    EXPECT_EQ(s.alignedStars, 1u);
    EXPECT_EQ(s.state, 3);

    // The queued star II goes out at the next position, and its answer completes the pair.
    machine.OnReply(s, "5 5");
    EXPECT_EQ(machine.OnIdle(s).send, "A1 37.954772 89.264103\r");
    out = machine.OnReply(s, "");
    EXPECT_EQ(out.starChecked, 1);
    EXPECT_EQ(out.send, "E");
    EXPECT_EQ(s.alignedStars, 3u);
}

TEST(AlignMachine, InitialAlignmentRunsThroughToPolling) {
    AlignLinkState s = Parameters();
    s.azSteps = 10000, s.altSteps = -10000, s.altReference = 90;
    s.pendingState = 0;
    AlignMachine machine;
    const struct {
        const char* reply;  // nullptr: empty pass
        const char* send;
        int32_t state;
    } steps[] = {
        {"0 0", "", 0},
        {nullptr, "R10000 -10000\r", 1},
        {nullptr, "R10000 -10000\r", 1},
        {"ok", "I0 0\r", 2},
        {"busy", "", 2},
        {nullptr, "I0 0\r", 2},
        {"*", "T90\r", 4},
        {"", "Q", 3},
        {"3 4", "", 3},
    };
    for (const auto& step : steps) {
        AlignOutput out = step.reply ? machine.OnReply(s, step.reply) : machine.OnIdle(s);
        EXPECT_EQ(out.send, step.send) << (step.reply ? step.reply : "(idle)");
        EXPECT_EQ(s.state, step.state) << (step.reply ? step.reply : "(idle)");
    }
    EXPECT_TRUE(s.initialAlignDone);
}

}  // namespace
