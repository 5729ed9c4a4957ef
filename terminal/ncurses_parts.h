// The pieces of the real terminal, one concern per file; only ncurses_terminal.cpp puts
// them together. All of them work on the terminal description in use (setupterm's).
#pragma once
#include "terminal/cells.h"
#include "terminal/dos_colors.h"

#include <cstddef>
#include <string>
#include <vector>

// output.cpp: presenting the cell buffer.
// A string capability of the description in use, or nullptr where it has none (absent,
// cancelled or empty).
const char* string_cap(const char* name);
// Answers the mode taken: bright_sgr becomes ansi8 where the colors are not plain SGR.
ColorMode output_start(ColorMode mode);
// The terminal's set-up from its description (alternate screen, scrolling region, the
// keys' modes, colors reset), held back for the head of the writer's next bytes: at
// start, and again when the program comes back from a suspend.
void output_hold_setup();
// Sends bytes at once, after the set-up held back.
void output_send_now(const std::string& bytes);
// After the terminal's answers have been read: the crash handler's bytes for the cursor's
// shape follow what the terminal reported.
void keep_crash_shape_current();
// Sends the cells that changed since the last call (all of them after
// output_invalidate), places and shapes the cursor, and sends it all in one update.
void output_present(const uint8_t* cells, int cursor_col, int cursor_row, CursorShape shape);
void output_invalidate();
#ifdef TAMSETUP_WRITER_COUNTS
// The rows whose cells output_present has walked, in the test build: a row that did not
// change is passed over by one comparison, never walked.
extern long output_rows_walked;
#endif
// Shows only the given lines at the top left, on a cleared screen, cursor hidden.
void output_show_lines(const std::vector<std::string>& lines);
// Gives the screen back: the cursor's shape and visibility, the attributes and colors,
// the cursor on the bottom line, the normal screen (or a cleared one where the terminal
// has no alternate screen to leave), the keys' normal modes.
void output_finish();
// The bytes that give the terminal back after a crash, when nothing else can be called:
// leave the alternate screen, normal cursor, plain attributes, no mouse reports (a
// field's cursor shape is undone by set_crash_shape_reset's bytes).
std::string output_emergency_reset();
// The writer as before any terminal was started, for the tests that start one after
// another in a process: no colour mode, nothing held, nothing known of the terminal.
void reset_output_state();

// resize.cpp: the terminal's size.
// The least size that works: a terminal of 24 rows shows the screen without its top row,
// the title box's top edge, which holds nothing but frame.
constexpr int NEEDED_COLS = SCREEN_COLS;
constexpr int NEEDED_ROWS = SCREEN_ROWS - 1;
// Before the screen is set up: a terminal that reports its size is taken at its word, and
// LINES and COLUMNS don't count (so that resizes are followed); one that reports 0x0 has
// no size, and then LINES and COLUMNS count, and after them the description's lines and
// cols, as curses programs have it (and 24x80 where nothing says).
void choose_size_source();
// Asks the terminal for its size and keeps it when it has changed; true on a change.
bool follow_terminal_size();
// A number from the environment, read as curses programs read sizes and delays there: a
// whole number from 0 (decimal, octal or hex), else -1 (unset, empty, or anything more).
int environment_number(const char* value);
// The terminal's size as last taken.
int terminal_lines();
int terminal_cols();
bool terminal_size_ok();
// How many of the screen's top rows are left off the terminal: 1 on a terminal of 24 rows,
// else 0. Screen row r shows on terminal row r minus this.
int rows_left_off();
// The notice shown while the terminal is too small.
std::vector<std::string> size_notice(int cols, int rows, bool at_start);

// signals.cpp: termination, crash and resize signals.
// Keeps the terminal's modes as the program found them: given back at every way out,
// the crash handler's too.
void save_terminal_modes();
// The program's modes (raw, no echo, no output translation), from those kept.
void set_program_modes();
// The modes kept, given back (at the end and for a suspend).
void restore_terminal_modes();
// reset holds the emergency reset bytes.
void install_signal_handlers(const std::string& reset);
// The bytes that give the terminal its own cursor shape back after a crash, kept while a
// field's shape is on the terminal (empty: none to send).
void set_crash_shape_reset(const std::string& bytes);
void remove_signal_handlers();
// Readable when a signal has come; the input wait watches it.
int signal_wake_fd();
// Empties the wake pipe; called once before the flags below are looked at.
void clear_signal_wake();
// The termination signal that has come (SIGTERM, SIGHUP, SIGQUIT, SIGINT), or 0.
int pending_termination();
// Whether a suspend (SIGTSTP) was asked for since the last call.
bool take_suspend();
// Suspends the process as SIGTSTP would; returns when it is continued.
void stop_now();
// Whether the window size has changed since the last call.
bool take_resize();

// charset_probe.cpp: asking the terminal how it draws, where the locale can't tell.
enum class ProbedCharset : uint8_t { unknown, utf8, narrow };
// Writes é (C3 A9 in UTF-8: no byte of it is a control to a terminal of 8-bit characters)
// at the start of the terminal's last row, which the first frame clears, and asks where the
// cursor went: one column on is a UTF-8 terminal, two one that takes each byte as a
// character. unknown when no answer came within timeout_ms. Keys typed meanwhile stay for
// the input.
ProbedCharset probe_terminal_charset(int timeout_ms);
