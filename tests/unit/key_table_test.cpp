// The table of the terminal's keys, read from real descriptions: the standard keys by
// their curses codes, the descriptions' own keys (Ctrl and Alt with the cursor and editing
// keys) by their names, where two capabilities share a sequence the key curses gives it,
// and the lookup's answers for a key's start and for bytes that start no key.
#include "terminal/key_table.h"
#include "terminal/terminal_input.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>

#include <cstring>
#include <string>
#include <unistd.h>

namespace {

struct KeyCase {
    const char* term;
    const char* seq;
    int code;         // a standard key's code, or 0 where name is given
    const char* name; // a description's own key
};

const KeyCase KEYS[] = {
    {"xterm-256color", "\x1bOA", KEY_UP, nullptr},
    {"xterm-256color", "\x1b[5~", KEY_PPAGE, nullptr},
    {"xterm-256color", "\x1bOP", KEY_F(1), nullptr},
    {"xterm-256color", "\x1b[15;2~", KEY_F(17), nullptr},
    {"xterm-256color", "\x1b[1;2F", KEY_SEND, nullptr},
    {"xterm-256color", "\x1b[1;5A", 0, "kUP5"},
    {"xterm-256color", "\x1b[3;3~", 0, "kDC3"},
    {"xterm-256color", "\x1b[1;7C", 0, "kRIT7"},
    {"xterm-256color", "\x1b[6;5~", 0, "kNXT5"},
    {"tmux-256color", "\x1b[1;5D", 0, "kLFT5"},
    {"tmux-256color", "\x1b[1~", KEY_HOME, nullptr},
    // The first of the description's own strings is a key too.
    {"rxvt-unicode", "\x1b[3^", 0, "kDC5"},
    {"rxvt-unicode", "\x1bOa", 0, "kUP5"},
    // Home and End shared with the keypad's corners: curses gives them Home and End.
    {"st-256color", "\x1b[1~", KEY_HOME, nullptr},
    {"st-256color", "\x1b[4~", KEY_END, nullptr},
    {"linux", "\x1b[[A", KEY_F(1), nullptr},
    {"linux", "\x1b[2~", KEY_IC, nullptr},
    {"vt100", "\x1bOD", KEY_LEFT, nullptr},
};

class KeyTable : public ::testing::TestWithParam<KeyCase> {
  protected:
    TERMINAL* description = nullptr;
    void read(const char* term) {
        int status = 0;
        ASSERT_EQ(setupterm(term, STDERR_FILENO, &status), OK) << term;
        description = cur_term;
        build_key_table();
    }
    void TearDown() override {
        if (description) del_curterm(description);
    }
};

TEST_P(KeyTable, NamesTheDescriptionsKeys) {
    const KeyCase& c = GetParam();
    read(c.term);
    const int code = key_table_lookup(c.seq, std::strlen(c.seq));
    if (c.name) {
        ASSERT_GT(code, KEY_MAX) << c.seq + 1;
        ASSERT_NE(key_table_name(code), nullptr);
        EXPECT_STREQ(key_table_name(code), c.name);
    } else {
        EXPECT_EQ(code, c.code) << c.seq + 1;
    }
    // Every shorter start of it is the start of a key.
    for (size_t n = 1; n < std::strlen(c.seq); ++n) EXPECT_EQ(key_table_lookup(c.seq, n), -1) << n;
}

INSTANTIATE_TEST_SUITE_P(Descriptions, KeyTable, ::testing::ValuesIn(KEYS),
                         [](const auto& info) { return std::to_string(info.index); });

TEST_F(KeyTable, BytesThatStartNoKeyAreNone) {
    read("xterm-256color");
    EXPECT_EQ(key_table_lookup("\x1bZ", 2), 0);
    EXPECT_EQ(key_table_lookup("\x1b[99~", 5), 0);
    EXPECT_EQ(key_table_lookup("\x7f", 1), 0); // Backspace is a character, not looked up
    EXPECT_EQ(key_table_name(KEY_UP), nullptr);
}

// The program's own additions over the description: the other spellings of the cursor
// keys, and the keypad's sequences left to the decoder.
TEST_F(KeyTable, OtherSpellingsAddedAndTheKeypadClaimed) {
    read("xterm-256color");
    set_terminal_input_modes();
    EXPECT_EQ(key_table_lookup("\x1b[A", 3), KEY_UP);
    EXPECT_EQ(key_table_lookup("\x1b[H", 3), KEY_HOME);
    EXPECT_EQ(key_table_lookup("\x1b[11~", 5), KEY_F(1));
    EXPECT_EQ(key_table_lookup("\x1bOp", 3), 0);
    EXPECT_EQ(key_table_lookup("\x1bOM", 3), KEY_ENTER);
    // Mouse reports are no key: they reach the decoder as they are.
    EXPECT_EQ(key_table_lookup("\x1b[M", 3), 0);
    EXPECT_EQ(key_table_lookup("\x1b[<", 3), 0);
}

} // namespace
