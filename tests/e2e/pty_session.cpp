// The pty session: the child in a pseudo-terminal, the emulator its output goes through, and
// the waits and key sequences the end-to-end tests use.
#include "e2e/pty_session.h"

#include "../../terminal/cp437.h"

#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a program on the slave side of a pseudo-terminal and mirrors its output into a libvterm
// screen that tests can query. Output takes one path: read_some drains the master into feed, which
// logs the raw bytes, tracks private modes and writes to the emulator. Input goes through send,
// either directly or as bytes libvterm generates for keys and query replies, which arrive through
// on_output and answer. Nothing runs in the background, so the screen, modes and transcript
// advance only when a wait, pump or a blocked send reads. The master descriptor becomes -1 once
// the terminal is closed, and has_exited becomes true once the child is reaped; most methods
// branch on these two.
extern char** environ;

std::string tamsetup_binary() {
    return TAMSETUP_BINARY;
}
std::string tool_path(const std::string& name) {
    return std::string(TAMSETUP_TOOLS_DIR) + "/" + name;
}

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because the waits take 0 as "time is up" and poll takes a negative timeout as "wait
// for ever". Part of a millisecond is cut off, so 0.9 ms left already counts as 0.
int ms_left(Clock::time_point end) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left < 0 ? 0 : int(left);
}

// Takes the sequence length from the lead byte and doesn't validate: a stray continuation byte
// comes out as its own value, and a sequence cut off by the end of the text gives whatever has
// been gathered.
std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = text[i];
        char32_t cp = c;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
        // three more bytes. E2 94 80 starts as 2, becomes 0x94 and ends as 0x2500.
        if (extra) cp = c & (0x3F >> extra);
        ++i;
        for (int k = 0; k < extra && i < text.size(); ++k, ++i) cp = cp << 6 | (text[i] & 0x3F);
        out += cp;
    }
    return out;
}

// The reverse of decode_utf8 for one character: U+2500 is below 0x10000, so it becomes E2 94 80.
// The shifts bind tighter than the | beside them.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | cp >> 18);
        out += char(0x80 | (cp >> 12 & 0x3F));
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The user pointer is the session registered in the constructor. These properties are stored as
// they change, and cursor() reads them back from the session. Returning 1 tells libvterm the
// property was handled.
int on_settermprop(VTermProp prop, VTermValue* value, void* user) {
    auto* session = static_cast<PtySession*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) session->cursor_visible = value->boolean;
    if (prop == VTERM_PROP_CURSORSHAPE) session->cursor_shape = value->number;
    return 1;
}

void on_output(const char* bytes, size_t len, void* user) {
    static_cast<PtySession*>(user)->answer(bytes, len);
}

// The entries are positional and settermprop is the fourth. libvterm keeps the pointer and not a
// copy, so the table has to outlive every session.
const VTermScreenCallbacks screen_callbacks = {
    nullptr, nullptr, nullptr, on_settermprop, nullptr, nullptr, nullptr, nullptr,
};

// The default test comes first because a default color also carries an indexed or RGB value, which
// would otherwise be reported as if the program had chosen it.
int color_index(const VTermColor& color, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color))
        return -1;
    if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
    return -2; // a direct RGB color
}

// The child's environment: ours, less what would make the test depend on the caller's
// terminal, plus the options.
std::vector<std::string> child_environment(const PtyOptions& options) {
    // The variables by which the program tells the terminal's colors and character set.
    std::vector<std::string> names = {
        "TERM",         "LINES",         "COLUMNS",     "ESCDELAY",        "LC_ALL",
        "TMUX",         "COLORTERM",     "VTE_VERSION", "KONSOLE_VERSION", "WT_SESSION",
        "TERM_PROGRAM", "XTERM_VERSION", "MLTERM",      "TAMSETUP_COLORS", "TAMSETUP_CHARSET"};
    for (auto& name : options.unset_env) names.push_back(name);
    // Names about to be set are dropped from the inherited entries too; otherwise the child would
    // get two entries for one name, and which one counts would depend on how it looks them up.
    for (auto& [name, value] : options.env) names.push_back(name);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool drop = false;
        for (auto& n : names) drop = drop || n == name;
        if (!drop) env.push_back(entry);
    }
    env.push_back("TERM=" + options.term);
    // Naming LC_ALL in either list suppresses the UTF-8 default: a value in env replaces it, and
    // an entry in unset_env leaves the child without the variable.
    bool locale_given = false;
    for (auto& [name, value] : options.env) locale_given = locale_given || name == "LC_ALL";
    for (auto& name : options.unset_env) locale_given = locale_given || name == "LC_ALL";
    if (!locale_given) env.push_back("LC_ALL=C.UTF-8");
    for (auto& [name, value] : options.env) env.push_back(name + "=" + value);
    return env;
}

} // namespace

PtySession::PtySession(const std::string& program, const std::vector<std::string>& args,
                       const PtyOptions& options)
    : width(options.cols), height(options.rows) {
    // All strings and pointer arrays are built before the fork, so the child only makes system
    // calls before execve. The char* entries point into argv_strings and env_strings, which must
    // not change after this.
    std::vector<std::string> argv_strings = {program};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<std::string> env_strings = child_environment(options);
    std::vector<char*> argv, envp;
    for (auto& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    const char* cwd = options.cwd.empty() ? nullptr : options.cwd.c_str();
    const int cpu = options.cpu;

    vt = vterm_new(height, width);
    // UTF-8 is on even for a Latin-1 session, because feed converts those bytes to UTF-8 before
    // the emulator sees them.
    vterm_set_utf8(vt, 1);
    latin1 = !options.utf8;
    hold_replies = options.replies == Replies::held;
    screen = vterm_obtain_screen(vt);
    // Without this libvterm keeps no second buffer, and a program's switch to the alternate screen
    // would not show in the cells.
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_set_callbacks(screen, &screen_callbacks, this);
    // libvterm wants the screen reset before its first use. The callbacks are registered first so
    // that properties set by the reset reach the session.
    vterm_screen_reset(screen, 1);
    vterm_output_set_callback(vt, on_output, this);

    // Left at zero when the terminal reports no size; the emulator still works with width and
    // height.
    struct winsize ws = {};
    if (options.reports_size) {
        ws.ws_row = (unsigned short)height;
        ws.ws_col = (unsigned short)width;
    }
    // The child gets the slave side as its controlling terminal and standard streams, which is
    // what makes SIGWINCH and SIGHUP reach it.
    child = forkpty(&master, nullptr, nullptr, &ws);
    if (child < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
    if (child == 0) {
        const struct rlimit no_core = {0, 0}; // crash tests leave no core files behind
        setrlimit(RLIMIT_CORE, &no_core);
        // Failures in the child leave through _exit, so the test process's exit handlers and
        // buffered output don't run a second time. The parent sees them as exit codes: 126 for a
        // failed setup step, 127 for a program that couldn't be started.
        if (cwd && chdir(cwd) != 0) _exit(126);
        if (cpu >= 0) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(126);
        }
        // execve does no PATH search, so program has to be a path. It also serves as the child's
        // argv[0].
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // Keeps programs started later from inheriting this master. A copy held by another child would
    // keep the terminal open after hang_up, and no SIGHUP would be sent.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    // read_some relies on non-blocking reads to drain until EAGAIN, and send relies on
    // non-blocking writes to notice a full input queue.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
}

// SIGKILL can't be caught, so the blocking waitpid comes back and leaves no zombie. A child
// already reaped is skipped, since its pid may belong to another process by now.
PtySession::~PtySession() {
    if (!has_exited && child > 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    if (master >= 0) close(master);
    if (vt) vterm_free(vt);
}

// What the emulator sends back: answers to the program's queries, and the keys of
// send_key and send_char.
void PtySession::answer(const char* bytes, size_t len) {
    // Only bytes made while feed is writing to the emulator are replies. Keys from send_key arrive
    // here with feeding false and go out even when replies are held.
    if (feeding && hold_replies) {
        held.append(bytes, len);
        return;
    }
    if (master >= 0 && !has_exited) send(std::string_view(bytes, len));
}

std::string PtySession::take_held_replies() {
    std::string replies;
    // The swap empties held in the same step, so each reply is handed out once.
    replies.swap(held);
    return replies;
}

void PtySession::send(std::string_view bytes) {
    // The count is taken before the first byte goes out, and later sends only add to the total.
    // With a count of 500 and sends of 3 and 1 bytes, wait_input_taken waits for 504.
    if (read_baseline < 0) {
        read_baseline = bytes_read();
        sent_since_baseline = 0;
    }
    sent_since_baseline += bytes.size();
    size_t done = 0;
    // The limit keeps a program that never reads its input from hanging the test. Bytes left at
    // the deadline are dropped without an error.
    auto end = Clock::now() + std::chrono::seconds(10);
    while (done < bytes.size() && Clock::now() < end) {
        ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && errno == EAGAIN) {
            // A program blocked on writing output can't get round to reading input, so draining
            // the output is what lets both sides go on. If this read finds the terminal closed,
            // the next write fails and the loop ends below.
            read_some(10); // the program is not reading; keep its output flowing
        } else if (n < 0 && errno != EINTR) {
            return;
        }
    }
}

void PtySession::send_key(Key key, int modifiers) {
    // Indexed by the Key value, so the order must follow the enum from up to backspace. A key
    // added before f1 needs an entry here at the same place.
    static const VTermKey table[] = {
        VTERM_KEY_UP,     VTERM_KEY_DOWN, VTERM_KEY_LEFT,      VTERM_KEY_RIGHT,
        VTERM_KEY_HOME,   VTERM_KEY_END,  VTERM_KEY_PAGEUP,    VTERM_KEY_PAGEDOWN,
        VTERM_KEY_INS,    VTERM_KEY_DEL,  VTERM_KEY_ENTER,     VTERM_KEY_KP_ENTER,
        VTERM_KEY_ESCAPE, VTERM_KEY_TAB,  VTERM_KEY_BACKSPACE,
    };
    const int index = int(key);
    const int first_function = int(Key::f1);
    // Function keys are numbered from 1: Key::f5 is 19 and f1 is 15, so 19 - 15 + 1 gives 5. This
    // needs f1 to f12 to stay last and in sequence.
    VTermKey vkey = index >= first_function
                        ? VTermKey(VTERM_KEY_FUNCTION(index - first_function + 1))
                        : table[index];
    // Sends nothing itself: libvterm encodes the key and passes the bytes through on_output to
    // answer. The modifier bits are cast unchanged, so KeyModifier has to keep libvterm's values.
    vterm_keyboard_key(vt, vkey, VTermModifier(modifiers));
}

void PtySession::send_char(char32_t ch, int modifiers) {
    vterm_keyboard_unichar(vt, uint32_t(ch), VTermModifier(modifiers));
}

void PtySession::click(int col, int row, int button) {
    std::string press, release;
    // SGR reports use decimal numbers counted from 1 and tell press from release by the final
    // letter. Button 0 at column 4, row 2 gives ESC [ < 0 ; 5 ; 3 M, then the same with m.
    if (private_mode(1006)) {
        press = "\x1b[<" + std::to_string(button) + ";" + std::to_string(col + 1) + ";" +
                std::to_string(row + 1) + "M";
        release = press;
        release.back() = 'm';
    } else {
        // The older form sends one byte per value, offset by 32, with positions counted from 1,
        // hence 33 + col. A byte can carry columns and rows up to 222. Release is button code 3
        // whichever button was pressed.
        press = std::string("\x1b[M") + char(32 + button) + char(33 + col) + char(33 + row);
        release = std::string("\x1b[M") + char(32 + 3) + char(33 + col) + char(33 + row);
    }
    send(press + release);
}

void PtySession::foreign_output(std::string_view bytes) {
    const char* name = ptsname(master);
    if (!name) return;
    // O_NOCTTY keeps the test process from taking this terminal as its own controlling terminal.
    const int fd = open(name, O_WRONLY | O_NOCTTY);
    if (fd < 0) return;
    ssize_t n = write(fd, bytes.data(), bytes.size());
    (void)n;
    close(fd);
}

void PtySession::resize(int cols, int rows) {
    width = cols;
    height = rows;
    // The emulator changes size before the kernel is told, so what the program redraws after
    // SIGWINCH lands on a screen of the new size.
    vterm_set_size(vt, rows, cols);
    struct winsize ws = {};
    ws.ws_row = (unsigned short)rows;
    ws.ws_col = (unsigned short)cols;
    // The kernel sends SIGWINCH to the terminal's foreground process group.
    ioctl(master, TIOCSWINSZ, &ws);
}

void PtySession::hang_up() {
    if (master >= 0) close(master);
    // Marks the terminal closed for every other method and keeps the destructor from closing a
    // descriptor number that may have been reused.
    master = -1;
}

void PtySession::signal(int sig) {
    // Once reaped, the pid may belong to an unrelated process.
    if (!has_exited) kill(child, sig);
}

void PtySession::feed(const char* bytes, size_t len) {
    // The transcript and the mode scan get the bytes as received, before any conversion or holding
    // back.
    transcript.append(bytes, len);
    scan_modes(bytes, len);
    if (latin1) {
        // A Latin-1 terminal: each byte is the character of that number.
        std::string utf8;
        for (size_t i = 0; i < len; ++i) {
            const unsigned char c = static_cast<unsigned char>(bytes[i]);
            if (c < 0x80) {
                utf8 += char(c);
            } else {
                // Values 0x80 to 0xFF always take two bytes: 0xE9 becomes C3 A9.
                utf8 += char(0xC0 | c >> 6);
                utf8 += char(0x80 | (c & 0x3F));
            }
        }
        feeding = true;
        vterm_input_write(vt, utf8.data(), utf8.size());
        feeding = false;
        return;
    }
    // libvterm decodes a UTF-8 character cut across two of its inputs wrongly (it shows
    // U+FFFD), where a terminal takes the rest from the next read: a cut-off character
    // waits for its rest here.
    std::string text = utf8_carry;
    text.append(bytes, len);
    size_t whole = text.size();
    // Looks back at most three bytes, since a cut-off character can have no more than three of its
    // four. For an ending of E2 94, 94 is skipped as a continuation byte, then E2 needs 3 and has
    // 2, so both wait for the next read.
    for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const unsigned char b = static_cast<unsigned char>(text[text.size() - back]);
        if ((b & 0xC0) == 0x80) continue;
        const size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (need > back) whole = text.size() - back;
        break;
    }
    // Replaces the old carry, which is already at the front of text; it becomes empty when the
    // text ends on a whole character.
    utf8_carry = text.substr(whole);
    feeding = true;
    vterm_input_write(vt, text.data(), whole);
    feeding = false;
}

// Follows ESC [ ? n ; n ... h / l through the stream, across reads.
void PtySession::scan_modes(const char* bytes, size_t len) {
    for (size_t i = 0; i < len; ++i) {
        char c = bytes[i];
        if (c == '\x1b') {
            pending_csi = "\x1b";
            continue;
        }
        if (pending_csi.empty()) continue;
        if (pending_csi == "\x1b") {
            pending_csi = c == '[' ? "\x1b[" : "";
            continue;
        }
        if (pending_csi == "\x1b[") {
            pending_csi = c == '?' ? "\x1b[?" : "";
            continue;
        }
        if ((c >= '0' && c <= '9') || c == ';') {
            pending_csi += c;
            continue;
        }
        if (c == 'h' || c == 'l') {
            // Skips ESC [ ? and splits the rest at semicolons, so "1002;1006" with h switches on
            // both modes. Empty parameters are passed over.
            std::string params = pending_csi.substr(3);
            size_t start = 0;
            while (start <= params.size()) {
                size_t stop = params.find(';', start);
                if (stop == std::string::npos) stop = params.size();
                if (stop > start) {
                    int mode = std::atoi(params.substr(start, stop - start).c_str());
                    bool found = false;
                    for (auto& [m, on] : modes)
                        if (m == mode) on = c == 'h', found = true;
                    if (!found) modes.emplace_back(mode, c == 'h');
                    // Unlike modes, which holds the latest state once per mode, this list only
                    // grows, and a mode set twice appears twice.
                    if (c == 'h') modes_seen.push_back(mode);
                }
                start = stop + 1;
            }
        }
        pending_csi.clear();
    }
}

// A mode the program has never mentioned counts as off.
bool PtySession::private_mode(int mode) const {
    for (auto& [m, on] : modes)
        if (m == mode) return on;
    return false;
}

// Stays true after the mode is reset, so a test can tell that a program used the alternate screen
// even after it has left it.
bool PtySession::mode_ever_set(int mode) const {
    for (int m : modes_seen)
        if (m == mode) return true;
    return false;
}

// Waits up to timeout_ms for the first output only, then takes everything available without
// waiting. It can return true and close the master in the same call, when the last output and the
// end come together.
bool PtySession::read_some(int timeout_ms) {
    if (master < 0) return false;
    struct pollfd pfd = {master, POLLIN, 0};
    int ready = poll(&pfd, 1, timeout_ms);
    if (ready <= 0) return false;
    bool got = false;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) {
            feed(buffer, size_t(n));
            got = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // On Linux, reading a master whose slave side has been closed fails with EIO rather than
        // returning 0, so both are taken as the end.
        if (n == 0 || (n < 0 && errno != EAGAIN)) {
            // The child closed the terminal (it has ended): nothing more will come.
            close(master);
            master = -1;
        }
        break;
    }
    return got;
}

void PtySession::pump() {
    read_some(0);
}

void PtySession::reap(bool block) {
    if (has_exited) return;
    // With WNOHANG waitpid returns 0 while the child runs, so has_exited changes only when status
    // has really been filled in.
    pid_t pid = waitpid(child, &status, block ? 0 : WNOHANG);
    if (pid == child) has_exited = true;
}

// The condition is tested before the deadline, so a timeout of 0 still gives one look at the
// current output.
bool PtySession::wait_until(const std::function<bool()>& condition, int timeout_ms) {
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        pump();
        if (condition()) return true;
        int left = ms_left(end);
        if (left == 0) return false;
        if (master >= 0) {
            // Waits in slices of at most 100 ms so that a condition on something other than
            // output, such as a file, is looked at again even when the program is silent.
            read_some(left < 100 ? left : 100);
        } else {
            // Output has ended; only the exit can still change what a condition sees.
            reap(false);
            // The condition gets a last look because the exit itself may have made it true; after
            // that further waiting is pointless.
            if (has_exited) return condition();
            poll(nullptr, 0, left < 10 ? left : 10);
        }
    }
}

bool PtySession::wait_for_text(std::string_view utf8, int timeout_ms) {
    return wait_until([&] { return screen_contains(utf8); }, timeout_ms);
}

bool PtySession::wait_for_text_at(int col, int row, std::string_view utf8, int timeout_ms) {
    // Compares character by character with consecutive cells of one row. Positions past the edge
    // read as spaces.
    std::u32string want = decode_utf8(utf8);
    return wait_until(
        [&] {
            for (size_t i = 0; i < want.size(); ++i)
                if (cell(col + int(i), row).ch != want[i]) return false;
            return true;
        },
        timeout_ms);
}

// Each piece of output starts the quiet period again, and a closed terminal counts as quiet. The
// deadline is checked between reads, so the call can overrun it by up to about quiet_ms.
bool PtySession::wait_quiet(int quiet_ms, int timeout_ms) {
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (ms_left(end) > 0) {
        if (master < 0) return true;
        // No output for a while says little on a loaded machine while the program still
        // has the processor's work queued: quiet is no output and the program not
        // runnable.
        if (!read_some(quiet_ms) && !runnable()) return true;
    }
    return false;
}

// Whether the child is running or waiting for a processor (state R in /proc/PID/stat), as
// opposed to asleep or ended.
bool PtySession::runnable() const {
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The line looks like "1234 (name) R 1 ...", and the name may itself contain spaces or
    // parentheses, so the last ')' marks its end and the state letter is two characters on. An
    // unreadable file gives empty text and the answer false.
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'R';
}

// Keeps reading while it waits, because a child blocked on a full terminal would never get to its
// exit.
bool PtySession::wait_exit(int timeout_ms) {
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        reap(false);
        if (has_exited) {
            // Take what it wrote before it ended.
            while (master >= 0 && read_some(0)) {
            }
            return true;
        }
        int left = ms_left(end);
        if (left == 0) return false;
        if (master >= 0)
            read_some(left < 50 ? left : 50);
        else
            poll(nullptr, 0, left < 10 ? left : 10);
    }
}

// Bytes the child has read with read(2) and its kind so far (/proc/PID/io), -1 if unknown.
long long PtySession::bytes_read() const {
    std::FILE* io = std::fopen(("/proc/" + std::to_string(child) + "/io").c_str(), "r");
    if (!io) return -1;
    long long rchar = -1;
    char line[128];
    while (std::fgets(line, sizeof line, io))
        if (std::sscanf(line, "rchar: %lld", &rchar) == 1) break;
    std::fclose(io);
    return rchar;
}

bool PtySession::wait_input_taken(int timeout_ms) {
    // Whether the bytes sent since the last call have been read: the child's read count
    // has grown by at least as many. (The terminal's input queue can't tell: bytes just
    // written may not have reached it yet.)
    const long long target = read_baseline + (long long)(sent_since_baseline);
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // A negative baseline also stands for "everything confirmed": success sets it back to -1,
        // and the next send takes a new count.
        if (read_baseline < 0) return true; // nothing sent
        reap(false);
        if (has_exited) return false;
        const long long now = bytes_read();
        if (now >= target) {
            read_baseline = -1;
            sent_since_baseline = 0;
            return true;
        }
        int left = ms_left(end);
        if (left == 0) return false;
        if (master >= 0)
            read_some(left < 10 ? left : 10);
        else
            poll(nullptr, 0, left < 10 ? left : 10);
    }
}

int PtySession::exit_code() const {
    // status starts at 0, which would read as a normal exit with code 0, so has_exited has to be
    // checked first.
    return has_exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int PtySession::exit_signal() const {
    return has_exited && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

ScreenCell PtySession::cell(int col, int row) const {
    ScreenCell out;
    // A position off the screen gives the same blank cell as an empty one, so callers need no
    // range checks.
    if (col < 0 || row < 0 || col >= width || row >= height) return out;
    VTermScreenCell c;
    VTermPos pos = {row, col};
    if (!vterm_screen_get_cell(screen, pos, &c)) return out;
    // libvterm stores 0 in an empty cell and -1 in the second half of a double-width character;
    // both read as a space. Combining marks after the first character are left out.
    out.ch = c.chars[0] == 0 || c.chars[0] == uint32_t(-1) ? U' ' : char32_t(c.chars[0]);
    out.cp437 = unicode_to_cp437(out.ch);
    out.fg = color_index(c.fg, true);
    out.bg = color_index(c.bg, false);
    out.bold = c.attrs.bold;
    out.underline = c.attrs.underline != 0;
    out.blink = c.attrs.blink;
    out.reverse = c.attrs.reverse;
    return out;
}

// Gives one character per column, but not one byte: a line-drawing character takes three, so byte
// offsets equal columns only while the text before them is ASCII.
std::string PtySession::row_text(int row) const {
    std::string out;
    for (int col = 0; col < width; ++col) append_utf8(out, cell(col, row).ch);
    return out;
}

// Searches each row by itself, so text that wraps onto the next row isn't found.
bool PtySession::screen_contains(std::string_view utf8) const {
    for (int row = 0; row < height; ++row)
        if (row_text(row).find(utf8) != std::string::npos) return true;
    return false;
}

CursorInfo PtySession::cursor() const {
    CursorInfo info;
    VTermPos pos;
    // The position is asked of the emulator, while visibility and shape come from the values
    // on_settermprop stored.
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    info.col = pos.col;
    info.row = pos.row;
    info.visible = cursor_visible;
    info.shape = cursor_shape;
    return info;
}

// Shows the screen as last fed and reads no new output.
std::string PtySession::dump() const {
    std::string out =
        "\n--- screen " + std::to_string(width) + "x" + std::to_string(height) + " ---\n";
    for (int row = 0; row < height; ++row) {
        char label[16];
        std::snprintf(label, sizeof label, "%2d|", row);
        out += label + row_text(row) + "|\n";
    }
    CursorInfo c = cursor();
    out += "cursor " + std::to_string(c.col) + "," + std::to_string(c.row) +
           (c.visible ? " visible" : " hidden");
    if (has_exited) {
        out += exit_signal() ? ", ended by signal " + std::to_string(exit_signal())
                             : ", exited with " + std::to_string(exit_code());
    }
    return out + "\n";
}

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tamsetup-e2e-XXXXXX";
    // mkdtemp creates the directory and writes the unique name over the X's in pattern itself, so
    // tests running in parallel don't share one.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code form reports failure without throwing a filesystem error out of the
    // destructor.
    std::filesystem::remove_all(dir, ignored);
}

long PtySession::cpu_ticks() const {
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    // Starts after the name, at the state letter, which is field 3 of the line; hence the loop
    // counts from 3 to reach user time at 14 and system time at 15.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
}

long PtySession::status_field(const char* key) const {
    std::ifstream in("/proc/" + std::to_string(child) + "/status");
    std::string line;
    const size_t key_length = std::strlen(key);
    // The colon has to follow the key directly, so "Vm" doesn't match "VmRSS". stol skips the
    // blanks before the number and stops at the unit: "VmRSS: 5120 kB" gives 5120.
    while (std::getline(in, line))
        if (line.compare(0, key_length, key) == 0 && line.size() > key_length &&
            line[key_length] == ':')
            return std::stol(line.substr(key_length + 1));
    return -1;
}
