// One harness for this program and its peers (dialog and whiptail menus, when installed):
// each is started in the same pseudo-terminal, its settled screens learnt once, and then
// measured the same way, so that the figures of the programs can be set side by side.
#pragma once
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

// Start-up to the settled first screen, its bytes, bytes / least and writes, and the peak
// resident memory, under "<name>: ..." figures (the first screen also under "<name>,
// TERM=<term>: ..." when term is given).
void run_start(const Contender& c, const std::string& cwd, bool per_term, bool again = false);
// The first screen under strace: how many write calls reached the terminal for it.
void run_first_writes(const Contender& c, const std::string& cwd);
// A Down key and ten Down keys written at once: bytes, bytes / least and writes.
void run_down(const Contender& c, const std::string& cwd);
// keys Down and Up keys in turn, each waited for: latency and CPU per key (schedstat).
void run_keys(const Contender& c, const std::string& cwd, int keys);
// The same under strace -c -f: system calls per key (skipped with a note when strace is
// missing).
void run_syscalls(const Contender& c, const std::string& cwd, int keys);
// Ratios ours / peer of latency, CPU per key, start-up and memory, printed as notes.
void note_ratios(const std::vector<Contender>& all);
