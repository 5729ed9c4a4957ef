// The help file that ships with the program: every help key the program can ask for finds
// its topic, each topic's window fits the screen and leaves the item it explains in view,
// and each text line keeps the file's rules.
#include "editors/editor_windows.h"
#include "help/help_viewer.h"
#include "shell/menu_tree.h"
#include "test_support.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string shipped_path = std::string(TAMSETUP_SOURCE_DIR) + "/help/tamsetup.hlp";

struct Topic {
    std::string name;
    int line_number;
    bool complete;
    long x, y, width, height;
    std::vector<std::string> text; // its text lines, comments left out, line ends cut
};

struct HelpFile {
    std::vector<std::string> lines; // as in the file, line ends included
    std::vector<Topic> topics;
};

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads the file with its own simple rules, independent of the viewer.
HelpFile read_shipped_file() {
    HelpFile file;
    std::ifstream in(shipped_path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find('\n', start);
        end = end == std::string::npos ? bytes.size() : end + 1;
        file.lines.push_back(bytes.substr(start, end - start));
        start = end;
    }
    for (size_t i = 0; i < file.lines.size(); ++i) {
        std::string line = file.lines[i];
        line = line.substr(0, line.find_first_of("\r\n"));
        if (!line.empty() && line[0] == ';') continue;
        if (!line.empty() && line[0] == ':') {
            Topic t{};
            size_t name_end = 0;
            while (name_end < line.size() && !is_blank(line[name_end])) ++name_end;
            t.name = line.substr(0, name_end);
            t.line_number = int(i + 1);
            const char* p = line.c_str() + name_end;
            long* fields[] = {&t.x, &t.y, &t.width, &t.height};
            t.complete = true;
            for (long* field : fields) {
                char* after = nullptr;
                *field = std::strtol(p, &after, 0);
                if (after == p) t.complete = false;
                p = after;
            }
            file.topics.push_back(t);
            continue;
        }
        if (!file.topics.empty()) file.topics.back().text.push_back(line);
    }
    return file;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// The first topic whose name begins the key, letters compared without regard to case.
const Topic* topic_for(const HelpFile& file, const std::string& key) {
    for (const Topic& t : file.topics)
        if (t.name.size() <= key.size() && lower(key).compare(0, t.name.size(), lower(t.name)) == 0)
            return &t;
    return nullptr;
}

// The characters a text line shows once its markup is left out.
std::string shown_text(const std::string& line) {
    std::string shown;
    for (size_t i = 0; i < line.size(); ++i) {
        if ((line[i] == '~' || line[i] == '&') && i + 1 < line.size()) ++i;
        shown += line[i];
    }
    return shown;
}

// What F1 can ask for, and the cells of the screen that its help must leave in view: the
// row under the select bar, or the part of an editor that the help explains.
struct HelpKeys {
    const char* topic;
    std::vector<int> indices;
    int keep_col, keep_row, keep_width; // the first item's row
    int row_step;                       // 1: the item's own row; 0: a fixed area
    int keep_height;
};

const HelpKeys help_keys[] = {
    {"options", {0, 1, 2, 3, 4, 6, 7, 9}, 30, 7, 19, 1, 1},   // main menu
    {"tmcolors", {0, 1, 2, 4, 5}, 29, 6, 21, 1, 1},           // Menu colors
    {"tpcolors", {0, 1, 3, 4, 5}, 31, 6, 21, 1, 1},           // Chat colors
    {"user_misc", {0, 1, 2, 3, 4, 5, 7, 8}, 28, 6, 22, 1, 1}, // Session control
    {"tamrk_files", {0, 1, 2, 3, 5, 6, 7, 8, 9}, 3, 8, 74, 1, 1},
    {"alarms", {0, 1, 2, 3}, 57, 11, 8, 0, 4}, // the whole alarm list
    {"colors", {0}, 56, 6, 16, 0, 16},         // the color grid
    {"ring_times", {0}, 6, 10, 68, 0, 7},      // the seven days of the ring schedule
};

std::string key_of(const char* topic, int index) {
    char key[48];
    std::snprintf(key, sizeof key, ":%s%02d", topic, index);
    return key;
}

TEST(ShippedHelpFile, EveryLineFitsTheLineBuffer) {
    HelpFile file = read_shipped_file();
    ASSERT_FALSE(file.lines.empty()) << shipped_path;
    for (size_t i = 0; i < file.lines.size(); ++i)
        EXPECT_LE(file.lines[i].size(), 127u) << "line " << i + 1;
    EXPECT_EQ(file.lines.back().back(), '\n') << "the last line ends";
}

TEST(ShippedHelpFile, EveryTopicFitsTheScreenAndKeepsTheRules) {
    HelpFile file = read_shipped_file();
    ASSERT_FALSE(file.topics.empty());
    for (const Topic& t : file.topics) {
        SCOPED_TRACE(t.name + " on line " + std::to_string(t.line_number));
        EXPECT_LE(t.name.size(), 39u);
        ASSERT_TRUE(t.complete) << "four integers";
        EXPECT_GE(t.x, 1);
        EXPECT_GE(t.y, 1);
        EXPECT_GE(t.width, 1);
        EXPECT_GE(t.height, 1);
        EXPECT_LE(t.x + t.width, 78);
        EXPECT_LE(t.y + t.height, 23);
        // Exactly as many text lines as rows: none is lost, and no row is left over.
        EXPECT_EQ(long(t.text.size()), t.height);
        for (const std::string& line : t.text) {
            SCOPED_TRACE("\"" + line + "\"");
            // Inside the window's margins: a blank at the left and one before the right
            // frame, as in every window.
            const std::string shown = shown_text(line);
            EXPECT_LE(long(shown.size()), t.width - 1) << "fits the width";
            if (!shown.empty()) {
                EXPECT_EQ(shown[0], ' ') << "starts with the margin";
            }
            if (!line.empty()) {
                char last = line.back();
                EXPECT_TRUE(last != '~' && last != '&' && last != '*') << "ends in markup";
            }
            size_t tildes = 0;
            for (size_t i = 0; i < line.size(); ++i) {
                unsigned char c = line[i];
                EXPECT_TRUE(c >= 32 && c != 127) << "control character at " << i;
                if (c == '~') ++tildes;
            }
            EXPECT_EQ(tildes % 2, 0u) << "tildes in pairs";
        }
    }
}

// The clock redraws row 1, columns 39 to 77, once a minute whatever stands there; a help
// window whose frame or shadow reached those cells would have its text written over.
TEST(ShippedHelpFile, NoTopicReachesTheClock) {
    constexpr int clock_row = 1, clock_first_col = 39, clock_last_col = 77;
    HelpFile file = read_shipped_file();
    for (const Topic& t : file.topics) {
        SCOPED_TRACE(t.name + " on line " + std::to_string(t.line_number));
        // Frame: columns x - 1 to x + width, rows y - 1 to y + height; shadow one further
        // right and one further down.
        const bool rows_meet = t.y - 1 <= clock_row && clock_row <= t.y + t.height + 1;
        const bool cols_meet = t.x - 1 <= clock_last_col && clock_first_col <= t.x + t.width + 1;
        EXPECT_FALSE(rows_meet && cols_meet);
    }
}

TEST(ShippedHelpFile, EveryHelpKeyHasItsOwnTopic) {
    HelpFile file = read_shipped_file();
    for (const HelpKeys& keys : help_keys)
        for (int index : keys.indices) {
            std::string key = key_of(keys.topic, index);
            const Topic* t = topic_for(file, key);
            ASSERT_NE(t, nullptr) << key;
            EXPECT_EQ(lower(t->name), key) << "answered by a general topic";
        }
}

// The keys above are the ones the menus can ask for: every row the select bar can reach,
// in every menu that select_item runs, with the menu's own help topic.
TEST(ShippedHelpFile, KeysAreThoseOfTheMenus) {
    Window* const menus[] = {&main_menu,    &menu_colors_menu, &chat_colors_menu,
                             &session_menu, &files_menu,       &alarm_pick};
    for (size_t m = 0; m < std::size(menus); ++m) {
        const Window& w = *menus[m];
        const HelpKeys& keys = help_keys[m];
        ASSERT_NE(w.help_topic, nullptr);
        EXPECT_STREQ(w.help_topic, keys.topic);
        std::vector<int> reachable;
        for (int i = 0; i < w.height; ++i)
            if (item_selectable(w.items[i])) reachable.push_back(i);
        EXPECT_EQ(reachable, keys.indices) << keys.topic;
        int width = w.width ? w.width : item_text_cells(w.items[0].text);
        EXPECT_EQ(keys.keep_col, w.left) << keys.topic;
        EXPECT_EQ(keys.keep_width, width) << keys.topic;
        EXPECT_EQ(keys.keep_row, w.top) << keys.topic;
    }
    EXPECT_EQ(help_keys[6].keep_col, color_grid.left);
    EXPECT_EQ(help_keys[6].keep_row, color_grid.top);
    EXPECT_EQ(help_keys[6].keep_height, color_grid.height);
    EXPECT_EQ(help_keys[7].keep_col, ring_window.left);
    EXPECT_EQ(help_keys[7].keep_row, ring_window.top + 4); // Sunday's row
    EXPECT_EQ(help_keys[7].keep_width, item_text_cells(ring_window.items[0].text));
}

class ShippedHelp : public HeadlessTest {};

// Every key, through the viewer itself: the window stands where its topic says, shows its
// text, touches nothing beyond its frame and shadow, and leaves the item in view.
TEST_F(ShippedHelp, EveryKeyShowsItsTopicInPlace) {
    HelpFile file = read_shipped_file();
    open_help_file(shipped_path.c_str());
    ASSERT_NE(help_file, nullptr);
    for (const HelpKeys& keys : help_keys)
        for (int index : keys.indices) {
            std::string key = key_of(keys.topic, index);
            SCOPED_TRACE(key);
            const Topic* t = topic_for(file, key);
            ASSERT_NE(t, nullptr);
            for (int i = 0; i < SCREEN_BYTES; ++i) screen_buffer[i] = uint8_t(i % 13 + 1);
            std::vector<uint8_t> before(screen_buffer, screen_buffer + SCREEN_BYTES);
            try {
                show_help(keys.topic, int16_t(index));
                ADD_FAILURE() << "the help did not wait";
                continue;
            } catch (const ScriptEnded&) {
            }
            ASSERT_TRUE(help_window.is_open);
            int x = help_window.left, y = help_window.top;
            int w = help_window.width, h = help_window.height;
            EXPECT_EQ(x, t->x);
            EXPECT_EQ(y, t->y);
            EXPECT_EQ(w, t->width);
            EXPECT_EQ(h, t->height);
            for (int row = 0; row < h; ++row) {
                std::string want =
                    row < int(t->text.size()) ? shown_text(t->text[size_t(row)]) : "";
                want.resize(size_t(w), ' ');
                EXPECT_EQ(screen_text(x, y + row, w), want);
            }
            // Outside the frame (x - 1 to x + w, y - 1 to y + h) and the shadow (column
            // x + w + 1 and row y + h + 1) nothing changed.
            for (int row = 0; row < SCREEN_ROWS; ++row)
                for (int col = 0; col < SCREEN_COLS; ++col) {
                    bool frame = col >= x - 1 && col <= x + w && row >= y - 1 && row <= y + h;
                    bool shadow = (col == x + w + 1 && row >= y && row <= y + h) ||
                                  (row == y + h + 1 && col >= x + 1 && col <= x + w + 1);
                    if (frame || shadow) continue;
                    size_t at = size_t(row * SCREEN_COLS + col) * 2;
                    ASSERT_EQ(screen_buffer[at], before[at]) << col << "," << row;
                    ASSERT_EQ(screen_buffer[at + 1], before[at + 1]) << col << "," << row;
                }
            // What the help explains stays in view.
            int keep_row = keys.keep_row + keys.row_step * index;
            for (int row = keep_row; row < keep_row + keys.keep_height; ++row)
                for (int col = keys.keep_col; col < keys.keep_col + keys.keep_width; ++col) {
                    size_t at = size_t(row * SCREEN_COLS + col) * 2;
                    ASSERT_EQ(screen_buffer[at], before[at]) << "covers " << col << "," << row;
                    ASSERT_EQ(screen_buffer[at + 1], before[at + 1])
                        << "shades " << col << "," << row;
                }
            close_window(&help_window);
        }
}

} // namespace
