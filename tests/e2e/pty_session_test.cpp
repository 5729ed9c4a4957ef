// The harness itself, checked against a plain shell, so that a failure in a program's
// end-to-end test points at the program and not at the harness.
#include "e2e/pty_session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Each test starts /bin/sh on a short script in a PtySession, waits until the expected output
// shows, then checks the emulator's cells, modes, size or exit state. The scripts block in read,
// sleep or cat, so the program is still running while its screen is examined. Waits come before
// checks because the screen holds only output already read from the program.
TEST(PtySession, ReadsTextColorsAndAttributes) {
    PtySession s(
        "/bin/sh",
        {"-c", "printf 'ab\\033[31;44mRED\\033[1;97;100mX\\033[0m\\342\\224\\214'; read x"});
    ASSERT_TRUE(s.wait_for_text("RED")) << s.dump();
    // The corner is printed last, so once it shows at column 6, after "ab", "RED" and "X" in
    // columns 0 to 5, the cells checked below have arrived too.
    ASSERT_TRUE(s.wait_for_text_at(6, 0, "┌")) << s.dump();
    EXPECT_EQ(s.row_text(0).substr(0, 5), "abRED");
    ScreenCell red = s.cell(2, 0);
    EXPECT_EQ(red.fg, 1);
    EXPECT_EQ(red.bg, 4);
    ScreenCell x = s.cell(5, 0);
    // SGR 97 is bright white, 8 + 7 = 15, and SGR 100 a bright black background, 8 + 0 = 8.
    EXPECT_EQ(x.fg, 15);
    EXPECT_EQ(x.bg, 8);
    EXPECT_TRUE(x.bold);
    EXPECT_EQ(s.cell(0, 0).fg, -1);
    EXPECT_EQ(s.cell(6, 0).cp437, 218);
    EXPECT_EQ(s.cell(0, 0).cp437, 'a');
}

TEST(PtySession, TracksPrivateModesAndExitCode) {
    PtySession s("/bin/sh", {"-c", "printf '\\033[?1049h\\033[?1000;1006hIN'; read x; "
                                   "printf '\\033[?1000;1006l\\033[?1049l'; exit 3"});
    ASSERT_TRUE(s.wait_for_text("IN")) << s.dump();
    EXPECT_TRUE(s.alt_screen());
    EXPECT_TRUE(s.mouse_reporting());
    EXPECT_TRUE(s.private_mode(1006));
    // Ends the shell's read, so that it goes on to reset the modes and exit with 3.
    s.send("\r");
    ASSERT_TRUE(s.wait_exit());
    EXPECT_EQ(s.exit_code(), 3);
    EXPECT_FALSE(s.alt_screen());
    EXPECT_FALSE(s.mouse_reporting());
    EXPECT_TRUE(s.mode_ever_set(1000));
}

TEST(PtySession, ResizeReachesTheProgram) {
    PtySession s("/bin/sh", {"-c", "stty size; read x; stty size; read y"});
    ASSERT_TRUE(s.wait_for_text("25 80")) << s.dump();
    s.resize(100, 30);
    s.send("\r");
    // stty prints rows before columns, the reverse of resize()'s arguments.
    ASSERT_TRUE(s.wait_for_text("30 100")) << s.dump();
    EXPECT_EQ(s.cols(), 100);
}

TEST(PtySession, SignalEndsTheProgram) {
    PtySession s("/bin/sh", {"-c", "echo ready; exec sleep 60"});
    ASSERT_TRUE(s.wait_for_text("ready")) << s.dump();
    s.signal(SIGTERM);
    ASSERT_TRUE(s.wait_exit());
    EXPECT_EQ(s.exit_signal(), SIGTERM);
    EXPECT_EQ(s.exit_code(), -1);
}

TEST(PtySession, EnvironmentAndDirectory) {
    // Declared before the session and so destroyed after it: the child is gone before its working
    // directory is removed.
    TempDir dir;
    PtyOptions options;
    options.cwd = dir.path();
    options.env = {{"PROBE", "hello"}};
    PtySession s("/bin/sh", {"-c", "echo \"$TERM $PROBE $LINES\"; pwd; read x"}, options);
    ASSERT_TRUE(s.wait_for_text("xterm-256color hello")) << s.dump();
    ASSERT_TRUE(s.wait_for_text(dir.path())) << s.dump();
}

TEST(PtySession, CursorAndQuiet) {
    PtySession s("/bin/sh", {"-c", "printf '\\033[5;11Hhere\\033[?25l'; read x"});
    ASSERT_TRUE(s.wait_for_text("here")) << s.dump();
    ASSERT_TRUE(s.wait_quiet());
    CursorInfo c = s.cursor();
    // The escape sequence counts from 1: row 5, column 11 is row 4, column 10 here, and the four
    // letters of "here" move the cursor to column 14.
    EXPECT_EQ(c.col, 14);
    EXPECT_EQ(c.row, 4);
    EXPECT_FALSE(c.visible);
}

} // namespace

namespace {

TEST(PtySession, KnowsWhetherTheProgramHasReadItsInput) {
    PtySession idle("/bin/sh", {"-c", "echo ready; exec sleep 60"});
    ASSERT_TRUE(idle.wait_for_text("ready")) << idle.dump();
    // Asleep in sleep(1) itself, its start-up reads done.
    auto asleep = [&] {
        std::ifstream stat("/proc/" + std::to_string(idle.pid()) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        return text.find("(sleep) S") != std::string::npos;
    };
    // "ready" is printed before the exec, and reads made while sleep loads would count as input
    // taken.
    ASSERT_TRUE(idle.wait_until(asleep));
    idle.send("abc\r");
    EXPECT_FALSE(idle.wait_input_taken(300)); // nobody reads: the bytes stay queued
    PtySession reader("/bin/sh", {"-c", "echo ready; exec cat >/dev/null"});
    ASSERT_TRUE(reader.wait_for_text("ready")) << reader.dump();
    reader.send("abc\r");
    EXPECT_TRUE(reader.wait_input_taken());
}

} // namespace
