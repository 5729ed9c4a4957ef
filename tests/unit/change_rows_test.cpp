// The rows of the Changes window over the field table: every field a menu shows makes a
// row of its own when it changes, named by its menu; the bytes no menu shows make one row
// only when another program changed them; a revert puts the value read back.
#include "settings/config_record.h"
#include "settings/field_table.h"
#include "settings/new_settings.h"
#include "settings/path_packing.h"
#include "shell/change_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

// The fields no menu shows: kept as they are, never listed as the sysop's.
bool hidden(const std::string& key) {
    static const std::set<std::string> words = {"colors.reserved_a", "colors.reserved_b",
                                                "session.other_bits", "reserved.after_paths"};
    return words.count(key) > 0 || key.starts_with("reserved.") ||
           (key.starts_with("schedule.") && key.ends_with(".reserved"));
}

// The menu that names a field.
std::string group_of(const std::string& key) {
    if (key.starts_with("colors.menu.")) return "Menu colors: ";
    if (key.starts_with("colors.chat.")) return "Chat colors: ";
    if (key.starts_with("session.")) return "Session control: ";
    if (key.starts_with("schedule.")) return "Ring schedule: ";
    return "Files: ";
}

// Another value of the same kind for a field.
std::string changed(const Field& field, std::string value) {
    switch (field.kind) {
    case FIELD_SWITCH:
        return std::string(1, value.empty() || !value[0] ? '\1' : '\0');
    case FIELD_PATH:
        return value + "X";
    case FIELD_OTHER_BITS:
        value[1] = char(value[1] ^ 0x01);
        return value;
    case FIELD_ALARM:
        value[0] = char((value[0] + 1) % 4);
        return value;
    default:
        value[0] = char(value[0] ^ 0x01);
        return value;
    }
}

bool row_has(const ChangeRow& row, int field) {
    return std::find(row.fields.begin(), row.fields.end(), field) != row.fields.end();
}

class ChangeRows : public ::testing::Test {
  protected:
    FieldValues base;
    void SetUp() override {
        start_new_settings();
        base = read_all_fields();
    }
};

TEST_F(ChangeRows, NoChangeNoRow) {
    EXPECT_TRUE(change_rows(base, base, TheirSide{}).empty());
}

TEST_F(ChangeRows, EveryShownFieldMakesARowOfItsMenuAndTheRestNone) {
    for (int i = 0; i < FIELD_COUNT; ++i) {
        if (!FIELDS[i].key) continue;
        const std::string key = FIELDS[i].key;
        SCOPED_TRACE(key);
        FieldValues ours = base;
        ours[size_t(i)] = changed(FIELDS[i], base[size_t(i)]);
        const std::vector<ChangeRow> rows = change_rows(base, ours, TheirSide{});
        if (hidden(key)) {
            EXPECT_TRUE(rows.empty());
            continue;
        }
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_FALSE(rows[0].theirs);
        EXPECT_TRUE(row_has(rows[0], i));
        EXPECT_TRUE(rows[0].text.starts_with(group_of(key))) << rows[0].text;
        EXPECT_FALSE(rows[0].description.empty());
    }
}

TEST_F(ChangeRows, ValuesAreWrittenAsTheMenusShowThem) {
    FieldValues ours = base;
    auto set = [&](const char* key, const std::string& value) {
        ours[size_t(field_index(*find_field(key)))] = value;
    };
    FieldValues read = base;
    read[size_t(field_index(*find_field("colors.menu.border")))] = std::string("\x30\0", 2);
    read[size_t(field_index(*find_field("files.prm")))] = "C:\\Bbs\\Bbs.Prm";
    read[size_t(field_index(*find_field("schedule.tuesday.page")))] = std::string(6, '\xFF');
    read[size_t(field_index(*find_field("session.caller_ring")))] = std::string(1, '\0');
    read[size_t(field_index(*find_field("session.poll_period")))] = std::string("\x05\0", 2);
    read[size_t(field_index(*find_field("schedule.tuesday.alarm")))] = std::string("\x01\0", 2);
    ours = read;
    set("colors.menu.border", std::string("\x4E\0", 2));
    set("files.prm", "D:\\Bbs\\Bbs.Prm");
    // Fourteen half hours of Tuesday switched off, from 1:00 am.
    set("schedule.tuesday.page", std::string("\x03\x00\xFF\xFF\xFF\xFF", 6));
    set("session.caller_ring", std::string(1, '\1'));
    set("session.poll_period", std::string("\xF6\xFF", 2));
    set("schedule.tuesday.alarm", std::string("\x07\0", 2));
    std::vector<std::string> texts;
    for (const ChangeRow& row : change_rows(read, ours, TheirSide{})) texts.push_back(row.text);
    const std::vector<std::string> expected = {
        "Menu colors: Border character  30h -> 4Eh",
        "Session control: Caller ring  open -> blocked",
        "Session control: Poll period  5 sec -> -10 sec",
        "Ring schedule: Tuesday  14 half-hours",
        "Ring schedule: Tuesday alarm  Phone -> ?",
        "Files: Prm file  C:\\Bbs\\Bbs.Prm -> D:\\Bbs\\Bbs.Prm",
    };
    EXPECT_EQ(texts, expected);
}

TEST_F(ChangeRows, TheirChangesStandBesideOursAndHiddenBytesCountInOneRow) {
    FieldValues ours = base;
    FieldValues theirs = base;
    const size_t border = size_t(field_index(*find_field("colors.menu.border")));
    const size_t reserved = size_t(field_index(*find_field("reserved.44")));
    const size_t other_bits = size_t(field_index(*find_field("session.other_bits")));
    ours[border] = std::string("\x11\0", 2);
    theirs[border] = std::string("\x22\0", 2);
    theirs[reserved][0] = char(theirs[reserved][0] ^ 1);
    theirs[reserved][5] = char(theirs[reserved][5] ^ 1);
    theirs[other_bits][1] = char(theirs[other_bits][1] ^ 0x80);
    TheirSide their;
    their.state = TheirSide::changed;
    their.values = theirs;
    their.clashes = {int(border)};
    const std::vector<ChangeRow> rows = change_rows(base, ours, their);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows[0].theirs);
    EXPECT_TRUE(rows[1].theirs);
    EXPECT_EQ(rows[1].text, "Menu colors: Border character  " +
                                rows[0].text.substr(rows[0].text.find("  ") + 2, 3) + " -> 22h");
    EXPECT_NE(rows[1].description.find("here too"), std::string::npos);
    EXPECT_TRUE(rows[2].theirs);
    EXPECT_EQ(rows[2].text, "Other data: 3 bytes");
    // The sysop's own change to hidden bytes is no row.
    FieldValues hidden_only = base;
    hidden_only[reserved][0] = char(hidden_only[reserved][0] ^ 1);
    EXPECT_TRUE(change_rows(base, hidden_only, TheirSide{}).empty());
}

TEST_F(ChangeRows, AFileGoneOrUnreadableIsOneRowOfTheirs) {
    TheirSide gone;
    gone.state = TheirSide::gone;
    const std::vector<ChangeRow> rows = change_rows(base, base, gone);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].theirs);
    EXPECT_NE(rows[0].text.find("removed"), std::string::npos);
}

// Each shown field changed in the working variables and the record, then reverted: the
// value read is back, not the value of a new file.
TEST_F(ChangeRows, ARevertPutsBackTheValueRead) {
    // The values read differ from a new file's in every field.
    for (int i = 0; i < FIELD_COUNT; ++i)
        if (FIELDS[i].key && FIELDS[i].kind != FIELD_AFTER_PATHS)
            store_field(FIELDS[i], changed(FIELDS[i], read_field(FIELDS[i])));
    store_field(*find_field("reserved.after_paths"), "\x5A");
    const FieldValues read = read_all_fields();
    for (int i = 0; i < FIELD_COUNT; ++i) {
        if (!FIELDS[i].key || hidden(FIELDS[i].key)) continue;
        SCOPED_TRACE(FIELDS[i].key);
        store_field(FIELDS[i], changed(FIELDS[i], read[size_t(i)]));
        // A save that failed has packed the changed paths into the record meanwhile.
        pack_paths(*config_record);
        const std::vector<ChangeRow> rows = change_rows(read, read_all_fields(), TheirSide{});
        ASSERT_EQ(rows.size(), 1u);
        revert_row(rows[0], read);
        EXPECT_EQ(read_all_fields(), read);
        EXPECT_NE(read[size_t(i)], base[size_t(i)]);
    }
}

} // namespace
