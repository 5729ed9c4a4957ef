// What the terminal emulators people use get: the terminal asked how it draws where the
// locale can't tell, its answers kept from the keys however and whenever they come, field
// cursor shapes and the terminal's own shape back, the keypad's mode by description, LF as
// Enter, and Alt-1 for help. The emulator's answers are sent at once, later, cut in two or
// never, as each test says.
#include "e2e/pty_session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string EXIT_Q = "--exit=1071";
const std::string UTF8_CORNER = "\xe2\x94\x8c"; // ┌ in UTF-8
const std::string POSITION_REQUEST = "\x1b[6n";
const std::string SHAPE_REQUEST = "\x1bP$q q\x1b\\";

bool probe_ready(PtySession& s) {
    return s.wait_until(
        [&] { return s.screen_contains("last none") && s.cell(79, 24).ch == U'*'; });
}

bool main_screen_up(PtySession& s) {
    return s.wait_for_text("Tamrik Configuration") && s.wait_for_text(" Exit and abandon  ") &&
           s.wait_quiet();
}

bool output_has(const PtySession& s, const std::string& bytes) {
    return s.output().find(bytes) != std::string::npos;
}

bool wait_output(PtySession& s, const std::string& bytes) {
    return s.wait_until([&] { return output_has(s, bytes); });
}

// Suspends the program with SIGTSTP, which gives the terminal back and takes it again at
// once (the harness's child leads its own session, so nothing stops it); true once it has
// drawn again.
bool suspend_and_resume(PtySession& s) {
    const size_t mark = s.output().size();
    s.signal(SIGTSTP);
    return s.wait_until([&] { return s.output().size() > mark; }) && s.wait_quiet();
}

// A pause between two pieces of a reply, longer than the program waits for the rest of a
// key's sequence.
void pause_between_pieces() {
    usleep(200 * 1000);
}

// In the C locale, on a UTF-8 emulator or on one of 8-bit characters (Latin-1).
PtyOptions c_locale(bool utf8_terminal, Replies replies = Replies::at_once) {
    PtyOptions options;
    options.env = {{"LC_ALL", "C"}};
    options.utf8 = utf8_terminal;
    options.replies = replies;
    return options;
}

// The emulator's answer to the position request, held back for the test to send.
bool position_answer_held(PtySession& s) {
    return s.wait_until([&] {
        const std::string& held = s.held_replies();
        return held.find("\x1b[") != std::string::npos && held.back() == 'R';
    });
}

TEST(CharsetProbe, ATerminalOfEightBitCharactersGetsTheDrawingWithoutUtf8) {
    PtySession s(tool_path("screen_probe"), {EXIT_Q}, c_locale(false));
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    EXPECT_TRUE(output_has(s, POSITION_REQUEST));
    // The frame through the line-drawing set, no UTF-8 anywhere.
    EXPECT_EQ(s.row_text(1).substr(0, 15), "┌───┐") << s.dump();
    EXPECT_FALSE(output_has(s, UTF8_CORNER));
    EXPECT_EQ(s.row_text(0).substr(0, 12), "screen_probe") << s.dump();
}

TEST(CharsetProbe, AUtf8TerminalGetsUtf8) {
    PtySession s(tool_path("screen_probe"), {EXIT_Q}, c_locale(true));
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    EXPECT_TRUE(output_has(s, POSITION_REQUEST));
    EXPECT_TRUE(output_has(s, UTF8_CORNER));
    EXPECT_EQ(s.row_text(1).substr(0, 15), "┌───┐") << s.dump();
    EXPECT_EQ(s.row_text(4).substr(0, 15), "░▒▓█■") << s.dump();
}

// Nothing is asked where the locale has a character set of its own, or where
// TAMSETUP_CHARSET has chosen.
TEST(CharsetProbe, NotAskedWhereTheLocaleOrTheUserHasChosen) {
    const std::vector<std::pair<std::string, std::string>> cases[] = {
        {{"LC_ALL", "C.UTF-8"}},
        {{"LC_ALL", "C"}, {"TAMSETUP_CHARSET", "utf-8"}},
        {{"LC_ALL", "C"}, {"TAMSETUP_CHARSET", "locale"}},
        {{"LC_ALL", "C"}, {"TAMSETUP_CHARSET", "ascii"}},
    };
    for (const auto& env : cases) {
        SCOPED_TRACE(env.back().first + "=" + env.back().second);
        PtyOptions options;
        options.env = env;
        PtySession s(tool_path("screen_probe"), {EXIT_Q}, options);
        ASSERT_TRUE(probe_ready(s)) << s.dump();
        EXPECT_FALSE(output_has(s, POSITION_REQUEST));
    }
}

// No answer: the first screen comes all the same, in UTF-8 as without the question, and a
// key typed while the program waited reaches it.
TEST(CharsetProbe, NoAnswerKeepsUtf8AndTheKeyTypedMeanwhile) {
    PtySession s(tool_path("screen_probe"), {EXIT_Q}, c_locale(false, Replies::held));
    ASSERT_TRUE(wait_output(s, POSITION_REQUEST)) << s.dump();
    s.send("x");
    ASSERT_TRUE(s.wait_for_text_at(40, 9, "last 2D78")) << s.dump();
    ASSERT_TRUE(s.wait_until([&] { return s.cell(79, 24).ch == U'*'; })) << s.dump();
    EXPECT_TRUE(output_has(s, UTF8_CORNER));
    EXPECT_EQ(s.row_text(10).substr(40, 8), "key 2D78") << s.dump();
    EXPECT_EQ(s.row_text(11).substr(40, 8), "        ") << s.dump();
}

// The answer after a key: the drawing it asks for, and the key.
TEST(CharsetProbe, AnswerAfterAKeyGivesItsDrawingAndKeepsTheKey) {
    PtySession s(tool_path("screen_probe"), {EXIT_Q}, c_locale(false, Replies::held));
    ASSERT_TRUE(position_answer_held(s)) << s.dump();
    s.send("x");
    ASSERT_TRUE(s.wait_input_taken()) << s.dump();
    s.send(s.take_held_replies());
    ASSERT_TRUE(s.wait_for_text_at(40, 9, "last 2D78")) << s.dump();
    ASSERT_TRUE(s.wait_until([&] { return s.cell(79, 24).ch == U'*'; })) << s.dump();
    EXPECT_EQ(s.row_text(1).substr(0, 15), "┌───┐") << s.dump();
    EXPECT_FALSE(output_has(s, UTF8_CORNER));
    EXPECT_EQ(s.row_text(11).substr(40, 8), "        ") << s.dump();
}

// Replies that come after the program stopped waiting for them, whole or cut in two with
// a pause between the pieces, are no keys: only the key typed after them arrives.
TEST(TerminalReplies, LateAndCutRepliesAreNoKeys) {
    PtySession s(tool_path("screen_probe"), {EXIT_Q}, c_locale(true, Replies::held));
    ASSERT_TRUE(position_answer_held(s)) << s.dump();
    ASSERT_TRUE(probe_ready(s)) << s.dump(); // drawn without the answer
    s.send(s.take_held_replies());           // now the answers: position and shape
    ASSERT_TRUE(s.wait_input_taken()) << s.dump();
    const std::vector<std::pair<std::string, std::string>> cut = {
        {"\x1b[12;", "40R"},
        {"\x1b[1", ";2R"}, // Shift-F3's bytes under xterm's description,
                           // too
        {"\x1bP1$r", "4 q\x1b\\"},
        {"\x1bP", "1$r2 q\x1b\\"},
        {"\x1bP1$r2 q\x1b", "\\"},
        {"\x1bP0$r", "\x1b\\"}, // a request the terminal could not answer
    };
    for (const auto& [first, rest] : cut) {
        SCOPED_TRACE(testing::PrintToString(first + rest));
        s.send(first);
        ASSERT_TRUE(s.wait_input_taken()) << s.dump();
        pause_between_pieces();
        s.send(rest);
        ASSERT_TRUE(s.wait_input_taken()) << s.dump();
    }
    s.send("\x1b[3;7R\x1bP1$r6 q\x1b\\"); // whole, both in one read
    s.send("x");
    ASSERT_TRUE(s.wait_for_text_at(40, 9, "last 2D78")) << s.dump();
    EXPECT_EQ(s.row_text(10).substr(40, 8), "key 2D78") << s.dump();
    EXPECT_EQ(s.row_text(11).substr(40, 8), "        ") << s.dump();
}

// A reply's start whose rest never comes is dropped once it has waited, not typed; but
// ESC P alone is also Alt with P from the keyboard, and goes as that key.
TEST(TerminalReplies, AStartWithoutItsRestIsDroppedButAloneEscPIsAltP) {
    PtySession s(tool_path("screen_probe"), {EXIT_Q});
    ASSERT_TRUE(probe_ready(s)) << s.dump();
    for (const char* start : {"\x1b[12;4", "\x1b[7", "\x1bP1$r2 q"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(start)));
        s.send(start);
        ASSERT_TRUE(s.wait_input_taken()) << s.dump();
        usleep(1000 * 1000); // well past the wait for the rest
        s.send("x");
        ASSERT_TRUE(s.wait_for_text_at(40, 9, "last 2D78")) << s.dump();
        s.send("n");
        ASSERT_TRUE(s.wait_for_text_at(40, 9, "last 316E")) << s.dump();
    }
    EXPECT_EQ(s.row_text(16).substr(40, 8), "        ") << s.dump(); // six keys, no more
    s.send("\x1bP");
    EXPECT_TRUE(s.wait_for_text_at(40, 9, "last 1900")) << s.dump();
}

// Everything the emulator shows, cell by cell.
std::vector<std::string> snapshot(const PtySession& s) {
    std::vector<std::string> cells;
    for (int row = 0; row < s.rows(); ++row)
        for (int col = 0; col < s.cols(); ++col) {
            const ScreenCell c = s.cell(col, row);
            cells.push_back(std::to_string(int(c.ch)) + "/" + std::to_string(c.fg) + "/" +
                            std::to_string(c.bg));
        }
    return cells;
}

// The replies' bytes in the main menu and the ring grid: no item runs (their q is not
// Quit and save), no half hour changes.
TEST(TerminalReplies, InTheMainMenuAndTheRingGridTheyDoNothing) {
    TempDir dir;
    PtyOptions options;
    options.cwd = dir.path();
    options.env = {{"TZ", "UTC"}};
    PtySession s(tamsetup_binary(), {}, options);
    ASSERT_TRUE(main_screen_up(s)) << s.dump();
    const std::string replies = "\x1bP1$r2 q\x1b\\\x1b[1;2R\x1bP1$rq\x1b\\";
    const auto clock_cell = [](size_t i) { return i / 80 == 1 && i % 80 >= 24 && i % 80 < 79; };
    for (const char* open : {"", "r"}) {
        s.send(open);
        ASSERT_TRUE(s.wait_quiet()) << s.dump();
        const std::vector<std::string> before = snapshot(s);
        s.send(replies);
        ASSERT_TRUE(s.wait_input_taken()) << s.dump();
        ASSERT_TRUE(s.wait_quiet()) << s.dump();
        ASSERT_FALSE(s.exited()) << s.dump();
        const std::vector<std::string> after = snapshot(s);
        for (size_t i = 0; i < before.size(); ++i)
            if (!clock_cell(i)) {
                ASSERT_EQ(after[i], before[i]) << "cell " << i << s.dump();
            }
    }
    s.send(keys::esc);
    ASSERT_TRUE(s.wait_quiet());
    s.send("e");
    ASSERT_TRUE(s.wait_exit()) << s.dump();
    EXPECT_EQ(s.exit_code(), 0);
    EXPECT_FALSE(std::ifstream(dir.file("tamrk.inf")).good()) << "nothing was saved";
}

// The cursor's shape, by description: nothing at start; in a field the steady underline of
// overwrite and the steady block of insert mode; after the field, on suspend and at exit the
// terminal's own shape: the one it reported, else the description's Se, else its default.
// Descriptions of terminals that take no shapes get none.
struct ShapeCase {
    const char* name;
    const char* term;
    Replies replies;
    const char* answer;  // with Replies::held: the test's answer to the shape request
    const char* restore; // what gives the terminal's shape back; nullptr: no shapes at all
};

void PrintTo(const ShapeCase& c, std::ostream* out) {
    *out << c.name;
}

const ShapeCase SHAPE_CASES[] = {
    {"reported_by_the_emulator", "xterm-256color", Replies::at_once, nullptr, "\x1b[1 q"},
    {"reported_underline", "xterm-256color", Replies::held, "\x1bP1$r3 q\x1b\\", "\x1b[3 q"},
    {"reported_by_an_older_terminal", "xterm-256color", Replies::held, "\x1bP0$r5 q\x1b\\",
     "\x1b[5 q"},
    {"unanswered_description_se", "vte-256color", Replies::held, nullptr, "\x1b[1 q"},
    {"unanswered_xterm_se", "xterm-256color", Replies::held, nullptr, "\x1b[2 q"},
    {"unanswered_no_se", "screen", Replies::held, nullptr, "\x1b[0 q"},
    {"unanswered_rxvt", "rxvt-unicode-256color", Replies::held, nullptr, "\x1b[0 q"},
    {"no_shapes_vt220", "vt220", Replies::at_once, nullptr, nullptr},
    {"no_shapes_linux", "linux", Replies::at_once, nullptr, nullptr},
};

// The last cursor shape sequence (CSI n SP q) in bytes, or empty.
std::string last_shape(const std::string& bytes) {
    static const std::regex shape("\x1b\\[[0-9]* q");
    std::string last;
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), shape);
         it != std::sregex_iterator(); ++it)
        last = it->str();
    return last;
}

class CursorShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(CursorShapes, FieldShapesAndTheTerminalsOwnBack) {
    const ShapeCase& c = GetParam();
    TempDir dir;
    PtyOptions options;
    options.cwd = dir.path();
    options.term = c.term;
    options.replies = c.replies;
    PtySession s(tamsetup_binary(), {}, options);
    ASSERT_TRUE(main_screen_up(s)) << s.dump();
    EXPECT_EQ(output_has(s, SHAPE_REQUEST), c.restore != nullptr);
    if (c.answer) {
        ASSERT_TRUE(s.wait_until([&] { return !s.held_replies().empty(); })) << s.dump();
        s.take_held_replies();
        s.send(c.answer);
        ASSERT_TRUE(s.wait_input_taken());
    }
    EXPECT_EQ(last_shape(s.output()), "") << "no shape at start";

    auto shape_after = [&](size_t from) { return last_shape(s.output().substr(from)); };
    auto wait_shape = [&](size_t from, const std::string& want) {
        return s.wait_until([&] { return shape_after(from) == want; }, 3000);
    };
    const std::string underline = c.restore ? "\x1b[4 q" : "";
    const std::string block = c.restore ? "\x1b[2 q" : "";
    const std::string own = c.restore ? c.restore : "";

    s.send("s");
    ASSERT_TRUE(s.wait_for_text("Poll period")) << s.dump();
    size_t mark = s.output().size();
    s.send("p"); // the poll period's field
    ASSERT_TRUE(s.wait_quiet());
    EXPECT_TRUE(wait_shape(mark, underline)) << testing::PrintToString(s.output().substr(mark));
    mark = s.output().size();
    s.send(keys::home);
    s.send(keys::ins);
    ASSERT_TRUE(s.wait_quiet());
    EXPECT_TRUE(wait_shape(mark, block)) << testing::PrintToString(s.output().substr(mark));
    mark = s.output().size();
    s.send(keys::esc); // the field left
    ASSERT_TRUE(s.wait_quiet());
    EXPECT_TRUE(wait_shape(mark, own)) << testing::PrintToString(s.output().substr(mark));

    // Suspended in a field: the terminal's own shape while the program is away, the
    // field's again when it is back.
    s.send("p");
    ASSERT_TRUE(s.wait_quiet());
    mark = s.output().size();
    ASSERT_TRUE(suspend_and_resume(s)) << s.dump();
    const std::string tail = s.output().substr(mark);
    EXPECT_EQ(last_shape(tail.substr(0, tail.find("\x1b[?1049l"))), own)
        << testing::PrintToString(tail);
    EXPECT_EQ(last_shape(tail), underline) << testing::PrintToString(tail);

    mark = s.output().size();
    s.signal(SIGTERM);
    ASSERT_TRUE(s.wait_exit()) << s.dump();
    EXPECT_EQ(shape_after(mark), own) << testing::PrintToString(s.output().substr(mark));
    if (!c.restore) {
        EXPECT_EQ(last_shape(s.output()), "") << "no shape ever";
    }
}

INSTANTIATE_TEST_SUITE_P(Emulators, CursorShapes, ::testing::ValuesIn(SHAPE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The keypad's mode by description: application mode (ESC =) where the terminal's
// application keypad tells NumLock, numeric mode where it would send its own sequences
// whatever NumLock says. Also after a suspend, when the modes are set again.
TEST(Keypad, NumericWhereTheApplicationKeypadIgnoresNumLock) {
    const struct {
        const char* term;
        bool application;
    } cases[] = {
        {"rxvt-unicode", false}, {"rxvt-unicode-256color", false},
        {"st-256color", false},  {"st", false},
        {"mlterm", false},       {"xterm-256color", true},
        {"xterm", true},         {"vte-256color", true},
        {"tmux-256color", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        PtyOptions options;
        options.term = c.term;
        PtySession s(tool_path("screen_probe"), {EXIT_Q}, options);
        ASSERT_TRUE(probe_ready(s)) << s.dump();
        EXPECT_EQ(output_has(s, "\x1b="), c.application);
        const size_t mark = s.output().size();
        ASSERT_TRUE(suspend_and_resume(s)) << s.dump();
        EXPECT_EQ(s.output().find("\x1b=", mark) != std::string::npos, c.application);
        // The keypad's keys as these terminals send them in numeric mode: digits with
        // NumLock on, the cursor keys with it off.
        s.send("7");
        EXPECT_TRUE(s.wait_for_text_at(40, 9, "last 0837")) << s.dump();
        s.send("\x1b[A");
        EXPECT_TRUE(s.wait_for_text_at(40, 9, "last 4800")) << s.dump();
    }
}

// LF, which alacritty's keypad Enter sends, is Enter in a field and in a menu.
TEST(LineFeed, IsEnterInAFieldAndAMenu) {
    TempDir dir;
    PtyOptions options;
    options.cwd = dir.path();
    PtySession s(tamsetup_binary(), {}, options);
    ASSERT_TRUE(main_screen_up(s)) << s.dump();
    s.send("s");
    ASSERT_TRUE(s.wait_for_text("Poll period")) << s.dump();
    s.send("p");
    ASSERT_TRUE(s.wait_quiet());
    s.send("27\n");
    ASSERT_TRUE(s.wait_for_text("Poll period : 27 sec")) << s.dump();
    s.send(keys::esc);
    ASSERT_TRUE(s.wait_until([&] { return !s.screen_contains("Poll period"); })) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    // In the main menu the bar is on the first item; LF runs it as Enter does.
    const std::vector<std::string> menu = snapshot(s);
    s.send("\r");
    ASSERT_TRUE(s.wait_quiet());
    const std::vector<std::string> by_enter = snapshot(s);
    ASSERT_NE(by_enter, menu) << s.dump();
    s.send(keys::esc);
    ASSERT_TRUE(s.wait_quiet());
    s.send("\n");
    ASSERT_TRUE(s.wait_quiet());
    const std::vector<std::string> by_line_feed = snapshot(s);
    for (size_t i = 0; i < by_enter.size(); ++i)
        if (i / 80 != 1) {
            ASSERT_EQ(by_line_feed[i], by_enter[i]) << "cell " << i << s.dump();
        }
}

// Alt-1 opens help as F1 does, from a menu and from the color picker, for terminals that
// keep F1 for themselves.
TEST(HelpKey, AltOneOpensHelpFromAMenuAndThePicker) {
    TempDir dir;
    {
        std::ofstream out(dir.file("tamsetup.hlp"), std::ios::binary);
        out << ":options00 3 5 30 1\nHelp of the main menu\n"
               ":colors00 3 5 30 1\nHelp of the color picker\n";
    }
    PtyOptions options;
    options.cwd = dir.path();
    PtySession s(tamsetup_binary(), {}, options);
    ASSERT_TRUE(main_screen_up(s)) << s.dump();
    s.send("\x1b"
           "1");
    ASSERT_TRUE(s.wait_for_text("Help of the main menu")) << s.dump();
    s.send(keys::esc);
    ASSERT_TRUE(s.wait_until([&] { return !s.screen_contains("Help of the main menu"); }))
        << s.dump();
    s.send("m");
    ASSERT_TRUE(s.wait_for_text("Border character")) << s.dump();
    s.send("b");
    ASSERT_TRUE(s.wait_for_text("Test menu")) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    s.send("\x1b"
           "1");
    ASSERT_TRUE(s.wait_for_text("Help of the color picker")) << s.dump();
}

} // namespace
