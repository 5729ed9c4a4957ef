// The text form: each value's words, the errors of a bad text, and the round trip over
// random records (dump, load, the save's bytes, dump again).
#include "settings/new_settings.h"
#include "settings/path_packing.h"
#include "settings/settings_file.h"
#include "settings/settings_text.h"
#include "settings/typed_path.h"
#include "settings_test_support.h"

#include <random>
#include <string>

namespace {

// One row of the value table. The test feeds text and typed to parse_value for the field named by
// key, compares the result with stored, then formats it again and compares that with written. A
// row whose stored is nullptr expects an error, and its written is not looked at.
struct ValueCase {
    const char* key;
    const char* text;
    // Handed on to parse_value. The same text can pass one way and fail the other: 0x0130 for a
    // color is stored as 30 01 when typed is false and refused when it is true, and so is the
    // alarm number 7.
    bool typed;
    // A bare C string can't tell its length when the value holds zero bytes, so the test works the
    // length out from the field's kind.
    const char* stored;  // the raw value, or nullptr for an error
    const char* written; // how the text form writes it back
};

// Words are stored low byte first, so 0x0130 is 30 01 and -32768 is 00 80. Several rows sit on a
// limit: a path of 63 characters passes and one of 64 fails, and 32768 is one too many for a
// signed word. A page row has one character for each of 48 bits, lowest bit first, so an x at both
// ends gives 01 in the first byte and 80 in the last. In a path, %25 stands for a percent sign and
// %22 for a quote, while %00 is refused.
const ValueCase VALUE_CASES[] = {
    {"colors.menu.normal", "0x1F", false, "\x1F\x00", "0x1F"},
    {"colors.menu.normal", "0x1f  # white on blue", false, "\x1F\x00", "0x1F"},
    {"colors.menu.normal", "white on blue", true, "\x1F\x00", "0x1F"},
    {"colors.menu.normal", "Light Gray on Light Blue", true, "\x97\x00", "0x97"},
    {"colors.menu.normal", "0xFF", false, "\xFF\x00", "0xFF"},
    {"colors.menu.normal", "0xff", true, "\xFF\x00", "0xFF"},
    {"colors.menu.normal", "0x0100", false, "\x00\x01", "0x0100"},
    {"colors.menu.normal", "0x0130", false, "\x30\x01", "0x0130"},
    {"colors.menu.normal", "0x0130", true, nullptr, nullptr},
    {"colors.menu.normal", "white", true, nullptr, nullptr},
    {"colors.menu.normal", "0x12345", false, nullptr, nullptr},
    {"session.verify_quit", "no", true, "\x01", "no"},
    {"session.verify_quit", "yes", true, "\x00", "yes"},
    {"session.caller_ring", "blocked", true, "\x01", "blocked"},
    {"session.caller_ring", "on", true, nullptr, nullptr},
    {"session.other_bits", "0x8008", false, "\x08\x80", "0x8008"},
    {"session.other_bits", "0x0001", false, nullptr, nullptr},
    {"session.poll_period", "-32768", false, "\x00\x80", "-32768"},
    {"session.poll_period", "32768", false, nullptr, nullptr},
    {"session.poll_period", "+5", false, nullptr, nullptr},
    {"session.poll_period", "5x", false, nullptr, nullptr},
    {"files.prm", "\"C:\\OPUS\\BBS.PRM\"", false, "C:\\OPUS\\BBS.PRM", "\"C:\\OPUS\\BBS.PRM\""},
    {"files.prm", "\"  c:\\opus\\bbs.prm \"", true, "C:\\Opus\\Bbs.Prm", "\"C:\\Opus\\Bbs.Prm\""},
    {"files.prm", "\"a%25b%22c%09d%FF\"  # comment", false, "a%b\"c\td\xFF",
     "\"a%25b%22c%09d%FF\""},
    {"files.prm", "\"a\"b\"", false, nullptr, nullptr},
    {"files.prm", "\"a%0\"", false, nullptr, nullptr},
    {"files.prm", "\"a%00\"", false, nullptr, nullptr},
    {"files.prm", "\"caf\xC3\xA9\"", false, nullptr, nullptr},
    {"files.prm", "bare", false, nullptr, nullptr},
    {"files.prm",
     "\""
     "123456789012345678901234567890123456789012345678901234567890123"
     "\"",
     false, "123456789012345678901234567890123456789012345678901234567890123",
     "\"123456789012345678901234567890123456789012345678901234567890123\""},
    {"files.prm",
     "\""
     "1234567890123456789012345678901234567890123456789012345678901234"
     "\"",
     false, nullptr, nullptr},
    {"schedule.monday.page", "x......................................................x", false,
     nullptr, nullptr},
    {"schedule.monday.page", "x..............................................x", false,
     "\x01\x00\x00\x00\x00\x80", "x..............................................x"},
    {"schedule.monday.page", "x..............................................o", false, nullptr,
     nullptr},
    {"schedule.monday.alarm", "Dive", true, "\x03\x00", "dive"},
    {"schedule.monday.alarm", "7", false, "\x07\x00", "7"},
    {"schedule.monday.alarm", "7", true, nullptr, nullptr},
    {"schedule.monday.reserved", "06 00", false, "\x06\x00", "06 00"},
    {"schedule.monday.reserved", "06", false, nullptr, nullptr},
    {"schedule.monday.reserved", "060 0", false, nullptr, nullptr},
    {"reserved.after_paths", "fe", false, "\xFE", "FE"},
};

TEST(TextValues, ReadAndWriteEachKindInTheEditorsWords) {
    for (const ValueCase& c : VALUE_CASES) {
        const Field* field = find_field(c.key);
        // The field is dereferenced below, so a key that isn't found ends the test here rather
        // than crashing it.
        ASSERT_NE(field, nullptr) << c.key;
        // A marker that no row stores: a refused text must leave the caller's value as it was.
        std::string value = "untouched";
        const std::string problem = parse_value(*field, c.text, c.typed, value);
        // Only the presence of a message is checked for a bad value, so its wording can change
        // without touching the table.
        if (!c.stored) {
            EXPECT_FALSE(problem.empty()) << c.key << " = " << c.text;
            EXPECT_EQ(value, "untouched");
            continue;
        }
        // The length has to come from the kind: strlen of "\x1F\x00" would give 1 and lose the
        // high byte, and that of "\x00\x80" would give 0. Paths hold no zero byte, so strlen is
        // right for them alone.
        const std::string stored(c.stored, field->kind == FIELD_PATH     ? std::strlen(c.stored)
                                           : field->kind == FIELD_SWITCH ? 1
                                           : field->kind == FIELD_PLANE  ? 6
                                                                         : size_t(field->width));
        EXPECT_EQ(problem, "") << c.key << " = " << c.text;
        EXPECT_EQ(value, stored) << c.key << " = " << c.text;
        // The written form is the normal one, not an echo of the input: 0x1f with a trailing
        // comment comes back as 0x1F, and "white on blue" does too.
        EXPECT_EQ(format_value(*field, value), c.written) << c.key;
    }
}

TEST(TextValues, ColorsCarryTheirNamesAsAComment) {
    // The low four bits pick the text color and the next four the background: 0x6E is 14 (yellow)
    // on 6 (brown).
    const Field& color = *find_field("colors.menu.normal");
    EXPECT_EQ(value_comment(color, std::string("\x1F\x00", 2)), "white on blue");
    EXPECT_EQ(value_comment(color, std::string("\x6E\x00", 2)), "yellow on brown");
    // The bytes 00 01 are the word 0x0100. Without the explicit length of 2 the string would be
    // empty, as its first byte is zero.
    EXPECT_EQ(value_comment(color, std::string("\x00\x01", 2)), "not a color: above 0xFF");
    EXPECT_EQ(value_comment(*find_field("files.prm"), "x"), "");
}

// A typed path as a string: the editor's tidying, and the string ends where the tidied
// path ends (no blanks or leftovers kept after it).
TEST(TextValues, TypedPathsGetTheLineEditorsTidying) {
    // A letter becomes a capital when no letter stands before it and small otherwise, which is why
    // $SLastus turns into $Slastus. Blanks at the ends go, and the one inside "a b" stays.
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"c:\\opus\\bbs.prm", "C:\\Opus\\Bbs.Prm"},
        {"  tamrk.abt   ", "Tamrk.Abt"},
        {"$SLastus$N.Dat", "$Slastus$N.Dat"},
        {"   ", ""},
        {"", ""},
        {"a b", "A B"},
    };
    for (const auto& c : cases) EXPECT_EQ(tidy_typed_path(c.typed), c.stored) << c.typed;
}

TEST(TextForm, ReportsEachBadLineWithItsNumberAndKey) {
    // Both start empty, and the checks below index them by field, so they rely on read_text to
    // size them.
    FieldValues values;
    std::vector<bool> given;
    const std::vector<TextError> errors = read_text("# tamrk settings, text form 1\n"
                                                    "colors.menu.normal = 0x1F\n"
                                                    "no equals sign\n"
                                                    "colors.menu.nromal = 0x1F\n"
                                                    "session.mouse = maybe\n"
                                                    "colors.menu.normal = 0x20\n"
                                                    "   # an indented comment\n"
                                                    "\n"
                                                    "files.prm = \"x\"\r\n",
                                                    values, given);
    // Reading goes on after a bad line, so one pass reports all four. It must be an ASSERT, since
    // the lines below index the vector.
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0].line, 3);
    // A line without an equals sign has no key to report.
    EXPECT_EQ(errors[0].key, "");
    EXPECT_EQ(errors[1].line, 4);
    EXPECT_EQ(errors[1].key, "colors.menu.nromal");
    EXPECT_EQ(errors[1].message, "unknown key");
    EXPECT_EQ(errors[2].line, 5);
    EXPECT_EQ(errors[2].key, "session.mouse");
    EXPECT_EQ(errors[3].line, 6);
    EXPECT_EQ(errors[3].message, "given twice (first on line 2)");
    const int normal = field_index(*find_field("colors.menu.normal"));
    EXPECT_TRUE(given[size_t(normal)]);
    EXPECT_EQ(values[size_t(normal)], std::string("\x1F\x00", 2));
    // The carriage return that ends this line is not taken for text after the closing quote.
    EXPECT_EQ(values[size_t(field_index(*find_field("files.prm")))], "x");
    // A key whose value was refused does not count as given.
    EXPECT_FALSE(given[size_t(field_index(*find_field("session.mouse")))]);
}

TEST(TextForm, RefusesATextFormOfAnotherVersion) {
    FieldValues values;
    std::vector<bool> given;
    const auto errors =
        read_text("# tamrk settings, text form 2\nsession.mouse = yes\n", values, given);
    // The second line is valid, so the one error comes from the version in the header.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line, 1);
}

TEST(TextForm, ChangedOnlyListsTheKeysThatDifferFromTheDefaults) {
    start_new_settings();
    const FieldValues defaults = read_all_fields();
    FieldValues values = defaults;
    // This must differ from the default of a new record, or write_text would leave the key out.
    values[size_t(field_index(*find_field("session.mouse")))] = std::string(1, '\1');
    // Sets only the last of the four bytes; the line still lists the whole field.
    values[size_t(field_index(*find_field("reserved.92")))][3] = 9;
    const std::string text = write_text(values, &defaults);
    EXPECT_NE(text.find("session.mouse = yes\n"), std::string::npos);
    EXPECT_NE(text.find("reserved.92 = 00 00 00 09"), std::string::npos);
    EXPECT_EQ(text.find("colors."), std::string::npos);
    EXPECT_EQ(text.find("schedule."), std::string::npos);
    // The text holds just the changed keys, so it has to be read over the defaults; the other
    // fields keep what they had.
    FieldValues back = defaults;
    std::vector<bool> given;
    EXPECT_TRUE(read_text(text, back, given).empty());
    EXPECT_EQ(back, values);
}

// The text form pinned down to the byte: a node's dump with a few settings changed, its
// sections, ruler, padding and comments. Read and written again it gives the same bytes,
// and the values are the ones the lines say.
TEST(TextForm, ANodesDumpIsWrittenExactlyAsTheFixture) {
    const Bytes fixture =
        read_bytes(std::string(TAMSETUP_SOURCE_DIR) + "/tests/fixtures/node_dump.txt");
    const std::string text(fixture.begin(), fixture.end());
    // read_bytes returns nothing for a file it can't open, so a missing fixture is caught here.
    ASSERT_FALSE(text.empty());
    start_new_settings();
    FieldValues values = read_all_fields();
    std::vector<bool> given;
    ASSERT_TRUE(read_text(text, values, given).empty());
    EXPECT_EQ(write_text(values), text);
    // Looks a key up without a null check, so use it only with keys that exist.
    const auto value_of = [&](const char* key) {
        return values[size_t(field_index(*find_field(key)))];
    };
    // The first 16 bits are set. The length of 6 keeps the zero bytes in the string.
    EXPECT_EQ(value_of("schedule.monday.page"), std::string("\xFF\xFF\0\0\0\0", 6));
    EXPECT_EQ(value_of("schedule.monday.alarm"), std::string("\x03\0", 2));
    // The quote and the percent sign only survive if they are escaped in the text and turned back
    // on reading.
    EXPECT_EQ(value_of("files.capture"), "C:\\Tamrk\".Cpt%");
    EXPECT_EQ(value_of("colors.chat.label"), std::string("\x8E\0", 2));
    EXPECT_EQ(value_of("session.caller_ring"), std::string(1, '\1'));
}

class RoundTrip : public ::testing::Test {
  protected:
    ScratchDir dir;
    // Built from dir, so it has to be declared after it.
    std::string path = dir.file("tamrk.inf");

    // dump of the loaded file, then load of that text over a new record: the same bytes
    // as the save with no edits, and the same text again.
    void expect_round_trip(const std::string& what) {
        // The image and the text must both be taken before start_new_settings replaces the loaded
        // record.
        const std::vector<uint8_t> saved = settings_save_image();
        const std::string text = write_text(read_all_fields());
        start_new_settings();
        FieldValues values;
        std::vector<bool> given;
        const std::vector<TextError> errors = read_text(text, values, given);
        // The message looks at errors[0], which is safe because it is only built when the check
        // fails. A failed ASSERT leaves this helper, not the test that called it.
        ASSERT_TRUE(errors.empty()) << what << ": line " << errors[0].line << ": " << errors[0].key
                                    << ": " << errors[0].message;
        // The dump has to name every field that has a key, changed or not, and fields without a
        // key must not be marked as given.
        for (int i = 0; i < FIELD_COUNT; ++i)
            EXPECT_EQ(bool(given[size_t(i)]), FIELDS[i].key != nullptr) << what << " " << i;
        store_all_fields(values);
        EXPECT_EQ(settings_save_image(), saved) << what;
        EXPECT_EQ(write_text(read_all_fields()), text) << what;
    }
};

// Random records of every generation, with offsets that mostly point into the string
// area so that the paths carry random bytes.
Bytes random_record(std::mt19937& random) {
    // From 0 to 899 bytes, so empty, cut-off and overlong files all turn up.
    Bytes image(size_t(random() % 900), 0);
    // About one byte in four is zero, which gives the random paths places to end.
    for (uint8_t& byte : image) byte = uint8_t(random() % 4 ? random() : 0);
    // put_word does not check bounds, so an image too short to reach the strings is returned
    // before any word is set.
    if (image.size() < OFF_STRINGS) return image;
    // The third entry ranges over 3021 to 3120, the fourth over 2600 to 3020, and the last is any
    // word at all.
    const uint16_t versions[] = {3032, 3021, uint16_t(3021 + random() % 100),
                                 uint16_t(2600 + random() % 421), uint16_t(random())};
    put_word(image, OFF_VERSION, versions[random() % 5]);
    // Three in four offsets get a value from 0 to 519, which may still lie before the strings or
    // beyond the end of the image; the others keep their random word.
    for (const PathSetting& setting : PATH_SETTINGS)
        if (random() % 4) put_word(image, setting.offset_field, uint16_t(random() % 520));
    return image;
}

TEST_F(RoundTrip, DumpThenLoadWritesWhatTheSaveWouldOverRandomRecords) {
    // A fixed seed makes the same records on each run, so the round number in a failure is enough
    // to find the record again.
    std::mt19937 random(2024);
    for (int round = 0; round < 300; ++round) {
        write_bytes(path, random_record(random));
        ASSERT_TRUE(load_settings_from(path.c_str()));
        expect_round_trip("round " + std::to_string(round));
    }
}

// A file the editor wrote comes back byte for byte.
TEST_F(RoundTrip, AFileTheEditorSavedComesBackByteForByte) {
    std::mt19937 random(99);
    for (int round = 0; round < 100; ++round) {
        write_bytes(path, random_record(random));
        ASSERT_TRUE(load_settings_from(path.c_str()));
        // The random file need not be in the form the editor writes. Saving it first gives the
        // bytes that have to come back.
        ASSERT_EQ(save_settings(), 0);
        const Bytes saved = read_bytes(path);
        // Loaded again so that the text is made from the saved file and not from what the random
        // one left in memory.
        ASSERT_TRUE(load_settings_from(path.c_str()));
        const std::string text = write_text(read_all_fields());
        start_new_settings();
        FieldValues values;
        std::vector<bool> given;
        ASSERT_TRUE(read_text(text, values, given).empty());
        store_all_fields(values);
        const std::vector<uint8_t> image = settings_save_image();
        EXPECT_EQ(Bytes(image.begin(), image.end()), saved) << round;
    }
}

TEST_F(RoundTrip, NewRecordAndTheDefaultFile) {
    // Covers a record that never came from a file; the second half covers the default file loaded
    // from disk.
    start_new_settings();
    expect_round_trip("new record");
    write_bytes(path, default_settings_image());
    ASSERT_TRUE(load_settings_from(path.c_str()));
    expect_round_trip("default file");
}

} // namespace
