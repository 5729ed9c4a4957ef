// The three-way merge of a file changed on disk, over the field table: one side, both the
// same, both different, switch bits of one word, reserved bytes, paths and what the string
// area leaves after them, and the words every save rewrites.
#include "settings/compare_and_swap.h"
#include "settings/field_table.h"
#include "settings/new_settings.h"
#include "settings/record_merge.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"
#include "settings_test_support.h"

#include <functional>

namespace {

using Edit = std::function<void()>;
using RawEdit = std::function<void(Bytes&)>;

struct MergeCase {
    const char* name;
    Edit theirs;        // what the other program changed, through the settings
    RawEdit theirs_raw; // then in its bytes, as a program that is not this one might
    Edit ours;          // what the sysop changed
    std::vector<std::string> conflicts;
    std::vector<std::string> changed_there;
    std::function<void()> check; // on the merged settings
};

void nothing() {}
void no_bytes(Bytes&) {}

void set_path(char* path, const char* value) {
    std::memset(path, 0, PATH_SIZE);
    std::strcpy(path, value);
}

std::vector<std::string> keys_of(const std::vector<int>& fields) {
    std::vector<std::string> keys;
    for (int i : fields) keys.push_back(FIELDS[i].key);
    return keys;
}

class Merge : public ::testing::Test {
  protected:
    ScratchDir dir;
    std::string path = dir.file("tamrk.inf");
    Bytes base_bytes;
    void SetUp() override {
        // A file the editor wrote, then a string area full of other bytes after the paths,
        // as a file written by the add-on's own editor may have it.
        start_new_settings();
        set_path(prm_path, "C:\\OPUS\\BBS.PRM");
        base_bytes = settings_save_image();
        base_bytes.back() = 0x5A; // the byte after the paths
        for (size_t i = base_bytes.size(); i < CONFIG_RECORD_SIZE; ++i)
            base_bytes.push_back(uint8_t(i * 7 + 3));
        write_bytes(path, base_bytes);
    }
    FieldMerge run(const MergeCase& c) {
        write_bytes(path, base_bytes);
        load_settings_from(path.c_str());
        c.theirs();
        Bytes theirs = settings_save_image();
        c.theirs_raw(theirs);
        load_settings_from(path.c_str());
        c.ours();
        write_bytes(path, theirs);
        const DiskState now = look_at_disk();
        EXPECT_FALSE(same_disk_state(now, expected_disk_state()));
        return merge_fields(values_of_disk_state(expected_disk_state()), values_of_disk_state(now),
                            read_all_fields());
    }
};

const MergeCase CASES[] = {
    {"theirs only",
     [] { poll_period = 30; },
     no_bytes,
     nothing,
     {},
     {"session.poll_period"},
     [] { EXPECT_EQ(poll_period, 30); }},
    {"ours only",
     nothing,
     no_bytes,
     [] { border_color = 0x4E; },
     {},
     {},
     [] { EXPECT_EQ(border_color, 0x4E); }},
    {"different fields",
     [] { poll_period = 30; },
     no_bytes,
     [] { border_color = 0x4E; },
     {},
     {"session.poll_period"},
     [] {
         EXPECT_EQ(poll_period, 30);
         EXPECT_EQ(border_color, 0x4E);
     }},
    {"both the same",
     [] { poll_period = 30; },
     no_bytes,
     [] { poll_period = 30; },
     {},
     {"session.poll_period"},
     [] { EXPECT_EQ(poll_period, 30); }},
    {"both different",
     [] { poll_period = 30; },
     no_bytes,
     [] { poll_period = 40; },
     {"session.poll_period"},
     {"session.poll_period"},
     [] { EXPECT_EQ(poll_period, 40); }},
    {"two switches of one word",
     [] { session_flags |= 0x20; },
     no_bytes,
     [] { session_flags |= 0x02; },
     {},
     {"session.mouse"},
     [] { EXPECT_EQ(session_flags & 0x22, 0x22); }},
    {"one switch both ways",
     [] { session_flags |= 0x20; },
     no_bytes,
     [] { session_flags |= 0x20; },
     {},
     {"session.mouse"},
     [] { EXPECT_EQ(session_flags & 0x20, 0x20); }},
    {"reserved bytes, theirs",
     nothing,
     [](Bytes& b) { b[100] = 0x11; },
     nothing,
     {},
     {"reserved.92"},
     [] { EXPECT_EQ(config_record->bytes[100], 0x11); }},
    {"reserved bytes, both different",
     nothing,
     [](Bytes& b) { b[100] = 0x11; },
     [] { config_record->bytes[101] = 0x22; },
     {"reserved.92"},
     {"reserved.92"},
     [] { EXPECT_EQ(config_record->bytes[101], 0x22); }},
    {"a day's plane and its alarm",
     [] { config_record->bytes[OFF_SCHEDULE + 16] = 0x0F; },
     no_bytes,
     [] { config_record->bytes[OFF_SCHEDULE + 16 + 14] = 3; },
     {},
     {"schedule.monday.page"},
     [] {
         EXPECT_EQ(config_record->bytes[OFF_SCHEDULE + 16], 0x0F);
         EXPECT_EQ(config_record->bytes[OFF_SCHEDULE + 16 + 14], 3);
     }},
    {"two paths",
     [] { set_path(prm_path, "D:\\NEW\\BBS.PRM"); },
     no_bytes,
     [] { set_path(capture_path, "C:\\LOG\\TAMRK.CPT"); },
     {},
     {"files.prm", "reserved.after_paths"},
     [] {
         EXPECT_STREQ(prm_path, "D:\\NEW\\BBS.PRM");
         EXPECT_STREQ(capture_path, "C:\\LOG\\TAMRK.CPT");
     }},
    {"one path both ways",
     [] { set_path(prm_path, "D:\\A.PRM"); },
     no_bytes,
     [] { set_path(prm_path, "E:\\B.PRM"); },
     {"files.prm"},
     {"files.prm", "reserved.after_paths"},
     [] { EXPECT_STREQ(prm_path, "E:\\B.PRM"); }},
    // Whatever the string area holds after the paths moves with their lengths; both sides
    // moving it is no conflict, and nothing a sysop set is lost.
    {"the byte after the paths, both moved",
     [] { set_path(prm_path, "C:\\OPUS\\LONGER.PRM"); },
     no_bytes,
     [] { set_path(capture_path, "T.CPT"); },
     {},
     {"files.prm", "reserved.after_paths"},
     [] {
         EXPECT_STREQ(prm_path, "C:\\OPUS\\LONGER.PRM");
         EXPECT_STREQ(capture_path, "T.CPT");
     }},
    // Bytes a save rewrites or never writes are no change: another version word, the word
    // at 12, the string area past the byte after the paths, the paths packed in another
    // order.
    {"only what a save rewrites",
     nothing,
     [](Bytes& b) {
         put_word(b, OFF_VERSION, 3025);
         put_word(b, OFF_RESERVED_COLOR_C, 0x1234);
         b.resize(CONFIG_RECORD_SIZE, 0);
         for (size_t i = 500; i < b.size(); ++i) b[i] = uint8_t(i);
     },
     [] { border_color = 0x4E; },
     {},
     {},
     [] { EXPECT_EQ(border_color, 0x4E); }},
    {"the same paths packed elsewhere",
     nothing,
     [](Bytes& b) {
         // The help path moved to the end of the area, its old place zeroed.
         const int at = get_word(b, OFF_HELP_OFFSET);
         const std::string help(reinterpret_cast<const char*>(&b[size_t(OFF_STRINGS + at)]));
         b.resize(CONFIG_RECORD_SIZE, 0);
         std::memset(&b[size_t(OFF_STRINGS + at)], 0, help.size());
         put_text(b, 700, help + std::string(1, '\0'));
         put_word(b, OFF_HELP_OFFSET, uint16_t(700 - OFF_STRINGS));
         b[size_t(OFF_STRINGS + at)] = 0x5A; // the byte after the paths as they pack
     },
     nothing,
     {},
     {},
     [] { EXPECT_STREQ(help_path, "Tamrk.Hlp"); }},
};

TEST_F(Merge, FieldByField) {
    for (const MergeCase& c : CASES) {
        SCOPED_TRACE(c.name);
        const FieldMerge merge = run(c);
        EXPECT_EQ(keys_of(merge.conflicts), c.conflicts);
        EXPECT_EQ(keys_of(merge.changed_there), c.changed_there);
        store_all_fields(merge.merged);
        c.check();
        // Whatever is not named above is the file as it was read.
        const Bytes merged = settings_save_image();
        EXPECT_EQ(get_word(merged, OFF_TASK_NUMBER), get_word(base_bytes, OFF_TASK_NUMBER));
    }
}

// One side's change alone, merged: the result is byte for byte what a save of that side
// writes. Above all for the paths, whose lengths move what the string area leaves after
// them: a shorter or longer path, and that byte itself.
struct OneSide {
    const char* name;
    Edit edit;
    RawEdit raw; // bytes another program might write (theirs only)
};

const OneSide ONE_SIDE[] = {
    {"a shorter path", [] { set_path(prm_path, "A.PRM"); }, no_bytes},
    {"a longer path", [] { set_path(help_path, "C:\\TAMRIK\\HELP\\TAMRK.HLP"); }, no_bytes},
    {"two paths, one shorter, one longer",
     [] {
         set_path(prm_path, "P.PRM");
         set_path(abort_path, "C:\\A\\VERY\\LONG\\ABORT\\NAME.ABT");
     },
     no_bytes},
    {"the byte after the paths", nothing, [](Bytes& b) { b[b.size() - 1] = 0x77; }},
    {"a path and then the byte after it", [] { set_path(prm_path, "Q.PRM"); },
     [](Bytes& b) { b[b.size() - 1] = 0x66; }},
    {"reserved bytes", nothing, [](Bytes& b) { b[250] = 0xA5; }},
    {"switch bits no switch knows", nothing,
     [](Bytes& b) {
         put_word(b, OFF_SESSION_FLAGS, uint16_t(get_word(b, OFF_SESSION_FLAGS) | 0x8000));
     }},
    {"a color and a number",
     [] {
         border_color = 0x4E;
         poll_period = 31;
     },
     no_bytes},
};

TEST_F(Merge, OneSideAloneGivesThatSidesBytes) {
    for (const OneSide& c : ONE_SIDE) {
        SCOPED_TRACE(c.name);
        // Theirs alone: the merge writes what a save of their file writes.
        write_bytes(path, base_bytes);
        load_settings_from(path.c_str());
        c.edit();
        Bytes theirs = settings_save_image();
        c.raw(theirs);
        write_bytes(path, theirs);
        load_settings_from(path.c_str());
        const Bytes theirs_saved = settings_save_image();
        write_bytes(path, base_bytes);
        load_settings_from(path.c_str());
        write_bytes(path, theirs);
        FieldMerge merge = merge_fields(values_of_disk_state(expected_disk_state()),
                                        values_of_disk_state(look_at_disk()), read_all_fields());
        EXPECT_TRUE(merge.conflicts.empty());
        store_all_fields(merge.merged);
        EXPECT_EQ(settings_save_image(), theirs_saved) << "theirs alone";

        // Ours alone, over a file whose only change is what every save rewrites.
        write_bytes(path, base_bytes);
        load_settings_from(path.c_str());
        c.edit();
        Bytes ours_bytes = settings_save_image();
        c.raw(ours_bytes);
        take_settings_bytes(&ours_bytes);
        const Bytes ours = settings_save_image();
        Bytes rewritten = base_bytes;
        put_word(rewritten, OFF_VERSION, 3025);
        write_bytes(path, rewritten);
        const DiskState now = look_at_disk();
        ASSERT_FALSE(same_disk_state(now, expected_disk_state()));
        merge = merge_fields(values_of_disk_state(expected_disk_state()), values_of_disk_state(now),
                             read_all_fields());
        EXPECT_TRUE(merge.conflicts.empty());
        EXPECT_TRUE(merge.changed_there.empty());
        store_all_fields(merge.merged);
        EXPECT_EQ(settings_save_image(), ours) << "ours alone";
    }
}

// A path the file as read leaves empty reads as its default; both sides then giving it a
// value of their own, different ones, is a conflict like any other, never a silent merge.
TEST_F(Merge, APathStoredEmptyAndChangedBothWaysConflicts) {
    start_new_settings();
    set_path(abort_path, "");
    write_bytes(path, settings_save_image());
    load_settings_from(path.c_str());
    set_path(abort_path, "D:\\THEIRS.ABT");
    const Bytes theirs = settings_save_image();
    load_settings_from(path.c_str());
    set_path(abort_path, "E:\\OURS.ABT");
    write_bytes(path, theirs);
    const DiskState now = look_at_disk();
    ASSERT_FALSE(same_disk_state(now, expected_disk_state()));
    const FieldMerge merge = merge_fields(values_of_disk_state(expected_disk_state()),
                                          values_of_disk_state(now), read_all_fields());
    EXPECT_EQ(keys_of(merge.conflicts), std::vector<std::string>{"files.abort"});
    store_all_fields(merge.merged);
    EXPECT_STREQ(abort_path, "E:\\OURS.ABT");
    // The same value on both sides is no conflict.
    load_settings_from(path.c_str());
    set_path(abort_path, "D:\\THEIRS.ABT");
    const FieldMerge same = merge_fields(values_of_disk_state(expected_disk_state()),
                                         values_of_disk_state(look_at_disk()), read_all_fields());
    EXPECT_TRUE(same.conflicts.empty());
}

// Decoding the other side leaves the sysop's settings exactly as they stood.
TEST_F(Merge, LookingAtTheOtherSideKeepsOurs) {
    load_settings_from(path.c_str());
    poll_period = 77;
    config_record->bytes[200] = 9;
    const Bytes before = settings_save_image();
    DiskState other;
    other.presence = DiskState::read;
    other.bytes = default_settings_image();
    const FieldValues theirs = values_of_disk_state(other);
    EXPECT_EQ(theirs[size_t(field_index(*find_field("session.poll_period")))],
              std::string("\5\0", 2));
    EXPECT_EQ(settings_save_image(), before);
    EXPECT_EQ(poll_period, 77);
}

} // namespace
