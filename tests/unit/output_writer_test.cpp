// The output writer on a real terminal description in a pseudo-terminal: a frame that changes
// nothing writes nothing and walks no row, and one that changes cells walks their rows
// alone and sends them.
#include "terminal/ncurses_parts.h"
#include "writer_pty.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>

#include <clocale>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <string>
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
