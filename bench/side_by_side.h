// One harness for this program and its peers (dialog and whiptail menus, when installed):
// each is started in the same pseudo-terminal, its settled screens learnt once, and then
// measured the same way, so that the figures of the programs can be set side by side.
#pragma once
#include <map>
#include <string>
#include <vector>

struct Contender {
    std::string name;    // "ours", "before", "dialog", "whiptail"
    std::string program; // the binary
    std::vector<std::string> args;
    std::string term = "xterm-256color";
};

// This program at its main menu (and an earlier build of it, named by
// TAMSETUP_BENCH_BEFORE, as "before"), and the peers found on the PATH showing a menu of
// twelve items; a peer that is missing is named in a note and left out.
std::vector<Contender> contenders(const std::string& ours, const std::string& dir);

// The floor programs, both named "floor": one that answers each key with a fixed write of
// bytes bytes (poll, read, write), and a static one that writes the first screen ours
// writes (caught once, from a run of ours in cwd) and waits.
Contender floor_key_contender(int bytes);
Contender floor_start_contender(const Contender& ours, const std::string& cwd);
// The start's floor linked against the shared C library, as ours is, named "floor,
// shared": the same bytes, and what dynamic loading alone adds to a start.
Contender shared_floor_start(const Contender& floor_start);
// And, named "floor, libraries", with the terminal's description read and the locale's
// character set taken first, on the same libraries as ours: what their start costs, and
// what ours adds to it.
Contender libraries_floor_start(const Contender& floor_start);

// Start-up to the settled first screen, its bytes, bytes / least and writes, and the peak
// resident memory, under "<name>: ..." figures (the first screen also under "<name>,
// TERM=<term>: ..." when term is given). Returns the start-up in ms, -1 where the screen
// did not settle.
double run_start(const Contender& c, const std::string& cwd, bool per_term, bool again = false);
// One round's start-ups by contender name: ours over the floors', dialog's and whiptail's,
// and the shared and libraries' floors over the static one, as figures of one value a
// round, so that each ratio is made of runs that met the same moment's load.
void record_start_round(const std::map<std::string, double>& ms);
// The first screen under strace: how many write calls reached the terminal for it.
void run_first_writes(const Contender& c, const std::string& cwd);
// A Down key and ten Down keys written at once: bytes, bytes / least and writes.
void run_down(const Contender& c, const std::string& cwd);
// keys Down and Up keys in turn, each waited for, in a session of the contender's own:
// latency and CPU per key (schedstat), the latter as "CPU per key, separate runs", and
// user and system time per key apart (utime and stime, in clock ticks). With split_only,
// only the user and system time, named with the count of keys: a run long enough that a
// clock tick is a small part of a key's time.
void run_keys(const Contender& c, const std::string& cwd, int keys, bool split_only = false);
// keys Down and Up keys, each sent to every contender in turn and its answer waited for
// before the next contender gets it, so that all meet the machine's load of the same
// moment (on the contenders' one processor, as every run here): each one's CPU per key
// (schedstat), "<name>: CPU per key, interleaved", and the round's ratio of ours to each
// other one's, "ours / <name>: CPU per key, interleaved" (the floor's judged, at most 1.3,
// on the median of the rounds). No latency: a key waits for the others' answers too.
void run_keys_interleaved(const std::vector<Contender>& all, const std::string& cwd, int keys);
// The same under strace -c -f: system calls per key (skipped with a note when strace is
// missing).
void run_syscalls(const Contender& c, const std::string& cwd, int keys);
// keys Down and Up keys under callgrind, less a run with none: instructions per key,
// which do not move with the machine's load (skipped with a note without valgrind).
void run_instructions(const Contender& c, const std::string& cwd, int keys);
// Ratios ours / peer of latency, CPU per key, start-up and memory, printed as notes.
void note_ratios(const std::vector<Contender>& all);
// The separate runs' CPU per key over the floor's, shown beside the judged ratio (the
// targets against the floor and the peers are set as the rounds run: CPU per key's by
// record_interleaved, start-up's by record_start_round).
void show_separate_runs_against_floor();
