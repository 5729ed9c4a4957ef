// One change in each setting editor, through the real program in a terminal, saved with
// "Quit and save" and read back from the settings file's bytes.
#include "e2e/pty_session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int RECORD_SIZE = 843;

uint16_t word_at(const std::vector<uint8_t>& bytes, int offset) {
    return uint16_t(bytes[offset] | bytes[offset + 1] << 8);
}

void put_word(std::vector<uint8_t>& bytes, int offset, uint16_t value) {
    bytes[offset] = uint8_t(value & 0xFF);
    bytes[offset + 1] = uint8_t(value >> 8);
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A current-version settings file with known colors, session switches with bits that no
// item edits, and a full ring schedule whose reserved words tell the days apart.
std::vector<uint8_t> starting_file() {
    std::vector<uint8_t> bytes(RECORD_SIZE, 0);
    put_word(bytes, 0, 3032);
    for (int offset = 2; offset <= 26; offset += 2) put_word(bytes, offset, 0x07);
    put_word(bytes, 4, 0x1F);     // border_color: the last column of row 1
    put_word(bytes, 22, 0x30);    // label_color
    put_word(bytes, 130, 0xFF88); // session_flags: only bits no item edits
    for (int day = 0; day < 7; ++day) {
        const int base = 132 + 16 * day;
        for (int i = 0; i < 12; ++i) bytes[base + i] = 0xFF;
        put_word(bytes, base + 12, uint16_t(0x0600 + day));
        put_word(bytes, base + 14, 1);
    }
    put_word(bytes, 244, 5);
    return bytes;
}

class EditorsEndToEnd : public ::testing::Test {
  protected:
    TempDir dir;
    std::string path = dir.file("tamrk.inf");

    // Sends keys and waits until the program has drawn the answer.
    static void step(PtySession& s, const char* keys) {
        s.send(keys);
        ASSERT_TRUE(s.wait_quiet()) << s.dump();
    }
};

TEST_F(EditorsEndToEnd, OneChangeInEachEditorReachesTheFile) {
    write_file(path, starting_file());
    PtyOptions options;
    options.cwd = dir.path();
    PtySession s(tamsetup_binary(), {"tamrk.inf"}, options);
    ASSERT_TRUE(s.wait_for_text("Quit and save")) << s.dump();
    ASSERT_TRUE(s.wait_quiet()) << s.dump();

    // Menu colors, Border character: Right from column 15 wraps to column 0 of its row.
    step(s, "m");
    ASSERT_TRUE(s.screen_contains("Border character")) << s.dump();
    step(s, "b");
    ASSERT_TRUE(s.screen_contains("Test menu")) << s.dump();
    step(s, keys::right);
    step(s, keys::enter);
    ASSERT_FALSE(s.screen_contains("Test menu")) << s.dump();
    step(s, keys::esc);
    ASSERT_FALSE(s.screen_contains("Border character")) << s.dump();

    // Chat colors, Label text: one row down.
    step(s, "c");
    ASSERT_TRUE(s.screen_contains("Label text")) << s.dump();
    step(s, "l");
    ASSERT_TRUE(s.screen_contains("MTASKER")) << s.dump();
    step(s, keys::down);
    step(s, keys::enter);
    step(s, keys::esc);
    ASSERT_FALSE(s.screen_contains("Label text")) << s.dump();

    // Session control: Time adjust to auto, which also sets Update user.
    step(s, "s");
    ASSERT_TRUE(s.screen_contains("Time adjust : manual")) << s.dump();
    step(s, "t");
    ASSERT_TRUE(s.screen_contains("Time adjust : auto")) << s.dump();
    ASSERT_TRUE(s.screen_contains("Update user : auto")) << s.dump();
    step(s, keys::esc);
    ASSERT_FALSE(s.screen_contains("Time adjust")) << s.dump();

    // Ring schedule: clear Monday, store with Enter.
    step(s, "r");
    ASSERT_TRUE(s.screen_contains("Sunday from 12:00 am to 12:30 am")) << s.dump();
    step(s, keys::down);
    ASSERT_TRUE(s.screen_contains("Monday from 12:00 am to 12:30 am")) << s.dump();
    step(s, "c");
    step(s, keys::enter);
    ASSERT_FALSE(s.screen_contains("Wednesday")) << s.dump();

    s.send("q");
    ASSERT_TRUE(s.wait_exit()) << s.dump();
    EXPECT_EQ(s.exit_code(), 0);

    const std::vector<uint8_t> saved = read_file(path);
    ASSERT_GE(saved.size(), 331u);
    EXPECT_EQ(word_at(saved, 0), 3032);
    EXPECT_EQ(word_at(saved, 4), 0x10);     // border_color
    EXPECT_EQ(word_at(saved, 22), 0x40);    // label_color
    EXPECT_EQ(word_at(saved, 8), 0x07);     // normal_color untouched
    EXPECT_EQ(word_at(saved, 26), 0x07);    // mtasker_color untouched
    EXPECT_EQ(word_at(saved, 130), 0xFF8B); // the two switches on, the other bits kept
    for (int day = 0; day < 7; ++day) {
        const int base = 132 + 16 * day;
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(saved[base + i], day == 1 ? 0x00 : 0xFF) << "day " << day << " byte " << i;
        EXPECT_EQ(word_at(saved, base + 12), 0x0600 + day);
        EXPECT_EQ(word_at(saved, base + 14), 1);
    }
}

// With the mouse switched on in the file, a right click cancels the color picker and the
// ring schedule editor, and a left click on the grid chooses nothing.
TEST_F(EditorsEndToEnd, RightClickCancelsThePickerAndTheScheduleEditor) {
    std::vector<uint8_t> start = starting_file();
    put_word(start, 130, 0x0020); // Mouse used
    write_file(path, start);
    PtyOptions options;
    options.cwd = dir.path();
    PtySession s(tamsetup_binary(), {"tamrk.inf"}, options);
    ASSERT_TRUE(s.wait_for_text("Quit and save")) << s.dump();
    ASSERT_TRUE(s.wait_quiet()) << s.dump();
    ASSERT_TRUE(s.mouse_reporting()) << s.dump();

    step(s, "m");
    step(s, "b");
    ASSERT_TRUE(s.screen_contains("Test menu")) << s.dump();
    step(s, keys::up);
    s.click(60, 10, 0);
    ASSERT_TRUE(s.wait_quiet()) << s.dump();
    ASSERT_TRUE(s.screen_contains("Test menu")) << s.dump();
    s.click(60, 10, 2);
    ASSERT_TRUE(s.wait_quiet()) << s.dump();
    ASSERT_FALSE(s.screen_contains("Test menu")) << s.dump();
    step(s, keys::esc);

    step(s, "r");
    ASSERT_TRUE(s.screen_contains("Sunday from 12:00 am to 12:30 am")) << s.dump();
    step(s, "c");
    s.click(40, 12, 2);
    ASSERT_TRUE(s.wait_quiet()) << s.dump();
    ASSERT_FALSE(s.screen_contains("Wednesday")) << s.dump();

    s.send("q");
    ASSERT_TRUE(s.wait_exit()) << s.dump();
    const std::vector<uint8_t> saved = read_file(path);
    ASSERT_GE(saved.size(), 331u);
    EXPECT_EQ(word_at(saved, 4), 0x1F); // border_color as loaded
    for (int i = 132; i < 244; ++i) EXPECT_EQ(saved[i], start[i]) << "byte " << i;
}

} // namespace
