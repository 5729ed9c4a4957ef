// The field table: every bit of the record claimed once, each entry where the loader and
// the save put its setting, and the bytes a save would write.
#include "settings/field_table.h"
#include "settings/new_settings.h"
#include "settings/path_packing.h"
#include "settings/settings_file.h"
#include "settings_test_support.h"

#include <random>
#include <set>
#include <string>

namespace {

// One counter stands for each bit of the record, so a gap in the table shows as 0 and an overlap
// as 2. An entry with a zero mask owns all the bits of its width; an entry with a mask owns only
// the bits set in it, which lets several entries share one word.
TEST(FieldTable, ClaimsEveryBitOfTheRecordExactlyOnce) {
    std::vector<int> claims(CONFIG_RECORD_SIZE * 8, 0);
    for (int i = 0; i < FIELD_COUNT; ++i) {
        const Field& field = FIELDS[i];
        ASSERT_GE(field.offset, 0) << i;
        // The range checks assert instead of expecting, because an entry outside the record would
        // make the loop below index past the end of claims.
        ASSERT_LE(field.offset + field.width, CONFIG_RECORD_SIZE) << i;
        for (int byte = 0; byte < field.width; ++byte)
            for (int bit = 0; bit < 8; ++bit) {
                // Mask bits are numbered from the low byte, as the words lie in the file: mask
                // 0x8000 claims bit 7 of the entry's second byte. The test for a zero mask must
                // come first, since a wide entry such as a path would otherwise shift by more bits
                // than the mask has.
                const bool mine = !field.mask || (field.mask >> (byte * 8 + bit) & 1);
                if (mine) ++claims[size_t((field.offset + byte) * 8 + bit)];
            }
    }
    for (int bit = 0; bit < CONFIG_RECORD_SIZE * 8; ++bit)
        EXPECT_EQ(claims[size_t(bit)], 1) << "byte " << bit / 8 << " bit " << bit % 8;
}

TEST(FieldTable, KeysAreUniqueLowerCaseDottedNamesAndOnlyDerivedEntriesLackOne) {
    std::set<std::string> keys;
    std::set<int> derived;
    for (int i = 0; i < FIELD_COUNT; ++i) {
        const Field& field = FIELDS[i];
        // Derived entries are gathered by offset and leave the loop here; the key checks below
        // would build a string from their null key.
        if (field.kind == FIELD_DERIVED) {
            EXPECT_EQ(field.key, nullptr);
            derived.insert(field.offset);
            continue;
        }
        ASSERT_NE(field.key, nullptr) << i;
        const std::string key = field.key;
        EXPECT_TRUE(keys.insert(key).second) << key;
        EXPECT_NE(key.find('.'), std::string::npos) << key;
        for (const char c : key)
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_')
                << key;
        // The lookup has to return the table's own entry, so the addresses are compared and not
        // the contents.
        EXPECT_EQ(find_field(key), &field);
    }
    // Comparing whole sets catches both a computed word that lost its derived mark and a setting
    // that wrongly gained it and so dropped out of the keyed entries.
    const std::set<int> computed = {OFF_VERSION,      OFF_RESERVED_COLOR_C, OFF_HELP_OFFSET,
                                    OFF_BLOCK_OFFSET, OFF_OPUS_OFFSET,      OFF_STATUS_OFFSET,
                                    OFF_PRM_OFFSET,   OFF_LASTUS_OFFSET,    OFF_CAPTURE_OFFSET,
                                    OFF_ABORT_OFFSET};
    EXPECT_EQ(derived, computed);
}

// Each path's entry has a fixed share of the string area, numbered by its place in PATH_SETTINGS:
// the third path has share 2 and starts at OFF_STRINGS + 2 * PATH_SIZE. Reordering PATH_SETTINGS
// therefore means moving the table's offsets too. The entry is found by its offset word, the one
// value that both tables hold.
TEST(FieldTable, PathSharesFollowThePackingOrder) {
    int share = 0;
    for (const PathSetting& path : PATH_SETTINGS) {
        const Field* found = nullptr;
        for (int i = 0; i < FIELD_COUNT; ++i)
            if (FIELDS[i].kind == FIELD_PATH && FIELDS[i].offset_word == path.offset_field)
                found = &FIELDS[i];
        ASSERT_NE(found, nullptr) << path.offset_field;
        EXPECT_EQ(found->variable, path.value);
        EXPECT_EQ(found->offset, OFF_STRINGS + share * PATH_SIZE);
        ++share;
    }
}

// A group matches only up to a dot or the end of a key. "schedule.mon" gives nothing although
// "schedule.monday" begins with the same letters, and a name that goes deeper than the keys gives
// nothing either.
TEST(FieldTable, GroupsTakeWholeDottedParts) {
    EXPECT_EQ(fields_in_group("schedule.monday").size(), 4u);
    EXPECT_EQ(fields_in_group("colors.menu").size(), 5u);
    EXPECT_EQ(fields_in_group("files").size(), 9u);
    EXPECT_TRUE(fields_in_group("schedule.mon").empty());
    EXPECT_TRUE(fields_in_group("colors.menu.normal.x").empty());
}

class FieldValuesOnLoad : public ::testing::Test {
  protected:
    // dir must be declared before path, because members are initialized in the order of
    // declaration and path asks dir for its name.
    ScratchDir dir;
    std::string path = dir.file("tamrk.inf");
};

// A file whose every setting differs from the others, so that an entry reading the wrong
// place shows.
TEST_F(FieldValuesOnLoad, EachEntryReadsTheSettingTheLoaderTookFromItsOffset) {
    Bytes image(CONFIG_RECORD_SIZE, 0);
    put_word(image, OFF_VERSION, CURRENT_VERSION);
    // Each word gets a value made from its own offset, 0x42 at offset 2 up to 0x5A at offset 26,
    // so two swapped entries can't both pass.
    for (int offset = 2; offset <= 26; offset += 2)
        put_word(image, offset, uint16_t(0x40 + offset));
    // Bits 0, 2, 4 and 15 are set, so the word holds both set and clear bits, and bit 15 belongs
    // to no switch.
    put_word(image, OFF_SESSION_FLAGS, 0x8015);
    for (int i = 0; i < 112; ++i) image[size_t(OFF_SCHEDULE + i)] = uint8_t(i * 7 + 1);
    put_word(image, OFF_POLL_PERIOD, 11);
    put_word(image, OFF_BLANK_MINUTES, uint16_t(-3));
    put_word(image, OFF_TASK_NUMBER, 17);
    for (int i = 28; i < 130; ++i) image[size_t(i)] = uint8_t(i);
    for (int i = 250; i < 314; ++i) image[size_t(i)] = uint8_t(i);
    int n = 0;
    for (const PathSetting& setting : PATH_SETTINGS) {
        std::string text = "P"; // (not "P" + ...: gcc 12 warns wrongly of overlapping copies)
        text += std::to_string(setting.offset_field);
        // The texts are packed tightly, unlike the fixed shares in the table, so a path can be
        // read correctly only through its offset word. The word counts from OFF_STRINGS, and n
        // moves on by the text and its terminator: a text of four characters puts the next one
        // five bytes further.
        put_word(image, setting.offset_field, uint16_t(n));
        put_text(image, OFF_STRINGS + n, text);
        n += int(text.size()) + 1;
    }
    // This byte lies just behind the last terminator, where the entry for what follows the paths
    // has to find it.
    image[size_t(OFF_STRINGS + n)] = 0xAB;
    write_bytes(path, image);
    ASSERT_TRUE(load_settings_from(path.c_str()));

    for (int i = 0; i < FIELD_COUNT; ++i) {
        const Field& field = FIELDS[i];
        const std::string value = read_field(field);
        // A value is the raw bytes of the record, low byte first: the poll period 11 reads as
        // 0x0B, 0x00.
        const auto word = [&](int offset) {
            return std::string{char(image[size_t(offset)]), char(image[size_t(offset) + 1])};
        };
        switch (field.kind) {
        case FIELD_COLOR:
        case FIELD_NUMBER:
            EXPECT_EQ(value, word(field.offset)) << field.key;
            break;
        case FIELD_SWITCH:
            EXPECT_EQ(value[0] != 0, (get_word(image, OFF_SESSION_FLAGS) & field.mask) != 0)
                << field.key;
            break;
        case FIELD_OTHER_BITS:
            EXPECT_EQ(value, (std::string{char(0x00), char(0x80)})); // 0x8015 less the switches
            break;
        case FIELD_PATH:
            EXPECT_EQ(value, "P" + std::to_string(field.offset_word)) << field.key;
            break;
        case FIELD_PLANE:
        case FIELD_ALARM:
        case FIELD_RESERVED:
            // The length is given because the bytes may include zeros: the schedule pattern
            // reaches one at i = 73, where 73 * 7 + 1 = 512. A plain C string would end there.
            EXPECT_EQ(value, std::string(reinterpret_cast<const char*>(image.data()) + field.offset,
                                         size_t(field.width)))
                << field.key;
            break;
        case FIELD_AFTER_PATHS:
            EXPECT_EQ(value, std::string(1, char(0xAB)));
            break;
        case FIELD_DERIVED:
            EXPECT_TRUE(value.empty());
            break;
        }
    }
}

TEST_F(FieldValuesOnLoad, StoringEveryValueBackChangesNoByteOfTheSave) {
    // The seed is fixed, so the round number in a failure always stands for the same file.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        // The sizes run from 331 to 843 bytes, the longest that is read whole, and the versions
        // below from 3021 to 3040, on both sides of 3032.
        Bytes image(size_t(331 + random() % 513), 0);
        for (uint8_t& byte : image) byte = uint8_t(random());
        put_word(image, OFF_VERSION, uint16_t(3021 + random() % 20));
        write_bytes(path, image);
        ASSERT_TRUE(load_settings_from(path.c_str()));
        const std::vector<uint8_t> before = settings_save_image();
        const FieldValues values = read_all_fields();
        // Resetting the variables in between gives the test its force: without it the loaded
        // values would still be in place, and a store that did nothing would pass.
        start_new_settings();
        store_all_fields(values);
        EXPECT_EQ(settings_save_image(), before) << round;
    }
}

// settings_image must be exactly what the editor's save writes, for any loaded file.
TEST_F(FieldValuesOnLoad, ImageIsWhatTheSaveWrites) {
    std::mt19937 random(11);
    for (int round = 0; round < 50; ++round) {
        // Sizes from 0 to 899 take in the empty file and files too long to be read whole; versions
        // from 2590 to 3049 take in too old, older and too new ones. Loading is expected to
        // succeed for them all.
        Bytes image(size_t(random() % 900), 0);
        for (uint8_t& byte : image) byte = uint8_t(random());
        if (image.size() >= 2) put_word(image, OFF_VERSION, uint16_t(2590 + random() % 460));
        write_bytes(path, image);
        ASSERT_TRUE(load_settings_from(path.c_str()));
        // The image is taken before the save, which replaces the file that was just loaded.
        const std::vector<uint8_t> expected = settings_save_image();
        ASSERT_EQ(save_settings(), 0);
        EXPECT_EQ(read_bytes(path), expected) << round;
    }
}

TEST(NewSettings, AreTheEditorsDefaultsOfAColorScreen) {
    set_startup_defaults(); // the shell's own color defaults, through the display set-up
    // The colors are copied into an array because start_new_settings sets the same variables
    // again.
    const uint16_t shell_colors[] = {reserved_color_a, border_color,     reserved_color_b,
                                     normal_color,     highlight_color,  bar_on_color,
                                     bar_off_color,    sysop_text_color, caller_text_color,
                                     label_color,      info_color,       mtasker_color};
    start_new_settings();
    const uint16_t ours[] = {reserved_color_a,  border_color, reserved_color_b, normal_color,
                             highlight_color,   bar_on_color, bar_off_color,    sysop_text_color,
                             caller_text_color, label_color,  info_color,       mtasker_color};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(ours[i], shell_colors[i]) << i;
    EXPECT_EQ(settings_save_image(), default_settings_image());
}

TEST(NewSettings, LoadingRefusesANameTheEditorCantHold) {
    // A name of SETTINGS_NAME_SIZE characters needs one byte more for its terminator, so it must
    // be refused and not cut short.
    EXPECT_FALSE(load_settings_from(std::string(SETTINGS_NAME_SIZE, 'a').c_str()));
}

} // namespace
