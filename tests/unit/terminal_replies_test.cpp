// The terminal's replies taken out of the bytes read, by table: what is left, what they
// said, and where a reply cut off begins.
#include "terminal/terminal_replies.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A row that gives only name, bytes and left expects no position report and a style of -1, which
// is what these defaults stand for.
struct RemovalCase {
    const char* name;
    std::string bytes;
    std::string left;
    int reports = 0; // position reports taken
    // The numbers of the last report taken: in two_positions 1;1 comes first, and 24 and 80 are
    // expected.
    int row = 0, col = 0;
    int style = -1; // the cursor style reported
};

class RemoveReplies : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(RemoveReplies, LeavesTheKeysAndNotesWhatTheRepliesSay) {
    const RemovalCase& c = GetParam();
    // The record is global and remove_terminal_replies adds to it, so it starts empty here; the
    // counts and the style of -1 are checked as absolute values.
    terminal_replies = TerminalReplies{};
    std::string bytes = c.bytes;
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    // The removal works in place and returns how many bytes are left. Cutting the string to that
    // length drops the stale tail before the comparison. There is no mark to move, hence the null
    // pointer.
    bytes.resize(remove_terminal_replies(data, bytes.size(), nullptr));
    EXPECT_EQ(bytes, c.left);
    EXPECT_EQ(terminal_replies.reports, c.reports);
    if (c.reports > 0) {
        EXPECT_EQ(terminal_replies.report_row, c.row);
        EXPECT_EQ(terminal_replies.report_col, c.col);
    }
    EXPECT_EQ(terminal_replies.cursor_style, c.style);
}

INSTANTIATE_TEST_SUITE_P(
    TerminalReplies, RemoveReplies,
    ::testing::Values(
        RemovalCase{"position", "\x1b[25;3R", "", 1, 25, 3},
        RemovalCase{"position_between_keys", "a\x1b[1;2Rb", "ab", 1, 1, 2},
        RemovalCase{"two_positions", "\x1b[1;1R\x1b[24;80R", "", 2, 24, 80},
        RemovalCase{"five_digits", "\x1b[12345;99999R", "", 1, 12345, 99999},
        RemovalCase{"six_digits_is_none", "\x1b[123456;1R", "\x1b[123456;1R"},
        RemovalCase{"one_number_is_a_key", "\x1b[2R", "\x1b[2R"},
        RemovalCase{"three_numbers_is_none", "\x1b[1;2;3R", "\x1b[1;2;3R"},
        RemovalCase{"ctrl_up_stays", "\x1b[1;5A", "\x1b[1;5A"},
        RemovalCase{"f5_stays", "\x1b[15~", "\x1b[15~"},
        RemovalCase{"style", "\x1bP1$r2 q\x1b\\", "", 0, 0, 0, 2},
        RemovalCase{"style_of_an_older_terminal", "\x1bP0$r4 q\x1b\\", "", 0, 0, 0, 4},
        RemovalCase{"not_answered", "\x1bP0$r\x1b\\", ""},
        RemovalCase{"another_status", "\x1bP1$r0m\x1b\\x", "x"},
        RemovalCase{"style_without_space", "\x1bP1$r2q\x1b\\", ""},
        RemovalCase{"style_and_position_and_keys", "q\x1bP1$r6 q\x1b\\\x1b[3;4Rq", "qq", 1, 3, 4,
                    6},
        RemovalCase{"control_string_broken_off", "\x1bP1$r\x1b[A", "\x1bP1$r\x1b[A"},
        RemovalCase{"control_character_inside", "\x1bP1\r$r\x1b\\", "\x1bP1\r$r\x1b\\"},
        RemovalCase{"alt_p_then_key", "\x1bPx", "\x1bPx"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalReplies, TheMarkFollowsTheBytesTakenOutBeforeIt) {
    std::string bytes = "a\x1b[1;2Rbc\x1bP1$r2 q\x1b\\d";
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    // The mark falls inside bytes that go away, so it ends where they began, at 1. The control
    // string taken out after it does not move it.
    size_t mark = 4; // within the position report: "a", then 3 of its 6 bytes
    const size_t left = remove_terminal_replies(data, bytes.size(), &mark);
    EXPECT_EQ(std::string(bytes.data(), left), "abcd");
    EXPECT_EQ(mark, 1u);
    bytes = "ab\x1b[1;2R";
    // The assignment may move the string's storage, so the pointer is fetched again.
    data = reinterpret_cast<unsigned char*>(bytes.data());
    mark = 2; // before the report
    remove_terminal_replies(data, bytes.size(), &mark);
    EXPECT_EQ(mark, 2u);
    bytes = "\x1b[1;2Rxy";
    data = reinterpret_cast<unsigned char*>(bytes.data());
    // 8 is the end of the buffer; less the 6 bytes of the report it becomes 2, the end of "xy".
    mark = 8; // past it
    remove_terminal_replies(data, bytes.size(), &mark);
    EXPECT_EQ(mark, 2u);
}

TEST(TerminalReplies, WhereAReplyCutOffBegins) {
    // ESC P alone counts as a reply begun, but ESC [ only with a digit after it. An ESC last in a
    // control string may be half of its ending, so the reply still waits.
    const struct {
        std::string bytes;
        size_t start; // npos: none
    } cases[] = {
        {"\x1b[25;", 0},
        {"\x1b[25;3", 0},
        {"\x1b[2", 0}, // a key's start too (F5 is ESC [ 1 5 ~): it waits as long
        {"ab\x1b[25;3", 2},
        {"\x1b[", std::string::npos}, // Alt-[ or a key's start, the Esc delay's
        {"\x1b[25;3R", std::string::npos},
        {"\x1b[1;5A", std::string::npos},
        {"\x1bP", 0},
        {"\x1bP1$r", 0},
        {"\x1bP1$r2 q\x1b", 0},
        {"x\x1bP1$r2 q", 1},
        {"\x1bP1$r\x1b[A", std::string::npos},
        {"\x1bO", std::string::npos},
        {"abc", std::string::npos},
    };
    for (const auto& c : cases) {
        const auto* data = reinterpret_cast<const unsigned char*>(c.bytes.data());
        const size_t start = unfinished_reply_start(data, c.bytes.size());
        // With nothing cut off the function returns the size, so npos in the table becomes that: 3
        // for "abc".
        EXPECT_EQ(start, c.start == std::string::npos ? c.bytes.size() : c.start)
            << testing::PrintToString(c.bytes);
    }
}

} // namespace
