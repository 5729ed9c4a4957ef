// The help viewer over small help files written for each case: which topic answers a
// request, where its window stands, what its rows show, and how it closes.
#include "help/help_viewer.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "menus/menu_select.h"
#include "settings/working_vars.h"
#include "terminal/key_codes.h"
#include "test_support.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A fresh directory for one fixture's files, made on construction and removed with its contents on
// destruction. It is a member of the test fixture, so it still exists while TearDown runs and goes
// away after it.
struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp writes the final name over the X's in place, so the pattern has to be a writable
        // array and not a pointer to a literal. The pointer it returns refers to this local array,
        // which is why path takes a copy.
        char pattern[] = "/tmp/tamsetup-help-XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made ? made : "";
    }
    ~TempDir() {
        // With an error_code argument, remove_all reports a failed removal there instead of
        // throwing filesystem_error, which would end the program if it left a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// Binary mode and a std::string keep CR, NUL and bytes above 127 exactly as the case gives them.
// The stream closes on return, so the bytes are in the file before open_help_file reads it.
void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A recognisable screen, so that every cell the help touches or leaves shows.
void pattern_screen() {
    // Even bytes hold the character and odd bytes the color. As 26 and 7 share no factor, a pair
    // repeats after 182 cells, so text put back in the wrong place shows up as well as text not
    // put back. Cell 30, for example, holds 'e' (30 % 26 = 4) with color 0x12 (30 % 7 = 2).
    for (int i = 0; i < SCREEN_CELLS; ++i) {
        screen_buffer[i * 2] = uint8_t('a' + i % 26);
        screen_buffer[i * 2 + 1] = uint8_t(0x10 + i % 7);
    }
}

// Copies the characters and colors of the whole screen, so the result stays as it was while the
// program draws on, and two snapshots compare with ==.
std::vector<uint8_t> snapshot() {
    return {screen_buffer, screen_buffer + SCREEN_BYTES};
}

// The outcome of one request, judged by which window is still open when the wait for a key finds
// the script empty; nothing means that show_help returned without waiting.
enum class Shown { nothing, help, not_loaded, missing };

const char* shown_name(Shown s) {
    switch (s) {
    case Shown::nothing:
        return "nothing";
    case Shown::help:
        return "help";
    case Shown::not_loaded:
        return "help_not_loaded_box";
    case Shown::missing:
        return "help_missing_box";
    }
    return "?";
}

// Base of the fixtures below. A test usually loads a file, makes a request and then inspects the
// screen, with the help window or message box still open because the exception that ended the wait
// skipped its closing.
class HelpViewer : public HeadlessTest {
  protected:
    TempDir dir;

    // Writes the file under a fixed name and opens it by its full path, so the search beside the
    // program plays no part. A failed ASSERT here leaves this function but not the calling test,
    // which goes on to its own checks.
    void load(const std::string& bytes) {
        write_file(dir.file("help.hlp"), bytes);
        open_help_file(dir.file("help.hlp").c_str());
        ASSERT_NE(help_file, nullptr);
    }

    // Asks for help with no input scripted. Whatever waits for a key is then left on the
    // screen, and the answer tells what that is.
    Shown request(const char* topic, int16_t index) {
        // With no input scripted, the first wait for a key throws ScriptEnded out of show_help.
        // The is_open flags then still tell what was waiting, and they are looked at on this path
        // alone.
        try {
            show_help(topic, index);
        } catch (const ScriptEnded&) {
            if (help_window.is_open) return Shown::help;
            if (help_missing_box.is_open) return Shown::missing;
            if (help_not_loaded_box.is_open) return Shown::not_loaded;
            ADD_FAILURE() << "waited with no help window open";
        }
        // Reached when show_help returns by itself, as for an empty topic. A help window that was
        // open before the call does not change this answer, which AlreadyOpenHelpWindowIsLeftAlone
        // relies on.
        return Shown::nothing;
    }
};

// ----------------------------------------------------------------------------------------
// Which topic answers, and what its window shows.

struct ViewCase {
    // Becomes the last part of the test's name, so it must be unique in the table and consist of
    // letters, digits and underscores.
    const char* name;
    const char* file; // nullptr: no help file
    // Needed where the file itself holds a NUL, at which a plain C string would end. In
    // nul_inside_a_line the topic line takes 18 bytes, A, NUL, junk and its line end 7, and B with
    // its line end 2: 27 in all.
    size_t file_size; // 0: up to the first NUL
    const char* topic;
    int16_t index;
    Shown shown;
    // Left at 0 in the cases that expect a message box or nothing, where the test returns before
    // comparing them.
    int x, y, width, height;       // the help window, when shown is help
    std::vector<std::string> rows; // its rows' characters, padded with blanks to width
};

// Lets GoogleTest print a failing case by its name; without this operator it would print the bytes
// of the struct. It has to stand in the namespace of ViewCase to be found.
std::ostream& operator<<(std::ostream& out, const ViewCase& c) {
    return out << c.name;
}

// Takes WithParamInterface and not TestWithParam, because HelpViewer already derives from
// ::testing::Test and TestWithParam would bring in that base a second time.
class HelpCases : public HelpViewer, public ::testing::WithParamInterface<ViewCase> {};

// Runs one row of view_cases: loads its file, makes the request over a patterned screen and
// compares the outcome, then the window's place, size and text.
TEST_P(HelpCases, ShowsTheMatchingTopic) {
    const ViewCase& c = GetParam();
    // A case without a file loads nothing and so counts on no help file being open when the test
    // starts.
    if (c.file) load(c.file_size ? std::string(c.file, c.file_size) : std::string(c.file));
    pattern_screen();
    auto before = snapshot();

    Shown shown = request(c.topic, c.index);
    ASSERT_EQ(shown, c.shown) << shown_name(shown) << " instead of " << shown_name(c.shown);

    if (shown == Shown::nothing) {
        EXPECT_EQ(snapshot(), before) << "nothing may be drawn";
        EXPECT_FALSE(help_window.is_open);
    }
    // The message boxes need no more here; their text is compared in NotLoadedBoxText and
    // MissingBoxText.
    if (shown != Shown::help) return;
    EXPECT_EQ(help_window.left, c.x);
    EXPECT_EQ(help_window.top, c.y);
    EXPECT_EQ(help_window.width, c.width);
    EXPECT_EQ(help_window.height, c.height);
    // Must be an ASSERT, since the loop below indexes rows up to the expected height.
    ASSERT_EQ(int(c.rows.size()), c.height);
    for (int i = 0; i < c.height; ++i) {
        std::string want = c.rows[i];
        // The wanted text is padded to the window's width, so characters left over from the
        // pattern after a short line make the comparison fail.
        want.resize(size_t(c.width), ' ');
        EXPECT_EQ(screen_text(c.x, c.y + i, c.width), want) << "row " << i;
    }
    // The frame stands right around the rows: the text never reaches the frame.
    EXPECT_EQ(cell_char(c.x - 1, c.y - 1), 218);
    // The text takes columns x to x + width - 1, so the far corner of the frame is at x + width
    // and y + height. A window of 5 5 20 1 has it in column 25, row 6.
    EXPECT_EQ(cell_char(c.x + c.width, c.y + c.height), 217);
}

const std::string long_piece(127, 'x');

// A window as large as the screen allows: text on its first and last rows.
const std::string largest_window_file =
    ":options 1 1 77 22\nTOP\n" + std::string(20, '\n') + "BOTTOM\n";
// Builds the 22 rows that match largest_window_file: TOP, 20 empty rows for its 20 bare line ends,
// and BOTTOM. The window reaches the limits exactly, with 1 + 77 = 78 and 1 + 22 = 23;
// past_right_edge and past_bottom_edge go one further and expect the missing box.
std::vector<std::string> make_largest_window_rows() {
    std::vector<std::string> rows(22);
    rows.front() = "TOP";
    rows.back() = "BOTTOM";
    return rows;
}
// Has to stand before view_cases: objects of one source file are initialized in the order they are
// written, and the table copies these rows and keeps a pointer into largest_window_file.
const std::vector<std::string> largest_window_rows = make_largest_window_rows();

// The key is a colon, the topic and the index in at least two digits, and the first name in the
// file that begins the key answers. Item 10 gives :options10, which :options0 does not begin,
// while :options1 answers item 12 before :options12 is reached. A matching topic with a faulty
// line expects the missing box, even when a good one follows, as in missing_height. In
// huge_numbers_do_not_wrap the sizes are 2^32 + 20 and 2^32 + 1, which would pass as 20 and 1 if
// cut to 32 bits.
const ViewCase view_cases[] = {
    {"no_file", nullptr, 0, "options", 3, Shown::not_loaded, 0, 0, 0, 0, {}},
    {"no_file_empty_topic", nullptr, 0, "", 3, Shown::nothing, 0, 0, 0, 0, {}},
    {"no_file_null_topic", nullptr, 0, nullptr, 3, Shown::nothing, 0, 0, 0, 0, {}},
    {"empty_topic", ":\nT\n", 0, "", 0, Shown::nothing, 0, 0, 0, 0, {}},
    {"topic_of_33_characters",
     ":\nT\n",
     0,
     "abcdefghijklmnopqrstuvwxyzabcdefg",
     0,
     Shown::nothing,
     0,
     0,
     0,
     0,
     {}},
    {"topic_of_32_characters",
     ": 5 5 10 1\nT\n",
     0,
     "abcdefghijklmnopqrstuvwxyzabcdef",
     0,
     Shown::help,
     5,
     5,
     10,
     1,
     {"T"}},
    {"topic_not_in_file",
     ":tmcolors00 5 5 10 1\nT\n",
     0,
     "options",
     3,
     Shown::missing,
     0,
     0,
     0,
     0,
     {}},
    {"prefix_before_specific",
     ":options 5 5 20 1\nGENERAL\n:options03 6 6 20 1\nSPECIFIC\n",
     0,
     "options",
     3,
     Shown::help,
     5,
     5,
     20,
     1,
     {"GENERAL"}},
    {"specific_before_prefix",
     ":options03 6 6 20 1\nSPECIFIC\n:options 5 5 20 1\nGENERAL\n",
     0,
     "options",
     3,
     Shown::help,
     6,
     6,
     20,
     1,
     {"SPECIFIC"}},
    {"specific_leaves_other_items_to_prefix",
     ":options03 6 6 20 1\nSPECIFIC\n:options 5 5 20 1\nGENERAL\n",
     0,
     "options",
     4,
     Shown::help,
     5,
     5,
     20,
     1,
     {"GENERAL"}},
    {"ten_items_share_a_name",
     ":options0 5 5 20 1\nFIRST TEN\n",
     0,
     "options",
     9,
     Shown::help,
     5,
     5,
     20,
     1,
     {"FIRST TEN"}},
    {"ten_items_name_misses_item_10",
     ":options0 5 5 20 1\nFIRST TEN\n",
     0,
     "options",
     10,
     Shown::missing,
     0,
     0,
     0,
     0,
     {}},
    {"names_ignore_case",
     ":OPTIONS03 5 5 20 1\nUPPER\n",
     0,
     "options",
     3,
     Shown::help,
     5,
     5,
     20,
     1,
     {"UPPER"}},
    {"topics_ignore_case",
     ":options03 5 5 20 1\nLOWER\n",
     0,
     "OpTiOnS",
     3,
     Shown::help,
     5,
     5,
     20,
     1,
     {"LOWER"}},
    {"longer_name_never_matches",
     ":options030 5 5 20 1\nLONGER\n",
     0,
     "options",
     3,
     Shown::missing,
     0,
     0,
     0,
     0,
     {}},
    {"colon_alone_matches_all",
     ":tmcolors 4 4 9 1\nNO\n: 5 5 20 1\nANY\n",
     0,
     "ring_times",
     0,
     Shown::help,
     5,
     5,
     20,
     1,
     {"ANY"}},
    {"name_ends_at_a_tab",
     ":options03\t5\t5\t20\t1\nTAB\n",
     0,
     "options",
     3,
     Shown::help,
     5,
     5,
     20,
     1,
     {"TAB"}},
    {"color_picker_asks_for_item_0",
     ":colors01 4 4 20 1\nWRONG\n:colors00 5 5 20 1\nRIGHT\n",
     0,
     "colors",
     0,
     Shown::help,
     5,
     5,
     20,
     1,
     {"RIGHT"}},
    {"ring_editor_asks_for_item_0",
     ":ring_times1 4 4 20 1\nWRONG\n:ring_times00 5 5 20 1\nRIGHT\n",
     0,
     "ring_times",
     0,
     Shown::help,
     5,
     5,
     20,
     1,
     {"RIGHT"}},
    {"two_digit_index",
     ":options1 4 4 20 1\nTEN TO 19\n:options12 5 5 20 1\nTWELVE\n",
     0,
     "options",
     12,
     Shown::help,
     4,
     4,
     20,
     1,
     {"TEN TO 19"}},
    {"comment_takes_no_row",
     ":options 5 5 20 3\nL1\n; a comment\nL2\nL3\nL4\n",
     0,
     "options",
     0,
     Shown::help,
     5,
     5,
     20,
     3,
     {"L1", "L2", "L3"}},
    {"comments_before_topic",
     "; first\n;:options 1 1 1 1\n:options 5 5 20 1\nT\n",
     0,
     "options",
     0,
     Shown::help,
     5,
     5,
     20,
     1,
     {"T"}},
    {"text_before_first_topic_ignored",
     "stray text\n:options 5 5 20 1\nT\n",
     0,
     "options",
     0,
     Shown::help,
     5,
     5,
     20,
     1,
     {"T"}},
    {"empty_line_is_empty_row",
     ":options 5 5 20 3\nA\n\nB\n",
     0,
     "options",
     0,
     Shown::help,
     5,
     5,
     20,
     3,
     {"A", "", "B"}},
    {"next_topic_ends_text",
     ":options 5 5 20 3\nA\n:other 1 1 1 1\nB\n",
     0,
     "options",
     0,
     Shown::help,
     5,
     5,
     20,
     3,
     {"A", "", ""}},
    {"end_of_file_ends_text",
     ":options 5 5 20 3\nA",
     0,
     "options",
     0,
     Shown::help,
     5,
     5,
     20,
     3,
     {"A", "", ""}},
    {"crlf_line_ends",
     ":options 5 5 20 2\r\nL1\r\nL2\r\n",
     0,
     "options",
     0,
     Shown::help,
     5,
     5,
     20,
     2,
     {"L1", "L2"}},
    {"cut_at_lone_cr",
     ":options 5 5 20 2\nL1\rhidden\nL2\n",
     0,
     "options",
     0,
     Shown::help,
     5,
     5,
     20,
     2,
     {"L1", "L2"}},
    {"octal_010_is_8",
     ":options 010 010 010 3\nA\nB\nC\n",
     0,
     "options",
     0,
     Shown::help,
     8,
     8,
     8,
     3,
     {"A", "B", "C"}},
    {"signed_numbers",
     ":options +5 +5 +20 +1\nA\n",
     0,
     "options",
     0,
     Shown::help,
     5,
     5,
     20,
     1,
     {"A"}},
    {"hexadecimal_place",
     ":options 0x0a +5 0X14 1\nA\n",
     0,
     "options",
     0,
     Shown::help,
     10,
     5,
     20,
     1,
     {"A"}},
    // 08 reads as 0 and then 8: the row becomes 0 and every later number shifts.
    {"08_is_not_eight", ":options 5 08 20 3\nA\n", 0, "options", 0, Shown::missing, 0, 0, 0, 0, {}},
    {"missing_height",
     ":options03 5 5 20\nX\n:options 5 5 20 1\nY\n",
     0,
     "options",
     3,
     Shown::missing,
     0,
     0,
     0,
     0,
     {}},
    {"no_integers", ":options03\nX\n", 0, "options", 3, Shown::missing, 0, 0, 0, 0, {}},
    {"not_a_number",
     ":options03 5 five 20 1\nX\n",
     0,
     "options",
     3,
     Shown::missing,
     0,
     0,
     0,
     0,
     {}},
    {"column_0", ":options 0 5 20 1\nX\n", 0, "options", 0, Shown::missing, 0, 0, 0, 0, {}},
    {"row_0", ":options 5 0 20 1\nX\n", 0, "options", 0, Shown::missing, 0, 0, 0, 0, {}},
    {"past_right_edge", ":options 2 5 77 1\nX\n", 0, "options", 0, Shown::missing, 0, 0, 0, 0, {}},
    {"past_bottom_edge",
     ":options 5 2 20 22\nX\n",
     0,
     "options",
     0,
     Shown::missing,
     0,
     0,
     0,
     0,
     {}},
    {"width_0", ":options 5 5 0 1\nX\n", 0, "options", 0, Shown::missing, 0, 0, 0, 0, {}},
    {"negative_width", ":options 5 5 -3 1\nX\n", 0, "options", 0, Shown::missing, 0, 0, 0, 0, {}},
    {"height_0", ":options 5 5 20 0\nX\n", 0, "options", 0, Shown::missing, 0, 0, 0, 0, {}},
    {"huge_numbers_do_not_wrap",
     ":options 5 5 4294967316 4294967297\nX\n",
     0,
     "options",
     0,
     Shown::missing,
     0,
     0,
     0,
     0,
     {}},
    {"largest_window", largest_window_file.c_str(), 0, "options", 0, Shown::help, 1, 1, 77, 22,
     largest_window_rows},
    {"trailing_tilde_dropped",
     ":options 5 5 10 1\nab~\n",
     0,
     "options",
     0,
     Shown::help,
     5,
     5,
     10,
     1,
     {"ab"}},
    {"trailing_ampersand_dropped",
     ":options 5 5 10 1\nab&\n",
     0,
     "options",
     0,
     Shown::help,
     5,
     5,
     10,
     1,
     {"ab"}},
    {"doubled_tilde_is_a_tilde",
     ":options 5 5 10 1\na~~\n",
     0,
     "options",
     0,
     Shown::help,
     5,
     5,
     10,
     1,
     {"a~"}},
    {"markup_takes_no_cell",
     ":options 5 5 10 1\n~Hi~ &there\n",
     0,
     "options",
     0,
     Shown::help,
     5,
     5,
     10,
     1,
     {"Hi there"}},
    {"nul_inside_a_line",
     ":options 5 5 10 2\nA\0junk\nB\n",
     27,
     "options",
     0,
     Shown::help,
     5,
     5,
     10,
     2,
     {"A", "B"}},
};

// Makes one test for each row of the table, named after the case, such as
// Topics/HelpCases.ShowsTheMatchingTopic/no_file, so a single case can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Topics, HelpCases, ::testing::ValuesIn(view_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ----------------------------------------------------------------------------------------
// Long lines and long names.

TEST_F(HelpViewer, RestOfALongLineIsNotATopicLine) {
    // The 128th character of this line is a colon: read in pieces, that piece must not
    // pass for a topic line of its own.
    load(long_piece + ":options 1 1 10 1\nWRONG\n:options 5 5 20 1\nRIGHT\n");
    // Both topics would match the key, so the window's column tells which line was taken: 1 for
    // the tail of the long line, 5 for the real topic line.
    ASSERT_EQ(request("options", 0), Shown::help);
    EXPECT_EQ(help_window.left, 5);
    EXPECT_EQ(screen_text(5, 5, 5), "RIGHT");
}

TEST_F(HelpViewer, LongTextLineTakesOneRow) {
    // The rest of the long line neither takes a row nor, starting with a colon, ends the
    // topic's text.
    load(":options 1 5 77 3\nFIRST" + std::string(200, '-') + ":more 1 1 1 1\nSECOND\nTHIRD\n");
    // The first text line has 5 + 200 + 13 = 218 characters, more than one piece of 127. If its
    // second piece took a row, SECOND would move down to row 7 and THIRD would no longer fit in
    // the three rows.
    ASSERT_EQ(request("options", 0), Shown::help);
    EXPECT_EQ(screen_text(1, 5, 6), "FIRST-");
    EXPECT_EQ(screen_text(1, 6, 6), "SECOND");
    EXPECT_EQ(screen_text(1, 7, 5), "THIRD");
}

TEST_F(HelpViewer, LineWiderThanTheWindowStopsAtTheFrame) {
    // Both text lines are 16 characters long for a width of 10. In the second, the tildes must not
    // count toward the width: its first ten characters include two tildes and would show just
    // eight digits.
    load(":options 5 5 10 2\n0123456789ABCDEF\n~01234~56789~AB~\n");
    pattern_screen();
    auto before = snapshot();
    ASSERT_EQ(request("options", 0), Shown::help);
    EXPECT_EQ(screen_text(5, 5, 10), "0123456789");
    EXPECT_EQ(screen_text(5, 6, 10), "0123456789");
    // Column 15 is 5 + 10, the first one after the text, where an eleventh character would land.
    EXPECT_EQ(cell_char(15, 5), 179) << "the frame";
    EXPECT_EQ(cell_char(15, 6), 179);
    // The request left the window open, so the test closes it itself. Comparing the whole screen
    // also reveals text written outside the area that closing restores.
    close_window(&help_window);
    EXPECT_EQ(snapshot(), before) << "closing puts every cell back";
}

TEST_F(HelpViewer, LineEndSplitByTheLimitGivesNoEmptyRow) {
    // 126 characters, CR and LF: the limit falls between CR and LF.
    load(":options 1 5 77 2\n" + std::string(126, 'y') + "\r\nNEXT\n");
    // The first 127 characters end with the CR, which leaves the LF to be read next. Taken for a
    // line of its own, it would fill row 6 with an empty row and push NEXT out of the two-row
    // window.
    ASSERT_EQ(request("options", 0), Shown::help);
    EXPECT_EQ(screen_text(1, 6, 4), "NEXT");
}

TEST_F(HelpViewer, NameOfThirtyNineCharactersMatches) {
    // The longest key: a topic of 32 characters and the index -32768.
    std::string topic(32, 'q');
    // The key's length is 1 for the colon, 32 for the topic and 6 for -32768, which makes 39.
    load(":" + topic + "-32768 5 5 20 1\nLONGEST\n");
    ASSERT_EQ(request(topic.c_str(), -32768), Shown::help);
    EXPECT_EQ(screen_text(5, 5, 7), "LONGEST");
}

TEST_F(HelpViewer, NameBeyondThirtyNineCharactersNeverMatches) {
    // Cut to 39 characters this name would equal the key.
    std::string topic(32, 'q');
    // This name has 43 characters, and its first 39 are the whole key. It must be refused for its
    // length and not be cut and then compared.
    load(":" + topic + "-32768zzzz 5 5 20 1\nTOO LONG\n");
    EXPECT_EQ(request(topic.c_str(), -32768), Shown::missing);
}

// ----------------------------------------------------------------------------------------
// Colors, the message boxes, closing.

TEST_F(HelpViewer, TildesSwitchTheHighlight) {
    // Six characters fill four cells: a in column 5, the first tilde turns the highlight on for b
    // and c in columns 6 and 7, and the second turns it off for d in column 8.
    load(":options 5 5 10 1\na~bc~d\n");
    ASSERT_EQ(request("options", 0), Shown::help);
    EXPECT_EQ(screen_text(5, 5, 4), "abcd");
    // A cell's color is a single byte, so the color variables are compared by their low byte.
    EXPECT_EQ(cell_attr(5, 5), normal_color & 0xFF);
    EXPECT_EQ(cell_attr(6, 5), highlight_color & 0xFF);
    EXPECT_EQ(cell_attr(7, 5), highlight_color & 0xFF);
    EXPECT_EQ(cell_attr(8, 5), normal_color & 0xFF);
    // The inside beyond the text is the window's blank fill.
    EXPECT_EQ(cell_char(9, 5), ' ');
    EXPECT_EQ(cell_attr(9, 5), border_color & 0xFF);
}

TEST_F(HelpViewer, EveryLineStartsInNormalColor) {
    // The tilde of the first row has no partner, so the highlight is still on where that row ends
    // and must not carry over to the next.
    load(":options 5 5 10 2\n~open\nnext\n");
    ASSERT_EQ(request("options", 0), Shown::help);
    EXPECT_EQ(cell_attr(5, 5), highlight_color & 0xFF);
    EXPECT_EQ(cell_attr(5, 6), normal_color & 0xFF);
}

TEST_F(HelpViewer, NotLoadedBoxText) {
    ASSERT_EQ(request("options", 0), Shown::not_loaded);
    EXPECT_EQ(help_not_loaded_box.width, 30);
    EXPECT_EQ(screen_text(25, 15, 30), "   Help has not been loaded.  ");
    EXPECT_EQ(screen_text(25, 16, 30), " Press any key to continue... ");
    // Column 28 is the H of Help: the box's text starts in column 25 with three blanks.
    EXPECT_EQ(cell_attr(28, 15), highlight_color & 0xFF);
}

TEST_F(HelpViewer, MissingBoxText) {
    // A file is open but holds no topic for the key, which is what sets this box apart from the
    // one for a file that is not loaded.
    load(":other 5 5 10 1\nX\n");
    ASSERT_EQ(request("options", 0), Shown::missing);
    EXPECT_EQ(help_missing_box.width, 30);
    EXPECT_EQ(screen_text(25, 15, 30), "   Help is not available on   ");
    EXPECT_EQ(screen_text(25, 16, 30), "          this item.          ");
    EXPECT_EQ(screen_text(25, 17, 30), " Press any key to continue... ");
}

TEST_F(HelpViewer, AlreadyOpenHelpWindowIsLeftAlone) {
    load(":options 5 5 20 1\nT\n");
    // The place differs from the topic's 5 5 20 1, so the checks below show whether the request
    // wrote the topic's numbers into a window that is already open. The fields have to be set
    // before open_window draws from them.
    help_window.left = 40;
    help_window.top = 10;
    help_window.width = 5;
    help_window.height = 2;
    ASSERT_EQ(open_window(&help_window), 1);
    auto before = snapshot();
    EXPECT_EQ(request("options", 0), Shown::nothing);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(help_window.left, 40);
    EXPECT_EQ(help_window.top, 10);
    close_window(&help_window);
}

TEST_F(HelpViewer, EachRequestReadsFromTheStart) {
    load(":options00 5 5 20 1\nZERO\n:options03 6 6 20 1\nTHREE\n");
    // Esc closes the first help, so show_help returns normally and needs no catch. That search has
    // read past the topic for item 0, which the second request can find only by starting again
    // from the top of the file.
    term.key(KEY_CODE_ESC);
    show_help("options", 3);
    ASSERT_FALSE(help_window.is_open);
    ASSERT_EQ(request("options", 0), Shown::help);
    EXPECT_EQ(screen_text(5, 5, 4), "ZERO");
}

struct CloseCase {
    const char* name;
    // When false, no file is loaded and the same input has to close the not-loaded box.
    bool has_file;
    int how; // 0 a key, 1 a left click, 2 a right click, 3 F1
};

class HelpCloses : public HelpViewer, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(HelpCloses, OnAnyKeyOrClickAndPutsTheScreenBack) {
    const CloseCase& c = GetParam();
    if (c.has_file) load(":options 5 5 20 2\nSome help\n");
    // The mouse is set up before the pattern and the snapshot, so the comparison at the end covers
    // what show_help does and nothing from this step.
    mouse_active = -1;
    mouse_call(0);
    pattern_screen();
    auto before = snapshot();
    switch (c.how) {
    case 0:
        term.key(ascii_key_code('x'));
        break;
    case 1:
        term.click(10, 10, 0);
        // The window's text stands in rows 5 and 6 and its shadow ends in row 8, so a click in row
        // 10 falls outside it and still has to close it.
        break;
    case 2:
        term.click(10, 10, 1);
        break;
    case 3:
        term.key(KEY_CODE_F1);
        break;
    }
    term.key(ascii_key_code('z')); // must still be waiting afterwards
    // Called without a catch: the scripted input must be enough to close the window, and a wait
    // for more would end the test with ScriptEnded as a failure.
    show_help("options", 0);
    EXPECT_FALSE(help_window.is_open);
    EXPECT_FALSE(help_missing_box.is_open);
    EXPECT_FALSE(help_not_loaded_box.is_open);
    EXPECT_EQ(snapshot(), before);
    // The closing key was taken; the next one was not.
    EXPECT_EQ(read_key(0), int16_t(ascii_key_code('z')));
}

INSTANTIATE_TEST_SUITE_P(
    Closing, HelpCloses,
    ::testing::Values(CloseCase{"help_key", true, 0}, CloseCase{"help_left_click", true, 1},
                      CloseCase{"help_right_click", true, 2}, CloseCase{"help_f1", true, 3},
                      CloseCase{"not_loaded_key", false, 0}, CloseCase{"not_loaded_f1", false, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// F1 in a menu asks for help on the row under the bar; F1 again only closes the help,
// and the menu goes on.
MenuItem test_rows[] = {
    {" &First  ", ITEM_PLAIN, nullptr, nullptr},
    {" &Second ", ITEM_PLAIN, nullptr, nullptr},
};
// The bar starts on the second row, index 1, so F1 asks for the key :testhelp01. Column 30 keeps
// the menu clear of the help window, which with its shadow takes columns 4 to 26.
Window test_menu = {30, 8,       0,       2,         1,          0,      KIND_MENU,
                    0,  nullptr, nullptr, test_rows, "testhelp", nullptr};

TEST_F(HelpViewer, F1InHelpOnlyClosesIt) {
    // The specific topic has to come first, because :testhelp also begins the key and would answer
    // if it were met earlier.
    load(":testhelp01 5 5 20 1\nSECOND ROW HELP\n:testhelp 5 5 20 1\nWRONG ROW\n");
    ASSERT_EQ(open_window(&test_menu), 1);
    auto menu_screen = snapshot();
    term.key(KEY_CODE_F1); // help on the second row
    term.key(KEY_CODE_F1); // closes it
    try {
        // The first F1 opens the help and the second closes it; the menu then waits again, finds
        // the script empty and throws. If the second F1 had opened another help, help_window would
        // still be open afterwards.
        select_item(&test_menu);
        FAIL() << "the menu returned";
    } catch (const ScriptEnded&) {
    }
    EXPECT_FALSE(help_window.is_open);
    // The cells under the help, frame and shadow included, are as the menu left them.
    for (int row = 4; row <= 7; ++row)
        for (int col = 4; col <= 26; ++col) {
            // Each cell takes two bytes, the character and then its color. For a window of 5 5 20
            // 1 the frame covers columns 4 to 25 and rows 4 to 6, and the shadow adds column 26
            // and row 7.
            size_t at = size_t(row * SCREEN_COLS + col) * 2;
            EXPECT_EQ(screen_buffer[at], menu_screen[at]) << col << "," << row;
            EXPECT_EQ(screen_buffer[at + 1], menu_screen[at + 1]) << col << "," << row;
        }
    EXPECT_EQ(test_menu.current, 1);

    // A third F1 opens the help again: the menu, not the help, took it.
    term.key(KEY_CODE_F1);
    // This time the script ends while the help is waiting, so the exception leaves the help window
    // open for the checks that follow.
    try {
        select_item(&test_menu);
    } catch (const ScriptEnded&) {
    }
    EXPECT_TRUE(help_window.is_open);
    EXPECT_EQ(screen_text(5, 5, 15), "SECOND ROW HELP");
}

// ----------------------------------------------------------------------------------------
// Where the help file is looked for.

// A help file beside the test program, removed again at the end.
struct BesideProgram {
    // The process number keeps test programs that run at the same time from one directory from
    // overwriting or removing each other's file.
    std::string name = "help-search-" + std::to_string(getpid()) + ".hlp";
    std::string path;
    explicit BesideProgram(const std::string& bytes) {
        // On Linux, /proc/self/exe links to the running program's file, which gives its directory
        // whatever the current directory is. The tests depend on this, as HelpFileSearch changes
        // the current directory.
        path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
        write_file(path, bytes);
    }
    ~BesideProgram() { std::remove(path.c_str()); }
};

// Tells which file was opened by its first line, or gives a word in parentheses when there is no
// file or no line. It moves the read position of help_file.
std::string first_line_of_help_file() {
    char line[128] = {};
    if (!help_file) return "(none)";
    std::rewind(help_file);
    if (!std::fgets(line, sizeof line, help_file)) return "(empty)";
    // strcspn gives the index of the line end, or of the closing NUL when there is none, so the
    // write stays inside the array in both cases.
    line[std::strcspn(line, "\n")] = '\0';
    return line;
}

// Runs each test with the empty temporary directory as the current one, so a bare file name finds
// there just what the test has put in it.
class HelpFileSearch : public HelpViewer {
  protected:
    // Taken while the fixture is constructed, before SetUp changes the directory.
    std::filesystem::path old_cwd = std::filesystem::current_path();
    void SetUp() override {
        HelpViewer::SetUp();
        std::filesystem::current_path(dir.path);
    }
    void TearDown() override {
        // Goes back before the fixture's members are destroyed, since dir removes its directory
        // then. Otherwise the process would be left in a directory that no longer exists, and the
        // next call for the current path would fail.
        std::filesystem::current_path(old_cwd);
        HelpViewer::TearDown();
    }
};

TEST_F(HelpFileSearch, CurrentDirectoryFirst) {
    // Both places hold a file of the same name, and the differing first lines show which one was
    // taken.
    BesideProgram beside("; beside\n");
    write_file(dir.file(beside.name), "; here\n");
    open_help_file(beside.name.c_str());
    EXPECT_EQ(first_line_of_help_file(), "; here");
}

TEST_F(HelpFileSearch, BesideTheProgramWhenNotHere) {
    BesideProgram beside("; beside\n");
    open_help_file(beside.name.c_str());
    EXPECT_EQ(first_line_of_help_file(), "; beside");
}

TEST_F(HelpFileSearch, DirectoryOfThatNameIsPassedOver) {
    BesideProgram beside("; beside\n");
    // The name exists in the current directory but is no file to read, so the search has to go on
    // to the program's directory instead of stopping here.
    std::filesystem::create_directory(dir.file(beside.name));
    open_help_file(beside.name.c_str());
    EXPECT_EQ(first_line_of_help_file(), "; beside");
}

TEST_F(HelpFileSearch, NameWithDirectoryIsLookedForThereOnly) {
    BesideProgram beside("; beside\n");
    // The slash makes this a name with a directory. The current directory has no such file, and
    // the one beside the program must not stand in for it.
    open_help_file(("./" + beside.name).c_str());
    EXPECT_EQ(help_file, nullptr);
}

TEST_F(HelpFileSearch, NowhereMeansNotLoaded) {
    open_help_file("no-such-help-file.hlp");
    EXPECT_EQ(help_file, nullptr);
    EXPECT_EQ(request("options", 0), Shown::not_loaded);
}

TEST_F(HelpFileSearch, OpenedAsBytes) {
    // The blank after \xB0 also ends the escape: without it the c of cp437 would be read as one
    // more hexadecimal digit. Both bytes must reach the screen cells unchanged, without any
    // conversion of characters.
    write_file(dir.file("bytes.hlp"), ":options 5 5 20 1\r\n\xFE\xB0 cp437\r\n");
    open_help_file("bytes.hlp");
    ASSERT_EQ(request("options", 0), Shown::help);
    EXPECT_EQ(cell_char(5, 5), 0xFE);
    EXPECT_EQ(cell_char(6, 5), 0xB0);
}

} // namespace
