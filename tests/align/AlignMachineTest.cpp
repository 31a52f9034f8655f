/*
 * Checks the alignment state machine, which turns idle turns and text replies from the unit into a
 * message to send, page posts, star marks and an alignment error, while rewriting one shared
 * AlignLinkState. A table test pins down each state's idle action and how it handles a reply.
 * Other tests cover how counts are parsed, queued star requests, which A message an answer belongs
 * to, and a cap on unanswered requests. The conversation test feeds raw bytes through ReplyFramer,
 * which cuts them into replies at carriage returns. It checks that only the answer to the request
 * currently owed moves the sequence on, while late answers to repeated requests are used up and
 * ignored.
 */
#include "align/AlignMachine.h"
#include "align/ReplyFramer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using align::AlignLinkState;
using align::AlignMachine;
using align::AlignOutput;

// Parameters that differ from the defaults, so a message built from the wrong field shows.
AlignLinkState Parameters() {
    AlignLinkState s;
    // With these two step counts the R message expected below is "R-4096 8192\r".
    s.azSteps = -4096;
    s.altSteps = 8192;
    s.altReference = 0;
    s.starNumber = 0;
    // The A message writes these two angles with six decimals, as in kA0 "A0 44.565195
    // -40.304735\r".
    s.starRaDegrees = 44.565195;  // Acamar
    s.starDecDegrees = -40.304735;
    // With positionSeen already true, a counts answer posts only 0. The "first counts of a
    // connection" row clears it and expects posts 0 and 1.
    s.positionSeen = true;
    s.lastAzCount = 11;
    s.lastAltCount = 22;
    return s;
}

// Each row starts from Parameters() with one state. It sends that state's request with an idle
// turn, then delivers one reply or a single idle turn. It then checks the new state, the message,
// the posts, the marked star, the error and how the reply was classified.
TEST(AlignMachine, TransitionTable) {
    const char* kIdle = nullptr;
    const struct {
        const char* what;
        int32_t state;
        // A null reply makes the row test the idle action alone, so the reply kind is not checked.
        const char* reply;  // kIdle: the idle action
        // -1 means nothing is queued. A queued 0 or 5 is taken by the next counts answer, and an
        // unknown value such as 6 is dropped.
        int32_t pending = -1;
        int32_t starNumber = 0;
        uint32_t alignedStars = 0;
        bool positionSeen = true;
        // When false, the reply arrives with no request owed, so the machine classifies it as
        // Unasked and changes nothing.
        bool asked = true;  // the state's request went out in this turn before the reply
        // expected
        int32_t toState;
        std::string send;
        // 0 is posted on each counts, star or error answer. 1 is posted as well only when
        // positionSeen was false.
        std::vector<int> posts = {};
        // -1 means no star was marked. Otherwise this is the star whose bit the answer sets in
        // alignedStars.
        int starChecked = -1;
        std::optional<std::string> error = std::nullopt;
        align::ReplyKind kind = align::ReplyKind::Answer;
    } cases[] = {
        {.what = "start: idle sends the steps at once", .state = 0, .reply = kIdle, .toState = 1, .send = "R-4096 8192\r"},
        {.what = "start: a reply is ignored", .state = 0, .reply = "12 34", .asked = false, .toState = 0, .send = "",
         .kind = align::ReplyKind::Unasked},
        {.what = "poll: a reply nobody asked for is ignored", .state = 3, .reply = "12 34", .pending = 5,
         .asked = false, .toState = 3, .send = "", .kind = align::ReplyKind::Unasked},
        {.what = "star: a reply nobody asked for is no acknowledgement", .state = 5, .reply = "OK", .asked = false,
         .toState = 5, .send = "", .kind = align::ReplyKind::Unasked},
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
        {.what = "no state 6: reply", .state = 6, .reply = "1 2", .toState = 6, .send = "",
         .kind = align::ReplyKind::Unasked},
        {.what = "unknown state: reply", .state = -5, .reply = "1 2", .toState = -5, .send = "",
         .kind = align::ReplyKind::Unasked},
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
        // The preceding idle turn makes the machine owe an answer. In state 6 and the unknown
        // state -5 that turn sends nothing, so their replies stay Unasked even with asked set.
        if (c.reply && c.asked) machine.OnIdle(s);
        AlignOutput out = c.reply ? machine.OnReply(s, c.reply) : machine.OnIdle(s);
        EXPECT_EQ(s.state, c.toState);
        EXPECT_EQ(out.send, c.send);
        EXPECT_EQ(out.posts, c.posts);
        EXPECT_EQ(out.starChecked, c.starChecked);
        EXPECT_EQ(out.alignmentError, c.error);
        if (c.reply) {
            EXPECT_EQ(out.reply, c.kind);
        }
        // Only the answer to a "Q" writes the counts, and it always takes the queued request.
        const bool position = c.state == 3 && c.reply && c.kind == align::ReplyKind::Answer;
        EXPECT_EQ(out.countsWritten, position);
        // Every counts answer clears pendingState to -1, whether it took the queued state, dropped
        // it or found nothing queued.
        EXPECT_EQ(s.pendingState, position ? -1 : c.pending);
        if (position) {
            EXPECT_TRUE(s.positionSeen);
        }
        // Only the answer in state 4, the reply to the T message, sets initialAlignDone.
        EXPECT_EQ(s.initialAlignDone, c.state == 4 && c.reply && c.kind == align::ReplyKind::Answer);
        uint32_t marked = c.starChecked < 0 ? 0u : 1u << c.starChecked;
        EXPECT_EQ(s.alignedStars, c.alignedStars | marked);
    }
}

// ParsePosition reads two signed 32-bit decimals after skipping whitespace. The second is read
// only if the first parsed. A value that fails to parse, or lies outside the 32-bit range, leaves
// its output unwritten. So "0x10 5" reads 0 and then stops at "x", and "100-200" splits into 100
// and -200 because the minus starts the second number.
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
        // The sentinels -1 and -2 show which output was written. For example, "12" expects az 12
        // with alt still -2.
        int32_t az = -1, alt = -2;
        AlignMachine::ParsePosition(c.reply, az, alt);
        EXPECT_EQ(az, c.az) << '"' << c.reply << '"';
        EXPECT_EQ(alt, c.alt) << '"' << c.reply << '"';
    }

    // Through the machine: the last counts stay, and the page is still told.
    AlignLinkState s;
    AlignMachine machine;
    // A default AlignLinkState polls, so this idle turn sends Q and the next reply is its answer.
    machine.OnIdle(s);
    machine.OnReply(s, "1500 -300");
    machine.OnIdle(s);
    // "garbage" fails the first number, so neither count is written. It still counts as the Q
    // answer and posts 0.
    AlignOutput out = machine.OnReply(s, "garbage");
    EXPECT_TRUE(out.countsWritten);
    EXPECT_EQ(out.posts, std::vector<int>{0});
    EXPECT_EQ(s.lastAzCount, 1500);
    EXPECT_EQ(s.lastAltCount, -300);
}

// Two presses before the next counts answer overwrite the star fields and set the same pending
// state 5 twice. Only one A message goes out, carrying the values written last.
TEST(AlignMachine, SecondAlignPressBeforeTheNextPositionSendsOneStarMessage) {
    AlignLinkState s = Parameters();
    AlignMachine machine;
    // Align I twice, the second time on another star: each press writes its parameters, then queues.
    s.starNumber = 0, s.starRaDegrees = 1.5, s.starDecDegrees = 2.5, s.pendingState = 5;
    // This overwrites the values from the first press, so 1.5 and 2.5 are never sent.
    s.starNumber = 0, s.starRaDegrees = 101.287264, s.starDecDegrees = -16.716031, s.pendingState = 5;

    EXPECT_EQ(machine.OnIdle(s).send, "Q");
    // The counts answer takes the queued 5 and sends nothing in that turn. The A message waits for
    // the next idle turn.
    EXPECT_EQ(machine.OnReply(s, "0 0").send, "");
    EXPECT_EQ(s.state, 5);
    EXPECT_EQ(machine.OnIdle(s).send, "A0 101.287264 -16.716031\r");
    // Any reply, even an empty one, acknowledges the A message. The machine returns to polling and
    // sends Q in the same turn.
    EXPECT_EQ(machine.OnReply(s, "").send, "Q");
    EXPECT_EQ(machine.OnReply(s, "0 0").send, "");
    EXPECT_EQ(machine.OnIdle(s).send, "Q");  // the second press left nothing queued
}

// The star marked on acknowledgement is the one in the A message that went out, not whatever
// starNumber holds when the answer arrives.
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
    // Both bits are now set (1 | 2 = 3), which is why E went out.
    EXPECT_EQ(s.alignedStars, 3u);
}

// A conversation with the unit: the machine's idle actions and the bytes the unit sends, cut into
// replies as the worker does.
struct Step {
    bool idle;
    std::string bytes;
};
Step Idle() { return {true, {}}; }
Step Bytes(std::string bytes) { return {false, std::move(bytes)}; }

// These are the messages Parameters() produces. kA1 keeps star I's angles because the cases below
// change only starNumber.
const std::string kQ = "Q";
const std::string kE = "E";
const std::string kR = "R-4096 8192\r";
const std::string kI = "I0 0\r";
const std::string kT = "T0\r";
const std::string kA0 = "A0 44.565195 -40.304735\r";
const std::string kA1 = "A1 44.565195 -40.304735\r";

// Only the answer to a request of the current step acknowledges it: not a reply that came before the
// request went out, not a late answer to an earlier (repeated) request, not the rest of a split one.
TEST(AlignMachine, OnlyTheAnswerToTheRequestItselfMovesTheSequenceOn) {
    const struct {
        const char* what;
        int32_t state;
        int32_t pending;
        int32_t starNumber;
        uint32_t alignedStars;
        std::vector<Step> steps;
        // expected
        std::vector<std::string> sent;
        // The order of starChecked values seen across all outputs, one entry per acknowledged A
        // message.
        std::vector<int> ticks;  // stars acknowledged, in order
        int32_t toState;
        bool initialAlignDone = false;
        std::optional<std::string> error = std::nullopt;
    } cases[] = {
        {"the A message's answer ticks the star", 3, 5, 0, 0,
         {Idle(), Bytes("1 2\r"), Idle(), Bytes("OK\r")}, {kQ, kA0, kQ}, {0}, 3},
        {"a reply before the A message went out ticks nothing", 3, 5, 0, 0,
         {Idle(), Bytes("1 2\r"), Bytes("OK\r"), Idle()}, {kQ, kA0}, {}, 5},
        {"a late answer to a repeated Q after the A message ticks nothing", 3, 5, 0, 0,
         {Idle(), Idle(), Bytes("1 2\r"), Idle(), Bytes("3 4\r")}, {kQ, kQ, kA0}, {}, 5},
        {"after the late answer, the A message's own answer ticks", 3, 5, 0, 0,
         {Idle(), Idle(), Bytes("1 2\r"), Idle(), Bytes("3 4\r"), Bytes("OK\r")}, {kQ, kQ, kA0, kQ}, {0}, 3},
        {"a position reply split around the A message ticks nothing", 3, 5, 0, 0,
         {Idle(), Idle(), Bytes("1 2\r3 "), Idle(), Bytes("4\r")}, {kQ, kQ, kA0}, {}, 5},
        {"an answer split in two ticks once", 3, 5, 0, 0,
         {Idle(), Idle(), Bytes("1 2\r3 "), Idle(), Bytes("4\rO"), Bytes("K\r")}, {kQ, kQ, kA0, kQ}, {0}, 3},
        {"an A message never answered goes out again and ticks nothing", 3, 5, 0, 0,
         {Idle(), Bytes("1 2\r"), Idle(), Idle(), Idle()}, {kQ, kA0, kA0, kA0}, {}, 5},
        {"a Q the unit dropped: the first answer is late, the repeat's answer ticks", 3, 5, 0, 0,
         {Idle(), Idle(), Bytes("1 2\r"), Idle(), Bytes("OK\r"), Idle(), Bytes("OK\r")},
         {kQ, kQ, kA0, kA0, kQ}, {0}, 3},
        {"a late answer to a repeated Q is not the R message's answer", 3, 0, 0, 0,
         {Idle(), Idle(), Bytes("1 2\r"), Idle(), Bytes("3 4\r")}, {kQ, kQ, kR}, {}, 1},
        {"a position reply split around the R message", 3, 0, 0, 0,
         {Idle(), Idle(), Bytes("1 2\r3"), Idle(), Bytes(" 4\r"), Bytes("OK\r")}, {kQ, kQ, kR, kI}, {}, 2},
        {"a late answer to a repeated R is not the I message's answer", 1, -1, 0, 0,
         {Idle(), Idle(), Bytes("OK\r"), Bytes("R\r")}, {kR, kR, kI}, {}, 2},
        {"then the I message's own answer", 1, -1, 0, 0,
         {Idle(), Idle(), Bytes("OK\r"), Bytes("R\r"), Bytes("*\r")}, {kR, kR, kI, kT}, {}, 4},
        {"a late answer to a repeated I is not the T message's answer", 2, -1, 0, 0,
         {Idle(), Idle(), Bytes("*\r"), Bytes("*\r")}, {kI, kI, kT}, {}, 4},
        {"then the T message's own answer", 2, -1, 0, 0,
         {Idle(), Idle(), Bytes("*\r"), Bytes("*\r"), Bytes("OK\r")}, {kI, kI, kT, kQ}, {}, 3, true},
        {"a late answer to a repeated A message is not the error", 5, -1, 1, 1,
         {Idle(), Idle(), Bytes("OK\r"), Bytes("OK\r")}, {kA1, kA1, kE}, {1}, 7},
        {"then the E message's own answer", 5, -1, 1, 1,
         {Idle(), Idle(), Bytes("OK\r"), Bytes("OK\r"), Bytes("1.5'\r")}, {kA1, kA1, kE, kQ}, {1}, 3, false,
         "1.5'"},
        {"an error text split in two", 7, -1, 0, 3,
         {Idle(), Bytes("1."), Bytes("5'\r")}, {kE, kQ}, {}, 3, false, "1.5'"},
        {"a whole initial alignment with a unit that is slow to start", 3, 0, 0, 0,
         {Idle(), Bytes("0 0\r"), Idle(), Idle(), Bytes("ok\r"), Bytes("busy\r"), Idle(), Bytes("*\r"), Bytes("\r"),
          Bytes("\r"), Bytes("3 4\r")},
         {kQ, kR, kR, kI, kI, kT, kQ}, {}, 3, true},
    };
    // The machine and the framer both start fresh for each case, so no owed requests or partial
    // bytes carry over between cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AlignLinkState s = Parameters();
        s.state = c.state;
        s.pendingState = c.pending;
        s.starNumber = c.starNumber;
        s.alignedStars = c.alignedStars;
        AlignMachine machine;
        align::ReplyFramer framer;
        std::vector<std::string> sent;
        std::vector<int> ticks;
        std::optional<std::string> error;
        // Empty sends are not recorded, and only the most recent alignment error is kept.
        const auto record = [&](const AlignOutput& out) {
            if (!out.send.empty()) sent.push_back(out.send);
            if (out.starChecked >= 0) ticks.push_back(out.starChecked);
            if (out.alignmentError) error = out.alignmentError;
        };
        for (const Step& step : c.steps) {
            if (step.idle) {
                record(machine.OnIdle(s));
            } else {
                // Each complete reply goes straight to OnReply in order. A partial tail such as "3
                // " waits for the next bytes, and a lone "\r" yields an empty reply. In the last
                // case those empty replies first use up the second I's answer and then answer T.
                framer.Feed(step.bytes, [&](std::string_view text) { record(machine.OnReply(s, text)); });
            }
        }
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(ticks, c.ticks);
        EXPECT_EQ(s.state, c.toState);
        EXPECT_EQ(s.initialAlignDone, c.initialAlignDone);
        EXPECT_EQ(error, c.error);
    }
}

// While kMaxOwed requests are unanswered, idle turns send nothing. Each answer frees room for one
// more request.
TEST(AlignMachine, AUnitFarBehindIsNotAskedAgainUntilItAnswers) {
    AlignLinkState s = Parameters();
    AlignMachine machine;
    size_t sent = 0;
    for (size_t i = 0; i < AlignMachine::kMaxOwed + 50; ++i)
        if (!machine.OnIdle(s).send.empty()) ++sent;
    EXPECT_EQ(sent, AlignMachine::kMaxOwed);
    // This answers the oldest of the owed Q messages, so it still writes counts.
    EXPECT_TRUE(machine.OnReply(s, "1 2").countsWritten);
    EXPECT_EQ(machine.OnIdle(s).send, "Q") << "room for one more";

    machine.Reset();  // a new connection owes nothing
    EXPECT_EQ(machine.owed(), 0u);
    // With nothing owed after Reset, even a well-formed counts reply is Unasked.
    EXPECT_EQ(machine.OnReply(s, "5 6").reply, align::ReplyKind::Unasked);
}

}  // namespace
