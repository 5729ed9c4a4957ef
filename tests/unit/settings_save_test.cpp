// Saving TAMRK.INF: the default file, repacking, the areas kept from load to save, and
// the one byte written past the strings.
#include "settings/config_record.h"
#include "settings/path_packing.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"
#include "settings_test_support.h"

#include <string>

namespace {

class SettingsSave : public ::testing::Test {
  protected:
    ScratchDir dir;
    std::string path = dir.file("tamrk.inf");
    // The settings are globals that outlive a test, so each one starts again from the defaults and
    // its own file name.
    void SetUp() override {
        set_startup_defaults();
        name_settings_file(path);
    }
};

TEST_F(SettingsSave, NothingLoadedWritesThe396ByteDefaultFile) {
    // Needed even without a file, since loading also sets up the record that saving writes out.
    load_settings();
    ASSERT_EQ(save_settings(), 0);
    const Bytes saved = read_bytes(path);
    // The strings start at 330 and take 65 bytes with their terminators, and one extra byte
    // follows: 330 + 65 + 1 = 396.
    ASSERT_EQ(saved.size(), 396u);
    EXPECT_EQ(saved, default_settings_image());
    EXPECT_EQ(get_word(saved, OFF_CAPTURE_OFFSET), 0);
    EXPECT_EQ(get_word(saved, OFF_ABORT_OFFSET), 10);
    EXPECT_EQ(get_word(saved, OFF_PRM_OFFSET), 20);
    EXPECT_EQ(get_word(saved, OFF_LASTUS_OFFSET), 28);
    EXPECT_EQ(get_word(saved, OFF_STATUS_OFFSET), 43);
    EXPECT_EQ(get_word(saved, OFF_OPUS_OFFSET), 44);
    EXPECT_EQ(get_word(saved, OFF_BLOCK_OFFSET), 45);
    EXPECT_EQ(get_word(saved, OFF_HELP_OFFSET), 55);
}

TEST_F(SettingsSave, NewFileGetsReadAndWriteLessTheUmask) {
    // Read and write for all is 0666, and taking away 027 leaves the 0640 expected below. The mask
    // belongs to the whole process, so it is put back after the save.
    const mode_t before = umask(027);
    load_settings();
    ASSERT_EQ(save_settings(), 0);
    umask(before);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(SettingsSave, RoundTripKeepsTheUnusedAreasAndRepacks) {
    Bytes image(CONFIG_RECORD_SIZE, 0);
    // 3021 is the lowest version read in the current layout, so the file loads without conversion,
    // yet the save must raise the number to the current one.
    put_word(image, OFF_VERSION, 3021);
    for (int i = 2; i < 28; ++i) image[size_t(i)] = uint8_t(0x90 + i);
    for (int i = 28; i < 130; ++i) image[size_t(i)] = uint8_t(i * 7);
    for (int i = 132; i < 244; ++i) image[size_t(i)] = uint8_t(i * 13);
    for (int i = 250; i < 314; ++i) image[size_t(i)] = uint8_t(i * 3 + 1);
    put_word(image, OFF_SESSION_FLAGS, 0x0025);
    put_word(image, OFF_POLL_PERIOD, 9);
    put_word(image, OFF_BLANK_MINUTES, 3);
    put_word(image, OFF_TASK_NUMBER, 12);
    // Strings out of the packing order, with junk between them; help stored empty.
    const struct {
        int field;
        int offset;
        const char* text;
    } stored[] = {{OFF_HELP_OFFSET, 5, ""},           {OFF_BLOCK_OFFSET, 300, "D:\\B.BLK"},
                  {OFF_OPUS_OFFSET, 200, "C:\\OPUS"}, {OFF_STATUS_OFFSET, 250, "C:\\ST"},
                  {OFF_PRM_OFFSET, 100, "OPUS.PRM"},  {OFF_LASTUS_OFFSET, 150, "LU$N.DAT"},
                  {OFF_CAPTURE_OFFSET, 0, "CAP"},     {OFF_ABORT_OFFSET, 50, "ABT"}};
    // The junk goes in before the strings, which then overwrite it; each needs its own terminator
    // because the filler holds no zeros.
    std::fill(image.begin() + OFF_STRINGS, image.end(), 'j');
    for (const auto& s : stored) {
        put_word(image, s.field, uint16_t(s.offset));
        put_text(image, OFF_STRINGS + s.offset, s.text);
        image[size_t(OFF_STRINGS + s.offset) + std::strlen(s.text)] = 0;
    }
    write_bytes(path, image);

    load_settings();
    ASSERT_EQ(version_warning, 0);
    ASSERT_EQ(save_settings(), 0);
    const Bytes saved = read_bytes(path);

    // capture, abort, prm, lastus, status, opus, block, help (empty: its default).
    const std::string packed =
        std::string("CAP\0ABT\0OPUS.PRM\0LU$N.DAT\0C:\\ST\0C:\\OPUS\0D:\\B.BLK\0Tamrk.Hlp\0", 59);
    // The length 59 is given to the string explicitly because its embedded zeros would otherwise
    // end it after "CAP". It is the sum 4 + 4 + 9 + 9 + 6 + 8 + 9 + 10.
    const int n = int(packed.size());
    ASSERT_EQ(saved.size(), size_t(OFF_STRINGS + n + 1));
    EXPECT_EQ(get_word(saved, OFF_VERSION), CURRENT_VERSION);
    EXPECT_EQ(get_word(saved, OFF_RESERVED_COLOR_C), 0);
    for (int i = 2; i < 314; ++i) {
        // This color word is always saved as zero, as checked just above, so it can't match the
        // image.
        if (i == OFF_RESERVED_COLOR_C || i == OFF_RESERVED_COLOR_C + 1) continue;
        ASSERT_EQ(saved[size_t(i)], image[size_t(i)]) << "byte " << i;
    }
    // Each offset is the one before plus that string's length and terminator: "OPUS.PRM" at 8
    // takes 9 bytes, so the next starts at 17.
    const int offsets[] = {0, 4, 8, 17, 26, 32, 40, 49}; // in packing order
    for (int i = 0; i < PATH_COUNT; ++i)
        EXPECT_EQ(get_word(saved, PATH_SETTINGS[i].offset_field), offsets[i]) << i;
    EXPECT_EQ(std::string(saved.begin() + OFF_STRINGS, saved.begin() + OFF_STRINGS + n), packed);
    // The extra byte is what the loaded record held just past the packed strings.
    EXPECT_EQ(saved.back(), image[size_t(OFF_STRINGS + n)]);
}

TEST_F(SettingsSave, ExtraByteIsALeftoverOfALongerPath) {
    load_settings();
    // These 34 characters push the lastus path from offset 20 + 8 to 20 + 35 = 55, so offset 59
    // falls on the 's' in "$SLastus$N.Dat".
    std::strcpy(prm_path, "C:\\A\\VERY\\LONG\\PATH\\TO\\THE\\BBS.PRM");
    ASSERT_EQ(save_settings(), 0);
    std::strcpy(prm_path, "P");
    ASSERT_EQ(save_settings(), 0);
    const Bytes saved = read_bytes(path);
    // capture 10, abort 10, prm 2, lastus 15, two empty, block 10, help 10 = 59.
    ASSERT_EQ(saved.size(), size_t(OFF_STRINGS + 59 + 1));
    // The first save's strings still lie past the second save's ones.
    const Bytes first_layout = [] {
        ConfigRecord record{};
        std::strcpy(prm_path, "C:\\A\\VERY\\LONG\\PATH\\TO\\THE\\BBS.PRM");
        pack_paths(record);
        // Puts the short path back, since pack_paths reads the global settings and this block
        // changed one of them.
        std::strcpy(prm_path, "P");
        return Bytes(record.bytes, record.bytes + CONFIG_RECORD_SIZE);
    }();
    EXPECT_EQ(saved.back(), first_layout[size_t(OFF_STRINGS + 59)]);
    EXPECT_NE(saved.back(), 0);
}

TEST_F(SettingsSave, LongestFileIsTheWholeRecord) {
    load_settings();
    // Eight paths of 63 characters with terminators fill 512 bytes, and the extra byte makes 513,
    // the whole string area: 330 + 513 = 843.
    for (const PathSetting& p : PATH_SETTINGS) {
        std::memset(p.value, 'x', PATH_SIZE - 1);
        p.value[PATH_SIZE - 1] = 0;
    }
    ASSERT_EQ(save_settings(), 0);
    EXPECT_EQ(read_bytes(path).size(), size_t(CONFIG_RECORD_SIZE));
}

TEST_F(SettingsSave, EmptyPathComesBackAsItsDefault) {
    load_settings();
    block_path[0] = 0;
    std::strcpy(status_dir, "C:\\STATUS");
    ASSERT_EQ(save_settings(), 0);
    // Both settings are changed in memory after the save, so what they hold after loading shows
    // which of them the file supplied.
    std::strcpy(block_path, "changed");
    status_dir[0] = 0;
    load_settings();
    EXPECT_STREQ(block_path, "changed"); // nothing stored: the setting keeps what it held
    EXPECT_STREQ(status_dir, "C:\\STATUS");
}

TEST_F(SettingsSave, RefusedFileSavesOnlyDefaults) {
    // The filler differs from the defaults, so any byte carried over from the refused file would
    // show in the comparison.
    Bytes image(CONFIG_RECORD_SIZE, 0x5A);
    put_word(image, OFF_VERSION, 2000);
    write_bytes(path, image);
    load_settings();
    ASSERT_EQ(version_warning, 1);
    ASSERT_EQ(save_settings(), 0);
    EXPECT_EQ(read_bytes(path), default_settings_image());
}

TEST_F(SettingsSave, EditedScheduleAndSettingsReachTheFile) {
    load_settings();
    DaySchedule monday = get_day_schedule(*config_record, 1);
    monday.page_plane[2] = 0x0F;
    monday.alarm_type = 3;
    // The schedule is edited as a copy, so without this call the changes would never reach the
    // record that is saved.
    set_day_schedule(*config_record, 1, monday);
    normal_color = 0x1E;
    reserved_color_c = 0x77;
    session_flags = 0x0003;
    task_number = -2;
    ASSERT_EQ(save_settings(), 0);
    const Bytes saved = read_bytes(path);
    // Each day takes 16 bytes from 132 on, so Monday, day 1, starts at 148, with its third page
    // byte at 150 and its alarm type at 162.
    EXPECT_EQ(saved[132 + 16 + 2], 0x0F);
    EXPECT_EQ(get_word(saved, 132 + 16 + 14), 3);
    EXPECT_EQ(get_word(saved, OFF_NORMAL_COLOR), 0x1E);
    EXPECT_EQ(get_word(saved, OFF_RESERVED_COLOR_C), 0);
    EXPECT_EQ(get_word(saved, OFF_SESSION_FLAGS), 3);
    // The number is stored as a 16-bit word, so -2 appears as 0xFFFE.
    EXPECT_EQ(get_word(saved, OFF_TASK_NUMBER), 0xFFFE);
}

} // namespace
