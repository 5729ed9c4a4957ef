// Byte strings as terminals send them, read from a pseudo-terminal in raw mode with the
// keys named from the terminal's description as the program names them, and decoded into
// the key codes and clicks the program sees.
#include "terminal/key_decoder.h"
#include "terminal/key_table.h"
#include "terminal/terminal_input.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>
#include <termios.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <pty.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The terminal's description read for the slave side of a pseudo-terminal; the test
// types into the master side.
class PtyInput : public ::testing::Test {
  protected:
    int master = -1, slave = -1;
    FILE* in = nullptr;
    FILE* out = nullptr;
    TERMINAL* description = nullptr;

    void open_screen(const char* term) {
        std::setlocale(LC_ALL, "C.UTF-8"); // as the program chooses when no locale is set
        struct winsize ws = {};
        ws.ws_row = 25;
        ws.ws_col = 80;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
        struct termios modes;
        ASSERT_EQ(tcgetattr(slave, &modes), 0);
        cfmakeraw(&modes);
        ASSERT_EQ(tcsetattr(slave, TCSANOW, &modes), 0);
        in = fdopen(dup(slave), "r");
        out = fdopen(dup(slave), "w");
        int status = 0;
        ASSERT_EQ(setupterm(term, slave, &status), OK) << term;
        description = cur_term;
        set_terminal_input_modes();
    }
    void SetUp() override {
        unsetenv("ESCDELAY");
        open_screen("xterm-256color");
    }
    void TearDown() override {
        forget_terminal_input();
        if (description) del_curterm(description);
        if (in) fclose(in);
        if (out) fclose(out);
        close(master);
        close(slave);
    }

    // Types the bytes and collects what they decode to, until events have come and the
    // line has been quiet briefly (bounded by a generous timeout).
    std::vector<InputEvent> type(const std::string& bytes) {
        EXPECT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        std::vector<InputEvent> events;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            const int held = held_input_wait_ms();
            if (!wait_readable(fileno(in), -1, held >= 0 ? held : events.empty() ? 200 : 50)) {
                if (held < 0 && !events.empty()) break;
            } else if (read_terminal_bytes(fileno(in)) != TerminalRead::data) {
                break;
            }
            std::vector<TermInput> items;
            take_terminal_input(items);
            for (const InputEvent& e : decode_terminal_input(items)) events.push_back(e);
        }
        return events;
    }

    std::vector<uint16_t> keys_of(const std::string& bytes) { return codes_of(type(bytes)); }

    static std::vector<uint16_t> codes_of(const std::vector<InputEvent>& events) {
        std::vector<uint16_t> codes;
        for (const InputEvent& e : events)
            if (e.kind == InputEvent::key) codes.push_back(e.code);
        return codes;
    }

    // Types the pieces gap_ms apart, as a slow link delivers them, reading and decoding
    // meanwhile as the program's wait does.
    std::vector<InputEvent> type_in_pieces(const std::vector<std::string>& pieces, int gap_ms) {
        std::vector<InputEvent> events;
        for (size_t p = 0; p + 1 < pieces.size(); ++p) {
            EXPECT_EQ(write(master, pieces[p].data(), pieces[p].size()), ssize_t(pieces[p].size()));
            auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(gap_ms);
            for (;;) {
                const auto now = std::chrono::steady_clock::now();
                if (now >= end) break;
                int left =
                    int(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count());
                const int held = held_input_wait_ms();
                if (held >= 0 && held < left) left = held;
                if (wait_readable(fileno(in), -1, left)) read_terminal_bytes(fileno(in));
                std::vector<TermInput> items;
                take_terminal_input(items);
                for (const InputEvent& e : decode_terminal_input(items)) events.push_back(e);
            }
        }
        for (const InputEvent& e : type(pieces.back())) events.push_back(e);
        return events;
    }
};

struct BytesCase {
    const char* bytes;
    std::vector<uint16_t> codes;
};

TEST_F(PtyInput, XtermKeysBecomeBiosCodes) {
    const BytesCase cases[] = {
        {"a", {0x1E61}},          {"\r", {0x1C0D}},       {"\x1bOM", {0x1C0D}}, // keypad Enter
        {"\x7f", {0x0E08}},       {"\x08", {0x0E08}},     {"\t", {0x0F09}},
        {"\x03", {0x2E03}},   // Ctrl-C, a character in raw mode
        {"\x1a", {0x2C1A}},   // Ctrl-Z
        {"\x1c", {0x2B1C}},   // Ctrl-backslash
        {"\x1b[A", {0x4800}}, // normal cursor keys
        {"\x1bOA", {0x4800}}, // application cursor keys
        {"\x1b[B", {0x5000}},     {"\x1bOD", {0x4B00}},   {"\x1b[C", {0x4D00}},
        {"\x1bOH", {0x4700}},     {"\x1b[H", {0x4700}},   {"\x1bOF", {0x4F00}},
        {"\x1b[1~", {0x4700}}, // Home on the Linux console, screen and tmux
        {"\x1b[4~", {0x4F00}},    {"\x1b[5~", {0x4900}},  {"\x1b[6~", {0x5100}},
        {"\x1b[2~", {0x5200}},    {"\x1b[3~", {0x5300}},  {"\x1bOP", {0x3B00}},
        {"\x1bOS", {0x3E00}},     {"\x1b[15~", {0x3F00}}, {"\x1b[21~", {0x4400}},
        {"\x1b[11~", {0x3B00}},  // rxvt's F1
        {"\x1b[[A", {0x3B00}},   // the Linux console's F1
        {"\x1b[1;5C", {0x7400}}, // Ctrl-Right
        {"\x1bx", {0x2D00}},     // Alt-x
        {"\x1b", {0x011B}},      // a lone Esc, after the Esc delay
        {"\xc3\xa9", {0x0082}},  // é
        {"xy", {0x2D78, 0x1579}},
    };
    for (const auto& c : cases) EXPECT_EQ(keys_of(c.bytes), c.codes) << c.bytes + 1;
}

// A sequence cut across reads by a slow link decodes as if it had come whole, as long as
// its rest comes within the Esc delay; what comes later is a key of its own.
TEST_F(PtyInput, SequencesCutAcrossReadsStillDecode) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<uint16_t> codes;
    };
    const Case cases[] = {
        {"Esc | [A", {"\x1b", "[A"}, {0x4800}},
        {"Esc [ | B", {"\x1b[", "B"}, {0x5000}},
        {"Esc O | B", {"\x1bO", "B"}, {0x5000}},
        {"Esc [1;5 | C", {"\x1b[1;5", "C"}, {0x7400}},
        {"Esc [2 | 1~", {"\x1b[2", "1~"}, {0x4400}},
        {"a Esc | [A b", {"a\x1b", "[Ab"}, {0x1E61, 0x4800, 0x3062}},
        {"é cut", {"\xc3", "\xa9"}, {0x0082}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codes_of(type_in_pieces(c.pieces, 10)), c.codes) << c.name;
}

TEST_F(PtyInput, MouseReportCutAcrossReadsIsOnePress) {
    std::vector<InputEvent> events = type_in_pieces({"\x1b[<0;1", "3;6M\x1b[<0;13;6m"}, 10);
    int presses = 0;
    for (const InputEvent& e : events) {
        EXPECT_NE(e.kind, InputEvent::key);
        if (e.kind == InputEvent::press) {
            ++presses;
            EXPECT_EQ(e.col * 100 + e.row, 1205);
        }
    }
    EXPECT_EQ(presses, 1);
}

TEST_F(PtyInput, KeyAfterTheEscDelayIsNoAltKey) {
    // Esc, and x well after it: Esc and x, not Alt-x.
    EXPECT_EQ(codes_of(type_in_pieces({"\x1b", "x"}, 200)),
              (std::vector<uint16_t>{0x011B, 0x2D78}));
}

TEST_F(PtyInput, HeldEscGoesAloneWhenItsTimeIsUpBeforeTheNextRead) {
    // The program was busy meanwhile: Esc was read and held, x came after the delay, and
    // both are there at the next look.
    auto read_now = [&](const char* bytes) {
        ASSERT_EQ(write(master, bytes, 1), 1);
        ASSERT_TRUE(wait_readable(fileno(in), -1, 2000));
        ASSERT_EQ(read_terminal_bytes(fileno(in)), TerminalRead::data);
    };
    std::vector<TermInput> items;
    read_now("\x1b");
    take_terminal_input(items);
    EXPECT_TRUE(items.empty());
    usleep(150 * 1000);
    read_now("x");
    std::vector<uint16_t> codes;
    for (int pass = 0; pass < 2; ++pass) {
        items.clear();
        take_terminal_input(items);
        for (uint16_t code : codes_of(decode_terminal_input(items))) codes.push_back(code);
    }
    EXPECT_EQ(codes, (std::vector<uint16_t>{0x011B, 0x2D78}));
}

// Whole keys, each in a read of its own as keys pressed come, and around them what the
// terminal sends besides: each key once, in order, and nothing held back after it.
TEST_F(PtyInput, KeysReadOneByOneAndWhatComesBesideThem) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces; // gap_ms apart
        int gap_ms;
        std::vector<uint16_t> codes;
    };
    const Case cases[] = {
        {"Down, Up, Ctrl-Right, x, Down",
         {"\x1bOB", "\x1bOA", "\x1b[1;5C", "x", "\x1bOB"},
         10,
         {0x5000, 0x4800, 0x7400, 0x2D78, 0x5000}},
        {"Down, then a lone Esc", {"\x1bOB", "\x1b"}, 10, {0x5000, 0x011B}},
        {"Down, then Esc and x apart", {"\x1bOB", "\x1b", "x"}, 200, {0x5000, 0x011B, 0x2D78}},
        {"Down, then Alt-x", {"\x1bOB", "\x1bx"}, 10, {0x5000, 0x2D00}},
        {"two keys in one read", {"\x1bOB\x1bOA"}, 10, {0x5000, 0x4800}},
        {"a cursor report before the key", {"\x1b[12;5R\x1bOB"}, 10, {0x5000}},
        {"a cursor report after the key", {"\x1bOB\x1b[12;5R"}, 10, {0x5000}},
        {"a cursor report cut after the key",
         {"\x1bOB\x1b[12", ";5R", "\x1bOA"},
         10,
         {0x5000, 0x4800}},
        {"the cursor style's report after the key",
         {"\x1bOB\x1bP1$r2 q\x1b\\", "\x1bOA"},
         10,
         {0x5000, 0x4800}},
        {"a keypad key the table leaves to the decoder",
         {"\x1bOj", "\x1bOB"},
         10,
         {0x372A, 0x5000}},
        {"Esc O | B, then Down", {"\x1bO", "B", "\x1bOB"}, 10, {0x5000, 0x5000}},
        {"Alt-O and B apart, then Down", {"\x1bO", "B", "\x1bOB"}, 200, {0x1800, 0x3042, 0x5000}},
    };
    for (const Case& c : cases) {
        forget_terminal_input();
        EXPECT_EQ(codes_of(type_in_pieces(c.pieces, c.gap_ms)), c.codes) << c.name;
        EXPECT_EQ(held_input_wait_ms(), -1) << c.name;
    }
}

// A key the description names whose bytes may yet go on as something else (a cursor
// report, a sequence still taking parameters, a mouse report of X10's form, a reply's
// control string) waits for its
// rest as any such start does, even alone in its read.
TEST_F(PtyInput, WholeKeyThatMayGoOnWaitsForItsRest) {
    const char* const keys[] = {"\x1b[9", "\x1b[?", "\x1b[M", "\x1b[7;3", "\x1bP1"};
    for (const char* seq : keys) define_table_key(seq, KEY_F(5));
    define_table_key("\x1bOz", KEY_F(6));
    auto read_now = [&](const char* bytes) {
        ASSERT_EQ(write(master, bytes, std::strlen(bytes)), ssize_t(std::strlen(bytes)));
        ASSERT_TRUE(wait_readable(fileno(in), -1, 2000));
        ASSERT_EQ(read_terminal_bytes(fileno(in)), TerminalRead::data);
    };
    for (const char* seq : keys) {
        forget_terminal_input();
        read_now(seq);
        std::vector<TermInput> items;
        take_terminal_input(items);
        EXPECT_TRUE(items.empty()) << seq + 1;
        EXPECT_GE(held_input_wait_ms(), 0) << seq + 1;
    }
    // One that can't go on is taken at once.
    forget_terminal_input();
    read_now("\x1bOz");
    std::vector<TermInput> items;
    take_terminal_input(items);
    EXPECT_EQ(codes_of(decode_terminal_input(items)), std::vector<uint16_t>{0x4000});
    EXPECT_EQ(held_input_wait_ms(), -1);
    // The start of a cursor report goes on as one, and is no key.
    forget_terminal_input();
    EXPECT_EQ(codes_of(type_in_pieces({"\x1b[9", ";5R", "a"}, 10)), std::vector<uint16_t>{0x1E61});
}

TEST_F(PtyInput, LoneEscIsNotHeldBackLong) {
    // The wait after an Esc for the rest of a sequence; curses' default is a whole second.
    EXPECT_LE(escape_delay_ms(), 50);
    EXPECT_GT(escape_delay_ms(), 0);
}

// ESCDELAY is the user's own choice, read as curses programs read it.
TEST_F(PtyInput, EscDelayFromTheEnvironment) {
    const struct {
        const char* value;
        int ms;
    } cases[] = {{"200", 200}, {"0", 0}, {"0x10", 16}, {"12ms", 1000}, {"", 1000}, {"-5", 1000}};
    for (const auto& c : cases) {
        setenv("ESCDELAY", c.value, 1);
        set_terminal_input_modes();
        EXPECT_EQ(escape_delay_ms(), c.ms) << c.value;
    }
    unsetenv("ESCDELAY");
    set_terminal_input_modes();
    EXPECT_EQ(escape_delay_ms(), 25);
    setenv("ESCDELAY", "300", 1);
    set_terminal_input_modes();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(keys_of("\x1b"), std::vector<uint16_t>{0x011B});
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    unsetenv("ESCDELAY");
}

TEST_F(PtyInput, MouseReportsBecomePresses) {
    std::vector<InputEvent> events = type("\x1b[<0;13;6M\x1b[<0;13;6m\x1b[<2;1;1M\x1b[<2;1;1m");
    std::vector<std::pair<int, int>> presses;
    for (const auto& e : events)
        if (e.kind == InputEvent::press) presses.push_back({e.button, e.col * 100 + e.row});
    EXPECT_EQ(presses, (std::vector<std::pair<int, int>>{{0, 1205}, {1, 0}}));
}

class PtyInputX10 : public PtyInput {
  protected:
    void SetUp() override {
        unsetenv("ESCDELAY");
        open_screen("tmux-256color");
    }
};

TEST_F(PtyInputX10, X10ReportsAndTmuxKeys) {
    std::vector<InputEvent> events = type("\x1b[M !!\x1b[M#!!");
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[1].kind, InputEvent::press);
    EXPECT_EQ(events[1].button, 0);
    EXPECT_EQ(keys_of("\x1b[1~"), std::vector<uint16_t>{0x4700});
    EXPECT_EQ(keys_of("\x1bOA"), std::vector<uint16_t>{0x4800});
    EXPECT_EQ(keys_of("\x1b[A"), std::vector<uint16_t>{0x4800});
}

// Ctrl-Del on rxvt-unicode, the first of its description's own keys.
class PtyInputRxvt : public PtyInput {
  protected:
    void SetUp() override {
        unsetenv("ESCDELAY");
        open_screen("rxvt-unicode");
    }
};

TEST_F(PtyInputRxvt, TheDescriptionsOwnKeysArrive) {
    EXPECT_EQ(keys_of("\x1b[3^"), std::vector<uint16_t>{0x9300}); // Ctrl-Del
    EXPECT_EQ(keys_of("\x1bOa"), std::vector<uint16_t>{0x8D00});  // Ctrl-Up
}

// A report cut off by a slow link, its last byte lost: once its wait is over it goes as
// nothing, not as a space and a + typed into the field under the pointer; a key typed
// after it is that key.
TEST_F(PtyInputX10, ReportCutOffPastTheEscDelayTypesNothing) {
    const std::vector<InputEvent> events = type_in_pieces({"\x1b[M +", "x"}, 200);
    EXPECT_EQ(codes_of(events), std::vector<uint16_t>{0x2D78});
    for (const InputEvent& e : events) EXPECT_NE(e.kind, InputEvent::press);
}

// The keypad in application mode, by terminal family: every keypad key arrives as the
// BIOS gives it with NumLock on (the character and the keypad's scan code), whatever the
// description makes of the bytes, and the cursor and editing keys still work in both
// cursor-key modes.
class KeypadByDescription : public PtyInput, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        unsetenv("ESCDELAY");
        open_screen(GetParam());
    }
};

TEST_P(KeypadByDescription, KeysArriveAsTheKeypadsOwnCodes) {
    const bool putty = std::string(GetParam()).starts_with("putty");
    std::vector<BytesCase> cases = {
        {"\x1bOp", {0x5230}},
        {"\x1bOq", {0x4F31}},
        {"\x1bOr", {0x5032}},
        {"\x1bOs", {0x5133}},
        {"\x1bOt", {0x4B34}},
        {"\x1bOu", {0x4C35}},
        {"\x1bOv", {0x4D36}},
        {"\x1bOw", {0x4737}},
        {"\x1bOx", {0x4838}},
        {"\x1bOy", {0x4939}},
        {"\x1bOn", {0x532E}},
        {"\x1bOj", {0x372A}},
        {"\x1bOk", {0x4E2B}},
        {"\x1bOm", {0x4A2D}},
        {"\x1bOo", {0x352F}},
        {"\x1bOX", {0x0D3D}},
        {"\x1bOM", {0x1C0D}}, // keypad Enter is Enter
        {"\x1bOq\x1bOu\x1bOM", {0x4F31, 0x4C35, 0x1C0D}},
        // The cursor and editing keys, in both cursor-key modes.
        {"\x1bOA", {0x4800}},
        {"\x1b[A", {0x4800}},
        {"\x1bOB", {0x5000}},
        {"\x1b[D", {0x4B00}},
        {"\x1bOC", {0x4D00}},
        {"\x1b[H", {0x4700}},
        {"\x1bOF", {0x4F00}},
        {"\x1b[1~", {0x4700}},
        {"\x1b[4~", {0x4F00}},
        {"\x1b[5~", {0x4900}},
        {"\x1b[6~", {0x5100}},
        {"\x1b[2~", {0x5200}},
        {"\x1b[3~", {0x5300}},
        {"15\r", {0x0231, 0x0635, 0x1C0D}}, // the main keys keep their own codes
    };
    if (putty) {
        // PuTTY's top row comes as PF1 to PF4 (NumLock types nothing), its + as ESC O l.
        cases.push_back({"\x1bOl", {0x4E2B}});
        cases.push_back({"\x1bOQ", {0x352F}});
        cases.push_back({"\x1bOR", {0x372A}});
        cases.push_back({"\x1bOS", {0x4A2D}});
        cases.push_back({"\x1bOP"
                         "5",
                         {0x0635}});
    } else {
        cases.push_back({"\x1bOl", {0x332C}}); // the VT keypad's comma
        cases.push_back({"\x1bOP", {0x3B00}}); // PF1 is F1
        cases.push_back({"\x1bOS", {0x3E00}});
    }
    for (const auto& c : cases) EXPECT_EQ(keys_of(c.bytes), c.codes) << (c.bytes + 1);
}

INSTANTIATE_TEST_SUITE_P(Families, KeypadByDescription,
                         ::testing::Values("xterm-256color", "xterm", "putty", "screen",
                                           "tmux-256color", "linux", "putty-256color",
                                           "rxvt-unicode", "xterm-16color", "vt100"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

} // namespace
