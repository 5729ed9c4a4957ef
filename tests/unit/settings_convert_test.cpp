// Older settings files (versions 2600 to 3020): what the conversion carries over and what
// it resets.
#include "settings/config_record.h"
#include "settings/old_settings.h"
#include "settings/path_packing.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"
#include "settings_test_support.h"

#include <string>

namespace {

// An older file with every carried field set to something other than its default, junk
// in everything the conversion skips, and the paths at scattered offsets.
Bytes old_image(uint16_t version) {
    Bytes image(OLD_CONFIG_RECORD_SIZE, 0xC3);
    put_word(image, 0, version);
    for (int i = 0; i < 13; ++i) put_word(image, 2 + 2 * i, uint16_t(0x4400 + i));
    put_word(image, 130, 0x0013);
    put_word(image, 196, 17);
    put_word(image, 198, 4);
    put_word(image, 200, 3);
    std::fill(image.begin() + OLD_OFF_STRINGS, image.end(), 'q');
    const struct {
        int field; // the older offset word
        int offset;
        const char* text;
    } stored[] = {{228, 0, "OLD.CPT"},     {230, 20, "OLD.ABT"},   {224, 40, "OLD.PRM"},
                  {226, 70, "LASTUS.DAT"}, {222, 100, "C:\\STAT"}, {220, 120, "C:\\OPUS"},
                  {218, 140, "OLD.BLK"},   {216, 57, "OLD.HLP"}};
    for (const auto& s : stored) {
        put_word(image, s.field, uint16_t(s.offset));
        put_text(image, OLD_OFF_STRINGS + s.offset, s.text);
        image[size_t(OLD_OFF_STRINGS + s.offset) + std::strlen(s.text)] = 0;
    }
    return image;
}

class SettingsConvert : public ::testing::TestWithParam<uint16_t> {
  protected:
    ScratchDir dir;
    std::string path = dir.file("tamrk.inf");
    void SetUp() override {
        set_startup_defaults();
        name_settings_file(path);
    }
};

TEST_P(SettingsConvert, CarriesEverythingSharedAndResetsTheSchedule) {
    write_bytes(path, old_image(GetParam()));
    load_settings();
    EXPECT_EQ(version_warning, 2);

    EXPECT_EQ(reserved_color_a, 0x4400);
    EXPECT_EQ(border_color, 0x4401);
    EXPECT_EQ(highlight_color, 0x4404);
    EXPECT_EQ(reserved_color_c, 0);
    EXPECT_EQ(bar_on_color, 0x4406);
    EXPECT_EQ(sysop_text_color, 0x4408);
    EXPECT_EQ(mtasker_color, 0x440C);
    EXPECT_EQ(session_flags, 0x0013);
    EXPECT_EQ(poll_period, 17);
    EXPECT_EQ(blank_minutes, 4);
    EXPECT_EQ(blank_countdown, 240);
    EXPECT_EQ(task_number, 3);
    EXPECT_STREQ(capture_path, "OLD.CPT");
    EXPECT_STREQ(abort_path, "OLD.ABT");
    EXPECT_STREQ(prm_path, "OLD.PRM");
    EXPECT_STREQ(lastus_path, "LASTUS.DAT");
    EXPECT_STREQ(status_dir, "C:\\STAT");
    EXPECT_STREQ(opus_dir, "C:\\OPUS");
    EXPECT_STREQ(block_path, "OLD.BLK");
    EXPECT_STREQ(help_path, "OLD.HLP");

    const ConfigRecord& record = *config_record;
    EXPECT_EQ(record_word(record, OFF_VERSION), 0);
    EXPECT_EQ(record_word(record, OFF_RESERVED_COLOR_C), 0);
    for (int i = 28; i < 130; ++i) ASSERT_EQ(record.bytes[i], 0) << i;
    for (int i = 250; i < 314; ++i) ASSERT_EQ(record.bytes[i], 0) << i;
    for (int day = 0; day < DAYS_PER_WEEK; ++day) {
        const DaySchedule schedule = get_day_schedule(record, day);
        for (int i = 0; i < 6; ++i) {
            ASSERT_EQ(schedule.page_plane[i], 0xFF);
            ASSERT_EQ(schedule.quiet_plane[i], 0xFF);
        }
        EXPECT_EQ(schedule.reserved_word, 6);
        EXPECT_EQ(schedule.alarm_type, 0);
    }
    // Until the next save repacks them, the strings keep their older offsets, and the
    // older area's filler between them is not carried.
    EXPECT_EQ(record_word(record, OFF_HELP_OFFSET), 57);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.bytes + OFF_STRINGS + 57)),
              "OLD.HLP");
    EXPECT_EQ(record.bytes[OFF_STRINGS + 8], 0);
    EXPECT_EQ(record.bytes[CONFIG_RECORD_SIZE - 1], 0);
}

INSTANTIATE_TEST_SUITE_P(OldestAndNewest, SettingsConvert, ::testing::Values(2600, 3020));

TEST(SettingsConvertSave, SavedConvertedFileIsCurrentAndRepacked) {
    ScratchDir dir;
    set_startup_defaults();
    name_settings_file(dir.file("old.inf"));
    write_bytes(dir.file("old.inf"), old_image(2900));
    load_settings();
    ASSERT_EQ(save_settings(), 0);
    const Bytes saved = read_bytes(dir.file("old.inf"));
    EXPECT_EQ(get_word(saved, OFF_VERSION), CURRENT_VERSION);
    EXPECT_EQ(get_word(saved, OFF_POLL_PERIOD), 17);
    EXPECT_EQ(get_word(saved, OFF_ABORT_OFFSET), 8);
    EXPECT_EQ(get_word(saved, OFF_HELP_OFFSET), 8 + 8 + 8 + 11 + 8 + 8 + 8);
    EXPECT_EQ(saved.size(), size_t(OFF_STRINGS + 67 + 1));
    EXPECT_EQ(saved.back(), 0); // nothing of the older area lies past the packed strings

    set_startup_defaults();
    load_settings();
    EXPECT_EQ(version_warning, 0);
    EXPECT_STREQ(lastus_path, "LASTUS.DAT");
}

// A short older file: the older layout is zero past its end, not the new record's reset
// schedule (which lies where the older layout keeps the poll period).
TEST(SettingsConvertShort, OlderLayoutIsZeroPastTheFileEnd) {
    ScratchDir dir;
    set_startup_defaults();
    name_settings_file(dir.file("short.inf"));
    Bytes image = old_image(2600);
    image.resize(150);
    write_bytes(dir.file("short.inf"), image);
    load_settings();
    EXPECT_EQ(version_warning, 2);
    EXPECT_EQ(info_color, 0x440B);
    EXPECT_EQ(poll_period, 0);
    EXPECT_EQ(task_number, 0);
    EXPECT_STREQ(prm_path, "Bbs.Prm");
    EXPECT_STREQ(capture_path, "Tamrk.Cpt");
}

// Malformed older records: an offset outside the area copies nothing, a string without a
// terminator stops at the buffer's end and still fits the new area.
TEST(SettingsConvertMalformed, NeverReachesPastEitherArea) {
    set_startup_defaults();
    Bytes image(OLD_CONFIG_RECORD_SIZE, 0);
    std::fill(image.begin() + OLD_OFF_STRINGS, image.end(), 'u'); // no terminator at all
    put_word(image, 228, 0);                                      // capture: the whole area
    put_word(image, 216, 500);                                    // help: the last 13 bytes
    put_word(image, 218, 513);                                    // block: just outside
    put_word(image, 220, 0xFFFF);                                 // opus: far outside
    OldConfigRecord old;
    std::memcpy(old.bytes, image.data(), sizeof old.bytes);
    ConfigRecord record;
    std::memset(record.bytes, 0xEE, sizeof record.bytes);

    convert_old_settings(&record, &old);
    EXPECT_EQ(record_word(record, OFF_BLOCK_OFFSET), 513);
    EXPECT_EQ(record_word(record, OFF_OPUS_OFFSET), 0xFFFF);
    for (int i = 0; i < STRING_AREA_SIZE; ++i) ASSERT_EQ(record.bytes[OFF_STRINGS + i], 'u') << i;

    restore_paths(record);
    EXPECT_EQ(std::string(capture_path), std::string(63, 'u'));
    EXPECT_EQ(std::string(help_path), std::string(13, 'u'));
    EXPECT_STREQ(block_path, "Tamrk.Blk");
    EXPECT_STREQ(opus_dir, "");
}

} // namespace
