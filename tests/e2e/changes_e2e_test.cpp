// The Changes window (F2) and the mark on row 2 for a file changed on disk, through the
// real program in a terminal: what the window lists, what a revert puts back (read back
// from the bytes a save writes), another program's writes, and the idle wake-ups the
// watch costs.
#include "e2e/pty_session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int STRINGS = 330;

void put_word(Bytes& bytes, int offset, uint16_t value) {
    bytes[size_t(offset)] = uint8_t(value & 0xFF);
    bytes[size_t(offset) + 1] = uint8_t(value >> 8);
}

Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Written in place, as a program that opens the file and writes it does.
void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Written beside it and renamed over it, as careful writers do.
void replace_file(const std::string& path, const Bytes& bytes) {
    const std::string temp = path + ".new";
    write_file(temp, bytes);
    ASSERT_EQ(std::rename(temp.c_str(), path.c_str()), 0);
}

// A current-version file whose every shown setting differs from the defaults, with a
// color word every save rewrites (so that a save with no edits is no copy of the file),
// switch bits no item edits, a full schedule and all eight paths.
Bytes starting_file() {
    Bytes bytes(STRINGS, 0);
    put_word(bytes, 0, 3032);
    for (int offset = 2; offset <= 26; offset += 2) put_word(bytes, offset, 0x07);
    put_word(bytes, 4, 0x1F);     // border: the last column of row 1
    put_word(bytes, 22, 0x30);    // label
    put_word(bytes, 130, 0xFF88); // session flags: only bits no item edits
    for (int day = 0; day < 7; ++day) {
        const int base = 132 + 16 * day;
        for (int i = 0; i < 12; ++i) bytes[size_t(base + i)] = 0xFF;
        put_word(bytes, base + 12, uint16_t(0x0600 + day));
        put_word(bytes, base + 14, 1);
    }
    put_word(bytes, 244, 5); // poll period
    put_word(bytes, 246, 7); // screen blank
    put_word(bytes, 248, 3); // task number
    // Packing order capture, abort, prm, lastus, status, opus, block, help; each path's
    // offset word.
    const struct {
        int word;
        const char* text;
    } paths[] = {{326, "C:\\Bbs\\Capture"}, {328, "C:\\Bbs\\Abort"},  {322, "C:\\Bbs\\Bbs.Prm"},
                 {324, "C:\\Bbs"},          {320, "C:\\Bbs\\Status"}, {318, "C:\\Opus"},
                 {316, "C:\\Bbs\\Block"},   {314, "C:\\Bbs\\Help"}};
    for (const auto& p : paths) {
        put_word(bytes, p.word, uint16_t(bytes.size() - STRINGS));
        for (const char* c = p.text; *c; ++c) bytes.push_back(uint8_t(*c));
        bytes.push_back(0);
    }
    bytes.push_back(0x5A); // the byte after the paths
    return bytes;
}

class ChangesEndToEnd : public ::testing::Test {
  protected:
    TempDir dir;
    std::string path = dir.file("tamrk.inf");

    std::unique_ptr<PtySession> start(const std::string& name = "tamrk.inf") {
        PtyOptions options;
        options.cwd = dir.path();
        auto s = std::make_unique<PtySession>(tamsetup_binary(), std::vector<std::string>{name},
                                              options);
        EXPECT_TRUE(s->wait_for_text("Quit and save")) << s->dump();
        EXPECT_TRUE(s->wait_quiet()) << s->dump();
        return s;
    }

    // Sends keys and waits until the program has drawn the answer.
    static void step(PtySession& s, const char* keys) {
        s.send(keys);
        ASSERT_TRUE(s.wait_quiet()) << s.dump();
    }

    // Quit and save from the main menu; the bytes written.
    Bytes quit_and_save(PtySession& s) {
        s.send("q");
        EXPECT_TRUE(s.wait_exit()) << s.dump();
        EXPECT_EQ(s.exit_code(), 0);
        return read_file(path);
    }

    // What a save with no edits writes for the starting file.
    Bytes no_edit_save() {
        write_file(path, starting_file());
        auto s = start();
        const Bytes saved = quit_and_save(*s);
        write_file(path, starting_file());
        return saved;
    }

    // One change of each kind: a color, a switch, a number, a ring day and a path.
    static void edit_each_kind(PtySession& s) {
        step(s, "m");
        step(s, "b");
        ASSERT_TRUE(s.screen_contains("Test menu")) << s.dump();
        step(s, keys::right); // from column 15 to column 0 of the row: 1Fh to 10h
        step(s, keys::enter);
        step(s, keys::esc);

        step(s, "s");
        step(s, "c");
        ASSERT_TRUE(s.screen_contains("Caller ring : blocked")) << s.dump();
        step(s, "p");
        step(s, "12");
        step(s, keys::enter);
        ASSERT_TRUE(s.screen_contains("Poll period : 12")) << s.dump();
        step(s, keys::esc);

        step(s, "r");
        step(s, keys::down);
        step(s, keys::down);
        ASSERT_TRUE(s.screen_contains("Tuesday from 12:00 am")) << s.dump();
        step(s, "c");
        step(s, keys::enter);

        step(s, "f");
        step(s, "p");
        step(s, "D");
        step(s, keys::enter);
        ASSERT_TRUE(s.screen_contains("D:\\Bbs\\Bbs.Prm")) << s.dump();
        step(s, keys::esc);
        ASSERT_FALSE(s.screen_contains("D:\\Bbs\\Bbs.Prm")) << s.dump();
    }

    static void open_changes(PtySession& s) {
        s.send_key(Key::f2);
        ASSERT_TRUE(s.wait_for_text("Changes since the file was read")) << s.dump();
        ASSERT_TRUE(s.wait_quiet()) << s.dump();
    }
};

const char* const EACH_KIND_ROWS[] = {
    "Menu colors: Border character  1Fh -> 10h",
    "Session control: Caller ring  open -> blocked",
    "Session control: Poll period  5 sec -> 12 sec",
    "Ring schedule: Tuesday  48 half-hours",
    "Files: Prm file  C:\\Bbs\\Bbs.Prm -> D:\\Bbs\\Bbs.Prm",
};

TEST_F(ChangesEndToEnd, ListsAChangeOfEachKindWithItsOldAndNewValue) {
    write_file(path, starting_file());
    auto s = start();
    edit_each_kind(*s);
    open_changes(*s);
    for (const char* row : EACH_KIND_ROWS) EXPECT_TRUE(s->screen_contains(row)) << row;
    EXPECT_FALSE(s->screen_contains("theirs")) << s->dump();
    EXPECT_TRUE(s->screen_contains("Revert all")) << s->dump();
    // The bar's row is described on the description line.
    EXPECT_NE(s->row_text(24).find("Enter puts it back as read: 1Fh"), std::string::npos)
        << s->dump();
    // F1 explains the window; any key closes the help.
    s->send_key(Key::f1);
    ASSERT_TRUE(s->wait_for_text("lists every setting whose value differs")) << s->dump();
    step(*s, keys::esc);
    EXPECT_FALSE(s->screen_contains("lists every setting")) << s->dump();
    EXPECT_TRUE(s->screen_contains("Changes since")) << s->dump();
    step(*s, keys::esc);
    EXPECT_FALSE(s->screen_contains("Changes since")) << s->dump();
    EXPECT_TRUE(s->screen_contains("Quit and save")) << s->dump();
}

TEST_F(ChangesEndToEnd, NothingChangedSaysSo) {
    write_file(path, starting_file());
    auto s = start();
    s->send_key(Key::f2);
    ASSERT_TRUE(s->wait_for_text("Nothing has changed since the file was read")) << s->dump();
    step(*s, keys::esc);
    EXPECT_FALSE(s->screen_contains("Nothing has changed")) << s->dump();
    EXPECT_TRUE(s->screen_contains("Quit and save")) << s->dump();
}

TEST_F(ChangesEndToEnd, EachRevertedKindSavesAsASaveWithNoEdits) {
    const Bytes expected = no_edit_save();
    ASSERT_NE(expected, starting_file()) << "a save with no edits rewrites a color word";
    auto s = start();
    edit_each_kind(*s);
    open_changes(*s);
    // Enter reverts the row under the bar, and the next row moves up under it.
    for (const char* row : EACH_KIND_ROWS) {
        ASSERT_TRUE(s->screen_contains(row)) << row << "\n" << s->dump();
        step(*s, keys::enter);
        EXPECT_FALSE(s->screen_contains(row)) << row << "\n" << s->dump();
    }
    // Nothing left to list: the window has gone.
    EXPECT_FALSE(s->screen_contains("Changes since")) << s->dump();
    EXPECT_EQ(quit_and_save(*s), expected);
}

TEST_F(ChangesEndToEnd, RevertAllAsksThenSavesAsASaveWithNoEdits) {
    const Bytes expected = no_edit_save();
    auto s = start();
    edit_each_kind(*s);
    open_changes(*s);
    step(*s, keys::end);
    step(*s, keys::enter);
    ASSERT_TRUE(s->screen_contains("Revert every change?")) << s->dump();
    // No keeps every change.
    step(*s, "n");
    EXPECT_FALSE(s->screen_contains("Revert every change?")) << s->dump();
    for (const char* row : EACH_KIND_ROWS) EXPECT_TRUE(s->screen_contains(row)) << row;
    step(*s, "r");
    ASSERT_TRUE(s->screen_contains("Revert every change?")) << s->dump();
    step(*s, "y");
    EXPECT_FALSE(s->screen_contains("Changes since")) << s->dump();
    EXPECT_EQ(quit_and_save(*s), expected);
}

// A revert from inside a menu: the menu under the window shows the value as read at once.
TEST_F(ChangesEndToEnd, RevertRedrawsTheMenusUnderTheWindow) {
    write_file(path, starting_file());
    auto s = start();
    step(*s, "s");
    step(*s, "c");
    ASSERT_TRUE(s->screen_contains("Caller ring : blocked")) << s->dump();
    open_changes(*s);
    step(*s, keys::enter);
    EXPECT_FALSE(s->screen_contains("Changes since")) << s->dump();
    EXPECT_TRUE(s->screen_contains("Caller ring : open")) << s->dump();
    // Still in the session menu, whose keys still work.
    step(*s, "c");
    EXPECT_TRUE(s->screen_contains("Caller ring : blocked")) << s->dump();
    step(*s, keys::esc);

    // The files menu, which draws its fields only when it opens: the reverted path shows
    // below the window while another change keeps it open, and after it closes.
    step(*s, "f");
    step(*s, "p");
    step(*s, "D");
    step(*s, keys::enter);
    step(*s, "s");
    step(*s, "D");
    step(*s, keys::enter);
    ASSERT_TRUE(s->screen_contains("D:\\Bbs\\Bbs.Prm")) << s->dump();
    open_changes(*s);
    ASSERT_TRUE(s->screen_contains("Files: Prm file")) << s->dump();
    ASSERT_NE(s->row_text(16).find("D:\\Bbs\\Bbs.Prm"), std::string::npos) << s->dump();
    s->send_key(Key::down); // past Caller ring to the Prm file
    step(*s, keys::enter);
    EXPECT_FALSE(s->screen_contains("Files: Prm file")) << s->dump();
    EXPECT_TRUE(s->screen_contains("Files: Status directory")) << s->dump();
    EXPECT_NE(s->row_text(16).find("C:\\Bbs\\Bbs.Prm"), std::string::npos) << s->dump();
    step(*s, keys::esc);
    EXPECT_NE(s->row_text(16).find("C:\\Bbs\\Bbs.Prm"), std::string::npos) << s->dump();
    EXPECT_NE(s->row_text(17).find("D:\\Bbs\\Status"), std::string::npos) << s->dump();
}

// Inside a field, the color picker or the ring schedule (its alarm list too) F2 is the
// editor's key, not the window's.
TEST_F(ChangesEndToEnd, NotOpenedInsideAFieldThePickerOrTheRingSchedule) {
    write_file(path, starting_file());
    auto s = start();
    step(*s, "s");
    step(*s, "c");
    step(*s, "p");
    s->send_key(Key::f2);
    ASSERT_TRUE(s->wait_quiet()) << s->dump();
    EXPECT_FALSE(s->screen_contains("Changes since")) << s->dump();
    step(*s, keys::esc);
    step(*s, keys::esc);
    step(*s, "m");
    step(*s, "b");
    ASSERT_TRUE(s->screen_contains("Test menu")) << s->dump();
    s->send_key(Key::f2);
    ASSERT_TRUE(s->wait_quiet()) << s->dump();
    EXPECT_FALSE(s->screen_contains("Changes since")) << s->dump();
    step(*s, keys::esc);
    step(*s, keys::esc);
    step(*s, "r");
    step(*s, "a");
    ASSERT_TRUE(s->screen_contains("Flynt")) << s->dump();
    s->send_key(Key::f2);
    ASSERT_TRUE(s->wait_quiet()) << s->dump();
    EXPECT_FALSE(s->screen_contains("Changes since")) << s->dump();
    step(*s, keys::esc);
    ASSERT_FALSE(s->screen_contains("Flynt")) << s->dump();
    s->send_key(Key::f2);
    ASSERT_TRUE(s->wait_quiet()) << s->dump();
    EXPECT_FALSE(s->screen_contains("Changes since")) << s->dump();
    // Back in the main menu it opens, and lists the one change.
    step(*s, keys::esc);
    open_changes(*s);
    EXPECT_TRUE(s->screen_contains("Session control: Caller ring  open -> blocked"));
}

TEST_F(ChangesEndToEnd, AnotherProgramsWriteMarksRowTwoAndAWriteBackClearsIt) {
    const Bytes original = starting_file();
    write_file(path, original);
    auto s = start();
    EXPECT_FALSE(s->screen_contains("[changed on disk]")) << s->dump();
    Bytes changed = original;
    put_word(changed, 4, 0x4E);
    write_file(path, changed);
    ASSERT_TRUE(s->wait_for_text_at(24, 2, " [changed on disk]", 1000)) << s->dump();
    write_file(path, original);
    ASSERT_TRUE(s->wait_until([&] { return !s->screen_contains("[changed on disk]"); }, 1000))
        << s->dump();
    // Replaced by a rename, then removed: both mark it.
    replace_file(path, changed);
    ASSERT_TRUE(s->wait_for_text("[changed on disk]", 1000)) << s->dump();
    replace_file(path, original);
    ASSERT_TRUE(s->wait_until([&] { return !s->screen_contains("[changed on disk]"); }, 1000))
        << s->dump();
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_TRUE(s->wait_for_text("[changed on disk]", 1000)) << s->dump();
    // The window says so, as another program's doing.
    open_changes(*s);
    EXPECT_TRUE(s->screen_contains("File: removed from the disk")) << s->dump();
    EXPECT_TRUE(s->screen_contains("theirs")) << s->dump();
    step(*s, keys::esc);
    write_file(path, original);
    ASSERT_TRUE(s->wait_until([&] { return !s->screen_contains("[changed on disk]"); }, 1000))
        << s->dump();
}

TEST_F(ChangesEndToEnd, AnotherProgramsFieldsAreListedAsTheirs) {
    const Bytes original = starting_file();
    write_file(path, original);
    auto s = start();
    step(*s, "s");
    step(*s, "c"); // the sysop blocks callers
    step(*s, keys::esc);
    step(*s, "m"); // and sets the border to 10h
    step(*s, "b");
    step(*s, keys::right);
    step(*s, keys::enter);
    step(*s, keys::esc);
    Bytes changed = original;
    put_word(changed, 4, 0x4E);     // their border color
    put_word(changed, 130, 0xFF8C); // they block callers too: the same change
    changed[60] = 0x99;             // and a reserved byte no menu shows
    write_file(path, changed);
    ASSERT_TRUE(s->wait_for_text("[changed on disk]", 1000)) << s->dump();
    open_changes(*s);
    const int border = [&] {
        for (int row = 0; row < 25; ++row)
            if (s->row_text(row).find("Menu colors: Border character  1Fh -> 4Eh") !=
                std::string::npos)
                return row;
        return -1;
    }();
    ASSERT_GE(border, 0) << s->dump();
    EXPECT_NE(s->row_text(border).find("theirs"), std::string::npos) << s->dump();
    // The sysop's own border row comes first, under the bar.
    EXPECT_NE(s->row_text(border - 1).find("Menu colors: Border character  1Fh -> 10h"),
              std::string::npos)
        << s->dump();
    EXPECT_EQ(s->row_text(border - 1).find("theirs"), std::string::npos) << s->dump();
    // Changed both ways: the description says that saving can't merge it.
    step(*s, keys::down);
    EXPECT_NE(s->row_text(24).find("Changed here too"), std::string::npos) << s->dump();
    EXPECT_TRUE(s->screen_contains("Other data: 1 byte")) << s->dump();
    EXPECT_TRUE(s->screen_contains("Session control: Caller ring  open -> blocked")) << s->dump();
    // Enter on their row only says that it can't be reverted here.
    s->send(keys::enter);
    ASSERT_TRUE(s->wait_for_text("it can't be reverted here")) << s->dump();
    EXPECT_TRUE(s->screen_contains("Menu colors: Border character  1Fh -> 4Eh")) << s->dump();
}

// With the mouse used: a left click on a row reverts it, a right click closes the window;
// the mouse switch itself reverts as its menu row flips it.
TEST_F(ChangesEndToEnd, ClicksRevertAndClose) {
    write_file(path, starting_file());
    auto s = start();
    step(*s, "s");
    step(*s, "m");
    ASSERT_TRUE(s->screen_contains("Mouse used  : yes")) << s->dump();
    ASSERT_TRUE(s->mouse_reporting());
    step(*s, "c");
    open_changes(*s);
    ASSERT_NE(s->row_text(7).find("Session control: Caller ring  open -> blocked"),
              std::string::npos)
        << s->dump();
    ASSERT_NE(s->row_text(8).find("Session control: Mouse used  no -> yes"), std::string::npos)
        << s->dump();
    s->click(20, 7);
    ASSERT_TRUE(s->wait_until([&] { return !s->screen_contains("Caller ring  open"); }))
        << s->dump();
    s->click(20, 7, 2);
    ASSERT_TRUE(s->wait_until([&] { return !s->screen_contains("Changes since"); })) << s->dump();
    ASSERT_TRUE(s->wait_quiet()) << s->dump();
    EXPECT_TRUE(s->screen_contains("Caller ring : open")) << s->dump();
    open_changes(*s);
    s->click(20, 7);
    ASSERT_TRUE(s->wait_until([&] { return !s->screen_contains("Changes since"); })) << s->dump();
    ASSERT_TRUE(s->wait_quiet()) << s->dump();
    EXPECT_TRUE(s->screen_contains("Mouse used  : no")) << s->dump();
}

// More rows than the window holds: the list scrolls with the bar, arrows on its separators
// say that rows lie beyond.
TEST_F(ChangesEndToEnd, ALongListScrollsWithTheBar) {
    const Bytes original = starting_file();
    write_file(path, original);
    auto s = start();
    Bytes changed = original;
    for (int offset : {4, 8, 10, 14, 16, 18, 20, 22, 24, 26}) put_word(changed, offset, 0x4E);
    for (int day = 0; day < 7; ++day) put_word(changed, 132 + 16 * day + 14, 3);
    write_file(path, changed);
    ASSERT_TRUE(s->wait_for_text("[changed on disk]", 1000)) << s->dump();
    open_changes(*s);
    // Seventeen rows, thirteen shown.
    EXPECT_TRUE(s->screen_contains("Menu colors: Border character  1Fh -> 4Eh")) << s->dump();
    EXPECT_FALSE(s->screen_contains("Saturday alarm")) << s->dump();
    EXPECT_TRUE(s->screen_contains("↓")) << s->dump();
    EXPECT_FALSE(s->screen_contains("↑")) << s->dump();
    step(*s, keys::end);
    step(*s, keys::up);
    EXPECT_TRUE(s->screen_contains("Ring schedule: Saturday alarm  Phone -> Dive")) << s->dump();
    EXPECT_FALSE(s->screen_contains("Menu colors: Border character")) << s->dump();
    EXPECT_TRUE(s->screen_contains("↑")) << s->dump();
    EXPECT_FALSE(s->screen_contains("↓")) << s->dump();
    step(*s, keys::pgup);
    step(*s, keys::pgup);
    EXPECT_TRUE(s->screen_contains("Menu colors: Border character")) << s->dump();
    EXPECT_FALSE(s->screen_contains("Saturday alarm")) << s->dump();
}

TEST_F(ChangesEndToEnd, TheMarkGoesUnderAHelpWindowThatCoversRowTwo) {
    // A name long enough that the mark ends the 64 cells of the name, past the help
    // window's frame.
    const std::string sub = dir.file("a-directory-with-a-rather-long-name-for-the-settings");
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    path = sub + "/tamrk.inf";
    const Bytes original = starting_file();
    write_file(path, original);
    auto s = start(path);
    step(*s, "f");
    step(*s, "t"); // Task number
    step(*s, keys::esc);
    s->send_key(Key::f1);
    ASSERT_TRUE(s->wait_quiet()) << s->dump();
    // The help window's frame covers row 2 from column 3 to 74.
    ASSERT_EQ(s->cell(20, 2).ch, U'─') << s->dump();
    Bytes changed = original;
    put_word(changed, 4, 0x4E);
    write_file(path, changed);
    // The mark's last cells lie to the right of the window and show at once.
    ASSERT_TRUE(s->wait_for_text_at(76, 2, "sk]", 1000)) << s->dump();
    EXPECT_EQ(s->cell(20, 2).ch, U'─') << s->dump();
    step(*s, keys::esc);
    EXPECT_EQ(s->row_text(2).rfind("│ Editing file ", 0), 0u) << s->dump();
    EXPECT_NE(s->row_text(2).find("[changed on disk]│"), std::string::npos) << s->dump();
}

// Voluntary context switches, as the bench counts wake-ups, over a few idle seconds with
// no clock minute in them: a watched file costs none, nor does a neighbour in its
// directory written every second.
TEST_F(ChangesEndToEnd, TheWatchAddsNoIdleWakeUps) {
    write_file(path, starting_file());
    // The same program with nothing to watch: its file's directory doesn't exist.
    auto watched = start();
    auto unwatched = start(dir.file("no-such-directory/tamrk.inf"));
    // Start the counting early in a minute, so that no clock minute falls inside it.
    for (;;) {
        const time_t now = time(nullptr);
        if (now % 60 < 50) break;
        sleep(1);
    }
    // Made before the counting: its coming is an event in the directory.
    const std::string neighbour = dir.file("neighbour.dat");
    write_file(neighbour, Bytes(100, 0));
    ASSERT_TRUE(watched->wait_quiet()) << watched->dump();
    const long watched_start = watched->status_field("voluntary_ctxt_switches");
    const long unwatched_start = unwatched->status_field("voluntary_ctxt_switches");
    for (int second = 0; second < 4; ++second) {
        write_file(neighbour, Bytes(100, uint8_t(second)));
        sleep(1);
    }
    const long watched_count = watched->status_field("voluntary_ctxt_switches") - watched_start;
    const long unwatched_count =
        unwatched->status_field("voluntary_ctxt_switches") - unwatched_start;
    EXPECT_LE(watched_count, unwatched_count);
    EXPECT_FALSE(watched->screen_contains("[changed on disk]"));
}

} // namespace
