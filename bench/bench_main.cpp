// The benchmark: the real program in a pseudo-terminal, measured as a user's terminal sees
// it. Prints one table; each figure gives the minimum, median and maximum of repeated runs.
//
//     tamsetup_bench [--quick] [--side-by-side | --companion | --instructions]
//
// --quick shortens the idle measurement (20 s instead of 120 s) and the companion's runs
// for a fast look; --side-by-side runs only the figures set beside dialog and whiptail,
// --companion only the tamrkcfg figures, --instructions only the instructions per key.
#include "companion.h"
#include "figures.h"
#include "least_bytes.h"
#include "side_by_side.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The program measured: the one built beside the bench, or TAMSETUP_BENCH_BINARY (an
// earlier build, for a before-and-after comparison in the same harness).
std::string ours() {
    const char* other = std::getenv("TAMSETUP_BENCH_BINARY");
    return other && *other ? other : tamsetup_binary();
}

double cpu_seconds(const PtySession& s) {
    return double(s.cpu_ticks()) / double(sysconf(_SC_CLK_TCK));
}

// The main menu is up: its last row is drawn and the cursor sits on its first row.
bool main_menu_ready(const PtySession& s) {
    CursorInfo c = s.cursor();
    return c.col == 30 && c.row == 7 && s.row_text(16).find("About") != std::string::npos;
}

// Output bytes, changed cells and least bytes of one action, recorded under a name.
void measure_change(PtySession& s, const std::string& name, const std::string& keys,
                    const std::function<bool()>& done) {
    ScreenShot before = take_shot(s);
    size_t bytes_before = s.output().size();
    s.send(keys);
    s.wait_until(done, 5000);
    s.wait_quiet(150);
    ScreenShot after = take_shot(s);
    double bytes = double(s.output().size() - bytes_before);
    int changed = changed_cells(before, after);
    long least = least_bytes(before, after);
    figure(name + ": bytes", "B").values.push_back(bytes);
    figure(name + ": changed cells", "cells").values.push_back(changed);
    figure(name + ": bytes per changed cell", "B/cell")
        .values.push_back(changed ? bytes / changed : 0);
    figure(name + ": bytes / least bytes", "ratio", "<= 1.10", [](double w) {
        return w <= 1.10;
    }).values.push_back(least ? bytes / double(least) : 0);
}

PtyOptions options_in(const std::string& dir) {
    PtyOptions options;
    options.cwd = dir;
    return options;
}

std::string temp_dir() {
    char pattern[] = "/tmp/tamsetup-bench-XXXXXX";
    return mkdtemp(pattern);
}

// One run of the screen-change figures, start-up time and memory.
void run_changes() {
    std::string dir = temp_dir();
    BenchClock::time_point start = BenchClock::now();
    PtySession s(ours(), {}, options_in(dir));
    if (!s.wait_until([&] { return main_menu_ready(s); }, 10000)) {
        std::fprintf(stderr, "bench: the main menu did not come up\n%s\n", s.dump().c_str());
        std::exit(1);
    }
    figure("start-up to first complete screen", "ms", "<= 5", [](double w) {
        return w <= 5;
    }).values.push_back(ms_since(start));
    s.wait_quiet(200);
    {
        ScreenShot after = take_shot(s);
        ScreenShot before = blank_shot(s.cols(), s.rows());
        double bytes = double(s.output().size());
        int changed = changed_cells(before, after);
        long least = least_bytes(before, after);
        figure("first full screen: bytes", "B").values.push_back(bytes);
        figure("first full screen: changed cells", "cells").values.push_back(changed);
        figure("first full screen: bytes / least bytes", "ratio", "<= 1.10", [](double w) {
            return w <= 1.10;
        }).values.push_back(least ? bytes / double(least) : 0);
    }
    measure_change(s, "Down key in the main menu", keys::down, [&] { return s.cursor().row == 8; });
    measure_change(s, "Up key in the main menu", keys::up, [&] { return s.cursor().row == 7; });
    measure_change(s, "opening a submenu", "m", [&] { return s.cursor().row == 6; });
    measure_change(s, "closing a submenu", keys::esc, [&] { return s.cursor().row == 7; });
    measure_change(s, "opening the files menu", "f",
                   [&] { return s.cursor().row == 8 && s.cursor().col == 3; });
    // The Abort field: its editor starts on the field's first cell.
    s.send("a");
    s.wait_until([&] { return s.cursor().col == 13; }, 5000);
    s.wait_quiet(150);
    measure_change(s, "one character typed into a path field", "x",
                   [&] { return s.cursor().col == 14; });
    figure("peak resident memory", "MB", "< 4", [](double w) {
        return w < 4;
    }).values.push_back(double(s.status_field("VmHWM")) / 1024.0);
    s.send(keys::esc);
    s.send(keys::esc);
    s.send("e");
    s.wait_exit(5000);
    std::filesystem::remove_all(dir);
}

// Key latency: Down and Up in turn, from writing the key to the cursor's arrival, which is
// the last thing the program's answer sets.
void run_latency(int keys_count) {
    std::string dir = temp_dir();
    PtySession s(ours(), {}, options_in(dir));
    s.wait_until([&] { return main_menu_ready(s); }, 10000);
    s.wait_quiet(200);
    std::vector<double> latencies;
    for (int i = 0; i < keys_count; ++i) {
        const bool down = i % 2 == 0;
        const int row = down ? 8 : 7;
        BenchClock::time_point start = BenchClock::now();
        s.send(down ? keys::down : keys::up);
        s.wait_until([&] { return s.cursor().row == row; }, 5000);
        latencies.push_back(ms_since(start));
    }
    figure("key latency, median", "ms", "<= 0.3", [](double w) {
        return w <= 0.3;
    }).values.push_back(median(latencies));
    figure("key latency, 99th percentile", "ms", "< 3", [](double w) {
        return w < 3;
    }).values.push_back(percentile(latencies, 99));
    s.send("e");
    s.wait_exit(5000);
    std::filesystem::remove_all(dir);
}

// Makes a settings file with the screen blanker set to one minute, through the program.
void write_blanker_file(const std::string& dir) {
    PtySession s(ours(), {}, options_in(dir));
    s.wait_until([&] { return main_menu_ready(s); }, 10000);
    s.send("s");
    s.wait_for_text("Screen blank");
    s.send("b");
    s.wait_quiet(150);
    s.send("1");
    s.send(keys::enter);
    s.wait_quiet(150);
    s.send(keys::esc);
    s.wait_quiet(150);
    s.send("q");
    s.wait_exit(5000);
}

struct IdleRun {
    std::string dir;
    std::unique_ptr<PtySession> session;
    double cpu_start = 0;
    long switches_start = 0;
    std::vector<ScreenShot> shots;
    size_t bytes_at_last_shot = 0;
};

// Idle cost at the main menu: several programs side by side, half of them with the
// blanker on, each watched for the whole period; clock updates are caught as they come.
void run_idle(int seconds, int runs_each) {
    std::vector<IdleRun> runs(2 * runs_each);
    for (size_t i = 0; i < runs.size(); ++i) {
        IdleRun& r = runs[i];
        r.dir = temp_dir();
        if (i % 2 == 1) write_blanker_file(r.dir);
        r.session =
            std::make_unique<PtySession>(ours(), std::vector<std::string>{}, options_in(r.dir));
        r.session->wait_until([&] { return main_menu_ready(*r.session); }, 10000);
        r.session->wait_quiet(200);
    }
    for (IdleRun& r : runs) {
        r.cpu_start = cpu_seconds(*r.session);
        r.switches_start = r.session->status_field("voluntary_ctxt_switches");
        r.shots.push_back(take_shot(*r.session));
        r.bytes_at_last_shot = r.session->output().size();
    }
    BenchClock::time_point start = BenchClock::now();
    while (ms_since(start) < seconds * 1000.0) {
        for (IdleRun& r : runs) {
            r.session->pump();
            if (r.session->output().size() == r.bytes_at_last_shot) continue;
            r.session->wait_quiet(50, 1000);
            ScreenShot now = take_shot(*r.session);
            size_t bytes = r.session->output().size() - r.bytes_at_last_shot;
            int changed = changed_cells(r.shots.back(), now);
            long least = least_bytes(r.shots.back(), now);
            bool blanked = now.at(30, 7).ch == U' ' && now.at(0, 0).ch == U' ';
            if (!blanked && changed > 0 && changed < 40) { // a clock update
                figure("one clock update: bytes", "B").values.push_back(double(bytes));
                figure("one clock update: changed cells", "cells").values.push_back(changed);
                figure("one clock update: bytes / least bytes", "ratio", "<= 1.10", [](double w) {
                    return w <= 1.10;
                }).values.push_back(least ? double(bytes) / double(least) : 0);
            }
            r.shots.push_back(now);
            r.bytes_at_last_shot = r.session->output().size();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const double elapsed = ms_since(start) / 1000.0;
    for (size_t i = 0; i < runs.size(); ++i) {
        IdleRun& r = runs[i];
        const char* which = i % 2 ? "blanker on" : "blanker off";
        double cpu = cpu_seconds(*r.session) - r.cpu_start;
        long switches = r.session->status_field("voluntary_ctxt_switches") - r.switches_start;
        figure(std::string("idle CPU, ") + which, "%", "< 0.01", [](double w) {
            return w < 0.01;
        }).values.push_back(cpu / elapsed * 100.0);
        // A target per minute is judged only on a period of a minute or more.
        if (elapsed >= 60)
            figure(std::string("idle wake-ups, ") + which, "per min", "<= 2", [](double w) {
                return w <= 2;
            }).values.push_back(double(switches) / elapsed * 60.0);
        else
            figure(std::string("idle wake-ups, ") + which, "per min")
                .values.push_back(double(switches) / elapsed * 60.0);
        r.session->send(keys::esc); // ends a blank
        r.session->send("e");
        r.session->wait_exit(5000);
        std::filesystem::remove_all(r.dir);
    }
    figure("idle measurement period", "s").values.push_back(elapsed);
    if (elapsed < 60)
        add_note("idle wake-ups per minute: not judged from a period of " +
                 std::to_string(int(elapsed)) + " s (make bench watches 120 s)");
}

void companion_runs(int runs, int rounds) {
    for (int i = 0; i < runs; ++i) {
        const std::string dir = temp_dir();
        run_companion(rounds, dir);
        std::filesystem::remove_all(dir);
    }
}

} // namespace

int main(int argc, char** argv) {
    bool quick = false, side_only = false, companion_only = false, instructions_only = false;
    for (int i = 1; i < argc; ++i) {
        quick = quick || std::strcmp(argv[i], "--quick") == 0;
        side_only = side_only || std::strcmp(argv[i], "--side-by-side") == 0;
        companion_only = companion_only || std::strcmp(argv[i], "--companion") == 0;
        instructions_only = instructions_only || std::strcmp(argv[i], "--instructions") == 0;
    }
    const int runs = 5;
    if (instructions_only) {
        std::string dir = temp_dir();
        for (const Contender& c : contenders(ours(), dir))
            if (c.name == "ours" || c.name == "before") run_instructions(c, dir, 400);
        std::filesystem::remove_all(dir);
        return print_table() ? 0 : 1;
    }
    // Each part's figures are printed as it ends; the table closes the run, and a target
    // it misses makes the status 1.
    if (companion_only) {
        companion_runs(runs, 200);
        return print_table() ? 0 : 1;
    }
    if (!side_only) {
        for (int i = 0; i < runs; ++i) run_changes();
        print_new_figures();
        for (int i = 0; i < 3; ++i) run_latency(quick ? 50 : 200);
        print_new_figures();
        companion_runs(runs, quick ? 50 : 200);
        print_new_figures();
    }

    // Side by side: the runs of the programs alternate, so that the machine's load
    // falls on all of them alike.
    std::string dir = temp_dir();
    const std::vector<Contender> all = contenders(ours(), dir);
    // The floor programs run in the same rounds: the least a terminal program does.
    const Contender floor_start = floor_start_contender(all.front(), dir);
    const Contender floor_start_shared = shared_floor_start(floor_start);
    const Contender floor_start_libraries = libraries_floor_start(floor_start);
    // Start-up varies most from run to run: more runs of it, each round's ratios made of its
    // own runs, and the first to start moving on by one each round, so that none is always
    // first or always after the same program.
    std::vector<Contender> starters = all;
    starters.insert(starters.end(), {floor_start, floor_start_shared, floor_start_libraries});
    for (int i = 0; i < 6 * runs; ++i) {
        std::map<std::string, double> round;
        for (size_t n = 0; n < starters.size(); ++n) {
            const Contender& c = starters[(size_t(i) + n) % starters.size()];
            round[c.name] = run_start(c, dir, false);
        }
        record_start_round(round);
    }
    for (int i = 0; i < runs; ++i)
        for (const Contender& c : all) run_down(c, dir);
    print_new_figures();
    // The floor's answer to a key is as long as ours to Down.
    const double down_bytes = median_of("ours: Down key, bytes");
    std::vector<Contender> with_floor = all;
    with_floor.push_back(floor_key_contender(down_bytes > 0 ? int(down_bytes) : 133));
    static const char* const terms[] = {
        "xterm-256color", "tmux-256color", "screen-256color", "xterm", "screen", "linux", "vt100"};
    for (int i = 0; i < 3; ++i)
        for (const char* term : terms)
            for (const Contender& each : all) {
                if (each.name != "ours" && each.name != "before") continue;
                Contender c = each;
                c.term = term;
                run_start(c, dir, true);
                if (i == 0) run_first_writes(c, dir);
            }
    print_new_figures();
    const int keys = 2000;
    // CPU per key moves with the machine's load by a tenth or more within seconds: in each
    // round every key goes to ours, before's and the floor's in turn, so that they meet the
    // same moment's load, and the round's ratio to the floor is judged, five rounds for its
    // median. dialog and whiptail stay out of it: between two of our keys on the same
    // processor, their 100 us and more of work a key push ours' code and data out of the
    // caches, which the floor's few lines hardly notice. Each program's own run follows,
    // for its latency, and its CPU per key measured that way is shown beside.
    std::vector<Contender> in_turn;
    for (const Contender& c : with_floor)
        if (c.name == "ours" || c.name == "before" || c.name == "floor") in_turn.push_back(c);
    for (int i = 0; i < runs; ++i) {
        run_keys_interleaved(in_turn, dir, keys);
        for (const Contender& c : with_floor) run_keys(c, dir, keys);
    }
    // User and system time apart tick in 10 ms: over 20,000 keys a tick is half a
    // microsecond a key, fine enough to split ours, before's and the floor's.
    for (int i = 0; i < 3; ++i)
        for (const Contender& c : in_turn) run_keys(c, dir, 10 * keys, true);
    for (const Contender& c : with_floor) run_syscalls(c, dir, keys);
    for (const Contender& c : all)
        if (c.name == "ours" || c.name == "before") run_instructions(c, dir, 400);
    std::filesystem::remove_all(dir);
    note_ratios(with_floor);
    show_separate_runs_against_floor();
    print_new_figures();

    if (!side_only) run_idle(quick ? 20 : 120, 3);
    print_new_figures();
    return print_table() ? 0 : 1;
}
