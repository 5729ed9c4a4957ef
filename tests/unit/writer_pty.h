// A pseudo-terminal of the screen's size whose slave side is standard output, as the
// writer has it in the program, for tests that read what the writer sent.
#pragma once
#include "terminal/cells.h"
#include "terminal/ncurses_parts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <poll.h>
#include <pty.h>
#include <string>
#include <unistd.h>

struct WriterPty {
    int master = -1, slave = -1, saved_stdout = -1;
};

inline void open_writer_pty(WriterPty& pty) {
    std::setlocale(LC_ALL, "C.UTF-8");
    reset_output_state(); // what an earlier test's writer left is no business of this one's
    struct winsize ws = {};
    ws.ws_row = SCREEN_ROWS;
    ws.ws_col = SCREEN_COLS;
    ASSERT_EQ(openpty(&pty.master, &pty.slave, nullptr, nullptr, &ws), 0);
    std::fflush(stdout);
    pty.saved_stdout = dup(STDOUT_FILENO);
    dup2(pty.slave, STDOUT_FILENO);
}

inline void close_writer_pty(WriterPty& pty) {
    std::fflush(stdout);
    if (pty.saved_stdout >= 0) dup2(pty.saved_stdout, STDOUT_FILENO);
    close(pty.master);
    close(pty.slave);
}

// What reached the terminal since the last call. The writer's bytes are in the terminal
// once present returns; a short wait all the same, then none once something has come.
inline std::string written_to(const WriterPty& pty) {
    std::string got;
    struct pollfd p = {pty.master, POLLIN, 0};
    char buffer[8192];
    while (poll(&p, 1, got.empty() ? 20 : 0) > 0) {
        const ssize_t n = read(pty.master, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, size_t(n));
    }
    return got;
}
