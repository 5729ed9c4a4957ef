// The same-run harness: every contender through the same pseudo-terminal measurements.
#include "side_by_side.h"

#include "figures.h"
#include "least_bytes.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <sched.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs each contender in pseudo-terminal sessions and records bytes, write calls, times and memory
// as figures. learn() first stores a contender's settled screens in a map shared by all runs, with
// the cells that change on their own marked. The run functions then start a new session, wait
// until it shows those screens, and take their readings around that moment or around the keys they
// send. Figures are matched by name later, so note_ratios() has to come after the runs whose
// medians it compares.
bool same(const ScreenCell& a, const ScreenCell& b) {
    return a.ch == b.ch && a.fg == b.fg && a.bg == b.bg && a.bold == b.bold &&
           a.reverse == b.reverse && a.underline == b.underline && a.blink == b.blink;
}

// The screens a contender settles on: at start, after Down, after Up again.
struct Learnt {
    // Age of the entry; learn() uses it again for 20 seconds and then records the screens anew.
    BenchClock::time_point when;
    ScreenShot start, down;
    std::vector<int> moving;   // cells that Down changes and Up puts back, the clock's aside
    std::vector<bool> ticking; // cells that change on their own (a clock)
};
// A std::map keeps references to its entries valid while others are added, so callers can hold
// what learn() returns. Learning the same key again overwrites that entry in place.
std::map<std::string, Learnt> learnt;

std::string key_of(const Contender& c) {
    return c.name + "|" + c.program + "|" + c.term;
}

// The processor every contender runs on, the last the bench may use, while the bench
// itself keeps to the others: each program's time is then counted on the same processor,
// with the same caches and the same neighbours, whichever contender it is and whenever its
// turn comes, and none moves between processors under the machine's load. -1 (no pinning)
// with a single processor.
int contenders_processor() {
    static const int chosen = [] {
        cpu_set_t allowed;
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2)
            return -1;
        int last = -1;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed)) last = cpu;
        CPU_CLR(last, &allowed);
        return sched_setaffinity(0, sizeof allowed, &allowed) == 0 ? last : -1;
    }();
    return chosen;
}

PtyOptions options_for(const Contender& c, const std::string& cwd) {
    PtyOptions o;
    o.cwd = cwd;
    o.term = c.term;
    o.cpu = contenders_processor();
    return o;
}

// The first executable match in PATH order, with /usr/bin and /bin as the fallback when PATH is
// unset. An empty string means not found, and callers test for it.
std::string find_program(const char* name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string full = dir + "/" + name;
        if (access(full.c_str(), X_OK) == 0) return full;
    }
    return {};
}

// The whole learnt first screen, but for cells that change on their own.
bool shows(const PtySession& s, const Learnt& l) {
    const ScreenShot& shot = l.start;
    for (int row = 0; row < shot.rows; ++row)
        for (int col = 0; col < shot.cols; ++col)
            if (!l.ticking[size_t(row * shot.cols + col)] &&
                !same(s.cell(col, row), shot.at(col, row)))
                return false;
    return true;
}

// Compares just the listed cells, so a clock elsewhere on the screen can't hold up a key
// measurement. An index counts row after row: with 80 columns, 165 is column 5 of row 2. An empty
// list matches at once.
bool shows_cells(const PtySession& s, const ScreenShot& shot, const std::vector<int>& cells) {
    for (int i : cells)
        if (!same(s.cell(i % shot.cols, i / shot.cols), shot.cells[size_t(i)])) return false;
    return true;
}

// Learnt again after a while, for a clock's minute.
const Learnt& learn(const Contender& c, const std::string& cwd, bool afresh = false) {
    auto found = learnt.find(key_of(c));
    if (found != learnt.end() && !afresh && ms_since(found->second.when) < 20000)
        return found->second;
    PtySession s(c.program, c.args, options_for(c, cwd));
    s.wait_quiet(500);
    Learnt l;
    // Stamped with the first shot, not at the end of learning, so the 20 seconds count from the
    // screen that later runs are compared with.
    l.when = BenchClock::now();
    l.start = take_shot(s);
    // A clock's seconds, or its minute turning, seen over a little more than a second.
    s.wait_quiet(1100, 3000);
    ScreenShot later = take_shot(s);
    for (size_t i = 0; i < l.start.cells.size(); ++i)
        l.ticking.push_back(!same(l.start.cells[i], later.cells[i]));
    s.send_key(Key::down);
    s.wait_quiet(300);
    l.down = take_shot(s);
    s.send_key(Key::up);
    s.wait_quiet(300);
    // Back at the start screen: what still differs from it changed on its own, a minute
    // that turned after the look above. Such a cell is no key's answer: waiting for the
    // old minute after an Up would wait for ever.
    ScreenShot back = take_shot(s);
    for (size_t i = 0; i < l.start.cells.size(); ++i) {
        // The ticking mark has to be brought up to date before the test below, or a cell whose
        // minute has just turned would be listed as moved by the key.
        if (!same(l.start.cells[i], back.cells[i])) l.ticking[i] = true;
        if (!l.ticking[i] && !same(l.start.cells[i], l.down.cells[i])) l.moving.push_back(int(i));
    }
    return learnt[key_of(c)] = l;
}

// Reads "name: value" pairs until the key turns up; -1 when the file can't be read or lacks the
// key. The "syscw" entry counts write calls to any file, not just to the terminal.
long proc_io(int pid, const char* key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    std::string name;
    long value;
    while (in >> name >> value)
        if (name == std::string(key) + ":") return value;
    return -1;
}

// Nanoseconds the process has run on a CPU.
double run_ns(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = 0;
    in >> ns;
    return ns;
}

// utime and stime of /proc/PID/stat, in clock ticks.
std::pair<long, long> user_and_system(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return {0, 0};
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; fields >> field && i <= 15; ++i) {
        if (i == 14) utime = std::atol(field.c_str());
        if (i == 15) stime = std::atol(field.c_str());
    }
    return {utime, stime};
}

void end(PtySession& s) {
    s.signal(SIGTERM);
    s.wait_exit(3000);
}

// Key number i of a run, Down for an even i and Up for an odd one, until the cells that
// move show its answer.
bool press_key(PtySession& s, const Learnt& l, int i) {
    const bool down = i % 2 == 0;
    s.send_key(down ? Key::down : Key::up);
    return s.wait_until([&] { return shows_cells(s, down ? l.down : l.start, l.moving); }, 5000);
}

// Down and Up in turn, each until the cells that move show their new state.
bool press_keys(PtySession& s, const Learnt& l, int keys, std::vector<double>* latencies) {
    for (int i = 0; i < keys; ++i) {
        BenchClock::time_point start = BenchClock::now();
        if (!press_key(s, l, i)) return false;
        if (latencies) latencies->push_back(ms_since(start));
    }
    return true;
}

// One contender's session in a run that sends each key to all of them in turn.
struct KeySession {
    const Contender* contender;
    const Learnt* learnt;
    std::unique_ptr<PtySession> session;
    double ns = 0; // its run time when the keys began
};

// Every contender started and settled on its first screen, each learnt before any starts.
std::vector<KeySession> start_all(const std::vector<Contender>& all, const std::string& cwd) {
    std::vector<const Learnt*> screens;
    for (const Contender& c : all) screens.push_back(&learn(c, cwd));
    std::vector<KeySession> sessions;
    for (size_t i = 0; i < all.size(); ++i)
        sessions.push_back(
            {&all[i], screens[i],
             std::make_unique<PtySession>(all[i].program, all[i].args, options_for(all[i], cwd))});
    for (KeySession& k : sessions) {
        k.session->wait_until([&] { return shows(*k.session, *k.learnt); }, 10000);
        k.session->wait_quiet(200);
    }
    return sessions;
}

// Key i to every session, each answer waited for before the next session gets the key;
// the first session to get it moves on by one each key, so that none is always first.
bool press_key_to_all(std::vector<KeySession>& sessions, int i) {
    for (size_t n = 0; n < sessions.size(); ++n) {
        KeySession& k = sessions[(size_t(i) + n) % sessions.size()];
        if (!press_key(*k.session, *k.learnt, i)) {
            add_note(k.contender->name + ": a key's answer did not show in time (interleaved)");
            return false;
        }
    }
    return true;
}

// One round's ratio of one program's figure over another's, "<one> / <other>: <row>".
void push_ratio(const std::string& one, const std::string& other, const std::string& row,
                double ratio, const char* target = "", bool (*met)(double) = nullptr) {
    figure(one + " / " + other + ": " + row, "ratio", target, met).values.push_back(ratio);
}

// Ours against the floor's, CPU per key and start-up alike: at most 1.3 times.
bool near_the_floor(double ratio) {
    return ratio <= 1.3;
}

// The round's CPU per key of each contender, and ours over each other one's.
void record_interleaved(const std::vector<KeySession>& sessions, int keys) {
    std::map<std::string, double> per_key;
    for (const KeySession& k : sessions) {
        per_key[k.contender->name] = (run_ns(k.session->pid()) - k.ns) / 1000.0 / keys;
        figure(k.contender->name + ": CPU per key, interleaved", "us")
            .values.push_back(per_key[k.contender->name]);
    }
    if (!per_key.count("ours")) return;
    const double ours = per_key.at("ours");
    for (const auto& [name, us] : per_key) {
        if (name == "ours" || us <= 0) continue;
        if (name == "floor")
            push_ratio("ours", name, "CPU per key, interleaved", ours / us, "<= 1.3",
                       near_the_floor);
        else
            push_ratio("ours", name, "CPU per key, interleaved", ours / us);
    }
}

// The write calls that reached the terminal (strace -y names the file behind each one)
// until bytes had been written there; writes into a pipe of the program's own don't count.
int terminal_writes(const std::string& trace, size_t bytes) {
    std::ifstream in(trace);
    int writes = 0;
    size_t written = 0;
    // The byte count is checked before a line is read, so the write that reaches it is still
    // counted and nothing after it is.
    for (std::string line; written < bytes && std::getline(in, line);) {
        const size_t call = line.find("write(");
        if (call == std::string::npos || line.find("</dev/pts/", call) == std::string::npos)
            continue;
        // Searched from the end, because the written text is quoted in the line and may itself
        // hold ") = ". A line ending in ") = 512" adds one write and 512 bytes; a failed call,
        // with -1, adds nothing.
        const size_t equals = line.rfind(") = ");
        if (equals == std::string::npos) continue;
        const long n = std::atol(line.c_str() + equals + 4);
        if (n <= 0) continue;
        ++writes;
        written += size_t(n);
    }
    return writes;
}

// Takes the row out of "col,row": "12,7" gives 7. Without a comma, as when no differing cell was
// found, it gives row 0.
int i_row(const std::string& where) {
    const size_t comma = where.find(',');
    return comma == std::string::npos ? 0 : std::atoi(where.c_str() + comma + 1);
}

} // namespace

// The names matter beyond display: the run functions compare them with "ours" to decide which
// figures carry a target. A program that isn't installed leaves a note in the table instead of a
// contender.
std::vector<Contender> contenders(const std::string& ours, const std::string& dir) {
    (void)dir;
    std::vector<Contender> all = {{"ours", ours, {}}};
    // An earlier build of this program, for its figures before and after a change in one run.
    if (const char* before = std::getenv("TAMSETUP_BENCH_BEFORE"); before && *before)
        all.push_back({"before", before, {}});
    // Tag and text alternate, 24 strings for 12 items. whiptail takes them as they are; dialog,
    // given --item-help, wants a third string per item, which makes 36.
    std::vector<std::string> items;
    for (int i = 1; i <= 12; ++i) {
        items.push_back(std::to_string(i));
        items.push_back("Menu item number " + std::to_string(i));
    }
    if (std::string dialog = find_program("dialog"); !dialog.empty()) {
        std::vector<std::string> args = {"--item-help", "--menu", "Choose an item",
                                         "20",          "60",     "12"};
        for (size_t i = 0; i < items.size(); i += 2) {
            args.push_back(items[i]);
            args.push_back(items[i + 1]);
            args.push_back("Help for item " + items[i]);
        }
        all.push_back({"dialog", dialog, args});
    } else {
        add_note("dialog is not installed: skipped (apt-get install dialog)");
    }
    if (std::string whiptail = find_program("whiptail"); !whiptail.empty()) {
        std::vector<std::string> args = {"--menu", "Choose an item", "20", "60", "12"};
        args.insert(args.end(), items.begin(), items.end());
        all.push_back({"whiptail", whiptail, args});
    } else {
        add_note("whiptail is not installed: skipped (apt-get install whiptail)");
    }
    return all;
}

Contender floor_key_contender(int bytes) {
    return {"floor", FLOOR_KEY_BINARY, {std::to_string(bytes)}};
}

Contender floor_start_contender(const Contender& ours, const std::string& cwd) {
    const Learnt& l = learn(ours, cwd);
    PtySession s(ours.program, ours.args, options_for(ours, cwd));
    s.wait_until([&] { return shows(s, l); }, 10000);
    s.wait_quiet(300);
    std::string bytes = s.output();
    std::erase(bytes, '\0'); // an argument ends at the first
    end(s);
    return {"floor", FLOOR_START_BINARY, {bytes}};
}

Contender shared_floor_start(const Contender& floor_start) {
    return {"floor, shared", FLOOR_START_SHARED_BINARY, floor_start.args};
}

Contender libraries_floor_start(const Contender& floor_start) {
    return {"floor, libraries", FLOOR_START_LIBS_BINARY, floor_start.args};
}

double run_start(const Contender& c, const std::string& cwd, bool per_term, bool again) {
    const Learnt& l = learn(c, cwd, again);
    BenchClock::time_point start = BenchClock::now();
    PtySession s(c.program, c.args, options_for(c, cwd));
    if (!s.wait_until([&] { return shows(s, l); }, 3000)) {
        // The minute turned since the screen was learnt: once more.
        if (!again) return run_start(c, cwd, per_term, true);
        std::string where;
        for (int i = 0; i < l.start.cols * l.start.rows && where.empty(); ++i)
            if (!l.ticking[size_t(i)] &&
                !same(s.cell(i % l.start.cols, i / l.start.cols), l.start.cells[size_t(i)]))
                where = std::to_string(i % l.start.cols) + "," + std::to_string(i / l.start.cols);
        add_note(c.name + " (TERM=" + c.term + "): the first screen did not settle as learnt (" +
                 where + ": " + s.row_text(i_row(where)) + ")");
        return -1;
    }
    const double ms = ms_since(start);
    const double bytes = double(s.output().size());
    const double least = double(least_bytes(blank_shot(s.cols(), s.rows()), l.start));
    const double writes = double(proc_io(s.pid(), "syscw"));
    s.wait_quiet(200);
    const std::string who = per_term ? c.name + ", TERM=" + c.term : c.name;
    figure(who + ": first screen, bytes", "B").values.push_back(bytes);
    if (c.name == "ours")
        figure(who + ": first screen, bytes / least", "ratio", "<= 1.05", [](double m) {
            return m <= 1.05;
        }).values.push_back(bytes / least);
    else
        figure(who + ": first screen, bytes / least", "ratio").values.push_back(bytes / least);
    figure(who + ": first screen, writes", "calls").values.push_back(writes);
    if (per_term) {
        end(s);
        return ms;
    }
    figure(c.name + ": start-up to first screen", "ms").values.push_back(ms);
    figure(c.name + ": peak resident memory", "KiB")
        .values.push_back(double(s.status_field("VmHWM")));
    end(s);
    return ms;
}

void record_start_round(const std::map<std::string, double>& ms) {
    auto of = [&ms](const char* name) {
        const auto at = ms.find(name);
        return at == ms.end() ? -1.0 : at->second;
    };
    auto record = [&of](const char* one, const char* other, const char* target = "",
                        bool (*met)(double) = nullptr) {
        const double mine = of(one), theirs = of(other);
        if (mine > 0 && theirs > 0)
            push_ratio(one, other, "start-up to first screen", mine / theirs, target, met);
    };
    record("ours", "floor", "<= 1.3", near_the_floor);
    // What a program linked against the shared C library pays before main, and then for
    // the terminfo library's and the locale's start; and ours over each.
    record("floor, shared", "floor");
    record("ours", "floor, shared");
    record("floor, libraries", "floor");
    record("ours", "floor, libraries");
    record("ours", "dialog", "< 1", [](double m) { return m < 1; });
    record("ours", "whiptail", "< 1", [](double m) { return m < 1; });
}

void run_first_writes(const Contender& c, const std::string& cwd) {
    static const std::string strace = find_program("strace");
    if (strace.empty()) return; // run_syscalls says so
    const Learnt& l = learn(c, cwd);
    char trace[] = "/tmp/tamsetup-writes-XXXXXX";
    int fd = mkstemp(trace);
    if (fd >= 0) close(fd);
    // strace becomes the session's program and starts the contender as its child, with -f
    // following further processes and the log going to the temporary file. The contender still
    // draws on the session's terminal.
    std::vector<std::string> args = {"-f",          "-qq", "-y",  "-e",
                                     "trace=write", "-o",  trace, c.program};
    args.insert(args.end(), c.args.begin(), c.args.end());
    PtySession s(strace, args, options_for(c, cwd));
    const bool settled = s.wait_until([&] { return shows(s, l); }, 10000);
    // Taken at the moment the screen matches: terminal_writes() counts calls only up to this many
    // bytes, which keeps later output, such as that of shutting down, out of the figure. The log
    // itself is read after the session has ended.
    const size_t bytes = s.output().size();
    s.wait_quiet(200);
    end(s);
    const std::string name = c.name + ", TERM=" + c.term + ": first screen, writes to the terminal";
    if (settled && c.name == "ours")
        figure(name, "calls", "<= 1", [](double m) {
            return m <= 1;
        }).values.push_back(terminal_writes(trace, bytes));
    else if (settled)
        figure(name, "calls").values.push_back(terminal_writes(trace, bytes));
    unlink(trace);
}

void run_down(const Contender& c, const std::string& cwd) {
    const Learnt& l = learn(c, cwd);
    PtySession s(c.program, c.args, options_for(c, cwd));
    s.wait_until([&] { return shows(s, l); }, 10000);
    s.wait_quiet(200);
    // Both counters are read after the quiet wait, so leftovers of the start-up don't count
    // towards the key.
    size_t before = s.output().size();
    long writes = proc_io(s.pid(), "syscw");
    s.send_key(Key::down);
    s.wait_until([&] { return shows_cells(s, l.down, l.moving); }, 5000);
    s.wait_quiet(150);
    const double bytes = double(s.output().size() - before);
    figure(c.name + ": Down key, bytes", "B").values.push_back(bytes);
    figure(c.name + ": Down key, bytes / least", "ratio")
        .values.push_back(bytes / double(least_bytes(l.start, l.down)));
    figure(c.name + ": Down key, writes", "calls")
        .values.push_back(double(proc_io(s.pid(), "syscw") - writes));
    // Back to the first item, so the ten Downs below start from the learnt position; the counters
    // are then read afresh to leave this Up out.
    s.send_key(Key::up);
    s.wait_until([&] { return shows_cells(s, l.start, l.moving); }, 5000);
    s.wait_quiet(150);
    before = s.output().size();
    writes = proc_io(s.pid(), "syscw");
    std::string ten;
    // As the terminal sends Down in the cursor-key mode the program set.
    for (int i = 0; i < 10; ++i) ten += s.private_mode(1) ? "\033OB" : keys::down;
    // All ten go out in one send, so the figures show whether a program answers each key with its
    // own redraw or draws once for several.
    s.send(ten);
    // No learnt screen covers the position after ten Downs, so the end is judged by silence rather
    // than by content.
    s.wait_quiet(300);
    figure(c.name + ": 10 Down keys at once, bytes", "B")
        .values.push_back(double(s.output().size() - before));
    figure(c.name + ": 10 Down keys at once, writes", "calls")
        .values.push_back(double(proc_io(s.pid(), "syscw") - writes));
    end(s);
}

void run_keys(const Contender& c, const std::string& cwd, int keys, bool split_only) {
    const Learnt& l = learn(c, cwd);
    PtySession s(c.program, c.args, options_for(c, cwd));
    s.wait_until([&] { return shows(s, l); }, 10000);
    s.wait_quiet(200);
    std::vector<double> latencies;
    const double ns = run_ns(s.pid());
    const auto [user_before, system_before] = user_and_system(s.pid());
    if (!press_keys(s, l, keys, &latencies)) {
        add_note(c.name + ": a key's answer did not show in time");
        end(s);
        return;
    }
    const double per_key = (run_ns(s.pid()) - ns) / 1000.0 / keys;
    const auto [user_after, system_after] = user_and_system(s.pid());
    const double us_per_tick = 1e6 / double(sysconf(_SC_CLK_TCK));
    // The times tick in whole clock ticks: named with the keys they were counted over.
    const std::string over = split_only ? " (" + std::to_string(keys) + " keys)" : "";
    figure(c.name + ": user time per key" + over, "us")
        .values.push_back(double(user_after - user_before) * us_per_tick / keys);
    figure(c.name + ": system time per key" + over, "us")
        .values.push_back(double(system_after - system_before) * us_per_tick / keys);
    if (split_only) {
        end(s);
        return;
    }
    figure(c.name + ": key latency, median", "ms").values.push_back(median(latencies));
    if (c.name == "ours")
        figure("ours: CPU per key, separate runs", "us", "<= 60", [](double m) {
            return m <= 60;
        }).values.push_back(per_key);
    else
        figure(c.name + ": CPU per key, separate runs", "us").values.push_back(per_key);
    end(s);
}

void run_keys_interleaved(const std::vector<Contender>& all, const std::string& cwd, int keys) {
    std::vector<KeySession> sessions = start_all(all, cwd);
    for (KeySession& k : sessions) k.ns = run_ns(k.session->pid());
    bool done = true;
    for (int i = 0; i < keys && done; ++i) done = press_key_to_all(sessions, i);
    if (done) record_interleaved(sessions, keys);
    for (KeySession& k : sessions) end(*k.session);
}

void run_syscalls(const Contender& c, const std::string& cwd, int keys) {
    static const std::string strace = find_program("strace");
    if (strace.empty()) {
        // Static, so the note appears once and not again for each contender.
        static bool said = false;
        if (!said)
            add_note("strace is not installed: no system calls per key (apt-get install strace)");
        said = true;
        return;
    }
    const Learnt& l = learn(c, cwd);
    PtySession s(c.program, c.args, options_for(c, cwd));
    s.wait_until([&] { return shows(s, l); }, 10000);
    s.wait_quiet(200);
    char out[] = "/tmp/tamsetup-strace-XXXXXX";
    int fd = mkstemp(out);
    if (fd >= 0) close(fd);
    const std::string pid = std::to_string(s.pid());
    pid_t tracer = fork();
    // The child turns into strace, attached to the running contender, with its messages thrown
    // away. If execl fails, _exit ends the child without running the exit handlers or flushing the
    // output buffers it shares with the bench.
    if (tracer == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execl(strace.c_str(), "strace", "-c", "-f", "-o", out, "-p", pid.c_str(), (char*)nullptr);
        _exit(127);
    }
    // strace is attached once the traced process shows it in its status.
    BenchClock::time_point start = BenchClock::now();
    while (s.status_field("TracerPid") <= 0 && ms_since(start) < 5000) usleep(1000);
    // No latencies are kept here: tracing slows each system call, so times taken now would say
    // little about the program.
    const bool done = press_keys(s, l, keys, nullptr);
    // On SIGINT strace detaches and writes its summary. The wait has to come before the file is
    // read, or the counts may not be there yet.
    kill(tracer, SIGINT);
    int status = 0;
    waitpid(tracer, &status, 0);
    std::ifstream in(out);
    std::string line, last;
    while (std::getline(in, line))
        if (line.find("total") != std::string::npos) last = line;
    unlink(out);
    std::istringstream fields(last);
    std::vector<std::string> words;
    for (std::string w; fields >> w;) words.push_back(w);
    // The total line holds percent, seconds, microseconds per call, calls, errors when there were
    // some, and the word "total". That makes at least five words, with the calls at index 3: 8000
    // calls over 2000 keys is 4 per key.
    if (!done || words.size() < 5) {
        add_note(c.name + ": strace gave no count");
        end(s);
        return;
    }
    const double calls = std::atof(words[3].c_str());
    if (c.name == "ours")
        figure("ours: system calls per key", "calls", "<= 4", [](double m) {
            return m <= 4;
        }).values.push_back(calls / keys);
    else
        figure(c.name + ": system calls per key", "calls").values.push_back(calls / keys);
    end(s);
}

void note_ratios(const std::vector<Contender>& all) {
    static const char* const rows[] = {"key latency, median", "CPU per key, separate runs",
                                       "start-up to first screen", "peak resident memory",
                                       "system calls per key"};
    for (const Contender& c : all) {
        if (c.name == "ours") continue;
        std::string line = "ours / " + c.name + ":";
        for (const char* row : rows) {
            const std::string peer = c.name + ": " + row, mine = std::string("ours: ") + row;
            if (!has_figure(peer) || !has_figure(mine) || median_of(peer) == 0) continue;
            char part[96];
            std::snprintf(part, sizeof part, " %s %.2f;", row, median_of(mine) / median_of(peer));
            line += part;
        }
        add_note(line);
    }
}

namespace {

// One measurement: a run to the first screen and one with keys, under callgrind; false
// when a run did not settle on the learnt screen or gave no count.
bool instructions_once(const std::string& valgrind, const Contender& c, const std::string& cwd,
                       int keys, bool afresh) {
    const Learnt& l = learn(c, cwd, afresh);
    double totals[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
        char out[] = "/tmp/tamsetup-callgrind-XXXXXX";
        const int fd = mkstemp(out);
        if (fd >= 0) close(fd);
        std::vector<std::string> args = {"-q", "--tool=callgrind",
                                         std::string("--callgrind-out-file=") + out, c.program};
        args.insert(args.end(), c.args.begin(), c.args.end());
        PtySession s(valgrind, args, options_for(c, cwd));
        bool done = s.wait_until([&] { return shows(s, l); }, 60000);
        s.wait_quiet(500);
        if (done && run == 1) done = press_keys(s, l, keys, nullptr);
        s.signal(SIGTERM);
        s.wait_exit(60000);
        std::ifstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("totals:", 0) == 0) totals[run] = std::atof(line.c_str() + 7);
        // TAMSETUP_BENCH_CALLGRIND names a folder that keeps the profiles, for
        // callgrind_annotate: <name>-keys.out and <name>-none.out.
        const char* keep = std::getenv("TAMSETUP_BENCH_CALLGRIND");
        if (keep && *keep) {
            const std::string kept =
                std::string(keep) + "/" + c.name + (run == 1 ? "-keys.out" : "-none.out");
            if (std::rename(out, kept.c_str()) != 0) add_note("could not keep " + kept);
        }
        unlink(out);
        if (!done || totals[run] == 0) return false;
    }
    const double per_key = (totals[1] - totals[0]) / keys;
    if (c.name == "ours")
        figure("ours: instructions per key (callgrind)", "instr", "<= 8000", [](double m) {
            return m <= 8000;
        }).values.push_back(per_key);
    else
        figure(c.name + ": instructions per key (callgrind)", "instr").values.push_back(per_key);
    return true;
}

} // namespace

void run_instructions(const Contender& c, const std::string& cwd, int keys) {
    static const std::string valgrind = find_program("valgrind");
    if (valgrind.empty()) {
        add_note("valgrind is not installed: no instructions per key (apt-get install valgrind)");
        return;
    }
    // A minute that turns between the learning and a run's first screen leaves the screen
    // unlike the learnt one: learnt afresh, once more.
    for (int attempt = 0; attempt < 2; ++attempt)
        if (instructions_once(valgrind, c, cwd, keys, attempt > 0)) return;
    add_note(c.name + ": no instruction count from callgrind");
}

void show_separate_runs_against_floor() {
    // CPU per key is judged on the median of the interleaved rounds' ratios (made as they
    // ran); the runs one after another meet different loads, and their ratio is shown only.
    const std::string ours = "ours: CPU per key, separate runs",
                      floor = "floor: CPU per key, separate runs";
    if (has_figure(ours) && has_figure(floor) && median_of(floor) > 0)
        figure("ours / floor: CPU per key, separate runs", "ratio")
            .values.push_back(median_of(ours) / median_of(floor));
}
