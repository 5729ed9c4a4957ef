// A program running in a pseudo-terminal, watched through a real terminal emulator
// (libvterm), for end-to-end tests: start the real binary (or a tool), type at it, and
// read its screen as a user's terminal shows it.
//
//     #include "e2e/pty_session.h"
//
//     TEST(MainScreen, QuitsOnQ) {
//         PtySession s(tamsetup_binary(), {"tamrk.inf"}, {.cwd = dir.path()});
//         ASSERT_TRUE(s.wait_for_text("Main menu")) << s.dump();
//         s.send_key(Key::down);               // as the emulator's keyboard sends it
//         s.send("q");                         // raw bytes (keys:: has fixed sequences)
//         ASSERT_TRUE(s.wait_quiet());         // output settled (no fixed sleeps)
//         EXPECT_EQ(s.cell(0, 0).cp437, 218);  // the character as a code page 437 byte
//         EXPECT_EQ(s.cell(0, 0).fg, 7);       // palette index 0-15 (-1: default color)
//         EXPECT_EQ(s.row_text(24).substr(0, 5), "Hello");
//         s.send("q");
//         ASSERT_TRUE(s.wait_exit());
//         EXPECT_EQ(s.exit_code(), 0);
//         EXPECT_FALSE(s.alt_screen());        // the user's screen is back
//     }
//
// Every wait is bounded (default 10 s, generous for sanitizer builds running in parallel)
// and returns false on timeout; add `<< s.dump()` to an assertion to see the screen.
// A wait ends as soon as its condition shows, and one screen update may arrive in several
// pieces: before reading other cells of the same update, wait for the last of them (or
// wait_quiet()).
// Also: click(col, row, button) in the report format the program switched on,
// resize(cols, rows), signal(sig), hang_up(), wait_input_taken() for keys that show
// nothing, cursor(), private_mode(n) and output() for the raw stream, and TempDir for a
// scratch directory removed afterwards.
// The child gets TERM=xterm-256color (unless options.term says otherwise), a UTF-8 locale,
// an 80 x 25 window, no LINES/COLUMNS/ESCDELAY, none of the variables that tell colors
// and character sets (COLORTERM, VTE_VERSION, TAMSETUP_COLORS...), and options.env on top. The
// destructor kills a child that is still running.
#pragma once

#include <csignal>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

// Paths given by the build.
std::string tamsetup_binary();
// A program from tests/e2e/tools, e.g. tool_path("screen_probe").
std::string tool_path(const std::string& name);

// Byte strings of common keys as xterm sends them (normal cursor-key mode).
namespace keys {
inline constexpr const char* up = "\x1b[A";
inline constexpr const char* down = "\x1b[B";
inline constexpr const char* right = "\x1b[C";
inline constexpr const char* left = "\x1b[D";
inline constexpr const char* home = "\x1bOH";
inline constexpr const char* end = "\x1bOF";
inline constexpr const char* pgup = "\x1b[5~";
inline constexpr const char* pgdn = "\x1b[6~";
inline constexpr const char* ins = "\x1b[2~";
inline constexpr const char* del = "\x1b[3~";
inline constexpr const char* f1 = "\x1bOP";
inline constexpr const char* f2 = "\x1bOQ";
inline constexpr const char* f3 = "\x1bOR";
inline constexpr const char* f4 = "\x1bOS";
inline constexpr const char* f5 = "\x1b[15~";
inline constexpr const char* f10 = "\x1b[21~";
inline constexpr const char* enter = "\r";
inline constexpr const char* esc = "\x1b";
inline constexpr const char* tab = "\t";
inline constexpr const char* backspace = "\x7f";
} // namespace keys

// Keys sent through the emulator's keyboard, which follows the modes the program set
// (application cursor keys and keypad): what a user's terminal would send.
enum class Key {
    up,
    down,
    left,
    right,
    home,
    end,
    pgup,
    pgdn,
    ins,
    del,
    enter,
    keypad_enter,
    esc,
    tab,
    backspace,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
};
enum KeyModifier { MOD_NONE = 0, MOD_SHIFT = 1, MOD_ALT = 2, MOD_CTRL = 4 };

// How the emulator's answers to the program's questions (a cursor position request, a
// status request) reach the program.
enum class Replies {
    at_once, // sent as the emulator makes them
    held,    // kept for the test, which sends them (or not) when it likes: held_replies()
};

struct PtyOptions {
    std::string cwd;                                      // empty: the test's own
    std::vector<std::pair<std::string, std::string>> env; // added or replaced
    std::vector<std::string> unset_env;                   // removed
    std::string term = "xterm-256color";
    int cols = 80;
    int rows = 25;
    bool reports_size = true; // false: the pty says 0x0, as some serial lines do
    bool utf8 = true;         // false: the emulator is a Latin-1 terminal
    Replies replies = Replies::at_once;
    int cpu = -1; // >= 0: the program runs on this processor alone
};

// One cell as the emulator shows it.
struct ScreenCell {
    char32_t ch = U' ';   // Unicode; a space for an empty cell
    int cp437 = -1;       // the code page 437 byte that shows as ch, -1 if none
    int fg = -1, bg = -1; // palette index (0-15 the ANSI colors, up to 255); -1 default
    bool bold = false, underline = false, blink = false, reverse = false;
};

struct CursorInfo {
    int col = 0, row = 0;
    bool visible = true;
    int shape = 0; // libvterm's VTERM_PROP_CURSORSHAPE: 1 block, 2 underline, 3 bar; 0 unset
};

class PtySession {
  public:
    PtySession(const std::string& program, const std::vector<std::string>& args = {},
               const PtyOptions& options = {});
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Input.
    void send(std::string_view bytes);
    void send_key(Key key, int modifiers = MOD_NONE);
    void send_char(char32_t ch, int modifiers = MOD_NONE); // e.g. send_char('x', MOD_ALT)
    // A left (button 0) or right (button 2) click at a cell, press and release, in the
    // report format the program switched on (SGR 1006 or X10).
    void click(int col, int row, int button = 0);
    void resize(int cols, int rows); // TIOCSWINSZ on the pty, then SIGWINCH
    // Bytes written on the terminal by another program (wall, write, a background job):
    // through the pty's slave side, past the program.
    void foreign_output(std::string_view bytes);
    void signal(int sig);
    // Closes the terminal's master side, as when the window or the connection goes away
    // (the kernel sends SIGHUP). No more output can be read after it.
    void hang_up();
    int pid() const { return child; }
    // The child's use of the machine, from /proc: CPU clock ticks (user + system), and one
    // field of /proc/PID/status in its own unit (kB for memory), -1 if unknown.
    long cpu_ticks() const;
    long status_field(const char* key) const;

    // Bounded waits; each reads the program's output while it waits and answers whether
    // the condition came true in time.
    bool wait_until(const std::function<bool()>& condition, int timeout_ms = 10000);
    bool wait_for_text(std::string_view utf8, int timeout_ms = 10000);
    bool wait_for_text_at(int col, int row, std::string_view utf8, int timeout_ms = 10000);
    // Until no output has come for quiet_ms and the program is not waiting for the
    // processor (on a loaded machine a program can be held off it for longer).
    bool wait_quiet(int quiet_ms = 300, int timeout_ms = 10000);
    bool wait_exit(int timeout_ms = 10000);
    // Until the program has read everything sent to it since the last such wait: for
    // input that shows nothing, before the next step depends on its being taken, e.g.
    // keys typed at a notice before the window grows. Watches the started program itself
    // (not programs that a shell started from it), and counts what it reads from files
    // too; false if it ends first.
    bool wait_input_taken(int timeout_ms = 10000);
    // Reads whatever output is there now, without waiting.
    void pump();

    // The screen.
    ScreenCell cell(int col, int row) const;
    std::string row_text(int row) const; // UTF-8, trailing blanks kept
    bool screen_contains(std::string_view utf8) const;
    CursorInfo cursor() const;
    int cols() const { return width; }
    int rows() const { return height; }
    std::string dump() const; // the whole screen as text, for failure messages

    // Modes, as the output stream set them.
    bool alt_screen() const { return private_mode(1049) || private_mode(47) || private_mode(1047); }
    bool mouse_reporting() const {
        return private_mode(1000) || private_mode(1002) || private_mode(1003);
    }
    // With Replies::held: the emulator's answers so far that the test has not taken.
    const std::string& held_replies() const { return held; }
    std::string take_held_replies();
    bool private_mode(int mode) const; // last DEC private mode set (h) or reset (l)
    bool mode_ever_set(int mode) const;
    const std::string& output() const { return transcript; } // every byte received

    // Exit.
    bool exited() const { return has_exited; }
    int exit_code() const;   // -1 unless it exited normally
    int exit_signal() const; // 0 unless a signal ended it

  private:
    void feed(const char* bytes, size_t len);
    void scan_modes(const char* bytes, size_t len);
    bool read_some(int timeout_ms); // true when output arrived
    void reap(bool block);
    long long bytes_read() const;
    bool runnable() const;

    int master = -1;
    int child = -1;
    int width, height;
    bool has_exited = false;
    int status = 0;
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    std::string transcript;
    bool latin1 = false;
    bool hold_replies = false;
    bool feeding = false; // the emulator is reading the program's output (its answers are replies)
    std::string held;
    // DEC private mode tracking.
    std::vector<std::pair<int, bool>> modes; // mode, currently set
    std::vector<int> modes_seen;
    std::string pending_csi;      // a private-mode sequence cut off at the end of a read
    std::string utf8_carry;       // a character cut off at the end of a read
    long long read_baseline = -1; // the child's read count before the first unconfirmed send
    size_t sent_since_baseline = 0;

  public:
    // For the emulator's callbacks.
    bool cursor_visible = true;
    int cursor_shape = 0;
    void answer(const char* bytes, size_t len); // the emulator's replies to queries
};

// A temporary directory removed with its contents at the end of the test.
struct TempDir {
    TempDir();
    ~TempDir();
    const std::string& path() const { return dir; }
    std::string file(const std::string& name) const { return dir + "/" + name; }
    std::string dir;
};
