// The terminal's set-up and teardown strings, read from real descriptions and sent by the
// writer: they go out at the head of the first screen in its one write, the end gives the
// keys' normal modes and the normal screen back, and padding marks become pad characters
// only where the terminal needs them.
#include "terminal/ncurses_parts.h"
#include "writer_pty.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <poll.h>
#include <pty.h>
#include <string>
#include <unistd.h>

namespace {

class SetUpStrings : public ::testing::Test {
  protected:
    WriterPty pty;
    int& master = pty.master;
    int& slave = pty.slave;
    TERMINAL* description = nullptr;
    uint8_t cells[SCREEN_BYTES];

    void SetUp() override {
        open_writer_pty(pty);
        for (int i = 0; i < SCREEN_CELLS; ++i) {
            cells[i * 2] = uint8_t('a' + i % 26);
            cells[i * 2 + 1] = 0x07;
        }
    }
    void TearDown() override {
        if (description) del_curterm(description);
        close_writer_pty(pty);
    }

    // The description read and the writer started as the program starts them.
    void start(const char* term, ColorMode mode) {
        int status = 0;
        ASSERT_EQ(setupterm(term, slave, &status), OK) << term;
        description = cur_term;
        choose_size_source();
        output_hold_setup();
        output_start(mode);
    }

    // What reached the terminal since the last call.
    std::string written() { return written_to(pty); }

    std::string first_screen() {
        output_present(cells, 0, 0, CursorShape::normal);
        return written();
    }
};

// The longest run of pad characters (NUL) in bytes.
size_t longest_padding(const std::string& bytes) {
    size_t longest = 0, run = 0;
    for (char c : bytes) {
        run = c == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

TEST_F(SetUpStrings, FirstScreenStartsWithTheSetUpAndTheEndGivesTheKeysBack) {
    start("xterm-256color", ColorMode::ansi16);
    const std::string first = first_screen();
    // smcup, the scrolling region, rmir, smam, smkx, smm, the question for the cursor's
    // style, op; then the writer's own.
    const std::string setup = "\x1b[?1049h\x1b[22;0;0t\x1b[1;25r\x1b[4l\x1b[?7h\x1b[?1h\x1b="
                              "\x1b[?1034h\x1bP$q q\x1b\\\x1b[39;49m";
    EXPECT_EQ(first.substr(0, setup.size()), setup) << testing::PrintToString(first);
    EXPECT_NE(first.find("abcdef"), std::string::npos);
    EXPECT_EQ(longest_padding(first), 0u);
    output_finish();
    const std::string last = written();
    // The keys' normal modes and the normal screen, after the cursor went to the bottom.
    const size_t bottom = last.find("\x1b[25;1H");
    ASSERT_NE(bottom, std::string::npos) << testing::PrintToString(last);
    EXPECT_GT(last.find("\x1b[?1049l"), bottom);
    EXPECT_GT(last.find("\x1b[?1l\x1b>"), last.find("\x1b[?1049l"));
    EXPECT_NE(last.find("\x1b[?25h"), std::string::npos);
    // Continued after a suspend: the set-up again, at the head of the repaint.
    output_invalidate();
    output_hold_setup();
    const std::string again = first_screen();
    const std::string resumed = "\x1b[?1049h\x1b[22;0;0t\x1b[1;25r\x1b[4l\x1b[?7h\x1b[?1h\x1b="
                                "\x1b[?1034h\x1b[39;49m\x1b(B\x1b[m\x1b[H\x1b[2J";
    EXPECT_EQ(again.substr(0, resumed.size()), resumed) << testing::PrintToString(again);
}

// The parameters of a sequence of the form CSI params m, or "" for another form.
std::string sgr_of(const char* sequence) {
    const std::string s = sequence ? sequence : "";
    if (s.size() < 4 || s.compare(0, 2, "\x1b[") != 0 || s.back() != 'm') return "";
    const std::string params = s.substr(2, s.size() - 3);
    return params.find_first_not_of("0123456789;") == std::string::npos ? params : "";
}

const char* usable(const char* cap) {
    return cap && cap != (const char*)-1 && *cap ? cap : nullptr;
}

// The scrolling region, and whether colors and attributes go in one joined sequence, are
// what tiparm makes of each description's own capabilities: those in the usual forms,
// which the writer spells itself, and those in others (CSI as one byte, 38;5 colors, the
// 16-color arithmetic, direct colors).
TEST_F(SetUpStrings, ScrollingRegionAndJoinedColorsAreWhatTheDescriptionSays) {
    for (const char* term : {"xterm-256color", "xterm", "linux", "rxvt-unicode", "xterm-16color",
                             "xterm-direct", "xterm-8bit", "ansi", "vt100"}) {
        SCOPED_TRACE(term);
        start(term, ColorMode::ansi16);
        const char* csr = usable(tigetstr("csr"));
        const std::string region = csr ? tiparm(csr, 0, SCREEN_ROWS - 1) : "";
        const char* setaf = usable(tigetstr("setaf"));
        const char* setab = usable(tigetstr("setab"));
        const std::string fg = setaf ? sgr_of(tiparm(setaf, 7)) : "";
        const std::string bg = setab ? sgr_of(tiparm(setab, 0)) : "";
        const bool sgr = setaf && setab && !sgr_of(tiparm(setaf, 1)).empty() &&
                         !sgr_of(tiparm(setab, 1)).empty();
        const std::string first = first_screen();
        const std::string head = first.substr(0, first.find("abc"));
        if (csr) {
            EXPECT_NE(head.find(region), std::string::npos) << testing::PrintToString(head);
        }
        // Light grey on black, the cells' look: one sequence where the colors are SGR.
        const std::string joined = "\x1b[" + fg + ";" + bg + "m";
        if (sgr) {
            EXPECT_NE(head.find(joined), std::string::npos) << testing::PrintToString(head);
        } else {
            EXPECT_TRUE(fg.empty() || head.find(joined) == std::string::npos)
                << testing::PrintToString(head);
        }
        if (setaf && !sgr) {
            EXPECT_NE(head.find(tiparm(setaf, 7)), std::string::npos);
        }
        del_curterm(description);
        description = nullptr;
    }
}

// A terminal with flow control (xon) takes no padding: vt100's sgr0 and clear carry marks.
TEST_F(SetUpStrings, NoPaddingWhereTheTerminalHasFlowControl) {
    start("vt100", ColorMode::mono);
    const std::string first = first_screen();
    EXPECT_EQ(first.substr(0, 6), "\x1b(B\x1b)0") << testing::PrintToString(first); // enacs
    EXPECT_NE(first.find("\x1b[?1h\x1b="), std::string::npos);                      // smkx
    EXPECT_EQ(longest_padding(first), 0u);
}

// Without flow control the marks are honoured at the line's speed (38400 baud here):
// wy60's clear asks 100 ms, some 400 characters' time. (The writer keeps a sequence of at
// most 254 bytes, the clear with it: 252 pad characters.)
TEST_F(SetUpStrings, PaddingWhereTheTerminalHasNoFlowControl) {
    start("wy60", ColorMode::mono);
    const std::string first = first_screen();
    const size_t clear = first.find("\x1b+");
    ASSERT_NE(clear, std::string::npos);
    EXPECT_EQ(first[clear + 2], '\0');
    EXPECT_GE(longest_padding(first), 250u) << testing::PrintToString(first.substr(0, 40));
}

// A mark that says the padding is needed (vt400's clear, 10 ms: 42 characters' time) is
// honoured even where the terminal has flow control.
TEST_F(SetUpStrings, MandatoryPaddingIsSent) {
    start("vt400", ColorMode::mono);
    const std::string first = first_screen();
    EXPECT_NE(first.find("\x1b[H\x1b[J" + std::string(42, '\0') + "\x1b"), std::string::npos)
        << testing::PrintToString(first.substr(0, 120));
}

} // namespace
