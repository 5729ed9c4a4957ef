// The window of a file changed on disk at "Quit and save", on the headless terminal: what
// it says and offers for each state of the file, and the settings changed both here and
// there listed inside its frame however many there are.
#include "settings/compare_and_swap.h"
#include "settings/field_table.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"
#include "settings_test_support.h"
#include "shell/changed_on_disk.h"
#include "test_support.h"
#include "ui/window.h"

#include <sstream>

namespace {

std::vector<const Field*> fields_of(FieldKind kind) {
    std::vector<const Field*> fields;
    for (int i = 0; i < FIELD_COUNT; ++i)
        if (FIELDS[i].kind == kind) fields.push_back(&FIELDS[i]);
    return fields;
}

// Each of the first count fields of a kind (all of them at most) gets its first byte
// changed by flip.
void flip_fields(FieldKind kind, int count, uint8_t flip) {
    const std::vector<const Field*> fields = fields_of(kind);
    for (int i = 0; i < std::min(count, int(fields.size())); ++i) {
        std::string value = read_field(*fields[size_t(i)]);
        value[0] = char(uint8_t(value[0]) ^ flip);
        store_field(*fields[size_t(i)], value);
    }
}

class ChangedWindow : public ::testing::Test {
  protected:
    StoppingTerminal term;
    ScratchDir dir;
    std::string path = dir.file("tamrk.inf");
    void SetUp() override {
        terminal = &term;
        init_display();
        set_startup_defaults();
        name_settings_file(path);
        write_bytes(path, default_settings_image());
        load_settings();
    }
    void TearDown() override { terminal = nullptr; }
    // Another program's file: the settings as loaded with the first theirs fields of a
    // kind changed.
    void other_program_writes(FieldKind kind, int theirs) {
        const FieldValues ours = read_all_fields();
        take_settings_bytes(&loaded_settings.bytes);
        flip_fields(kind, theirs, 0x11);
        write_bytes(path, settings_save_image());
        store_all_fields(ours);
    }
    // Asks, and stops with the window up (the script has no answer).
    void window_up() {
        EXPECT_THROW(save_asking_on_change(), ScriptEnded);
        ASSERT_EQ(changed_on_disk_box.is_open, 1);
        ASSERT_EQ(changed_on_disk_pick.is_open, 1);
    }
    static std::vector<std::string> rows_of(const Window& w) {
        std::vector<std::string> rows;
        for (int row = 0; row < w.height; ++row)
            rows.push_back(screen_text(w.left, w.top + row, w.width));
        return rows;
    }
};

struct ListCase {
    const char* name;
    FieldKind kind;
    int ours;          // fields of that kind the sysop changed
    int theirs;        // the ones the other program changed; the first min(ours, theirs) conflict
    bool rest_counted; // more than the rows hold
};

class ConflictList : public ChangedWindow, public ::testing::WithParamInterface<ListCase> {};

// The conflicting settings are listed in the rows of the window, each one whole; those
// that don't fit are counted. Merge is not offered.
TEST_P(ConflictList, ListsEveryConflictOrCountsTheRest) {
    const ListCase& c = GetParam();
    flip_fields(c.kind, c.ours, 0x22);
    other_program_writes(c.kind, c.theirs);
    window_up();
    const std::vector<std::string> rows = rows_of(changed_on_disk_box);
    EXPECT_EQ(rows[0].find("The file was changed by another program since it was read"), 2u);
    EXPECT_EQ(rows[1].find("Changed both here and there, so it can't be merged:"), 2u);
    std::vector<std::string> listed;
    int counted = 0;
    for (size_t row = 2; row < rows.size(); ++row) {
        EXPECT_EQ(rows[row].back(), ' ') << "row " << row << " runs into the frame";
        std::istringstream words(rows[row]);
        for (std::string word; words >> word;) {
            if (word == "and") {
                std::string more;
                words >> counted >> more;
                EXPECT_EQ(more, "more") << rows[row];
                break;
            }
            if (word.back() == ',') word.pop_back();
            listed.push_back(word);
        }
    }
    const std::vector<const Field*> fields = fields_of(c.kind);
    const int conflicts = std::min({c.ours, c.theirs, int(fields.size())});
    ASSERT_EQ(int(listed.size()) + counted, conflicts);
    for (size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(listed[i], fields[i]->key);
    EXPECT_EQ(counted > 0, c.rest_counted);
    // Only a list that fills the window's four rows counts the rest.
    if (c.rest_counted) {
        EXPECT_EQ(rows.size(), 6u);
    }
    // Overwrite and Back only.
    const std::vector<std::string> choices = rows_of(changed_on_disk_pick);
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].find(" Overwrite "), 0u);
    EXPECT_EQ(choices[1].find(" Back "), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ConflictList,
    ::testing::Values(ListCase{"one", FIELD_COLOR, 1, 1, false},
                      ListCase{"one_of_theirs_three", FIELD_COLOR, 1, 3, false},
                      ListCase{"a_row_full", FIELD_COLOR, 3, 3, false},
                      ListCase{"every_color", FIELD_COLOR, 100, 100, true},
                      ListCase{"every_reserved_run", FIELD_RESERVED, 100, 100, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Changed there only: Merge is offered, first, and the window says nothing more.
TEST_F(ChangedWindow, ChangedThereOnlyOffersMerge) {
    poll_period = 42;
    other_program_writes(FIELD_COLOR, 2);
    window_up();
    EXPECT_EQ(changed_on_disk_box.height, 1);
    const std::vector<std::string> choices = rows_of(changed_on_disk_pick);
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[0].find(" Merge "), 0u);
    EXPECT_EQ(choices[1].find(" Overwrite "), 0u);
    EXPECT_EQ(choices[2].find(" Back "), 0u);
}

// Gone: nothing to merge with; Overwrite makes it anew.
TEST_F(ChangedWindow, FileGoneOffersOverwriteAndBack) {
    poll_period = 42;
    ASSERT_EQ(unlink(path.c_str()), 0);
    window_up();
    const std::vector<std::string> rows = rows_of(changed_on_disk_box);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].find("It is gone now; Overwrite writes it anew."), 2u);
    EXPECT_EQ(changed_on_disk_pick.height, 2);
}

} // namespace
