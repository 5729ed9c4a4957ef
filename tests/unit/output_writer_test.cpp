// The output writer on a real terminal description in a pseudo-terminal: a frame that changes
// nothing writes nothing and walks no row, and one that changes cells walks their rows
// alone and sends them.
#include "terminal/ncurses_parts.h"
#include "writer_pty.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

class Writer : public ::testing::Test {
  protected:
    const char* term = "xterm-256color";
    WriterPty pty;
    int& master = pty.master;
    int& slave = pty.slave;
    FILE* in = nullptr;
    FILE* out = nullptr;
    TERMINAL* description = nullptr;
    uint8_t cells[SCREEN_BYTES];

    void SetUp() override {
        open_writer_pty(pty);
        in = fdopen(dup(slave), "r");
        out = fdopen(dup(slave), "w");
        int status = 0;
        ASSERT_EQ(setupterm(term, slave, &status), OK);
        description = cur_term;
        choose_size_source();
        output_start(ColorMode::ansi16);
        for (int i = 0; i < SCREEN_CELLS; ++i) {
            cells[i * 2] = uint8_t('a' + i % 26);
            cells[i * 2 + 1] = uint8_t(i / 7 % 3 ? 0x1F : 0x70);
        }
    }
    void TearDown() override {
        if (description) del_curterm(description);
        if (in) fclose(in);
        if (out) fclose(out);
        close_writer_pty(pty);
    }

    // What reached the terminal since the last call.
    std::string written() { return written_to(pty); }

    void present() { output_present(cells, 3, 4, CursorShape::normal); }
};

TEST_F(Writer, AFrameWithNoChangeWritesNothingAndWalksNoRow) {
    present();
    EXPECT_GT(written().size(), size_t(SCREEN_CELLS));
    const long walked = output_rows_walked;
    present();
    present();
    EXPECT_EQ(written(), "");
    EXPECT_EQ(output_rows_walked, walked);
}

// The text of the bytes, the control sequences taken out: CSI ... final byte, a device
// control string (ESC P ... ESC \\), a character set's designation (ESC ( and its letter)
// and ESC with one more.
std::string text_of(const std::string& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\x1b' || i + 1 == bytes.size()) {
            text += bytes[i];
            continue;
        }
        const char kind = bytes[++i];
        if (kind == '[') {
            while (++i < bytes.size() && (uint8_t(bytes[i]) < 0x40 || uint8_t(bytes[i]) > 0x7e)) {
            }
        } else if (kind == 'P') {
            i = std::min(bytes.find("\x1b\\", i), bytes.size() - 1) + 1;
        } else if (kind == '(' || kind == ')') {
            ++i;
        }
    }
    return text;
}

// Where two texts first differ (npos: nowhere), to say so without printing either: the
// terminal under test is standard output.
size_t first_difference(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return i;
    return a.size() == b.size() ? std::string::npos : n;
}

// A screen of a new look at every cell and characters of three bytes takes more room than
// the writer first makes: it still goes out whole, every cell in order.
TEST_F(Writer, AScreenLargerThanTheFirstRoomArrivesWhole) {
    std::string expected;
    for (int i = 0; i < SCREEN_CELLS; ++i) {
        cells[i * 2] = uint8_t(0xB0 + i % 3); // shades: three bytes each in UTF-8
        cells[i * 2 + 1] = uint8_t(i % 2 ? 0x1F : 0x4E);
        expected += i % 3 == 0 ? "\u2591" : i % 3 == 1 ? "\u2592" : "\u2593";
    }
    // Read meanwhile: the bytes are more than the pseudo-terminal holds.
    const auto present_all = [&] {
        std::string got;
        std::atomic<bool> sent{false};
        std::thread reader([&] {
            while (!sent) got += written();
            got += written();
        });
        output_present(cells, -1, -1, CursorShape::normal);
        sent = true;
        reader.join();
        return got;
    };
    const std::string first = present_all();
    EXPECT_GT(first.size(), size_t(16384)); // more than the writer's first room
    EXPECT_EQ(first_difference(text_of(first), expected), std::string::npos);
    // And again at the buffer's new size, after the terminal was forgotten.
    output_invalidate();
    EXPECT_EQ(first_difference(text_of(present_all()), expected), std::string::npos);
}

// Each row's change is found, at either end of the row, and only its row is walked.
TEST_F(Writer, AChangeWalksItsRowAloneAndIsSent) {
    present();
    written();
    for (int row = 0; row < SCREEN_ROWS; ++row)
        for (int col : {0, SCREEN_COLS / 2, SCREEN_COLS - 2}) {
            const long walked = output_rows_walked;
            cells[(row * SCREEN_COLS + col) * 2] = '#';
            present();
            EXPECT_EQ(output_rows_walked, walked + 1) << col << "," << row;
            EXPECT_NE(written().find('#'), std::string::npos) << col << "," << row;
            cells[(row * SCREEN_COLS + col) * 2] = '=';
            present();
            EXPECT_NE(written().find('='), std::string::npos) << col << "," << row;
        }
}

// An attribute changed alone is a change too.
TEST_F(Writer, AColorChangeAloneIsSent) {
    present();
    written();
    const long walked = output_rows_walked;
    cells[(12 * SCREEN_COLS + 79) * 2 + 1] = 0x4E;
    present();
    EXPECT_EQ(output_rows_walked, walked + 1);
    const std::string bytes = written();
    EXPECT_NE(bytes.find("\033["), std::string::npos);
    // The cell's character again, in its new colors.
    EXPECT_NE(bytes.find(char(cells[(12 * SCREEN_COLS + 79) * 2])), std::string::npos);
}

// A lone unchanged cell between two changes in their look is sent again with them when
// UTF-8 sends it as one byte, fewer than the move over it; a line-drawing character,
// three bytes, is moved over.
TEST_F(Writer, ALoneCellBetweenChangesIsSentAgainWhenThatIsShorter) {
    auto cell = [this](int col) -> uint8_t* { return cells + (6 * SCREEN_COLS + col) * 2; };
    for (int col = 9; col <= 24; ++col) {
        cell(col)[0] = 'k';
        cell(col)[1] = 0x1F;
    }
    cell(21)[0] = 0xC4; // a line
    present();
    written();
    cell(10)[0] = 'X';
    cell(12)[0] = 'Y';
    cell(20)[0] = 'V';
    cell(22)[0] = 'W';
    present();
    const std::string bytes = written();
    EXPECT_NE(bytes.find("XkY"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("V\033[CW"), std::string::npos) << bytes;
}

// A terminal that scrolls when its bottom-right cell is written (am without xenl): that
// cell is never sent, the one before it always is.
class WriterOnATerminalThatScrolls : public Writer {
  protected:
    WriterOnATerminalThatScrolls() { term = "ansi"; }
    uint8_t& bottom_right(int back = 0) { return cells[(SCREEN_CELLS - 1 - back) * 2]; }
};

TEST_F(WriterOnATerminalThatScrolls, TheBottomRightCellIsNeverWritten) {
    bottom_right() = '#';
    bottom_right(1) = '%';
    present();
    std::string bytes = written();
    EXPECT_NE(bytes.find('%'), std::string::npos);
    EXPECT_EQ(bytes.find('#'), std::string::npos);
    bottom_right() = '$';
    present();
    EXPECT_EQ(written().find('$'), std::string::npos);
    bottom_right(1) = '&';
    bottom_right() = '!';
    present();
    bytes = written();
    EXPECT_NE(bytes.find('&'), std::string::npos);
    EXPECT_EQ(bytes.find('!'), std::string::npos);
}

} // namespace
