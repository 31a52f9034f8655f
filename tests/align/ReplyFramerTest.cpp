/*
 * Checks that ReplyFramer cuts replies out of byte chunks however they are split. A CR or LF ends
 * a reply, and a CR followed by an LF counts once, even across chunks. A NUL ends the text, and
 * text past kMaxText is cut, with the rest skipped up to the terminator. Replies reach the caller
 * only through the callback given to Feed, so each test collects them in a vector.
 */
#include "align/ReplyFramer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(ReplyFramer, RepliesAreLinesWhateverTheReceivesLookLike) {
    const struct {
        const char* what;
        std::vector<std::string> receives;
        std::vector<std::string> replies;
    } cases[] = {
        {"one reply", {"12 34\r"}, {"12 34"}},
        {"LF ends a reply too", {"12 34\n"}, {"12 34"}},
        {"only the terminator: an empty reply", {"\r"}, {""}},
        {"split in two", {"12 3", "4\r"}, {"12 34"}},
        {"split byte by byte", {"*", "\r"}, {"*"}},
        {"two in one receive", {"1 2\r3 4\r"}, {"1 2", "3 4"}},
        {"the head of the next one stays", {"1 2\r3 ", "4\r"}, {"1 2", "3 4"}},
        {"CR LF is one terminator", {"OK\r\n"}, {"OK"}},
        {"also when the LF comes later", {"OK\r", "\nOK\r"}, {"OK", "OK"}},
        {"LF CR is two", {"a\n\r"}, {"a", ""}},
        {"two CRs are two", {"\r\r"}, {"", ""}},
        {"the text ends at a NUL", {std::string("ab\0cd\r", 6)}, {"ab"}},
        {"a NUL alone", {std::string("\0\r", 2)}, {""}},
        {"no terminator yet: nothing", {"12 34"}, {}},
        {"over-long: cut, the rest skipped", {std::string(300, 'x'), "y\rOK\r"},
         {std::string(align::ReplyFramer::kMaxText, 'x'), "OK"}},
    };
    for (const auto& c : cases) {
        // A fresh framer for each case, so a partial reply left by one case cannot run into the
        // next.
        align::ReplyFramer framer;
        std::vector<std::string> replies;
        for (const std::string& bytes : c.receives)
            framer.Feed(bytes, [&](std::string_view text) { replies.emplace_back(text); });
        EXPECT_EQ(replies, c.replies) << c.what;
    }
}

TEST(ReplyFramer, ResetDropsAReplyInProgress) {
    align::ReplyFramer framer;
    std::vector<std::string> replies;
    const auto collect = [&](std::string_view text) { replies.emplace_back(text); };
    framer.Feed("12 3", collect);
    // Without Reset the kept "12 3" would lead the next bytes, and the reply would read "12 3OK".
    framer.Reset();
    framer.Feed("OK\r", collect);
    EXPECT_EQ(replies, std::vector<std::string>{"OK"});
}

}  // namespace
