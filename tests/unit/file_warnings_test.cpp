// The warnings at start about a settings file that was not read, not wholly understood or
// can't be saved; the second question of "Quit and save" before it writes over such a
// file; and the failed-save message that names the file and the reason.
#include "menus/menu_select.h"
#include "safekeeping/safe_write.h"
#include "settings/file_status.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"
#include "shared_system_support.h"
#include "shell/file_warnings.h"
#include "shell/menu_tree.h"
#include "shell/program.h"
#include "terminal/key_codes.h"
#include "test_support.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileWarnings : public ::testing::Test {
  protected:
    StoppingTerminal term;
    ScratchDir dir;
    std::string path = dir.file("tamrk.inf");

    std::string old_dir;

    // The program runs in the scratch directory on "tamrk.inf": a name that begins with
    // a slash would be a switch.
    void SetUp() override {
        terminal = &term;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        old_dir = cwd;
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
    }
    void TearDown() override {
        ASSERT_EQ(chdir(old_dir.c_str()), 0);
        terminal = nullptr;
    }

    int run() {
        std::string program = "tamsetup", name = "tamrk.inf";
        char* argv[] = {program.data(), name.data(), nullptr};
        return tamsetup_main(2, argv);
    }
    // Runs until the script is used up with the program still running.
    void run_until_idle() {
        try {
            run();
            FAIL() << "the program ended";
        } catch (const ScriptEnded&) {
        }
    }
    std::string warning_row(int row) const {
        return screen_text(load_warning_box.left, load_warning_box.top + row,
                           load_warning_box.width);
    }
};

Bytes image_of(uint16_t version, size_t size) {
    Bytes image = default_settings_image();
    image.resize(size, 0x11);
    put_word(image, OFF_VERSION, version);
    return image;
}

std::string padded(const std::string& text, size_t cells = 54) {
    return text + std::string(cells - text.size(), ' ');
}

struct WarningCase {
    const char* name;
    Bytes bytes; // empty: a pipe
    const char* heading;
    const char* last_line;
};

class WarningAtStart : public FileWarnings, public ::testing::WithParamInterface<WarningCase> {};

// The warning comes before the main menu, with the file's name on its own row.
TEST_P(WarningAtStart, ComesFirstAndNamesTheFile) {
    const WarningCase& c = GetParam();
    if (c.bytes.empty())
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    else
        write_bytes(path, c.bytes);
    run_until_idle();
    ASSERT_EQ(load_warning_box.is_open, 1);
    EXPECT_EQ(main_menu.is_open, 0) << "the menu comes after it";
    EXPECT_EQ(warning_row(0), padded(""));
    EXPECT_EQ(warning_row(1), padded(c.heading));
    EXPECT_EQ(warning_row(2), padded("   tamrk.inf"));
    EXPECT_EQ(warning_row(load_warning_box.height - 4), padded(c.last_line));
    EXPECT_EQ(warning_row(load_warning_box.height - 2), padded(" Press any key to continue."));
    const int name_col = int(std::string(c.heading).find("TAMRK.INF"));
    EXPECT_EQ(cell_attr(load_warning_box.left + name_col, load_warning_box.top + 1),
              highlight_color)
        << "TAMRK.INF stands out";
}

INSTANTIATE_TEST_SUITE_P(
    Files, WarningAtStart,
    ::testing::Values(WarningCase{"too_long", image_of(3032, 844),
                                  " This TAMRK.INF is longer than 843 bytes:",
                                  " asks once more before it writes over the file."},
                      WarningCase{"newer", image_of(3033, 396),
                                  " This version of TAMRK.INF is more than 3.032:",
                                  " 3.032, asks once more before it writes over it."},
                      WarningCase{"text", Bytes{'#', ' ', 'n', 'o', 't', 'e', 's', '\n'},
                                  " This version of TAMRK.INF is more than 3.032:",
                                  " 3.032, asks once more before it writes over it."},
                      WarningCase{"pipe", Bytes{}, " This TAMRK.INF is not a regular file:",
                                  " and save can't write under this name."}),
    [](const auto& info) { return std::string(info.param.name); });

class NoWarningAtStart : public FileWarnings, public ::testing::WithParamInterface<size_t> {};

// A missing file and current files of up to 843 bytes start as before: the main menu.
TEST_P(NoWarningAtStart, GoesStraightToTheMainMenu) {
    if (GetParam() > 0) write_bytes(path, image_of(GetParam() == 396 ? 3021 : 3032, GetParam()));
    run_until_idle();
    EXPECT_EQ(load_warning_box.is_open, 0);
    EXPECT_EQ(main_menu.is_open, 1);
}

INSTANTIATE_TEST_SUITE_P(Files, NoWarningAtStart, ::testing::Values(0, 396, 843));

// A file that exists but can't be read: the reason stands under its name.
TEST_F(FileWarnings, UnreadableFileNamesTheReason) {
    init_display();
    std::strcpy(settings_path, "bbs/tamrk.inf");
    load_outcome = LoadOutcome::unreadable;
    load_error = EACCES;
    try {
        show_load_warning();
    } catch (const ScriptEnded&) {
    }
    ASSERT_EQ(load_warning_box.is_open, 1);
    EXPECT_EQ(warning_row(1), padded(" This TAMRK.INF exists but can't be read:"));
    EXPECT_EQ(warning_row(2), padded("   bbs/tamrk.inf"));
    EXPECT_EQ(warning_row(3), padded("   Permission denied"));
    EXPECT_EQ(warning_row(4), padded(" Tamsetup starts with the defaults. Quit and save"));
}

// Every warning's rows, for each outcome that warns and the longest reason, fit inside the
// window's frame.
TEST_F(FileWarnings, EveryWarningsRowsFitTheWindow) {
    // The loaded outcome stands for the file with another beside it in another case.
    const LoadOutcome outcomes[] = {LoadOutcome::unreadable,  LoadOutcome::not_regular,
                                    LoadOutcome::too_long,    LoadOutcome::too_new,
                                    LoadOutcome::unsafe_link, LoadOutcome::no_directory,
                                    LoadOutcome::ambiguous,   LoadOutcome::loaded};
    for (const LoadOutcome outcome : outcomes) {
        init_display();
        const std::string name = "/" + std::string(80, 'd') + "/tamrk.inf";
        std::strcpy(settings_path, name.c_str());
        load_outcome = outcome;
        load_error = ENAMETOOLONG;
        // The longest link name, an owner without a name, and many names in other cases.
        SettingsLocation& where = loaded_settings.location;
        where.refused_link = "/" + std::string(80, 'l') + "/node";
        where.refused_link_owner = 4000000000u;
        where.ambiguous = outcome == LoadOutcome::ambiguous;
        where.case_variants = {"TAMRK.INF", "Tamrk.Inf", "TAMRK.inf",
                               "tamrk.INF", "TaMrK.iNf", "tAmRk.InF"};
        try {
            show_load_warning();
        } catch (const ScriptEnded&) {
        }
        ASSERT_EQ(load_warning_box.is_open, 1) << int(outcome);
        ASSERT_GT(load_warning_box.height, 0);
        for (int i = 0; i < load_warning_box.height; ++i)
            EXPECT_LE(item_text_cells(load_warning_box.items[i].text), load_warning_box.width)
                << int(outcome) << " row " << i << ": " << load_warning_box.items[i].text;
        close_window(&load_warning_box);
    }
    loaded_settings.location = SettingsLocation{};
}

// A name too long for its row keeps its end, which tells most about it.
TEST_F(FileWarnings, LongNameKeepsItsEnd) {
    init_display();
    const std::string name = "/" + std::string(80, 'd') + "/node7/tamrk.inf";
    std::strcpy(settings_path, name.c_str());
    load_outcome = LoadOutcome::too_new;
    try {
        show_load_warning();
    } catch (const ScriptEnded&) {
    }
    const std::string row = warning_row(2);
    EXPECT_EQ(row, "   ..." + name.substr(name.size() - 47) + " ");
}

TEST_F(FileWarnings, KeyClosesTheWarningAndTheMainMenuIsTop) {
    write_bytes(path, image_of(3032, 900));
    term.key('x');
    run_until_idle();
    EXPECT_EQ(load_warning_box.is_open, 0);
    EXPECT_EQ(main_menu.is_open, 1);
    EXPECT_EQ(top_window, &main_menu);
}

// The second question: a small pick window whose bar starts on "Back", so Enter alone
// never writes; the description line says what writing would lose.
TEST_F(FileWarnings, QuitAndSaveAsksOnceMoreBeforeWritingOverIt) {
    const Bytes original = image_of(3032, 900);
    write_bytes(path, original);
    term.key('x'); // closes the warning
    term.key('q');
    run_until_idle();
    ASSERT_EQ(overwrite_pick.is_open, 1);
    const int left = overwrite_pick.left, top = overwrite_pick.top;
    EXPECT_EQ(screen_text(left, top, 21), " Write over the file ");
    EXPECT_EQ(screen_text(left, top + 1, 32), " Back to the menu, changes kept ");
    EXPECT_EQ(cell_attr(left + 2, top + 1), bar_on_color) << "the bar starts on Back";
    EXPECT_EQ(screen_text(DESCRIPTION_COL, DESCRIPTION_ROW, 48),
              "Nothing is written; every change stays as it is.");
    EXPECT_EQ(read_bytes(path), original);
}

struct AnswerCase {
    const char* name;
    std::vector<uint16_t> keys;
    bool written;
};

class SecondAnswer : public FileWarnings, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(SecondAnswer, WritesOnlyOnWrite) {
    const Bytes original = image_of(3040, 500);
    write_bytes(path, original);
    term.key('x');
    term.key('s'); // an edit: the poll period becomes 9
    term.key('p');
    term.type("9");
    term.key(KEY_CODE_ENTER);
    term.key(KEY_CODE_ESC);
    term.key('q');
    for (const uint16_t key : GetParam().keys) term.key(key);
    if (GetParam().written) {
        EXPECT_EQ(run(), 0);
        const Bytes saved = read_bytes(path);
        ASSERT_EQ(saved.size(), 396u);
        EXPECT_EQ(get_word(saved, OFF_VERSION), 3032);
        EXPECT_EQ(get_word(saved, OFF_POLL_PERIOD), 9);
        return;
    }
    run_until_idle();
    EXPECT_EQ(overwrite_pick.is_open, 0);
    EXPECT_EQ(main_menu.is_open, 1);
    EXPECT_EQ(read_bytes(path), original);
    EXPECT_EQ(poll_period, 9) << "the edits are kept";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SecondAnswer,
    ::testing::Values(AnswerCase{"w", {'w'}, true},
                      AnswerCase{"up_enter", {KEY_CODE_UP, KEY_CODE_ENTER}, true},
                      AnswerCase{"enter", {KEY_CODE_ENTER}, false}, AnswerCase{"b", {'b'}, false},
                      AnswerCase{"esc", {KEY_CODE_ESC}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file is written at once, as always.
TEST_F(FileWarnings, MissingFileIsWrittenWithoutAQuestion) {
    term.key('q');
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(read_bytes(path), default_settings_image());
}

// A pipe at the name: "Quit and save" says why it can't, and names the file.
TEST_F(FileWarnings, FailedSaveSaysNotARegularFileAndNamesIt) {
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    term.key('x');
    term.key('q');
    run_until_idle();
    ASSERT_EQ(save_failed_box.is_open, 1);
    const int left = save_failed_box.left, top = save_failed_box.top;
    EXPECT_EQ(screen_text(left, top, 31), "   The settings were not saved:");
    EXPECT_EQ(screen_text(left, top + 1, 13), "   tamrk.inf ");
    EXPECT_EQ(screen_text(left, top + 2, 21), "   not a regular file");
    EXPECT_TRUE(S_ISFIFO(status_of(path).st_mode));
}

int failing_directory_fsync(int fd) {
    struct stat st {};
    fstat(fd, &st);
    if (S_ISDIR(st.st_mode)) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

// The new bytes are in place but the directory could not be flushed: said, then the
// program ends as after any save.
TEST_F(FileWarnings, SaveNotYetSafeOnDiskIsSaidBeforeTheEnd) {
    write_bytes(path, default_settings_image());
    settings_fsync_call = failing_directory_fsync;
    term.key('q');
    run_until_idle();
    settings_fsync_call = ::fsync;
    ASSERT_EQ(save_failed_box.is_open, 1);
    const int left = save_failed_box.left, top = save_failed_box.top;
    EXPECT_EQ(screen_text(left, top, 43), "   Saved, but perhaps not yet safe on disk:");
    EXPECT_EQ(screen_text(left, top + 2, 21), "   Input/output error");
}

} // namespace
