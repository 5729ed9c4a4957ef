// The output writer's oracle: after every frame of a random sequence, what a real terminal
// emulator (libvterm) makes of the writer's bytes equals the cell buffer, character,
// colors and attributes, and its cursor is where the program put it, or hidden. One row
// of the table is one terminal type at one window size, drawn in UTF-8 or without it
// (lines through the alternate character set, the rest in ASCII). On 24 rows the
// terminal shows the screen's rows 1 to 24. Three kinds of sequences: random frames; a
// script that starts the terminal's cursor at and near each edge and has the writer reach
// cells from there by each kind of move; and frames that change a cell or two or nothing,
// now and then after another program has written over the screen and the program was told
// to repaint (Ctrl-L), was resized, suspended and continued, or showed the too-small notice.
#include "../../terminal/cp437.h"
#include "../../terminal/narrow_glyphs.h"
#include "e2e/pty_session.h"
#include "e2e/tools/random_frames.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdio>
#include <sstream>

namespace {

using random_frames::COLS;
using random_frames::Frame;
using random_frames::ROWS;

// How the terminal type shows the 256 attributes: all 16 colors of each half, 8 colors
// with bold for the bright foreground, or none (the monochrome adapter's rules).
enum class Colors { sixteen, eight, mono };

struct OracleCase {
    const char* term;
    int cols, rows;
    Colors colors;
    bool hides_cursor = true; // false: no civis, the cursor stays wherever it is
    bool narrow = false;      // without UTF-8: TAMSETUP_CHARSET=ascii in the C locale
};

void PrintTo(const OracleCase& c, std::ostream* out) {
    *out << c.term << " " << c.cols << "x" << c.rows << (c.narrow ? " ascii" : "");
}

const OracleCase cases[] = {
    {"xterm-256color", 80, 25, Colors::sixteen},
    {"tmux-256color", 80, 25, Colors::sixteen},
    {"screen-256color", 80, 25, Colors::sixteen},
    {"xterm", 80, 25, Colors::eight},
    {"screen", 80, 25, Colors::eight},
    {"linux", 80, 25, Colors::eight},
    {"vt100", 80, 25, Colors::mono, false},
    {"xterm-256color", 132, 43, Colors::sixteen},
    {"tmux-256color", 100, 30, Colors::sixteen},
    {"xterm", 81, 26, Colors::eight},
    {"vt100", 132, 30, Colors::mono, false},
    {"xterm-256color", 80, 24, Colors::sixteen},
    {"tmux-256color", 80, 24, Colors::sixteen},
    {"linux", 80, 24, Colors::eight},
    {"vt100", 80, 24, Colors::mono, false},
    {"xterm-256color", 80, 25, Colors::sixteen, true, true},
    {"screen-256color", 80, 25, Colors::sixteen, true, true},
    {"xterm", 80, 24, Colors::eight, true, true},
    {"screen", 80, 25, Colors::eight, true, true},
    {"linux", 80, 25, Colors::eight, true, true},
    {"vt100", 80, 24, Colors::mono, false, true},
    {"tmux-256color", 100, 30, Colors::sixteen, true, true},
};

// What a character of the VT100 line-drawing set shows as, by libvterm's own table.
char32_t line_drawing(char letter) {
    VTerm* vt = vterm_new(1, 2);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    const char bytes[] = {'\033', '(', '0', letter};
    vterm_input_write(vt, bytes, sizeof bytes);
    VTermScreenCell cell;
    vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
    vterm_free(vt);
    return cell.chars[0];
}

// The character a terminal type shows for each code page 437 byte without UTF-8: the
// program's glyph choice over the description's alternate set (acsc, from tput).
struct NarrowChars {
    char32_t of[256];
    explicit NarrowChars(const char* term) {
        char acs_map[128] = {};
        const std::string command = std::string("tput -T ") + term + " acsc";
        if (FILE* p = popen(command.c_str(), "r")) {
            char pairs[256] = {};
            const size_t n = fread(pairs, 1, sizeof pairs - 1, p);
            pclose(p);
            for (size_t i = 0; i + 1 < n; i += 2)
                if (uint8_t(pairs[i]) < 128) acs_map[uint8_t(pairs[i])] = pairs[i + 1];
        }
        for (int ch = 0; ch < 256; ++ch) {
            const NarrowGlyph g = narrow_glyph(uint8_t(ch), acs_map, nullptr);
            of[ch] = g.alternate ? line_drawing(g.bytes[0]) : char32_t(uint8_t(g.bytes[0]));
        }
    }
};

constexpr int FRAMES = 250;
constexpr uint64_t SEEDS[] = {1, 2, 3, 4, 5};
constexpr int SPARSE_FRAMES = 160;

// DOS colors are ANSI colors with the red and blue bits swapped.
int ansi(int dos) {
    return (dos & 0x0A) | (dos & 1) << 2 | (dos >> 2 & 1);
}

ScreenCell expected_cell(Colors colors, const char32_t* chars, uint8_t ch, uint8_t attr) {
    ScreenCell cell;
    cell.ch = chars[ch];
    const int fg = attr & 0x0F, bg = attr >> 4;
    switch (colors) {
    case Colors::sixteen:
        cell.fg = ansi(fg);
        cell.bg = ansi(bg);
        break;
    case Colors::eight:
        cell.fg = ansi(fg & 7);
        cell.bg = ansi(bg & 7);
        cell.bold = fg & 8;
        break;
    case Colors::mono:
        if ((attr & 0x77) == 0) {
            cell.ch = U' ';
            break;
        }
        cell.bold = fg & 8;
        cell.reverse = (attr & 0x77) == 0x70;
        cell.underline = !cell.reverse && (attr & 0x07) == 1;
        break;
    }
    return cell;
}

bool same_cell(const ScreenCell& a, const ScreenCell& b) {
    // A no-break space is a blank to the eye and to the emulator alike.
    auto blank = [](char32_t c) { return c == U' ' || c == 0xA0 || c == 0; };
    const bool chars = a.ch == b.ch || (blank(a.ch) && blank(b.ch));
    return chars && a.fg == b.fg && a.bg == b.bg && a.bold == b.bold &&
           a.underline == b.underline && a.reverse == b.reverse && a.blink == b.blink;
}

std::string describe(const ScreenCell& c) {
    std::ostringstream out;
    out << "U+" << std::hex << uint32_t(c.ch) << std::dec << " fg " << c.fg << " bg " << c.bg
        << (c.bold ? " bold" : "") << (c.underline ? " underline" : "")
        << (c.reverse ? " reverse" : "") << (c.blink ? " blink" : "");
    return out.str();
}

// Empty when the emulator shows the frame, else what differs first. chars: what each
// code page 437 byte shows as.
std::string difference(const PtySession& s, const Frame& f, const OracleCase& c,
                       const char32_t* chars) {
    const Colors colors = c.colors;
    const int off = s.rows() < ROWS ? ROWS - s.rows() : 0; // screen rows left off at the top
    for (int row = 0; row < s.rows(); ++row)
        for (int col = 0; col < s.cols(); ++col) {
            ScreenCell want; // outside the program's 80 x 25: untouched blanks
            if (col < COLS && row + off < ROWS) {
                const int i = ((row + off) * COLS + col) * 2;
                want = expected_cell(colors, chars, f.cells[i], f.cells[i + 1]);
            }
            const ScreenCell got = s.cell(col, row);
            if (!same_cell(got, want))
                return "cell " + std::to_string(col) + "," + std::to_string(row) + ": shows " +
                       describe(got) + ", wanted " + describe(want);
        }
    const CursorInfo cursor = s.cursor();
    const bool on_screen =
        f.cursor_col >= 0 && f.cursor_col < COLS && f.cursor_row >= off && f.cursor_row < ROWS;
    if (!on_screen && !c.hides_cursor) return {};
    if (cursor.visible != on_screen)
        return std::string("cursor ") + (cursor.visible ? "shown" : "hidden") + " at " +
               std::to_string(f.cursor_col) + "," + std::to_string(f.cursor_row) +
               (f.block ? " (block)" : "");
    if (on_screen && (cursor.col != f.cursor_col || cursor.row != f.cursor_row - off))
        return "cursor at " + std::to_string(cursor.col) + "," + std::to_string(cursor.row) +
               ", wanted " + std::to_string(f.cursor_col) + "," +
               std::to_string(f.cursor_row - off);
    return {};
}

using random_frames::FrameKind;

// What happens to the terminal before a frame is checked again.
enum class Upset { none, repaint_key, resize, suspend, too_small };

class WriterOracle : public ::testing::TestWithParam<OracleCase> {
  protected:
    const OracleCase& c = GetParam();
    char32_t utf8_chars[256];
    NarrowChars narrow{c.term};
    const char32_t* chars = nullptr;
    PtyOptions options;

    void SetUp() override {
        options.term = c.term;
        options.cols = c.cols;
        options.rows = c.rows;
        for (int ch = 0; ch < 256; ++ch) utf8_chars[ch] = CP437_UNICODE[ch];
        chars = c.narrow ? narrow.of : utf8_chars;
        if (c.narrow) {
            options.env.push_back({"LC_ALL", "C"});
            options.env.push_back({"TAMSETUP_CHARSET", "ascii"});
        }
    }

    // Until the emulator shows the frame; false (with a failure) when it does not.
    bool shows(PtySession& s, const Frame& frame, const std::string& where) {
        // Each frame goes out in one write: it shows whole or not yet.
        if (s.wait_until([&] { return difference(s, frame, c, chars).empty(); }, 3000)) return true;
        ADD_FAILURE() << c.term << " " << s.cols() << "x" << s.rows() << ", " << where << ": "
                      << difference(s, frame, c, chars) << "\n"
                      << s.dump();
        return false;
    }

    // Another program's bytes over the screen, seen on it before the next step.
    void scribble(PtySession& s) {
        s.foreign_output("\017\033(B\033[0m\033[H\033[2J\033[3;7Hnoise from elsewhere\033[20;1H");
        ASSERT_TRUE(s.wait_for_text("noise from elsewhere")) << s.dump();
    }

    void upset(PtySession& s, Upset u) {
        switch (u) {
        case Upset::none:
            break;
        case Upset::repaint_key:
            scribble(s);
            s.send("\x0c");
            break;
        case Upset::resize:
            scribble(s);
            s.resize(c.cols + 2, c.rows < ROWS ? ROWS : c.rows + 1);
            break;
        case Upset::suspend:
            // The harness's child leads its own session: SIGTSTP gives the terminal back
            // and the program takes it again at once, as after SIGCONT.
            // (A SIGCONT sent before the program took the SIGTSTP would discard it.)
            scribble(s);
            {
                const size_t before = s.output().size();
                s.signal(SIGTSTP);
                ASSERT_TRUE(s.wait_until([&] { return s.output().size() > before; }, 3000));
            }
            s.signal(SIGCONT);
            break;
        case Upset::too_small:
            s.resize(COLS - 1, c.rows);
            ASSERT_TRUE(s.wait_for_text("80x24")) << s.dump();
            s.resize(c.cols, c.rows);
            break;
        }
    }

    // Plays frames of a kind; before the check of frame n, upset_at(n) happens.
    void play(FrameKind kind, uint64_t seed, int frames, Upset (*upset_at)(int) = nullptr) {
        const char* kinds[] = {"random", "sparse", "moves"};
        const char* kind_name = kinds[int(kind)];
        PtySession s(tool_path("frame_player"),
                     {std::to_string(seed), std::to_string(frames), kind_name}, options);
        random_frames::FrameSource source(kind, seed);
        Frame frame;
        source.first(frame);
        for (int n = 0; n < frames; ++n) {
            if (n > 0) source.next(n, frame);
            const std::string where = std::string(kind_name) + " seed " + std::to_string(seed) +
                                      ", frame " + std::to_string(n);
            if (!shows(s, frame, where)) return;
            const Upset u = upset_at ? upset_at(n) : Upset::none;
            if (u != Upset::none) {
                upset(s, u);
                if (HasFatalFailure() || !shows(s, frame, where + " after an upset")) return;
                if (u == Upset::resize) {
                    scribble(s);
                    s.resize(c.cols, c.rows);
                    if (HasFatalFailure() || !shows(s, frame, where + " resized back")) return;
                }
            }
            s.send("n");
            // Taken before the next key is sent, so that every frame is presented alone,
            // those that show nothing new too.
            if (n + 1 < frames) {
                ASSERT_TRUE(s.wait_input_taken()) << s.dump();
            }
        }
        ASSERT_TRUE(s.wait_exit()) << s.dump();
        EXPECT_EQ(s.exit_code(), 0);
    }
};

TEST_P(WriterOracle, EmulatorShowsEveryFrame) {
    for (uint64_t seed : SEEDS) {
        play(FrameKind::random, seed, FRAMES);
        if (HasFailure()) return;
    }
}

TEST_P(WriterOracle, EveryCursorMoveFromEveryEdge) {
    play(FrameKind::moves, 0, random_frames::move_frames());
}

TEST_P(WriterOracle, FewChangesOrNoneThroughRepaintsResizesAndSuspends) {
    play(FrameKind::sparse, 7, SPARSE_FRAMES, [](int n) {
        static const Upset cycle[] = {Upset::repaint_key, Upset::resize, Upset::suspend,
                                      Upset::too_small};
        return n % 9 == 4 ? cycle[n / 9 % 4] : Upset::none;
    });
}

std::string case_name(const ::testing::TestParamInfo<OracleCase>& info) {
    std::string name = info.param.term;
    for (char& ch : name)
        if (ch == '-') ch = '_';
    return name + "_" + std::to_string(info.param.cols) + "x" + std::to_string(info.param.rows) +
           (info.param.narrow ? "_ascii" : "");
}

INSTANTIATE_TEST_SUITE_P(Terminals, WriterOracle, ::testing::ValuesIn(cases), case_name);

} // namespace
