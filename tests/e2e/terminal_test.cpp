// The real terminal layer, seen through a terminal emulator: what screen_probe draws,
// the keys and clicks that reach it, resizes, and the terminal given back on every way
// out. screen_probe's layout is described at the top of tests/e2e/tools/screen_probe.cpp.
#include "e2e/pty_session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// ANSI number of a DOS color, written out independently of the program's own table.
int ansi_of(int dos) {
    // The two numberings swap the red and blue bits: DOS blue 1 is ANSI 4, DOS red 4 is ANSI 1,
    // and DOS cyan 3 (blue and green) is ANSI 6. The bright bit, worth 8, stays where it is, so
    // DOS 9 becomes 12. The index must be 0 to 15; the callers get there by masking or shifting an
    // attribute below 256.
    static const int table[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    return table[dos];
}

// The probe's exit key is 'q' here, so that F10 can be tested like any key.
const std::string EXIT_Q = "--exit=1071";

std::string last_key_text(uint16_t code) {
    // "last ", four hex digits and the closing zero take 10 of the 16 bytes. The digits are upper
    // case and padded with zeros, so 0x011B gives "last 011B", the way the probe writes it.
    char text[16];
    std::snprintf(text, sizeof text, "last %04X", code);
    return text;
}

// The probe's first screen has arrived whole: its last cell, the bottom-right one, is
// drawn (output comes in pieces, and a wait ends as soon as its text shows).
bool probe_ready(PtySession& s) {
    // "last none" also says that the probe has taken no key yet. That is why the resize tests can
    // call this again after a repaint, and why it would time out once a key has been logged.
    return s.wait_until(
        [&] { return s.screen_contains("last none") && s.cell(79, 24).ch == U'*'; });
}

// Whether the output so far holds this cursor-shape sequence.
bool shape_sent(const PtySession& s, const char* sequence) {
    return s.output().find(sequence) != std::string::npos;
}

// The cursor and keypad keys back in their normal modes: no application cursor keys
// (DECCKM), and no application keypad (ESC =) after the last ESC >.
void expect_keys_given_back(const std::string& out) {
    const size_t application = out.rfind("\x1b[?1h");
    if (application != std::string::npos) {
        const size_t normal = out.rfind("\x1b[?1l");
        EXPECT_TRUE(normal != std::string::npos && normal > application)
            << "cursor keys left in their application mode";
    }
    const size_t keypad = out.rfind("\x1b=");
    if (keypad != std::string::npos) {
        const size_t numeric = out.rfind("\x1b>");
        EXPECT_TRUE(numeric != std::string::npos && numeric > keypad)
            << "keypad left in its application mode";
    }
}

void expect_terminal_given_back(const PtySession& s) {
    EXPECT_FALSE(s.alt_screen()) << s.dump();
    EXPECT_FALSE(s.mouse_reporting());
    EXPECT_TRUE(s.cursor().visible);
    expect_keys_given_back(s.output());
}

TEST(Terminal, ShowsAllCodePage437Characters) {
    PtySession s(tool_path("screen_probe"));
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    EXPECT_TRUE(s.alt_screen());
    for (int ch = 1; ch < 256; ++ch) {
        // The characters stand 64 to a row from row 5 on: 0xB0 (176) is in column 48 of row 7.
        // Character 0 is left out of the loop because its cell is compared as a plain space below.
        ScreenCell cell = s.cell(ch % 64, 5 + ch / 64);
        EXPECT_EQ(cell.cp437, ch == 0xFF ? 0xFF : ch) << "character " << ch << s.dump();
    }
    EXPECT_EQ(s.cell(0, 5).ch, U' '); // character 0 is a blank
    // The frame, the shades and the block.
    EXPECT_EQ(s.row_text(1).substr(0, 15), "┌───┐");
    // The lengths are UTF-8 bytes, not columns. A frame character takes three bytes, so five of
    // them make 15, while two bars with three spaces between them make 9.
    EXPECT_EQ(s.row_text(2).substr(0, 9), "│   │");
    EXPECT_EQ(s.row_text(3).substr(0, 15), "└───┘");
    EXPECT_EQ(s.row_text(4).substr(0, 15), "░▒▓█■");
}

TEST(Terminal, ShowsAll256AttributesWith16Colors) {
    PtySession s(tool_path("screen_probe"));
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    for (int attr = 0; attr < 256; ++attr) {
        // There are 16 attributes to a row from row 9 on, two columns apart. Attribute 0x1E is in
        // column 28 of row 10, with foreground ansi_of(14) = 11 and background ansi_of(1) = 4.
        ScreenCell cell = s.cell(attr % 16 * 2, 9 + attr / 16);
        EXPECT_EQ(cell.ch, U'x') << "attribute " << attr;
        EXPECT_EQ(cell.fg, ansi_of(attr & 15)) << "attribute " << attr;
        EXPECT_EQ(cell.bg, ansi_of(attr >> 4)) << "attribute " << attr;
        // With 16 colors the bright half must come from color numbers 8 to 15 alone. Bold on top
        // would change the look of the text, and the attribute's top bit has to mean a bright
        // background, not blinking.
        EXPECT_FALSE(cell.bold || cell.reverse || cell.blink) << "attribute " << attr;
    }
    // The bottom-right cell is drawn too.
    ScreenCell corner = s.cell(79, 24);
    EXPECT_EQ(corner.ch, U'*') << s.dump();
    // These are ANSI numbers: 11 on 1 is DOS 14 on 4, yellow on red, attribute 0x4E.
    EXPECT_EQ(corner.fg, 11);
    EXPECT_EQ(corner.bg, 1);
}

TEST(Terminal, EightColorTerminalShowsBrightAsBoldAndDarkBackgrounds) {
    PtyOptions options;
    options.term = "xterm"; // 8 colors, 64 pairs
    PtySession s(tool_path("screen_probe"), {}, options);
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    for (int attr = 0; attr < 256; ++attr) {
        ScreenCell cell = s.cell(attr % 16 * 2, 9 + attr / 16);
        EXPECT_EQ(cell.ch, U'x') << "attribute " << attr;
        // Only three bits of each color survive here. The foreground's bright bit turns into bold
        // and the background's is dropped: 0x9E shows foreground ansi_of(6) = 3 in bold on
        // background ansi_of(1) = 4.
        EXPECT_EQ(cell.fg, ansi_of(attr & 7)) << "attribute " << attr;
        EXPECT_EQ(cell.bg, ansi_of(attr >> 4 & 7)) << "attribute " << attr;
        EXPECT_EQ(cell.bold, (attr & 8) != 0) << "attribute " << attr;
    }
}

TEST(Terminal, MonochromeTerminalShowsNormalBrightReverseAndNothing) {
    PtyOptions options;
    options.term = "vt100"; // no colors
    PtySession s(tool_path("screen_probe"), {}, options);
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    // The same grid as in the color tests: 0x0F is in column 30 of row 9, and 0x70 in column 0 of
    // row 16.
    auto at = [&](int attr) { return s.cell(attr % 16 * 2, 9 + attr / 16); };
    ScreenCell normal = at(0x07), bright = at(0x0F), reverse = at(0x70), none = at(0x00);
    EXPECT_EQ(normal.ch, U'x');
    EXPECT_FALSE(normal.bold || normal.reverse);
    EXPECT_EQ(bright.ch, U'x');
    EXPECT_TRUE(bright.bold);
    EXPECT_FALSE(bright.reverse);
    EXPECT_EQ(reverse.ch, U'x');
    EXPECT_TRUE(reverse.reverse);
    EXPECT_FALSE(reverse.bold);
    // Black on black is unreadable in color, and a terminal without colors has no such pair. The
    // cell must therefore hold a space, or the hidden x would become visible.
    EXPECT_EQ(none.ch, U' ');
    EXPECT_FALSE(none.reverse);
}

struct KeyCase {
    // The name becomes part of the test's name, so it must be unique within the suite and made of
    // letters, digits and underscores.
    const char* name;
    // Everything the key sends, written in one go. It is a C string, so a key that sends a zero
    // byte cannot be listed.
    const char* bytes;
    // The BIOS form: the scan code in the high byte and the character in the low byte. 'a' is
    // 0x1E61, while a key without a character, such as F1, has a low byte of 0.
    uint16_t code;
};

class KeyReachesProgram : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyReachesProgram, AsItsBiosCode) {
    const KeyCase& c = GetParam();
    // Each case gets a probe of its own, so its key is the first one logged, in row 10, and row 11
    // stays blank unless the bytes were split into several keys.
    PtySession s(tool_path("screen_probe"), {EXIT_Q});
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    s.send(c.bytes);
    EXPECT_TRUE(s.wait_for_text_at(40, 9, last_key_text(c.code))) << c.name << s.dump();
    // Exactly one key arrived.
    EXPECT_EQ(s.row_text(11).substr(40, 8), "        ") << s.dump();
    s.send("q");
    ASSERT_TRUE(s.wait_exit()) << s.dump();
    EXPECT_EQ(s.exit_code(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, KeyReachesProgram,
    ::testing::Values(
        KeyCase{"a", "a", 0x1E61}, KeyCase{"A", "A", 0x1E41}, KeyCase{"digit", "1", 0x0231},
        KeyCase{"space", " ", 0x3920}, KeyCase{"tilde", "~", 0x297E},
        KeyCase{"enter", "\r", 0x1C0D}, KeyCase{"keypad_enter", "\x1bOM", 0x1C0D},
        KeyCase{"tab", "\t", 0x0F09}, KeyCase{"backspace_del", "\x7f", 0x0E08},
        KeyCase{"backspace_bs", "\x08", 0x0E08}, KeyCase{"lone_esc", "\x1b", 0x011B},
        KeyCase{"ctrl_c", "\x03", 0x2E03}, KeyCase{"ctrl_z", "\x1a", 0x2C1A},
        KeyCase{"ctrl_backslash", "\x1c", 0x2B1C}, KeyCase{"ctrl_s", "\x13", 0x1F13},
        KeyCase{"alt_x", "\x1bx", 0x2D00},
        KeyCase{"alt_1_is_f1",
                "\x1b"
                "1",
                0x3B00},
        KeyCase{"alt_2_is_f2",
                "\x1b"
                "2",
                0x3C00},
        KeyCase{"alt_3",
                "\x1b"
                "3",
                0x7A00},
        KeyCase{"line_feed_is_enter", "\n", 0x1C0D}, KeyCase{"f1", "\x1bOP", 0x3B00},
        KeyCase{"f2", "\x1bOQ", 0x3C00}, KeyCase{"f5", "\x1b[15~", 0x3F00},
        KeyCase{"f10", "\x1b[21~", 0x4400}, KeyCase{"up_application", "\x1bOA", 0x4800},
        KeyCase{"up_normal", "\x1b[A", 0x4800}, KeyCase{"down", "\x1bOB", 0x5000},
        KeyCase{"left_normal", "\x1b[D", 0x4B00}, KeyCase{"right", "\x1bOC", 0x4D00},
        KeyCase{"home", "\x1bOH", 0x4700}, KeyCase{"home_vt220", "\x1b[1~", 0x4700},
        KeyCase{"end", "\x1bOF", 0x4F00}, KeyCase{"end_vt220", "\x1b[4~", 0x4F00},
        KeyCase{"pgup", "\x1b[5~", 0x4900}, KeyCase{"pgdn", "\x1b[6~", 0x5100},
        KeyCase{"ins", "\x1b[2~", 0x5200}, KeyCase{"del", "\x1b[3~", 0x5300},
        KeyCase{"ctrl_right", "\x1b[1;5C", 0x7400}, KeyCase{"e_acute", "\xc3\xa9", 0x0082},
        KeyCase{"euro", "\xe2\x82\xac", 0x00FF}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Terminal, KeysFromTheEmulatorsKeyboard) {
    struct {
        Key key;
        int modifiers;
        uint16_t code;
    } cases[] = {
        {Key::up, MOD_NONE, 0x4800},    {Key::down, MOD_NONE, 0x5000},
        {Key::home, MOD_NONE, 0x4700},  {Key::end, MOD_NONE, 0x4F00},
        {Key::f1, MOD_NONE, 0x3B00},    {Key::f10, MOD_NONE, 0x4400},
        {Key::enter, MOD_NONE, 0x1C0D}, {Key::backspace, MOD_NONE, 0x0E08},
        {Key::del, MOD_NONE, 0x5300},   {Key::pgdn, MOD_NONE, 0x5100},
        {Key::left, MOD_CTRL, 0x7300},
    };
    PtySession s(tool_path("screen_probe"), {EXIT_Q});
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    for (const auto& c : cases) {
        // No bytes are spelled out here, unlike in KeyReachesProgram: the emulator chooses them.
        // This shows that the program and the terminal agree on the form of the keys.
        s.send_key(c.key, c.modifiers);
        EXPECT_TRUE(s.wait_for_text_at(40, 9, last_key_text(c.code))) << s.dump();
        // Row 9 shows just the latest key, so text left by one case could satisfy the wait of the
        // next if both had the same code. Seeing the n arrive also shows that the key before it
        // left no stray bytes behind.
        s.send("n"); // a different key between two cases
        ASSERT_TRUE(s.wait_for_text_at(40, 9, "last 316E")) << s.dump();
    }
    // Alt keeps the scan code and clears the character: x alone is 2D78, Alt+x is 2D00.
    s.send_char('x', MOD_ALT);
    EXPECT_TRUE(s.wait_for_text_at(40, 9, "last 2D00")) << s.dump();
}

TEST(Terminal, EscThenALaterKeyAreTwoKeys) {
    PtySession s(tool_path("screen_probe"), {EXIT_Q});
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    s.send("\x1b");
    // The wait is what separates the two keys. The same two bytes sent together are Alt+x, as the
    // alt_x case shows, so x may go out only after Esc has been reported by itself.
    ASSERT_TRUE(s.wait_for_text_at(40, 9, "last 011B")) << s.dump();
    s.send("x");
    // The log runs downwards from row 10 in the order of arrival, so Esc must be in row 10 and x
    // in row 11. The 78 in the low byte shows that x came without Alt.
    ASSERT_TRUE(s.wait_for_text_at(40, 11, "key 2D78")) << s.dump();
    EXPECT_EQ(s.row_text(10).substr(40, 8), "key 011B");
    EXPECT_EQ(s.row_text(9).substr(40, 9), "last 2D78");
}

TEST(Terminal, ClicksReachTheMouseDriverOnlyWhileTheMouseIsUsed) {
    PtySession s(tool_path("screen_probe"), {"--mouse", EXIT_Q});
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    // A terminal reports clicks only after the program has asked for them, and the first screen
    // may be complete before that request has come through.
    ASSERT_TRUE(s.wait_until([&] { return s.mouse_reporting(); })) << s.dump();
    EXPECT_TRUE(s.private_mode(1006));  // xterm-256color offers SGR reports
    EXPECT_FALSE(s.private_mode(1003)); // never all-motion reporting
    // The arguments are column, row and button, counted from 0, with 0 for left and 2 for right.
    // Mouse reports count positions from 1, so the probe showing "12,5" proves that the offset is
    // taken off again.
    s.click(12, 5, 0);
    EXPECT_TRUE(s.wait_for_text_at(40, 10, "left 12,5")) << s.dump();
    s.click(70, 24, 2);
    EXPECT_TRUE(s.wait_for_text_at(40, 11, "right 70,24")) << s.dump();
    s.send("q");
    ASSERT_TRUE(s.wait_exit());
    expect_terminal_given_back(s);
}

TEST(Terminal, X10MouseReportsWhereTerminfoSaysSo) {
    PtyOptions options;
    options.term = "tmux-256color"; // kmous=\E[M
    PtySession s(tool_path("screen_probe"), {"--mouse", EXIT_Q}, options);
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    ASSERT_TRUE(s.wait_until([&] { return s.mouse_reporting(); })) << s.dump();
    // The SGR format must stay off here, because the reports would then not begin with the prefix
    // that this terminal's description gives.
    EXPECT_FALSE(s.private_mode(1006));
    // In the X10 format a position is one byte, 32 plus the position counted from 1: column 3 is
    // sent as 36 and row 7 as 40.
    s.click(3, 7, 0);
    EXPECT_TRUE(s.wait_for_text_at(40, 10, "left 3,7")) << s.dump();
}

TEST(Terminal, NoMouseReportingWithoutTheMouse) {
    PtySession s(tool_path("screen_probe"), {EXIT_Q});
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    // Without this wait the checks could run before a late request for the mouse had arrived. They
    // look at the whole history, so a mode switched on and then off again would count too.
    ASSERT_TRUE(s.wait_quiet());
    EXPECT_FALSE(s.mode_ever_set(1000));
    EXPECT_FALSE(s.mode_ever_set(1002));
}

TEST(Terminal, CursorWhereTheProgramPutsItAndBlockShape) {
    PtySession s(tool_path("screen_probe"), {"--block", EXIT_Q});
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    // The cursor's place and its shape go out after the screen's cells, and the read may
    // end between them: the wait is for the shape, the last of them.
    ASSERT_TRUE(s.wait_until([&] { return shape_sent(s, "\x1b[2 q"); })) // steady block
        << testing::PrintToString(s.output());
    CursorInfo c = s.cursor();
    EXPECT_EQ(c.col, 20);
    EXPECT_EQ(c.row, 0);
    EXPECT_TRUE(c.visible);
    s.send("q");
    ASSERT_TRUE(s.wait_exit());
    // The terminal's own cursor shape comes back: the one libvterm reported when asked
    // (1, its blinking block).
    EXPECT_NE(s.output().rfind("\x1b[1 q"), std::string::npos);
    EXPECT_GT(s.output().rfind("\x1b[1 q"), s.output().find("\x1b[2 q"));
}

TEST(Terminal, NormalExitGivesTheScreenBack) {
    // The shell outlives the probe, so the screen can be looked at after the probe's end. "before"
    // lands on the main screen, the echo shows the exit code, and the final read keeps the shell,
    // and with it the terminal, open.
    std::string script = "printf 'before\\n'; " + tool_path("screen_probe") + " --mouse " + EXIT_Q +
                         "; echo \"after=$?\"; read x";
    PtySession s("/bin/sh", {"-c", script});
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    EXPECT_FALSE(s.screen_contains("before"));
    s.send("q");
    ASSERT_TRUE(s.wait_for_text("after=0")) << s.dump();
    // Back in row 0 means that the main screen returned with its old contents, not merely that the
    // alternate one was left.
    EXPECT_EQ(s.row_text(0).substr(0, 6), "before");
    expect_terminal_given_back(s);
}

// The terminal's answer to the question for its cursor's style: a blinking underline.
constexpr const char* REPORTED_SHAPE = "\x1bP1$r3 q\x1b\\";

// After screen_probe's block cursor, the terminal's own shape as it reported it.
void expect_reported_shape_back(const PtySession& s) {
    const size_t own = s.output().rfind("\x1b[3 q");
    ASSERT_NE(own, std::string::npos) << testing::PrintToString(s.output());
    EXPECT_GT(own, s.output().rfind("\x1b[2 q"));
}

// Answers the probe's question for the cursor's style, then types a key, and waits until
// the key shows: the program took the answer before it (its read count alone says only that
// the bytes were read, not that the crash handler's reset has been brought up to date).
bool answer_shape_question(PtySession& s) {
    s.send(REPORTED_SHAPE);
    s.send("a");
    return s.wait_for_text(last_key_text(0x1E61));
}

// Used by two suites that expect opposite endings: TerminationSignal an ordinary exit with a code,
// CrashSignal death by the signal itself.
struct SignalCase {
    const char* name;
    int sig;
};

class TerminationSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(TerminationSignal, RestoresTheTerminalAndExitsWith128PlusSignal) {
    PtyOptions options;
    options.replies = Replies::held;
    PtySession s(tool_path("screen_probe"), {"--mouse", "--block", EXIT_Q}, options);
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    ASSERT_TRUE(s.wait_until([&] { return s.mouse_reporting(); })) << s.dump();
    ASSERT_TRUE(answer_shape_question(s)) << s.dump();
    s.signal(GetParam().sig);
    ASSERT_TRUE(s.wait_exit()) << s.dump();
    EXPECT_EQ(s.exit_code(), 128 + GetParam().sig) << s.dump();
    expect_terminal_given_back(s);
    expect_reported_shape_back(s);
}

// SIGINT is sent as a signal here. A typed Ctrl-C is an ordinary key to the probe, 2E03, as the
// ctrl_c case shows.
INSTANTIATE_TEST_SUITE_P(Terminal, TerminationSignal,
                         ::testing::Values(SignalCase{"term", SIGTERM}, SignalCase{"hup", SIGHUP},
                                           SignalCase{"quit", SIGQUIT}, SignalCase{"int", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Terminal, CrashRestoresTheTerminalAndDiesOfTheSignal) {
    // The option takes a key code, and 1E61 is the 'a' sent below. The abort thus comes from
    // inside the probe, whereas CrashSignal sends its signals from outside.
    PtySession s(tool_path("screen_probe"), {"--mouse", "--abort=1E61", EXIT_Q});
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    ASSERT_TRUE(s.wait_until([&] { return s.mouse_reporting(); })) << s.dump();
    s.send("a");
    ASSERT_TRUE(s.wait_exit()) << s.dump();
    EXPECT_EQ(s.exit_signal(), SIGABRT) << s.dump();
    expect_terminal_given_back(s);
}

class CrashSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(CrashSignal, RestoresTheTerminalAndDiesOfIt) {
    PtyOptions options;
    options.replies = Replies::held;
    PtySession s(tool_path("screen_probe"), {"--mouse", "--block", EXIT_Q}, options);
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    ASSERT_TRUE(s.wait_until([&] { return s.mouse_reporting(); })) << s.dump();
    ASSERT_TRUE(answer_shape_question(s)) << s.dump();
    s.signal(GetParam().sig);
    ASSERT_TRUE(s.wait_exit()) << s.dump();
    EXPECT_EQ(s.exit_signal(), GetParam().sig) << s.dump();
    expect_terminal_given_back(s);
    expect_reported_shape_back(s);
}

INSTANTIATE_TEST_SUITE_P(Terminal, CrashSignal,
                         ::testing::Values(SignalCase{"segv", SIGSEGV}, SignalCase{"bus", SIGBUS},
                                           SignalCase{"fpe", SIGFPE}, SignalCase{"ill", SIGILL},
                                           SignalCase{"abrt", SIGABRT}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Terminal, HangUpEndsTheProgramEvenWithSigHupIgnored) {
    // An ignored signal stays ignored across exec, so the probe starts with SIGHUP ignored. The
    // exec also puts the probe in the shell's place, which makes the exit code seen below its own.
    std::string script = "trap '' HUP; exec " + tool_path("screen_probe") + " " + EXIT_Q;
    PtySession s("/bin/sh", {"-c", script});
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    s.hang_up();
    ASSERT_TRUE(s.wait_exit()) << "still running after its terminal went away";
    // The code, 129, is all that can be checked, as there is no terminal left to look at.
    EXPECT_EQ(s.exit_code(), 128 + SIGHUP);
}

TEST(Terminal, TermEndsTheProgramEvenWithSigTermIgnored) {
    std::string script = "trap '' TERM; exec " + tool_path("screen_probe") + " --mouse " + EXIT_Q;
    PtySession s("/bin/sh", {"-c", script});
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    ASSERT_TRUE(s.wait_until([&] { return s.mouse_reporting(); })) << s.dump();
    // This goes to the session's child, which is the probe only because the script uses exec; a
    // plain command would leave the shell there, with SIGTERM ignored.
    s.signal(SIGTERM);
    ASSERT_TRUE(s.wait_exit()) << "SIGTERM was ignored";
    EXPECT_EQ(s.exit_code(), 128 + SIGTERM) << s.dump();
    expect_terminal_given_back(s);
}

TEST(Terminal, CrashGivesBackTheTerminalModes) {
    // After the crash the shell reads a line: in the terminal's line mode again, the
    // typed text is echoed and Enter ends the line.
    std::string script = tool_path("screen_probe") + " --abort=1E61 " + EXIT_Q +
                         "; echo \"crashed=$?\"; read line; echo \"got=$line\"";
    PtySession s("/bin/sh", {"-c", script});
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    s.send("a");
    ASSERT_TRUE(s.wait_for_text("crashed=134")) << s.dump(); // 128 + SIGABRT
    EXPECT_FALSE(s.alt_screen());
    // Enter sends a carriage return. The terminal turns it into the newline that read waits for
    // only if its input modes are back; in raw mode the read would go on waiting.
    s.send("hello\r");
    EXPECT_TRUE(s.wait_for_text("got=hello")) << s.dump();
    EXPECT_TRUE(s.screen_contains("hello"));
}

TEST(Terminal, ResizeShowsTheNoticeDropsInputAndRepaints) {
    PtySession s(tool_path("screen_probe"), {EXIT_Q});
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    s.resize(60, 20);
    ASSERT_TRUE(s.wait_for_text("60x20")) << s.dump(); // the notice's last size line
    EXPECT_TRUE(s.screen_contains("80x24")) << s.dump();
    EXPECT_FALSE(s.screen_contains("screen_probe"));
    s.send("a");
    s.send("\x1b"); // Esc does not end the program once it runs
    // The keys must be consumed while the notice is up. If they were still queued at the next
    // resize, the probe would take them as input for its normal screen.
    ASSERT_TRUE(s.wait_input_taken()) << s.dump();
    // Larger than the 80x25 cells the probe draws. Its picture must stay at the top left, leaving
    // columns 80 to 99 and rows 25 to 29 blank.
    s.resize(100, 30);
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    EXPECT_FALSE(s.screen_contains("80x24")) << s.dump();
    EXPECT_EQ(s.row_text(1).substr(0, 15), "┌───┐") << s.dump();
    EXPECT_EQ(s.cell(31, 24).fg, 15);
    EXPECT_EQ(s.cell(79, 24).ch, U'*');
    // The rest of the larger window is blank.
    for (int row = 0; row < 30; ++row)
        for (int col = row < 25 ? 80 : 0; col < 100; ++col)
            ASSERT_EQ(s.cell(col, row).ch, U' ') << col << "," << row << s.dump();
    // The key typed at the notice reached nobody; the next one does.
    EXPECT_TRUE(s.screen_contains("last none")) << s.dump();
    // Row 10 is the log's first line, so finding b there shows that neither the a nor the Esc
    // before it was logged.
    s.send("b");
    EXPECT_TRUE(s.wait_for_text_at(40, 10, "key 3062")) << s.dump();
    EXPECT_EQ(s.row_text(9).substr(40, 9), "last 3062");
}

// A window that shrinks in one direction only is too small all the same, and one that
// grows back in that direction alone is large enough again.
struct OneWayResize {
    const char* name;
    // The size to shrink to. One of the two is below 80x25 and the other is equal to it, so that
    // only one direction changes.
    int cols, rows;
};

class ResizeOneWay : public ::testing::TestWithParam<OneWayResize> {};

TEST_P(ResizeOneWay, ShowsTheNoticeAndRepaints) {
    const OneWayResize& c = GetParam();
    PtySession s(tool_path("screen_probe"), {EXIT_Q});
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    s.resize(c.cols, c.rows);
    const std::string size = std::to_string(c.cols) + "x" + std::to_string(c.rows);
    ASSERT_TRUE(s.wait_for_text(size)) << s.dump();
    EXPECT_FALSE(s.screen_contains("screen_probe"));
    // Only the direction that shrank grows: 60x25 and 80x20 both become 80x25. The 25th row is
    // needed because probe_ready looks at row 24, counted from 0.
    s.resize(c.cols < 80 ? 80 : c.cols, c.rows < 25 ? 25 : c.rows);
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    EXPECT_FALSE(s.screen_contains(size)) << s.dump();
    EXPECT_EQ(s.cell(79, 24).ch, U'*');
}

INSTANTIATE_TEST_SUITE_P(Terminal, ResizeOneWay,
                         ::testing::Values(OneWayResize{"narrower", 60, 25},
                                           OneWayResize{"lower", 80, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Terminal, TooSmallAtStartEscEndsWithCode1) {
    PtyOptions options;
    options.cols = 70;
    options.rows = 20;
    // Run under a shell so that the exit code and the message remain on the screen after the probe
    // has gone.
    std::string script = tool_path("screen_probe") + "; echo \"code=$?\"; read x";
    PtySession s("/bin/sh", {"-c", script}, options);
    ASSERT_TRUE(s.wait_for_text("Esc ends")) << s.dump(); // the notice's last line
    EXPECT_TRUE(s.screen_contains("80x24"));
    EXPECT_TRUE(s.screen_contains("70x20"));
    s.send("a"); // ignored
    s.send("\x1b");
    ASSERT_TRUE(s.wait_for_text("code=1")) << s.dump();
    // The shell prints the code after the probe has ended, so by now the message must be there as
    // well, on the screen that the notice gave back.
    EXPECT_TRUE(s.screen_contains("smaller than 80x24")) << s.dump();
    expect_terminal_given_back(s);
}

TEST(Terminal, TooSmallAtStartGoesOnWhenEnlarged) {
    PtyOptions options;
    options.cols = 80;
    // One row short of the 24 that the notice asks for, with the width just enough.
    options.rows = 23;
    PtySession s(tool_path("screen_probe"), {EXIT_Q}, options);
    ASSERT_TRUE(s.wait_for_text("Esc ends")) << s.dump();
    EXPECT_TRUE(s.screen_contains("80x24"));
    EXPECT_TRUE(s.screen_contains("80x23"));
    s.resize(80, 25);
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    EXPECT_EQ(s.row_text(4).substr(0, 15), "░▒▓█■");
    s.send("q");
    ASSERT_TRUE(s.wait_exit());
    EXPECT_EQ(s.exit_code(), 0);
}

struct RefusalCase {
    const char* name;
    // Placed between single quotes in the script, so it must not contain one. An empty string sets
    // TERM to nothing, which is a different case from nullptr.
    const char* term;
    // Shell text put after the probe's command. It applies to the probe alone, so the shell's own
    // echo still reaches the terminal.
    const char* redirect;
    const char* message;
};

class RefusesTerminal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusesTerminal, WithOneLineAndCode1) {
    const RefusalCase& c = GetParam();
    // A term of nullptr: TERM not in the environment at all.
    const std::string set_term =
        c.term ? "TERM='" + std::string(c.term) + "' " : std::string("env -u TERM ");
    std::string script =
        set_term + tool_path("screen_probe") + " " + c.redirect + "; echo \"code=$?\"; read x";
    PtySession s("/bin/sh", {"-c", script});
    ASSERT_TRUE(s.wait_for_text("code=1")) << s.dump();
    // The message has to show even with standard output sent to /dev/null, so it must go to
    // standard error.
    EXPECT_TRUE(s.screen_contains(c.message)) << s.dump();
    // The refusal comes before anything is done to the screen: the alternate screen was not
    // entered even for a moment.
    EXPECT_FALSE(s.mode_ever_set(1049));
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, RefusesTerminal,
    ::testing::Values(
        RefusalCase{"stdin_not_a_terminal", "xterm-256color", "</dev/null",
                    "standard input and output must be a terminal"},
        RefusalCase{"stdout_not_a_terminal", "xterm-256color", ">/dev/null",
                    "standard input and output must be a terminal"},
        RefusalCase{"unknown_type", "no-such-terminal", "", "the terminal type is unknown"},
        RefusalCase{"empty_type", "", "", "the terminal type is not set (TERM is empty)"},
        RefusalCase{"no_type", nullptr, "", "the terminal type is not set (TERM is unset)"},
        RefusalCase{"no_cursor_addressing", "dumb", "", "cannot place the cursor"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Terminal, WaitingForInputUsesNoProcessor) {
    PtySession s(tool_path("screen_probe"), {"--mouse", EXIT_Q});
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    // Drawing the first screen costs processor time too; the count starts only when that is over.
    ASSERT_TRUE(s.wait_quiet());
    const long before = s.cpu_ticks();
    // A second with nothing to do: a loop that polled would use the whole second (about
    // 100 ticks); a sleeping wait uses none.
    EXPECT_TRUE(s.wait_quiet(1000, 10000));
    const long used = s.cpu_ticks() - before;
    // A few ticks are allowed for chance wakeups: 5 is about 50 ms of the second, far below what a
    // busy loop would use.
    EXPECT_LE(used, 5) << "ticks used while idle";
}

} // namespace

namespace {

TEST(Terminal, SuspendGivesTheTerminalBackAndResumeRedraws) {
    PtySession s(tool_path("screen_probe"), {"--mouse", EXIT_Q});
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    ASSERT_TRUE(s.wait_until([&] { return s.mouse_reporting(); })) << s.dump();
    // The start of the program has already written the sequence that enters the alternate screen.
    // Searching only from here on keeps it from being taken for the resume.
    const size_t before = s.output().size();
    // The harness's child leads its own session, so nothing can stop it: SIGTSTP gives
    // the terminal back and takes it again at once, as a continued program does.
    s.signal(SIGTSTP);
    ASSERT_TRUE(s.wait_until([&] {
        const std::string tail = s.output().substr(before);
        const size_t left = tail.find("\x1b[?1049l");
        // The search for the entry begins at the exit found before it, so the order counts: first
        // given back, then taken again.
        return left != std::string::npos && tail.find("\x1b[?1049h", left) != std::string::npos &&
               s.mouse_reporting() && s.screen_contains("last none");
    })) << s.dump()
        << testing::PrintToString(s.output().substr(before));
    const std::string tail = s.output().substr(before);
    EXPECT_LT(tail.find("\x1b[?1000l"), tail.find("\x1b[?1049l")); // mouse off first
    EXPECT_EQ(s.row_text(1).substr(0, 15), "┌───┐");
    // The key is reported without Enter, so the terminal is out of line mode again after the
    // resume.
    s.send("a");
    EXPECT_TRUE(s.wait_for_text_at(40, 9, "last 1E61")) << s.dump();
}

// A suspend under a shell with job control, as a user's Ctrl-Z from the shell's side (a
// SIGTSTP): while the program is stopped the shell has its own modes, screen and keys
// back; when it is continued in the foreground it takes the terminal again and redraws,
// and at its end the modes are the shell's once more.
TEST(Terminal, StoppedUnderAShellTheShellHasItsModesAndItsScreen) {
    TempDir dir;
    const std::string pid_file = dir.file("pid");
    const std::string same = "[ \"$(stty -g)\" = \"$modes\" ] && echo ";
    const std::string script = "set -m; modes=$(stty -g); sh -c 'echo $$ > " + pid_file +
                               "; exec " + tool_path("screen_probe") + " " + EXIT_Q +
                               "'; echo \"stopped=$?\"; " + same +
                               "stopped-modes-same; read go; fg >/dev/null; echo \"ended=$?\"; " +
                               same + "ended-modes-same";
    PtySession s("/bin/sh", {"-c", script});
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    EXPECT_TRUE(s.alt_screen());
    int pid = 0;
    std::ifstream(pid_file) >> pid;
    ASSERT_GT(pid, 0);
    const size_t before = s.output().size();
    ASSERT_EQ(kill(pid, SIGTSTP), 0);
    ASSERT_TRUE(s.wait_for_text("stopped=148")) << s.dump(); // 128 + SIGTSTP
    EXPECT_TRUE(s.wait_for_text("stopped-modes-same")) << s.dump();
    EXPECT_FALSE(s.alt_screen());
    EXPECT_TRUE(s.cursor().visible);
    expect_keys_given_back(s.output());
    // The shell waits for a line before it continues the program, so that what it
    // showed meanwhile is looked at before the program's screen covers it.
    s.send("\n");
    // Continued: the screen again, the keys in the modes the program reads them in.
    ASSERT_TRUE(s.wait_until([&] { return s.alt_screen() && s.screen_contains("last none"); }))
        << s.dump();
    const std::string resumed = s.output().substr(before);
    EXPECT_NE(resumed.find("\x1b[?1h", resumed.find("\x1b[?1049h")), std::string::npos)
        << testing::PrintToString(resumed);
    s.send("\x1bOA"); // Up, as the application cursor keys send it
    EXPECT_TRUE(s.wait_for_text(last_key_text(0x4800))) << s.dump();
    s.send("q");
    ASSERT_TRUE(s.wait_for_text("ended=0")) << s.dump();
    EXPECT_TRUE(s.wait_for_text("ended-modes-same")) << s.dump();
    expect_terminal_given_back(s);
}

// A line whose modes translate what is written (letters to capitals, a carriage return to
// a line feed, tabs to spaces, as a serial line's stty may have them) translates none of
// the program's output: the screen is what it draws, and the shell has its modes back.
TEST(Terminal, OutputTranslationOfTheLineIsOffWhileTheProgramRuns) {
    const std::string same = "[ \"$(stty -g)\" = \"$modes\" ] && echo ";
    const std::string script = "stty olcuc ocrnl tab3; modes=$(stty -g); " +
                               tool_path("screen_probe") + " " + EXIT_Q + "; " + same +
                               "ended-modes-same";
    PtySession s("/bin/sh", {"-c", script});
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    EXPECT_EQ(s.row_text(1).substr(0, 15), "┌───┐");
    s.send("a");
    EXPECT_TRUE(s.wait_for_text_at(40, 9, "last 1E61")) << s.dump();
    s.send("q");
    // Back in the shell's modes, whose capitals show again.
    EXPECT_TRUE(s.wait_for_text("ENDED-MODES-SAME")) << s.dump();
}

// The real program, before the main screen: refusing a terminal and giving up at the
// too-small notice happen before the settings file is read, and leave it untouched.
TEST(Terminal, ProgramGivesUpAtTheNoticeWithoutTouchingTheSettings) {
    TempDir dir;
    // As long as the settings file in the ending tests, but every byte is the same, so a save or a
    // partial write would show in the comparison at the end.
    const std::string content(843, '\x5A');
    {
        FILE* f = std::fopen(dir.file("tamrk.inf").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
    PtyOptions options;
    options.cwd = dir.path();
    // One column too few, with rows enough, so the width alone brings up the notice.
    options.cols = 79;
    options.rows = 25;
    PtySession s(tamsetup_binary(), {}, options);
    ASSERT_TRUE(s.wait_for_text("Esc ends")) << s.dump();
    EXPECT_TRUE(s.screen_contains("80x24"));
    EXPECT_TRUE(s.screen_contains("79x25"));
    s.send("\x1b");
    ASSERT_TRUE(s.wait_exit()) << s.dump();
    EXPECT_EQ(s.exit_code(), 1);
    expect_terminal_given_back(s);
    std::ifstream file(dir.file("tamrk.inf"), std::ios::binary);
    std::string after((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, content);
}

TEST(Terminal, ProgramRefusesANonTerminal) {
    std::string script = tamsetup_binary() + " </dev/null; echo \"code=$?\"; read x";
    PtySession s("/bin/sh", {"-c", script});
    ASSERT_TRUE(s.wait_for_text("code=1")) << s.dump();
    EXPECT_TRUE(s.screen_contains("tamsetup: standard input and output must be a terminal"));
}

} // namespace

namespace {

TEST(Terminal, WithoutAnAlternateScreenTheScreenIsClearedAtExit) {
    PtyOptions options;
    options.term = "linux"; // the Linux console: 8 colors, no alternate screen
    std::string script = tool_path("screen_probe") + " " + EXIT_Q + "; echo \"after=$?\"; read x";
    PtySession s("/bin/sh", {"-c", script}, options);
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    EXPECT_FALSE(s.mode_ever_set(1049));
    // Column 2 of row 9 is attribute 0x01, and DOS blue 1 is ANSI 4.
    EXPECT_EQ(s.cell(2, 9).fg, 4); // blue on black, from the 8 colors
    s.send("q");
    ASSERT_TRUE(s.wait_for_text("after=0")) << s.dump();
    // There is no second screen to switch back from, so the probe's text would stay under the
    // shell's output unless the probe erased it.
    EXPECT_FALSE(s.screen_contains("screen_probe")) << s.dump();
    EXPECT_FALSE(s.screen_contains("last")) << s.dump();
    EXPECT_TRUE(s.cursor().visible);
}

} // namespace
