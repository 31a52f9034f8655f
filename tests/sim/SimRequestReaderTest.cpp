// How the stand-in unit splits what clients send into requests, and how its log keeps to a rate:
// pure classes, fed bytes and times, no sockets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/AlignRequestReader.h"
#include "sim/ConfigRequestReader.h"
#include "sim/LogLimiter.h"

using namespace std::chrono_literals;

namespace {

using Receives = std::vector<std::string>;
using Items = std::vector<std::string>;

// Builds the string with an explicit size so that embedded NULs are kept; constructing from the
// pointer alone would stop at the first NUL.
std::string Nuls(const char* text, size_t size) { return std::string(text, size); }

// Items of each receive, as "request bytes" or "<too long>".
Items SplitConfig(const Receives& receives) {
    // A single reader lasts across all receives, so a request split over several receives is
    // joined. Next takes bytes from `data` and returns nothing when it needs more. After each
    // receive, `data` must be empty: every byte is either consumed or held by the reader.
    sim::ConfigRequestReader reader;
    Items items;
    for (const std::string& r : receives) {
        std::string_view data = r;
        while (auto item = reader.Next(data))
            items.push_back(item->kind == sim::ConfigRequestReader::Item::TooLong ? "<too long>" : item->bytes);
        EXPECT_TRUE(data.empty());
    }
    return items;
}

TEST(SimConfigRequestReader, SplitsLinesAsTheUnitReadsThem) {
    // The longest accepted request is 127 bytes: `fits` plus its CR. `over` plus CR makes 128 and
    // is reported as one "<too long>" item, after which reading resumes at the next request. Ten
    // thousand unended bytes also give just one item.
    const std::string fits(126, 'a'), over(127, 'a');
    struct Case {
        const char* name;
        Receives receives;
        Items items;
    };
    const Case cases[] = {
        {"CR", {"get A\r"}, {"get A\r"}},
        {"LF", {"get A\n"}, {"get A\n"}},
        {"CR LF in one receive", {"get A\r\nget B\r"}, {"get A\r\n", "get B\r"}},
        {"LF of a CR LF in the next receive", {"get A\r", "\nget B\n"}, {"get A\r", "get B\n"}},
        {"LF after LF is an empty line", {"get A\n\n"}, {"get A\n", "\n"}},
        {"CR after CR is an empty line", {"\r\r"}, {"\r", "\r"}},
        {"NULs between requests", {Nuls("\0\0get A\r\0get B\r\0", 17)}, {"get A\r", "get B\r"}},
        {"a NUL inside a request stays", {Nuls("ge\0t\r", 5)}, {Nuls("ge\0t\r", 5)}},
        {"a request split over receives", {"ge", "t A", "\r"}, {"get A\r"}},
        {"the longest request that fits", {fits + "\r"}, {fits + "\r"}},
        {"one byte more", {over + "\rget B\r"}, {"<too long>", "get B\r"}},
        {"too long, ended by CR LF", {over + "\r\nget B\r"}, {"<too long>", "get B\r"}},
        {"too long, LF of its CR LF in the next receive", {over + "\r", "\nget B\r"}, {"<too long>", "get B\r"}},
        {"too long over several receives", {std::string(100, 'a'), std::string(100, 'a'), "a\rget B\r"},
         {"<too long>", "get B\r"}},
        {"too long without an end, reported once", {std::string(5000, 'a'), std::string(5000, 'a')}, {"<too long>"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitConfig(c.receives), c.items) << c.name;
}

Items SplitAlign(const Receives& receives) {
    sim::AlignRequestReader reader;
    Items items;
    for (const std::string& r : receives) {
        // Marks the start of a receive, which lets junk be answered again: at most one junk item
        // per receive, as the "xy", "z" case shows.
        reader.BeginReceive();
        std::string_view data = r;
        while (auto item = reader.Next(data)) {
            switch (item->kind) {
            case sim::AlignRequestReader::Item::Request: items.push_back(item->bytes); break;
            case sim::AlignRequestReader::Item::Junk: items.push_back("junk " + item->bytes); break;
            case sim::AlignRequestReader::Item::TooLong: items.push_back("too long " + item->bytes); break;
            }
        }
        EXPECT_TRUE(data.empty());
    }
    return items;
}

TEST(SimAlignRequestReader, SplitsRequestsAndAnswersJunkOncePerReceive) {
    // `fits` is R plus 125 digits, 126 bytes before its CR; `over` is 127. A TooLong item carries
    // the first 126 bytes of the line. Across receives, that is 101 bytes from the first receive
    // plus 25 from the second. A Junk item carries only the first junk byte of its receive.
    const std::string fits = "R" + std::string(125, '1'), over = "R" + std::string(126, '1');
    struct Case {
        const char* name;
        Receives receives;
        Items items;
    };
    const Case cases[] = {
        {"single-byte requests", {"QEQ"}, {"Q", "E", "Q"}},
        {"line requests", {"R10000 10000\rI0 0\rT90\rA0 44.565195 -40.304735\r"},
         {"R10000 10000\r", "I0 0\r", "T90\r", "A0 44.565195 -40.304735\r"}},
        {"a line ended by LF", {"T90\n"}, {"T90\n"}},
        {"a line split over receives", {"T9", "0\r"}, {"T90\r"}},
        {"separators between requests", {Nuls("\r\n\0 Q \0E", 8)}, {"Q", "E"}},
        {"junk is answered once per receive", {"xyz#?!"}, {"junk x"}},
        {"requests among junk are still answered", {"xyQzzE"}, {"junk x", "Q", "E"}},
        {"each receive may have its own junk answer", {"xy", "z", "Q"}, {"junk x", "junk z", "Q"}},
        {"junk after a line's start belongs to the line", {"A0 xyz\r"}, {"A0 xyz\r"}},
        {"the longest line that fits", {fits + "\rQ"}, {fits + "\r", "Q"}},
        {"one byte more", {over + "\rQ"}, {"too long " + over.substr(0, 126), "Q"}},
        {"too long without an end, reported once", {"R" + std::string(5000, '1'), std::string(5000, '2'), "3\rQ"},
         {"too long R" + std::string(125, '1'), "Q"}},
        {"too long across receives", {"R" + std::string(100, '1'), std::string(100, '2') + "\rE"},
         {"too long R" + std::string(100, '1') + std::string(25, '2'), "E"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitAlign(c.receives), c.items) << c.name;
}

TEST(SimLogLimiter, LetsABurstThroughThenASteadyRateAndCountsTheRest) {
    using Clock = sim::LogLimiter::Clock;
    // Every step time is an offset from the clock's zero point, so the test does not depend on the
    // real time.
    const Clock::time_point t0{};
    struct Step {
        Clock::duration at;
        bool allowed;
        uint64_t leftOutBefore;  // reported with an allowed line
    };
    // Burst of 3, then 2 lines per second.
    const Step steps[] = {
        {0ms, true, 0},    {0ms, true, 0},    {0ms, true, 0},    {0ms, false, 0},  {100ms, false, 0},
        {600ms, true, 2},  {610ms, false, 0}, {1200ms, true, 1}, {10s, true, 0},  {10s, true, 0},
        {10s, true, 0},    {10s, false, 0},
    };
    // Burst 3, rate 2 per second, so one line comes back every 500 ms. At 0 ms three lines pass
    // and the fourth is refused; at 100 ms another is refused. At 600 ms a line passes and reports
    // those 2 refusals. The refusal at 610 ms is reported at 1200 ms. By 10 s the burst has
    // refilled, so three pass and the fourth is counted.
    sim::LogLimiter limiter(3, 2);
    for (size_t i = 0; i < std::size(steps); ++i) {
        // Preset to 99 so the check shows that Allow writes the count whenever it lets a line
        // through.
        uint64_t leftOut = 99;
        EXPECT_EQ(limiter.Allow(t0 + steps[i].at, &leftOut), steps[i].allowed) << "step " << i;
        if (steps[i].allowed) {
            EXPECT_EQ(leftOut, steps[i].leftOutBefore) << "step " << i;
        }
    }
    // The last refusal came after the last allowed line, so it is still pending here; taking it
    // resets the count to 0.
    EXPECT_EQ(limiter.TakeLeftOut(), 1u);
    EXPECT_EQ(limiter.TakeLeftOut(), 0u);
}

}  // namespace
