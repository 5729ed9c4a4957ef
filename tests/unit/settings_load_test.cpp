// Loading TAMRK.INF: the three generations, short and long files, the path restore rules
// and what a malformed file leaves in place.
#include "settings/config_record.h"
#include "settings/settings_file.h"
#include "settings/working_vars.h"
#include "settings_test_support.h"

#include <string>

namespace {

class SettingsLoad : public ::testing::Test {
  protected:
    ScratchDir dir;
    std::string path = dir.file("tamrk.inf");
    void SetUp() override {
        set_startup_defaults();
        name_settings_file(path);
    }
    void load(const Bytes& bytes) {
        write_bytes(path, bytes);
        load_settings();
    }
};

// A current-layout image: the default file, padded to the whole record.
Bytes current_image() {
    // Copied into a record-sized vector: growing the default's own draws a false bounds
    // warning from gcc 12.
    const Bytes defaults = default_settings_image();
    Bytes image(CONFIG_RECORD_SIZE, 0);
    std::copy(defaults.begin(), defaults.end(), image.begin());
    return image;
}

TEST_F(SettingsLoad, MissingFileKeepsEveryDefault) {
    load_settings();
    EXPECT_EQ(version_warning, 0);
    EXPECT_STREQ(settings_path, path.c_str());
    EXPECT_EQ(normal_color, 0x30);
    EXPECT_EQ(sysop_text_color, 0x1F);
    EXPECT_EQ(poll_period, 5);
    EXPECT_STREQ(prm_path, "Bbs.Prm");
    EXPECT_STREQ(status_dir, "");
    ASSERT_NE(config_record, nullptr);
    EXPECT_EQ(record_word(*config_record, OFF_VERSION), 0);
    for (int day = 0; day < DAYS_PER_WEEK; ++day) {
        const DaySchedule schedule = get_day_schedule(*config_record, day);
        EXPECT_EQ(schedule.page_plane[0], 0xFF);
        EXPECT_EQ(schedule.quiet_plane[5], 0xFF);
        EXPECT_EQ(schedule.reserved_word, 6);
        EXPECT_EQ(schedule.alarm_type, 0);
    }
}

// A name that holds no file (a directory, a pipe) can't be read as a settings file:
// the defaults without a warning, as for a missing file, and no wait for a writer.
TEST_F(SettingsLoad, DirectoryOrPipeKeepsTheDefaultsWithoutAWarning) {
    const std::string directory = dir.file("dir.inf");
    const std::string pipe = dir.file("pipe.inf");
    ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    for (const std::string& name : {directory, pipe}) {
        SCOPED_TRACE(name);
        version_warning = 0;
        name_settings_file(name);
        load_settings();
        EXPECT_EQ(version_warning, 0);
        EXPECT_STREQ(settings_path, name.c_str());
        EXPECT_EQ(poll_period, 5);
        EXPECT_STREQ(prm_path, "Bbs.Prm");
    }
}

TEST(SettingsPath, EmptyNameMeansTamrkInfInTheCurrentDirectory) {
    ScratchDir dir;
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    Bytes image = current_image();
    put_word(image, OFF_TASK_NUMBER, 9);
    write_bytes(dir.file("tamrk.inf"), image);
    load_settings();
    EXPECT_STREQ(settings_path, "tamrk.inf");
    EXPECT_EQ(task_number, 9);
}

// The version word decides the generation. Each image holds a distinct poll period in
// both layouts, so the one that was used shows.
struct VersionCase {
    uint16_t version;
    int warning;
    int poll_period; // 5: the default, nothing of the file used
};

class SettingsVersion : public SettingsLoad, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(SettingsVersion, ChoosesTheLayout) {
    Bytes image = current_image();
    put_word(image, OFF_VERSION, GetParam().version);
    put_word(image, OFF_POLL_PERIOD, 77);
    put_word(image, 196, 33); // the older layout's poll period
    put_word(image, 246, 0);
    load(image);
    EXPECT_EQ(version_warning, GetParam().warning);
    EXPECT_EQ(poll_period, GetParam().poll_period);
}

INSTANTIATE_TEST_SUITE_P(Generations, SettingsVersion,
                         ::testing::Values(VersionCase{0, 1, 5}, VersionCase{2599, 1, 5},
                                           VersionCase{2600, 2, 33}, VersionCase{3020, 2, 33},
                                           VersionCase{3021, 0, 77}, VersionCase{3032, 0, 77},
                                           VersionCase{65535, 0, 77}));

TEST_F(SettingsLoad, RefusedFileLeavesTheNewRecordAndDefaults) {
    Bytes image(CONFIG_RECORD_SIZE, 0x41);
    put_word(image, OFF_VERSION, 2599);
    load(image);
    EXPECT_EQ(version_warning, 1);
    EXPECT_EQ(border_color, 0x30);
    EXPECT_STREQ(help_path, "Tamrk.Hlp");
    EXPECT_EQ(session_flags, 0);
    EXPECT_EQ(config_record->bytes[28], 0);
    EXPECT_EQ(get_day_schedule(*config_record, 3).reserved_word, 6);
    EXPECT_EQ(get_day_schedule(*config_record, 3).alarm_type, 0);
}

TEST_F(SettingsLoad, FilesShorterThanAVersionWordAreRefused) {
    for (const Bytes& image : {Bytes{}, Bytes{0xE0}}) {
        version_warning = 0;
        load(image);
        EXPECT_EQ(version_warning, 1) << image.size() << " bytes";
    }
}

TEST_F(SettingsLoad, ShortCurrentFileFillsOnlyItsBytes) {
    Bytes image = current_image();
    image[132 + 2 * 16] = 0x12; // Tuesday's first page byte, inside the file
    put_word(image, OFF_POLL_PERIOD, 77);
    image.resize(200);
    load(image);
    EXPECT_EQ(version_warning, 0);
    EXPECT_EQ(label_color, 0x6E);
    EXPECT_EQ(config_record->bytes[132 + 2 * 16], 0x12);
    // Past the file's end the record keeps its new-record bytes: Thursday onwards reset,
    // the numbers and offsets zero.
    EXPECT_EQ(get_day_schedule(*config_record, 5).page_plane[0], 0xFF);
    EXPECT_EQ(get_day_schedule(*config_record, 5).reserved_word, 6);
    EXPECT_EQ(poll_period, 0);
    EXPECT_STREQ(abort_path, "Tamrk.Abt");
}

TEST_F(SettingsLoad, OnlyTheFirst843BytesOfALongFileCount) {
    Bytes image = current_image();
    put_word(image, OFF_HELP_OFFSET, 500);
    image.resize(1200);
    std::fill(image.begin() + OFF_STRINGS + 500, image.end(), 'h');
    load(image);
    // 843 - 830 = 13 characters reach the record; the rest of the file is not read.
    EXPECT_STREQ(help_path, std::string(13, 'h').c_str());
}

TEST_F(SettingsLoad, ColorsNumbersAndFlagsComeFromTheFile) {
    Bytes image = current_image();
    for (int i = 0; i < 13; ++i) put_word(image, 2 + 2 * i, uint16_t(0x0100 + i));
    put_word(image, OFF_SESSION_FLAGS, 0x8021);
    put_word(image, OFF_POLL_PERIOD, 0xFFFF);
    put_word(image, OFF_BLANK_MINUTES, 600);
    put_word(image, OFF_TASK_NUMBER, 42);
    load(image);
    EXPECT_EQ(reserved_color_a, 0x0100);
    EXPECT_EQ(highlight_color, 0x0104);
    EXPECT_EQ(reserved_color_c, 0); // the word at 12 is never loaded
    EXPECT_EQ(bar_on_color, 0x0106);
    EXPECT_EQ(sysop_text_color, 0x0108);
    EXPECT_EQ(caller_text_color, 0x0109);
    EXPECT_EQ(mtasker_color, 0x010C);
    EXPECT_EQ(session_flags, 0x8021);
    EXPECT_EQ(poll_period, -1);
    EXPECT_EQ(blank_minutes, 600);
    // Ten hours of seconds: wider than 16 bits, and not wrapped into a short wait.
    EXPECT_EQ(blank_countdown, 36000);
    EXPECT_EQ(task_number, 42);
}

// What each stored path comes back as, for offsets and strings that break the rules.
struct PathCase {
    const char* what;
    int offset_field;
    uint16_t offset;
    std::string stored; // written at the offset, with a terminator unless unterminated
    bool unterminated;
    char* setting;
    std::string expected;
};

class SettingsPathRestore : public SettingsLoad, public ::testing::WithParamInterface<PathCase> {};

TEST_P(SettingsPathRestore, TakesOrKeepsTheDefault) {
    const PathCase& c = GetParam();
    Bytes image = current_image();
    // Start from an area free of the default strings, so only this path is stored.
    std::fill(image.begin() + OFF_STRINGS, image.end(), 0);
    for (int field = OFF_HELP_OFFSET; field <= OFF_ABORT_OFFSET; field += 2)
        put_word(image, field, 0);
    put_word(image, c.offset_field, c.offset);
    const size_t at = size_t(OFF_STRINGS) + c.offset;
    if (at < image.size()) {
        const size_t length = std::min(c.stored.size(), image.size() - at);
        std::memcpy(image.data() + at, c.stored.data(), length);
        if (!c.unterminated && at + length < image.size()) image[at + length] = 0;
    }
    load(image);
    EXPECT_EQ(std::string(c.setting), c.expected) << c.what;
    EXPECT_LE(strnlen(c.setting, PATH_SIZE), size_t(PATH_SIZE - 1));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SettingsPathRestore,
    ::testing::Values(
        PathCase{"stored", OFF_PRM_OFFSET, 7, "C:\\OPUS\\BBS.PRM", false, prm_path,
                 "C:\\OPUS\\BBS.PRM"},
        PathCase{"offset 0 is unset", OFF_PRM_OFFSET, 0, "X", false, prm_path, "Bbs.Prm"},
        PathCase{"capture at any offset", OFF_CAPTURE_OFFSET, 30, "CAP.TXT", false, capture_path,
                 "CAP.TXT"},
        PathCase{"capture empty", OFF_CAPTURE_OFFSET, 0, "", false, capture_path, "Tamrk.Cpt"},
        PathCase{"saved empty", OFF_HELP_OFFSET, 40, "", false, help_path, "Tamrk.Hlp"},
        PathCase{"empty directory stays empty", OFF_STATUS_OFFSET, 40, "", false, status_dir, ""},
        PathCase{"cut to 63", OFF_BLOCK_OFFSET, 100, std::string(100, 'b'), false, block_path,
                 std::string(63, 'b')},
        PathCase{"exactly 63", OFF_BLOCK_OFFSET, 100, std::string(63, 'c'), false, block_path,
                 std::string(63, 'c')},
        PathCase{"unterminated at the end", OFF_OPUS_OFFSET, 503, std::string(10, 'o'), true,
                 opus_dir, std::string(10, 'o')},
        PathCase{"last byte of the area", OFF_ABORT_OFFSET, 512, "Z", true, abort_path, "Z"},
        PathCase{"offset just past the area", OFF_ABORT_OFFSET, 513, "", false, abort_path,
                 "Tamrk.Abt"},
        PathCase{"offset far outside", OFF_LASTUS_OFFSET, 0xFFFF, "", false, lastus_path,
                 "$SLastus$N.Dat"},
        PathCase{"capture offset outside", OFF_CAPTURE_OFFSET, 600, "", false, capture_path,
                 "Tamrk.Cpt"}));

} // namespace
