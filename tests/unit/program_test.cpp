// The program as a whole on the headless terminal: the command line, "Quit and save",
// "Exit and abandon", the screen and cursor put back, and a save that fails.
#include "input/mouse.h"
#include "safekeeping/safe_write.h"
#include "safekeeping/save_lock.h"
#include "settings/config_record.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"
#include "shell/menu_tree.h"
#include "shell/program.h"
#include "shell/reset_state.h"
#include "terminal/key_codes.h"
#include "test_support.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Read-back helpers.
bool file_exists(const std::string& path) {
    // True for directories as well as files, which lets tests ask whether no-such-dir was created.
    // A failing stat of whatever cause counts as absent.
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// A file that cannot be opened gives an empty vector, so a missing save shows up as size 0 against
// the expected 396 and not as an error here.
std::vector<char> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Keeps every picture the program presents.
struct RecordingTerminal : HeadlessTerminal {
    std::vector<std::vector<uint8_t>> pictures;
    void present(const uint8_t* cells, int cursor_col, int cursor_row, CursorShape shape) override {
        // The base class has to run first, because it fills shown, and the copy below is taken
        // from there. Copying is needed since the next picture overwrites the same buffer.
        HeadlessTerminal::present(cells, cursor_col, cursor_row, shape);
        pictures.emplace_back(shown, shown + SCREEN_BYTES);
    }
};

// The whole program in a scratch directory of its own.
class Program : public ::testing::Test {
  protected:
    StoppingTerminal term;
    std::string old_dir;
    std::string dir;

    void SetUp() override {
        // The program draws and reads keys through this global pointer, so it must be set before
        // anything runs.
        terminal = &term;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        old_dir = cwd;
        // mkdtemp writes the unique name over the X characters, so the template has to be a
        // writable array and is copied to dir only afterwards.
        char tmpl[] = "/tmp/tamsetup-program-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // Relative names such as tamrk.inf now land in the scratch directory, which keeps the
        // tests apart from each other and from the user's files.
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        // The process leaves the scratch directory before it is removed.
        ASSERT_EQ(chdir(old_dir.c_str()), 0);
        std::string command = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        // term is destroyed with the fixture, so the global may not go on pointing at it.
        terminal = nullptr;
    }
    // Builds an argument vector as main would receive it. The program name is inserted before any
    // pointer is taken, since the insertion moves the strings. The vector ends in a null pointer
    // that the count leaves out.
    int run(std::vector<std::string> args) {
        args.insert(args.begin(), "tamsetup");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        return tamsetup_main(int(args.size()), argv.data());
    }
    // Runs until the script is used up with the program still running.
    void run_until_idle(std::vector<std::string> args) {
        // ScriptEnded is how the terminal reports that the program wants input and none is left.
        // It leaves the program's windows open, so the caller can look at them and at the screen.
        // Other exceptions are not caught here.
        try {
            run(std::move(args));
            FAIL() << "the program ended";
        } catch (const ScriptEnded&) {
        }
    }
};

TEST_F(Program, ClockKeepsTimeWhileTheMenuWaits) {
    // The expected text is a local time, so the zone is fixed to make it independent of the
    // machine.
    setenv("TZ", "UTC", 1);
    tzset();
    term.clock_ms = 1790769630'000; // Wednesday, September 30, 2026  12:00:30 pm
    // The clock starts at 12:00:30, and 61 seconds later it is 12:01:31. The wait for the next
    // full minute adds 29 seconds, which makes the 90 seconds between the two clock values.
    term.advance(61'000);
    run_until_idle({});
    // The twin sleeps on to the next due time once the script is done: 12:02:00.
    EXPECT_EQ(term.clock_ms, 1790769720'000) << "slept until the next minute began";
    EXPECT_EQ(screen_text(39, 1, 39), "Wednesday, September 30, 2026  12:02 pm");
}

TEST_F(Program, QuitAndSaveWritesTheDefaultFileAndPutsTheScreenBack) {
    // Fills the screen with a pattern that differs from cell to cell, so a part that was not put
    // back would show. The product wraps at 256.
    for (int i = 0; i < SCREEN_BYTES; ++i) screen_buffer[i] = uint8_t(i * 7);
    const std::vector<uint8_t> before(screen_buffer, screen_buffer + SCREEN_BYTES);
    set_cursor_pos(5, 7);

    term.type("q");
    // The q is the hot key of "Quit and save". Both the buffer and the last picture shown are then
    // compared, as either could be right without the other.
    EXPECT_EQ(run({}), 0);

    EXPECT_EQ(file_bytes("tamrk.inf").size(), 396u);
    EXPECT_EQ(std::vector<uint8_t>(screen_buffer, screen_buffer + SCREEN_BYTES), before);
    EXPECT_EQ(std::vector<uint8_t>(term.shown, term.shown + SCREEN_BYTES), before);
    EXPECT_EQ(term.shown_cursor_col, 5);
    EXPECT_EQ(term.shown_cursor_row, 7);
    EXPECT_EQ(term.restores, 1);
    // The main menu was abandoned where it stood, not closed on the way out.
    EXPECT_EQ(main_menu.is_open, 1);
}

// Arguments that begin with - or / are not taken as names, wherever they stand. Of the two names
// left the later one wins, and the earlier file is not even created.
TEST_F(Program, LastNameOnTheCommandLineIsTheFileSaved) {
    term.type("q");
    EXPECT_EQ(run({"-x", "first.inf", "/y", "second.inf", "-z"}), 0);
    EXPECT_FALSE(file_exists("first.inf"));
    EXPECT_EQ(file_bytes("second.inf").size(), 396u);
    EXPECT_STREQ(settings_path, "second.inf");
}

// The name has 9 + 100 + 4 = 113 characters. Looking for the 63-character cut as well shows that
// no shortened name was written.
TEST_F(Program, NameLongerThan63IsTheFileSavedWhole) {
    const std::string name = "settings-" + std::string(100, 'x') + ".inf";
    const std::string cut = name.substr(0, 63);
    term.type("q");
    EXPECT_EQ(run({name}), 0);
    EXPECT_EQ(file_bytes(name).size(), 396u);
    EXPECT_FALSE(file_exists(cut));
    EXPECT_STREQ(settings_path, name.c_str());
}

TEST_F(Program, NameTooLongToHoldEndsTheProgramBeforeTheTerminal) {
    // As many characters as the array has bytes leaves no room for the terminator, so this is the
    // shortest name that does not fit.
    const std::string name(sizeof settings_name, 'n');
    EXPECT_EQ(run({name}), 2);
    EXPECT_EQ(term.presents, 0) << "the terminal was never drawn on";
    EXPECT_EQ(term.restores, 0);
    EXPECT_STREQ(settings_path, "");
    EXPECT_FALSE(file_exists("tamrk.inf"));
}

TEST_F(Program, ExitAndAbandonLeavesTheFileAsItWas) {
    std::vector<char> original(843);
    for (size_t i = 0; i < original.size(); ++i) original[i] = char(i * 13 + 1);
    // The version number stands in the first two bytes, low byte first: 3032 is 0x0BD8, so 0xD8
    // and then 0x0B.
    original[0] = char(3032 & 0xFF);
    original[1] = char(3032 >> 8);
    {
        // The stream lives in a block of its own so that it is closed, and its data written out,
        // before the program reads the file.
        std::ofstream out("tamrk.inf", std::ios::binary);
        out.write(original.data(), std::streamsize(original.size()));
    }
    // Change the poll period, then leave without saving.
    term.type("sp");
    term.type("9");
    term.key(KEY_CODE_ENTER);
    term.key(KEY_CODE_ESC);
    term.type("e");
    EXPECT_EQ(run({}), 0);
    // The file has 843 bytes while a save writes 396, so any save would show in the length as well
    // as in the contents.
    EXPECT_EQ(file_bytes("tamrk.inf"), original);
    // This way out closes the main menu, unlike "Quit and save", which leaves it open.
    EXPECT_EQ(main_menu.is_open, 0);
    EXPECT_EQ(term.restores, 1);
}

TEST_F(Program, FailedSaveSaysWhyAndStaysInTheMainMenu) {
    term.type("q");
    // The directory does not exist, so the file cannot be created. The script is then used up
    // while the message waits for a key, which keeps the box on the screen for the checks.
    run_until_idle({"no-such-dir/tamrk.inf"});
    EXPECT_EQ(save_failed_box.is_open, 1);
    const int left = save_failed_box.left, top = save_failed_box.top;
    EXPECT_EQ(screen_text(left, top, 31), "   The settings were not saved:");
    EXPECT_EQ(screen_text(left, top + 1, 25), "   no-such-dir/tamrk.inf ");
    // This is the system's own text for a missing directory.
    EXPECT_EQ(screen_text(left, top + 2, 28), "   No such file or directory");
    EXPECT_EQ(screen_text(left, top + 3, 29), " Press any key to continue...");
    EXPECT_EQ(cell_attr(left + 3, top), highlight_color);
    EXPECT_EQ(cell_attr(left + 3, top + 2), normal_color);
    EXPECT_FALSE(file_exists("no-such-dir"));
    EXPECT_EQ(main_menu.is_open, 1);
    EXPECT_EQ(term.restores, 0) << "the program has not ended";
}

// Another writer holding the writers' lock all the time the save waits: nothing written,
// the reason in the program's words, the main menu with every edit kept.
TEST_F(Program, SaveWhileAnotherWriterHoldsTheLockSaysSo) {
    const int dir_fd = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir_fd, 0);
    SaveLock held;
    ASSERT_EQ(take_save_lock(dir_fd, "tamrk.inf", held), LockOutcome::taken);
    save_lock_wait_ms = 50;
    term.type("q");
    run_until_idle({});
    EXPECT_EQ(save_failed_box.is_open, 1);
    const int left = save_failed_box.left, top = save_failed_box.top;
    EXPECT_EQ(screen_text(left, top + 2, 52),
              "   another program has been writing it for too long ");
    EXPECT_FALSE(file_exists("tamrk.inf"));
    EXPECT_EQ(main_menu.is_open, 1);
    release_save_lock(held);
    close(dir_fd);
    reset_save_lock_state();
}

// A save that waits for another writer says so from half a second into the wait, with
// the file's name, and takes the message down when the wait ends.
TEST_F(Program, SaveThatWaitsForAnotherWriterSaysSo) {
    struct Recording : StoppingTerminal {
        std::vector<std::string> rows_shown; // row 15 of each picture presented
        void present(const uint8_t* cells, int col, int row, CursorShape shape) override {
            StoppingTerminal::present(cells, col, row, shape);
            std::string text;
            for (int x = 0; x < SCREEN_COLS; ++x) text += char(shown[(15 * SCREEN_COLS + x) * 2]);
            rows_shown.push_back(text);
        }
    } recording;
    terminal = &recording;
    const int dir_fd = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir_fd, 0);
    SaveLock held;
    ASSERT_EQ(take_save_lock(dir_fd, "node.inf", held), LockOutcome::taken);
    save_lock_wait_ms = 800;
    recording.type("q");
    run_until_idle({"node.inf"});
    const std::string message = "Waiting for another program that is writing node.inf...";
    size_t shown_at = SIZE_MAX, gone_at = SIZE_MAX;
    for (size_t i = 0; i < recording.rows_shown.size(); ++i) {
        const bool shown = recording.rows_shown[i].find(message) != std::string::npos;
        if (shown && shown_at == SIZE_MAX) shown_at = i;
        if (!shown && shown_at != SIZE_MAX && gone_at == SIZE_MAX) gone_at = i;
    }
    EXPECT_NE(shown_at, SIZE_MAX) << "the wait was never shown";
    EXPECT_NE(gone_at, SIZE_MAX) << "the message stayed after the wait";
    EXPECT_EQ(save_failed_box.is_open, 1) << "then the save gave up";
    EXPECT_EQ(screen_text(save_failed_box.left, save_failed_box.top + 2, 52),
              "   another program has been writing it for too long ");
    release_save_lock(held);
    close(dir_fd);
    reset_save_lock_state();
    terminal = &term;
}

// A lock file that can't be trusted: nothing written, the message names it and says why,
// on two rows where one is too short.
TEST_F(Program, RefusedLockFileIsNamedInTheMessage) {
    ASSERT_EQ(symlink("elsewhere", ".tamrk.inf.lock"), 0);
    term.type("q");
    run_until_idle({});
    ASSERT_EQ(save_failed_box.is_open, 1);
    const int left = save_failed_box.left, top = save_failed_box.top;
    EXPECT_EQ(screen_text(left, top, 31), "   The settings were not saved:");
    EXPECT_EQ(screen_text(left, top + 2, 46), "   lock file .tamrk.inf.lock: a symbolic link ");
    EXPECT_EQ(screen_text(left, top + 3, 29), " Press any key to continue...");
    EXPECT_FALSE(file_exists("tamrk.inf"));
    EXPECT_FALSE(file_exists("elsewhere"));
}

TEST_F(Program, LongReasonTakesTwoRows) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a lock file of another user";
    const int fd = open(".tamrk.inf.lock", O_WRONLY | O_CREAT | O_EXCL, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fchown(fd, 65534, 65534), 0);
    ASSERT_EQ(fchmod(fd, 0200), 0);
    close(fd);
    term.type("q");
    run_until_idle({});
    ASSERT_EQ(save_failed_box.is_open, 1);
    const int left = save_failed_box.left, top = save_failed_box.top;
    EXPECT_EQ(screen_text(left, top + 2, 54),
              "   lock file .tamrk.inf.lock: opens to users who may  ");
    EXPECT_EQ(screen_text(left, top + 3, 54),
              "   not write the settings                             ");
    EXPECT_EQ(screen_text(left, top + 4, 29), " Press any key to continue...");
    EXPECT_EQ(save_failed_box.height, 5);
}

// A write in place that fails after its write says the file may already hold the new
// settings and keeps the edits; the next save writes, without taking the file it left for
// another program's change.
class PartlyWritten : public Program {
  protected:
    void SetUp() override {
        Program::SetUp();
        term.type("q");
        ASSERT_EQ(run({}), 0);
        ASSERT_EQ(link("tamrk.inf", "other.inf"), 0); // so that it is written in place
        reset_all_state();
        terminal = &term;
        fsyncs_to_fail = 1;
        settings_fsync_call = [](int fd) {
            if (fsyncs_to_fail-- > 0) {
                errno = EIO;
                return -1;
            }
            return ::fsync(fd);
        };
        // The poll period becomes 9.
        term.type("sp");
        term.type("9");
        term.key(KEY_CODE_ENTER);
        term.key(KEY_CODE_ESC);
        term.type("q");
    }
    void TearDown() override {
        reset_safe_write_state();
        Program::TearDown();
    }
    static inline int fsyncs_to_fail = 0;
};

TEST_F(PartlyWritten, MessageSaysTheFileMayHoldTheNewSettings) {
    run_until_idle({});
    ASSERT_EQ(save_failed_box.is_open, 1);
    const int left = save_failed_box.left, top = save_failed_box.top;
    EXPECT_EQ(screen_text(left, top, 45), "   The save failed part way through writing: ");
    EXPECT_EQ(screen_text(left, top + 1, 13), "   tamrk.inf ");
    EXPECT_EQ(screen_text(left, top + 2, 22), "   Input/output error ");
    EXPECT_EQ(screen_text(left, top + 3, 50), "   It may hold the new settings, or part of them. ");
    EXPECT_EQ(screen_text(left, top + 4, 35), "   Your edits are kept: save again.");
    EXPECT_EQ(screen_text(left, top + 5, 29), " Press any key to continue...");
    EXPECT_EQ(save_failed_box.height, 6);
    EXPECT_EQ(main_menu.is_open, 1);
    EXPECT_EQ(poll_period, 9) << "the edit is kept";
}

TEST_F(PartlyWritten, NextSaveIsNoChangeOnDisk) {
    term.type("x"); // closes the message
    term.type("q");
    bool ended = false;
    try {
        ended = run({}) == 0;
    } catch (const ScriptEnded&) {
    }
    EXPECT_TRUE(ended) << "the second save asked about a change";
    EXPECT_EQ(file_bytes("other.inf"), file_bytes("tamrk.inf"));
    EXPECT_EQ(file_bytes("tamrk.inf").at(OFF_POLL_PERIOD), 9);
}

// The x is used up by the message box and does not reach the menu. The e then leaves in the
// ordinary way, with exit code 0 in spite of the failed save.
TEST_F(Program, AfterAFailedSaveTheMenuGoesOnAndCanStillBeLeft) {
    term.type("q");
    term.type("x"); // closes the message
    term.type("e");
    EXPECT_EQ(run({"no-such-dir/tamrk.inf"}), 0);
    EXPECT_EQ(save_failed_box.is_open, 0);
    EXPECT_FALSE(file_exists("no-such-dir"));
    EXPECT_EQ(term.restores, 1);
}

TEST_F(Program, FailedSaveKeepsTheMouseWorking) {
    // This test calls quit_and_save directly, without the command line, so it sets the name itself
    // before loading.
    std::strcpy(settings_name, "no-such-dir/tamrk.inf");
    load_settings();
    // Call 0 resets the mouse and reports whether there is one, and call 1 shows the pointer. The
    // level is then 0; a negative level means hidden.
    mouse_active = int16_t(mouse_call(0));
    mouse_call(1);
    ASSERT_NE(mouse_active, 0);
    // The click is queued in advance, because quit_and_save does not return until the box has been
    // closed.
    term.click(0, 0); // closes the message box

    main_menu.current = 6;
    // After a failed save the function returns the row the menu stood on, here 6, the row of "Quit
    // and save", so the menu can go on from there.
    EXPECT_EQ(quit_and_save(&main_menu), 6);
    EXPECT_EQ(save_failed_box.is_open, 0);
    EXPECT_NE(mouse_active, 0);
    EXPECT_EQ(mouse_pointer_level, 0) << "the pointer is shown again after the reset";
    EXPECT_TRUE(mouse_reporting_wanted());
    EXPECT_FALSE(file_exists("no-such-dir"));
}

TEST_F(Program, QuitAndSaveResetsTheMouseThenWritesAndDoesNotReturn) {
    load_settings(); // tamrk.inf in the scratch directory, not there yet
    mouse_active = int16_t(mouse_call(0));
    mouse_call(1);
    ASSERT_EQ(mouse_pointer_level, 0);
    // On this terminal the end of the program arrives as an exception, which makes a function that
    // does not return testable. The pointer stays hidden at -1, as there is no menu to go back to.
    EXPECT_ANY_THROW(quit_and_save(&main_menu));
    EXPECT_EQ(mouse_pointer_level, -1) << "the driver reset hides the pointer";
    EXPECT_EQ(file_bytes("tamrk.inf").size(), 396u);
}

TEST_F(Program, SaveFailedTextsFitTheirWindow) {
    term.type("q");
    run_until_idle({"no-such-dir/tamrk.inf"});
    for (int i = 0; i < save_failed_box.height; ++i) {
        int cells = 0;
        for (const char* p = save_failed_box.items[i].text; *p; ++p)
            cells += *p != '~' && *p != '&';
        // The box shows a path and a reason known only at run time, so its rows are measured after
        // it has been opened. Each must come to the full width once markup is left out.
        EXPECT_EQ(cells, save_failed_box.width) << i;
    }
    EXPECT_LE(save_failed_box.left + save_failed_box.width + 1, 79);
}

// A run leaves menus moved, a ring schedule edited, the mouse used and windows open behind
// "Quit and save"; after the rooms' resets a second run with the same input must show the
// same pictures and write the same file as the first.
TEST_F(Program, AfterTheResetsASecondRunIsTheFirstOverAgain) {
    // Plays one complete session and hands back its pictures and file. Anything a run leaves
    // behind in global state could make the second run differ.
    auto one_run = [&](std::vector<std::vector<uint8_t>>& pictures, std::vector<char>& file) {
        // Both runs must start without a settings file, or the second would load what the first
        // one saved.
        std::remove("tamrk.inf");
        RecordingTerminal t;
        t.key(KEY_CODE_DOWN);
        t.key(KEY_CODE_DOWN);
        t.type("r");
        t.key(KEY_CODE_RIGHT);
        t.type("s");
        t.key(KEY_CODE_ENTER);
        t.type("s");
        t.key(KEY_CODE_DOWN);
        // Column 40, row 12 lies inside the session menu, which starts at column 28, row 6. The
        // click falls on its row 6, the separator.
        t.click(40, 12);
        t.key(KEY_CODE_ESC);
        t.type("m");
        t.key(KEY_CODE_DOWN);
        t.key(KEY_CODE_ENTER);
        t.key(KEY_CODE_RIGHT);
        t.key(KEY_CODE_ENTER);
        t.key(KEY_CODE_ESC);
        t.type("q");
        terminal = &t;
        EXPECT_EQ(run({}), 0);
        // t is local to this call, so the global goes back to the fixture's terminal before t is
        // destroyed.
        terminal = &term;
        pictures = t.pictures;
        file = file_bytes("tamrk.inf");
    };
    std::vector<std::vector<uint8_t>> first, second;
    std::vector<char> first_file, second_file;
    one_run(first, first_file);
    // This must come between the runs: the first leaves the main menu open and its settings
    // changed.
    reset_all_state();
    one_run(second, second_file);

    // The loop indexes both lists by the first one's length, so the counts have to agree before it
    // starts.
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(second[i], first[i]) << "picture " << i;
    EXPECT_EQ(second_file, first_file);
    EXPECT_EQ(first_file.size(), 396u);
}

} // namespace
