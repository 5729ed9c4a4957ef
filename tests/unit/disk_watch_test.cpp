// The settings file's watch on the headless terminal, whose wait polls the watch's real
// descriptor: a write by another program marks row 2 at the next pass, a write back clears
// it, a neighbour in the directory costs no look, and without notification the look
// rides the clock's minute. Also the idle pump's descriptor hook and drawing under open
// windows, which the mark uses.
#include "input/idle_wait.h"
#include "safekeeping/safe_write.h"
#include "screen/screen.h"
#include "settings/new_settings.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"
#include "settings_test_support.h"
#include "shell/disk_watch.h"
#include "shell/main_screen.h"
#include "shell/program.h"
#include "test_support.h"
#include "ui/under_windows.h"
#include "ui/window.h"

#include <fstream>
#include <unistd.h>

namespace {

bool row_two_marked() {
    return screen_row(2).find("[changed on disk]") != std::string::npos;
}

// Written in place, as a program that opens the file and writes it does.
void write_in_place(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class DiskWatch : public HeadlessTest {
  protected:
    ScratchDir dir;
    std::string path = dir.file("tamrk.inf");
    Bytes original;
    void SetUp() override {
        HeadlessTest::SetUp();
        start_new_settings();
        original = settings_save_image();
        write_bytes(path, original);
        ASSERT_TRUE(load_settings_from(path.c_str()));
        idle_hook = disk_watch_idle;
        idle_hook_due = clock_due;
        release_time(); // the clock's first drawing
    }
    Bytes changed() const {
        Bytes bytes = original;
        bytes[4] ^= 0x40;
        return bytes;
    }
};

TEST_F(DiskWatch, AWriteMarksRowTwoAtTheNextPassAndAWriteBackClearsIt) {
    start_disk_watch();
    ASSERT_EQ(disk_watch_kind(), WatchKind::notified);
    ASSERT_EQ(term.watched_descriptors.size(), 1u);
    const int waits = term.waits;
    write_in_place(path, changed());
    release_time();
    EXPECT_EQ(term.waits, waits + 1);
    EXPECT_TRUE(settings_changed_on_disk);
    EXPECT_TRUE(row_two_marked()) << screen_row(2);
    EXPECT_EQ(disk_looks, 1) << "one read for the events of one write";
    write_in_place(path, original);
    release_time();
    EXPECT_FALSE(settings_changed_on_disk);
    EXPECT_FALSE(row_two_marked()) << screen_row(2);
    EXPECT_EQ(disk_looks, 2);
}

// The program's start: the watch waits for the first screen, and its start looks at the
// file, so that a write between the load and the start is not missed; the first pass
// after the screen does not sleep for it.
TEST_F(DiskWatch, AWriteBeforeTheWatchStartsIsSeenWhenItStarts) {
    idle_hook_due = disk_watch_due;
    start_disk_watch_when_shown();
    EXPECT_EQ(disk_watch_kind(), WatchKind::none);
    EXPECT_TRUE(term.watched_descriptors.empty());
    write_in_place(path, changed());
    const int64_t before = term.clock_ms;
    release_time();
    EXPECT_EQ(term.clock_ms, before) << "the pass that starts the watch waits for nothing";
    EXPECT_EQ(disk_watch_kind(), WatchKind::notified);
    EXPECT_EQ(term.watched_descriptors.size(), 1u);
    EXPECT_TRUE(settings_changed_on_disk);
    EXPECT_TRUE(row_two_marked()) << screen_row(2);
    EXPECT_EQ(disk_looks, 1);
    // Started once: from now on the events tell, and the next wait sleeps to the clock.
    write_in_place(path, original);
    release_time();
    EXPECT_FALSE(settings_changed_on_disk);
    EXPECT_FALSE(row_two_marked()) << screen_row(2);
    EXPECT_EQ(disk_looks, 2);
    release_time();
    EXPECT_GT(term.clock_ms, before);
    EXPECT_EQ(disk_looks, 2);
}

// Unchanged since the load: the start's look finds nothing to say.
TEST_F(DiskWatch, AnUnchangedFileIsNotMarkedWhenTheWatchStarts) {
    idle_hook_due = disk_watch_due;
    start_disk_watch_when_shown();
    release_time();
    EXPECT_EQ(disk_watch_kind(), WatchKind::notified);
    EXPECT_FALSE(settings_changed_on_disk);
    EXPECT_FALSE(row_two_marked()) << screen_row(2);
}

TEST_F(DiskWatch, AFileReplacedIsWatchedAgain) {
    start_disk_watch();
    const std::string temp = dir.file("tamrk.new");
    write_bytes(temp, changed());
    ASSERT_EQ(rename(temp.c_str(), path.c_str()), 0);
    release_time();
    EXPECT_TRUE(settings_changed_on_disk);
    // The new file's own write is seen through its own watch.
    write_in_place(path, original);
    release_time();
    EXPECT_FALSE(settings_changed_on_disk);
}

TEST_F(DiskWatch, ANeighbourInTheDirectoryCostsNoLook) {
    start_disk_watch();
    write_bytes(dir.file("neighbour.dat"), Bytes(10, 1));
    const std::string moved = dir.file("moved.dat");
    ASSERT_EQ(rename(dir.file("neighbour.dat").c_str(), moved.c_str()), 0);
    ASSERT_EQ(unlink(moved.c_str()), 0);
    release_time();
    EXPECT_EQ(disk_looks, 0);
    EXPECT_FALSE(settings_changed_on_disk);
    // Read out: the next wait sleeps again until the clock is due.
    const int64_t before = term.clock_ms;
    release_time();
    EXPECT_GT(term.clock_ms, before);
}

TEST_F(DiskWatch, WithoutNotificationTheLookRidesTheClocksMinute) {
    disk_watch_notifies = false;
    start_disk_watch();
    ASSERT_EQ(disk_watch_kind(), WatchKind::minutely);
    EXPECT_TRUE(term.watched_descriptors.empty());
    write_in_place(path, changed());
    term.advance(1000); // a second of nothing: no look yet
    release_time();
    EXPECT_FALSE(settings_changed_on_disk);
    EXPECT_EQ(disk_looks, 0);
    const int waits = term.waits;
    release_time(); // sleeps to the minute, the clock's own wake
    EXPECT_EQ(term.waits, waits + 1);
    EXPECT_EQ(term.clock_ms % 60000, 0);
    EXPECT_TRUE(settings_changed_on_disk);
    EXPECT_EQ(disk_looks, 1);
}

// The mark waits while the screen is blanked (the idle hook is off) and shows after.
TEST_F(DiskWatch, NothingIsDrawnWhileTheIdleHookIsOff) {
    start_disk_watch();
    idle_hook_enabled = 0;
    write_in_place(path, changed());
    release_time();
    EXPECT_EQ(disk_looks, 0);
    idle_hook_enabled = 1;
    release_time();
    EXPECT_EQ(disk_looks, 1);
    EXPECT_TRUE(settings_changed_on_disk);
}

TEST(DescriptorHook, RunsForAReadableDescriptorEvenWithTheIdleHookOff) {
    HeadlessTerminal term;
    terminal = &term;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    term.watched_descriptors = {fds[0]};
    static int calls;
    calls = 0;
    static int read_end;
    read_end = fds[0];
    descriptor_ready_hook = [] {
        char byte;
        ASSERT_EQ(read(read_end, &byte, 1), 1);
        ++calls;
    };
    idle_hook_enabled = 0;
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    release_time();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(term.ready_descriptors, std::vector<int>{fds[0]});
    close(fds[0]);
    close(fds[1]);
    terminal = nullptr;
}

class UnderWindows : public HeadlessTest {
  protected:
    MenuItem rows[2] = {{" one                ", ITEM_PLAIN, nullptr, nullptr},
                        {" two                ", ITEM_PLAIN, nullptr, nullptr}};
    Window w = {.left = 10, .top = 3, .height = 2, .kind = KIND_MENU, .items = rows};
    void SetUp() override {
        HeadlessTest::SetUp();
        fill_rect(0, 0, SCREEN_COLS, SCREEN_ROWS, 0x13, '.');
        ASSERT_TRUE(open_window(&w));
    }
    void TearDown() override {
        close_window(&w);
        HeadlessTest::TearDown();
    }
};

TEST_F(UnderWindows, ACoveredCellGoesIntoTheWindowsCells) {
    const uint8_t frame = cell_char(15, 2);
    put_cell_under_windows(15, 2, 0x31, 'M');
    EXPECT_EQ(cell_char(15, 2), frame);
    close_window(&w);
    EXPECT_EQ(cell_char(15, 2), 'M');
    EXPECT_EQ(cell_attr(15, 2), 0x31);
}

TEST_F(UnderWindows, AShadowShowsTheCharacterInItsOwnColor) {
    const int16_t col = int16_t(w.left + w.width + 1);
    ASSERT_EQ(cell_attr(col, 3), SHADOW_ATTR);
    put_cell_under_windows(col, 3, 0x31, 'S');
    EXPECT_EQ(cell_char(col, 3), 'S');
    EXPECT_EQ(cell_attr(col, 3), SHADOW_ATTR);
    close_window(&w);
    EXPECT_EQ(cell_char(col, 3), 'S');
    EXPECT_EQ(cell_attr(col, 3), 0x31);
}

TEST_F(UnderWindows, ACellNoWindowCoversIsDrawnAtOnce) {
    put_cell_under_windows(70, 2, 0x31, 'F');
    EXPECT_EQ(cell_char(70, 2), 'F');
    EXPECT_EQ(cell_attr(70, 2), 0x31);
}

// Two windows over one cell: the lower keeps what lies under both.
TEST_F(UnderWindows, TheLowestWindowKeepsTheCellUnderBoth) {
    Window above = {.left = 12, .top = 2, .height = 2, .kind = KIND_MENU, .items = rows};
    ASSERT_TRUE(open_window(&above));
    put_cell_under_windows(15, 2, 0x31, 'L');
    close_window(&above);
    EXPECT_NE(cell_char(15, 2), 'L'); // the lower window's frame
    close_window(&w);
    EXPECT_EQ(cell_char(15, 2), 'L');
}

} // namespace

namespace {

// A save that failed after the sysop chose Overwrite: the file as another program left
// it is now what the next save expects, so row 2's mark goes.
TEST(MarkAfterSave, FollowsWhatTheNextSaveExpects) {
    StoppingTerminal term;
    terminal = &term;
    init_display();
    ScratchDir dir;
    const std::string path = dir.file("tamrk.inf");
    set_startup_defaults();
    name_settings_file(path);
    write_bytes(path, default_settings_image());
    load_settings();
    Bytes theirs = default_settings_image();
    theirs[4] ^= 0x40;
    write_bytes(path, theirs);
    look_for_disk_change();
    ASSERT_TRUE(settings_changed_on_disk);
    settings_write_call = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    term.type("o"); // Overwrite
    term.type("x"); // the failed save's message
    Window menu = {.left = 30, .top = 7, .height = 1, .kind = KIND_MENU};
    quit_and_save(&menu);
    EXPECT_TRUE(term.script_done());
    EXPECT_FALSE(settings_changed_on_disk);
    terminal = nullptr;
}

} // namespace

namespace {

// A directory this user may enter but not read can't be watched: the look rides the
// clock's minute. Run as nobody, since root reads any directory.
TEST_F(DiskWatch, ADirectoryThatCantBeReadIsLookedAtEachMinute) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the step as another user";
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(chmod(dir.path.c_str(), 0711), 0);
    const std::string name = path;
    const ChildOutcome outcome = run_unprivileged([&] {
        if (!load_settings_from(name.c_str())) return 10;
        start_disk_watch();
        if (disk_watch_kind() != WatchKind::minutely) return 11;
        return term.watched_descriptors.empty() ? 0 : 12;
    });
    EXPECT_EQ(outcome.result, 0);
    // Readable as root: watched.
    start_disk_watch();
    EXPECT_EQ(disk_watch_kind(), WatchKind::notified);
}

} // namespace
