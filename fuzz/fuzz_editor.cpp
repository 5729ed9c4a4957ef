// The whole editor on the headless terminal: any settings file, then any sequence of keys,
// clicks, pointer moves and time steps, run through the real program from start-up.
//
// Checked after every input: no window is closed out of nesting order, no cell is written
// outside the screen, and the idle wait never turns without the clock or the script moving
// on. Once the script has run out, Esc is sent until the main menu is the only window
// (any key ends a blank screen, a help window or a message box); the main screen must then
// show exactly the cells it showed when the main menu first waited, apart from the main
// menu's own window, the clock row and the description line. "Quit and save" (its hot key
// q, and for a file that was not understood the second question answered with w, "Write
// over the file") must then write a file that loads back to the settings the program held. An input
// that ends the program itself is checked as well: by "Exit and abandon" the file must be
// byte for byte as before, by "Quit and save" it must load back as above. Either way the
// user's screen and cursor from before the start must be shown again at the end.
//
// Input layout:
//   byte 0      bit 0 the help file is there, bit 1 a settings file is there, bit 2 the
//               terminal is monochrome, bit 3 it has no mouse, bit 4 it has 50 rows
//   bytes 1, 2  the settings file's length (little-endian, at most 1024), then its bytes
//   the rest    events, each an opcode byte and its operands (see run_script below)
//
// libFuzzer runs many inputs in one process: every global the program changes goes back
// to its start-up value before each input, by the reset_*_state() of the room that owns
// it (reset_all_state calls them all).
#include "input/idle_wait.h"
#include "menus/menu_select.h"
#include "screen/screen.h"
#include "settings/config_record.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"
#include "shell/file_warnings.h"
#include "shell/menu_tree.h"
#include "shell/program.h"
#include "shell/reset_state.h"
#include "terminal/headless_terminal.h"
#include "terminal/key_codes.h"
#include "ui/window.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The directory the target was started in, and one of its own for the program (in memory
// where the system has one) holding a copy of the program's help file. Each input runs in
// the latter; between inputs libFuzzer finds its corpus and artifacts in the former.
int home_directory = -1;
int work_directory = -1;

void enter(int directory) {
    if (directory >= 0 && fchdir(directory) != 0) std::abort();
}

// Back in the starting directory, so that libFuzzer writes the input beside the others.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_editor: %s\n", what);
    enter(home_directory);
    std::abort();
}

// ---- The terminal that checks ----

// Is the main menu the only open window, with the screen not blanked?
bool at_main_menu() {
    return window_stack.depth == 1 && window_stack.windows[0] == &main_menu &&
           idle_hook_enabled != 0;
}

// The cells that may differ from the first picture when the main menu is back: its own
// window with frame and shadow (the bar moves, colors change), the clock row and the
// description line.
bool compared_cell(int col, int row) {
    const Window& m = main_menu;
    if (col >= m.left - 1 && col <= m.left + m.width + 1 && row >= m.top - 1 &&
        row <= m.top + m.height + 1)
        return false;
    if (row == 1) return false;
    if (row == DESCRIPTION_ROW && col >= DESCRIPTION_COL) return false;
    return true;
}

// One step of the script, handed to the headless terminal only when it has run out of
// steps, so that this terminal can tell a wait that moved on from one that did not.
struct Event {
    enum Kind { keys, press, move, time } kind;
    std::vector<uint16_t> codes;
    int col = 0, row = 0, button = 0;
    int64_t ms = 0;
};

class CheckingTerminal : public HeadlessTerminal {
  public:
    std::vector<Event> events;
    bool quit_sent = false;
    bool write_over_sent = false;

    void check_consistency() const {
        if (window_stack.out_of_order_closes != 0) fail("a window was closed out of order");
        if (dropped_cell_writes != 0) fail("a cell outside the screen was written");
    }

    const std::vector<InputEvent>& wait_input(int64_t deadline_ms) override {
        check_consistency();
        if (!have_first_screen && at_main_menu()) {
            std::memcpy(first_screen, screen_buffer, SCREEN_BYTES);
            have_first_screen = true;
        }
        bool fed = false;
        if (script_done()) {
            if (next_event < events.size())
                feed(events[next_event++]);
            else
                close_everything();
            fed = true;
        }
        const int64_t clock_before = clock_ms;
        const std::vector<InputEvent>& input = HeadlessTerminal::wait_input(deadline_ms);
        // Neither a step taken nor time gone by: the program would turn the same idle
        // pass again and again.
        if (!fed && clock_ms == clock_before) {
            if (++idle_turns > 1000) fail("the idle wait turns without waiting");
        } else {
            idle_turns = 0;
        }
        return input;
    }

  private:
    bool have_first_screen = false;
    uint8_t first_screen[SCREEN_BYTES];
    size_t next_event = 0;
    int esc_sent = 0;
    int idle_turns = 0;

    void feed(const Event& e) {
        switch (e.kind) {
        case Event::keys:
            keys(e.codes);
            break;
        case Event::press:
            click(e.col, e.row, e.button);
            break;
        case Event::move:
            move(e.col, e.row);
            break;
        case Event::time:
            // An empty burst after the pause wakes the program when the pause is over,
            // as the end of a quiet spell would, instead of at its next timer.
            advance(e.ms);
            keys({});
            break;
        }
    }

    // One more key towards the main menu, then q there, and w when "Quit and save" asks
    // once more before it writes over a file that was not understood.
    void close_everything() {
        if (quit_sent && !write_over_sent && window_stack.depth == 2 &&
            window_stack.windows[1] == &overwrite_pick) {
            write_over_sent = true;
            key(ascii_key_code('w'));
            return;
        }
        if (quit_sent) fail("Quit and save did not end the program");
        if (at_main_menu()) {
            if (!have_first_screen) fail("the main menu never waited");
            for (int row = 0; row < SCREEN_ROWS; ++row)
                for (int col = 0; col < SCREEN_COLS; ++col)
                    if (compared_cell(col, row)) {
                        const int i = (row * SCREEN_COLS + col) * 2;
                        if (std::memcmp(first_screen + i, screen_buffer + i, 2) != 0)
                            fail("the main screen did not come back after Esc");
                    }
            quit_sent = true;
            key(ascii_key_code('q'));
            return;
        }
        if (++esc_sent > 64) fail("Esc does not lead back to the main menu");
        key(KEY_CODE_ESC);
    }
};

// ---- Decoding the script ----

// Keys the program acts on somewhere, then a few it ignores.
const uint16_t KEY_TABLE[] = {
    KEY_CODE_ENTER,
    KEY_CODE_ESC,
    KEY_CODE_SPACE,
    KEY_CODE_F1,
    KEY_CODE_UP,
    KEY_CODE_DOWN,
    KEY_CODE_LEFT,
    KEY_CODE_RIGHT,
    KEY_CODE_HOME,
    KEY_CODE_END,
    KEY_CODE_INS,
    KEY_CODE_DEL,
    KEY_CODE_BACKSPACE,
    KEY_CODE_TAB,
    KEY_CODE_PGUP,
    KEY_CODE_PGDN,
    make_key(SCAN_F2, 0),
    make_key(SCAN_F10, 0),
    // Hot keys of the menus and the ring schedule's letters (either case reaches them).
    ascii_key_code('m'),
    ascii_key_code('c'),
    ascii_key_code('s'),
    ascii_key_code('r'),
    ascii_key_code('f'),
    ascii_key_code('a'),
    ascii_key_code('b'),
    ascii_key_code('n'),
    ascii_key_code('h'),
    ascii_key_code('l'),
    ascii_key_code('i'),
    ascii_key_code('t'),
    ascii_key_code('u'),
    ascii_key_code('v'),
    ascii_key_code('p'),
    ascii_key_code('o'),
    ascii_key_code('d'),
    ascii_key_code('E'),
    ascii_key_code('Q'),
    ascii_key_code('e'),
    ascii_key_code('q'),
    // Digits and signs for the number fields, characters for the path fields.
    ascii_key_code('0'),
    ascii_key_code('1'),
    ascii_key_code('5'),
    ascii_key_code('9'),
    ascii_key_code('-'),
    ascii_key_code('+'),
    ascii_key_code('.'),
    ascii_key_code('\\'),
    ascii_key_code('~'),
    ascii_key_code('&'),
    ascii_key_code('*'),
    0x537F, // Ctrl-Backspace
    0x0000, // the Ctrl-Break entry
    alt_key_code('x'),
    alt_key_code('q'),
};
constexpr int KEY_TABLE_SIZE = int(sizeof KEY_TABLE / sizeof KEY_TABLE[0]);

struct Reader {
    const uint8_t* p;
    const uint8_t* end;
    bool more() const { return p < end; }
    uint8_t byte() { return p < end ? *p++ : 0; }
};

// Opcodes:
//   0x00-0x5F  a key from KEY_TABLE
//   0x60-0x6F  any key code: two bytes, low first
//   0x70-0x7F  a character: one byte (its US keyboard code, or the byte as the code)
//   0x80-0x8F  left click at column, row (two bytes; up to 99 and 39, off the screen too)
//   0x90-0x9F  right click at column, row
//   0xA0-0xAF  pointer move to column, row
//   0xB0-0xBF  a burst of 1 to 16 keys from KEY_TABLE arriving together
//   0xC0-0xCF  time: one byte times 10 ms
//   0xD0-0xDF  time: one byte, seconds
//   0xE0-0xEF  time: one byte, minutes (up to 4 h 15 min)
//   0xF0-0xFF  the clock set back: one byte, minutes
void decode_script(Reader& in, std::vector<Event>& out) {
    while (in.more()) {
        const uint8_t op = in.byte();
        if (op < 0x60) {
            out.push_back({Event::keys, {KEY_TABLE[op % KEY_TABLE_SIZE]}});
        } else if (op < 0x70) {
            const uint8_t low = in.byte();
            out.push_back({Event::keys, {uint16_t(in.byte() << 8 | low)}});
        } else if (op < 0x80) {
            const uint8_t ch = in.byte();
            const uint16_t code = ascii_key_code(ch);
            out.push_back({Event::keys, {code != 0 ? code : uint16_t(ch)}});
        } else if (op < 0xB0) {
            const int col = in.byte() % 100;
            const int row = in.byte() % 40;
            Event e{op < 0xA0 ? Event::press : Event::move, {}};
            e.col = col;
            e.row = row;
            e.button = op < 0x90 ? 0 : 1;
            out.push_back(e);
        } else if (op < 0xC0) {
            std::vector<uint16_t> burst;
            for (int i = 0; i <= (op & 0x0F); ++i)
                burst.push_back(KEY_TABLE[in.byte() % KEY_TABLE_SIZE]);
            out.push_back({Event::keys, burst});
        } else {
            const int64_t n = in.byte();
            Event e{Event::time, {}};
            e.ms = op < 0xD0 ? n * 10 : op < 0xE0 ? n * 1000 : op < 0xF0 ? n * 60'000 : -n * 60'000;
            out.push_back(e);
        }
    }
}

// ---- Files ----

constexpr char SETTINGS_FILE[] = "tamrk.inf";
constexpr char HELP_FILE[] = "tamsetup.hlp";
constexpr char HELP_FILE_AWAY[] = "tamsetup.hlp.away";

bool read_file(const char* name, std::vector<uint8_t>& bytes) {
    bytes.clear();
    FILE* f = std::fopen(name, "rb");
    if (!f) return false;
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return true;
}

void write_file(const char* name, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(name, "wb");
    if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
        fail("can't write a file");
}

std::string work_path;

// The work directory goes with the process (after a crash it stays, with the files of the
// input that caused it).
void remove_work_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(work_path, ignored);
}

void make_work_directory() {
    home_directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    char dir[] = "/dev/shm/fuzz_editor.XXXXXX";
    char fallback[] = "/tmp/fuzz_editor.XXXXXX";
    const char* made = mkdtemp(dir);
    if (!made) made = mkdtemp(fallback);
    if (!made || home_directory < 0) fail("can't make a directory");
    work_directory = open(made, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    work_path = made;
    std::atexit(remove_work_directory);

    // The help file of the source tree: this file lives in its fuzz/ directory.
    std::string source = __FILE__;
    source = source.substr(0, source.rfind('/') + 1) + "../help/tamsetup.hlp";
    std::vector<uint8_t> help;
    const bool have_help = read_file(source.c_str(), help);
    enter(work_directory);
    if (have_help) write_file(HELP_FILE_AWAY, help.data(), help.size());
    enter(home_directory);
}

void put_help_file(bool there) {
    if (there)
        std::rename(HELP_FILE_AWAY, HELP_FILE);
    else
        std::rename(HELP_FILE, HELP_FILE_AWAY);
}

// ---- The settings after the run, and as they load back ----

struct Settings {
    uint16_t colors[12];
    uint16_t session_flags;
    int16_t poll_period, blank_minutes, task_number;
    char paths[8][PATH_SIZE];
    uint8_t fixed_part[OFF_STRINGS]; // the record's words and the ring schedule
};

Settings current_settings() {
    Settings s{};
    const uint16_t colors[12] = {reserved_color_a, border_color,     reserved_color_b,
                                 normal_color,     highlight_color,  bar_on_color,
                                 bar_off_color,    sysop_text_color, caller_text_color,
                                 label_color,      info_color,       mtasker_color};
    std::memcpy(s.colors, colors, sizeof colors);
    s.session_flags = session_flags;
    s.poll_period = poll_period;
    s.blank_minutes = blank_minutes;
    s.task_number = task_number;
    const char* const paths[8] = {prm_path,   lastus_path, abort_path, capture_path,
                                  block_path, help_path,   status_dir, opus_dir};
    for (int i = 0; i < 8; ++i) std::strncpy(s.paths[i], paths[i], PATH_SIZE - 1);
    if (config_record) std::memcpy(s.fixed_part, config_record->bytes, OFF_STRINGS);
    return s;
}

// Loads the file into working variables fresh from start-up and compares. An empty path
// loads back as its default, which is what the fresh variables hold.
void check_saved_file(const Settings& held) {
    std::vector<uint8_t> file;
    if (!read_file(SETTINGS_FILE, file)) fail("Quit and save wrote no file");
    if (!config_record || file.size() > CONFIG_RECORD_SIZE ||
        std::memcmp(file.data(), config_record->bytes, file.size()) != 0)
        fail("the file is not the record that was saved");

    Settings expected = held;
    reset_working_vars_state();
    const Settings defaults = current_settings();
    for (int i = 0; i < 8; ++i)
        if (expected.paths[i][0] == 0) std::memcpy(expected.paths[i], defaults.paths[i], PATH_SIZE);

    load_settings();
    if (version_warning != 0) fail("the saved file loads with a version warning");
    const Settings loaded = current_settings();
    if (std::memcmp(loaded.colors, expected.colors, sizeof loaded.colors) != 0)
        fail("a color did not load back");
    if (loaded.session_flags != expected.session_flags ||
        loaded.poll_period != expected.poll_period ||
        loaded.blank_minutes != expected.blank_minutes ||
        loaded.task_number != expected.task_number)
        fail("a switch or a number did not load back");
    if (std::memcmp(loaded.paths, expected.paths, sizeof loaded.paths) != 0)
        fail("a path did not load back");
    if (std::memcmp(loaded.fixed_part, expected.fixed_part, sizeof loaded.fixed_part) != 0)
        fail("the ring schedule or another record word did not load back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (!started) {
        make_work_directory();
        started = true;
    }
    reset_all_state();
    enter(work_directory);

    Reader in{data, data + size};
    const uint8_t setup = in.byte();
    put_help_file(setup & 0x01);
    std::vector<uint8_t> original;
    const bool had_file = setup & 0x02;
    std::remove(SETTINGS_FILE);
    if (had_file) {
        size_t length = in.byte();
        length = (length | size_t(in.byte()) << 8) % 1025;
        const size_t available = size_t(in.end - in.p);
        if (length > available) length = available;
        original.assign(in.p, in.p + length);
        in.p += length;
        write_file(SETTINGS_FILE, original.data(), original.size());
    }

    CheckingTerminal term;
    if (setup & 0x04) term.colors = 0;
    if (setup & 0x08) term.mouse_capable = false;
    if (setup & 0x10) term.rows = 50;
    decode_script(in, term.events);
    terminal = &term;

    // The user's screen before the program starts: it must be back, cursor and all, at
    // the end.
    uint8_t user_screen[SCREEN_BYTES];
    for (int i = 0; i < SCREEN_CELLS; ++i) {
        user_screen[i * 2] = uint8_t(i * 7);
        user_screen[i * 2 + 1] = uint8_t(i * 13);
    }
    std::memcpy(screen_buffer, user_screen, SCREEN_BYTES);
    set_cursor_pos(17, 9);

    char name[] = "tamsetup";
    char* argv[] = {name, nullptr};
    int code = -1;
    try {
        code = tamsetup_main(1, argv);
    } catch (const ScriptEnded&) {
        fail("the program waited with nothing left to wake it");
    }
    if (code != 0) fail("the program did not end with code 0");
    term.check_consistency();
    if (term.restores != 1) fail("the terminal was not given back once");
    if (std::memcmp(term.shown, user_screen, SCREEN_BYTES) != 0 || term.shown_cursor_col != 17 ||
        term.shown_cursor_row != 9)
        fail("the user's screen and cursor did not come back");

    if (window_stack.depth == 0) {
        // "Exit and abandon" closed the main menu: nothing may have been written.
        std::vector<uint8_t> now;
        const bool has_file = read_file(SETTINGS_FILE, now);
        if (has_file != had_file || now != original) fail("Exit and abandon changed the file");
    } else {
        check_saved_file(current_settings());
    }

    terminal = nullptr;
    enter(home_directory);
    return 0;
}

// A crash report of the sanitizers comes while the input runs in the work directory: the
// input that caused it is written where libFuzzer was started, unless told otherwise.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "-artifact_prefix=", 17) == 0) return 0;
    static std::vector<char*> args;
    static std::string prefix;
    char here[4096];
    if (!getcwd(here, sizeof here)) return 0;
    prefix = std::string("-artifact_prefix=") + here + "/";
    args.assign(*argv, *argv + *argc);
    args.push_back(prefix.data());
    args.push_back(nullptr);
    *argc += 1;
    *argv = args.data();
    return 0;
}
