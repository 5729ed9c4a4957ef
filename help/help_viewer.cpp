// The help viewer: finding a topic in the help file, fitting its text to a window and
// showing it until a key or a click, and the two boxes for help that is missing. F1 itself
// is caught in menus/ and the editors, which call show_help.
#include "help/help_viewer.h"

#include "help/help_file.h"

#include "ui/window.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

FILE* help_file;
long help_file_bytes = HELP_FILE_LIMIT;
void (*help_signal_check)();

// The viewer's own window: its place and size come from the topic line being shown.
Window help_window = {.left = 0, .top = 0, .height = 0, .kind = KIND_MESSAGE};

namespace {

MenuItem not_loaded_rows[] = {
    {"   ~Help has not been loaded.~  ", ITEM_PLAIN, nullptr, nullptr},
    {" Press any key to continue... ", ITEM_PLAIN, nullptr, nullptr},
};

MenuItem missing_rows[] = {
    {"   ~Help is not available on~   ", ITEM_PLAIN, nullptr, nullptr},
    {"          ~this item.~          ", ITEM_PLAIN, nullptr, nullptr},
    {" Press any key to continue... ", ITEM_PLAIN, nullptr, nullptr},
};

} // namespace

// Width 0 becomes 30, the first row's cells, at the first opening.
Window help_not_loaded_box = {
    .left = 25, .top = 15, .height = 2, .kind = KIND_MESSAGE, .items = not_loaded_rows};
Window help_missing_box = {
    .left = 25, .top = 15, .height = 3, .kind = KIND_MESSAGE, .items = missing_rows};

namespace {
const StartRecords HELP_WINDOWS =
    start_records({&help_window, &help_not_loaded_box, &help_missing_box});
} // namespace

void reset_help_viewer_state() {
    if (help_file) std::fclose(help_file);
    help_file = nullptr;
    help_file_bytes = HELP_FILE_LIMIT;
    help_signal_check = nullptr;
    reset_help_file_state();
    reset_windows(HELP_WINDOWS);
}

namespace {

// Lines of the help file are read with room for 127 characters, line end included.
constexpr int LINE_LIMIT = 127;
// The first word of a topic line, its colon included, is at most this long; a longer one
// is never taken as a name.
constexpr size_t NAME_LIMIT = 39;
constexpr size_t TOPIC_LIMIT = 32;

// The blanks that end a topic line's name, as the formatted input's %s sees them (the
// ASCII ones only, whatever the locale says about bytes above 127).
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// One piece of the help file: a whole line when it fits the line limit, otherwise the
// limit's worth of it. starts_line is false for the later pieces of an over-long line.
struct Piece {
    char text[LINE_LIMIT + 1];
    bool starts_line;
};

// Bytes read between two looks for a termination signal.
constexpr long SIGNAL_CHECK_BYTES = 4096;

// The help file as one search reads it: from its start, at most HELP_FILE_LIMIT bytes.
// at_line_start carries over between pieces so that the rest of an over-long line is
// never mistaken for a line of its own.
struct HelpReader {
    FILE* f;
    long bytes_read = 0;
    long next_check = SIGNAL_CHECK_BYTES;
    bool at_line_start = true;
};

// Reads the next piece; false at the end of the file or of what a search reads. Bytes are
// counted rather than measured with strlen, so a NUL byte inside a line cannot hide where
// the line ends.
bool read_piece(HelpReader& reader, Piece& piece) {
    int count = 0;
    int c = 0;
    while (count < LINE_LIMIT && reader.bytes_read < help_file_bytes &&
           (c = std::getc(reader.f)) != EOF) {
        ++reader.bytes_read;
        piece.text[count++] = char(c);
        if (c == '\n') break;
    }
    if (reader.bytes_read >= reader.next_check) {
        reader.next_check = reader.bytes_read + SIGNAL_CHECK_BYTES;
        if (help_signal_check) help_signal_check();
    }
    if (count == 0) return false;
    piece.text[count] = '\0';
    piece.starts_line = reader.at_line_start;
    reader.at_line_start = piece.text[count - 1] == '\n';
    return true;
}

struct TopicLine {
    bool matches;
    bool complete; // all four integers were read
    long x, y, width, height;
};

// Reads a topic line as "%s %i %i %i %i" and compares its name with the help key: the
// key must begin with the name, letters compared without regard to case.
TopicLine read_topic_line(const char* line, const char* key) {
    TopicLine topic{false, false, 0, 0, 0, 0};
    size_t name_length = 0;
    while (line[name_length] != '\0' && !is_blank(line[name_length])) ++name_length;
    if (name_length > NAME_LIMIT || name_length > std::strlen(key)) return topic;
    for (size_t i = 0; i < name_length; ++i)
        if (ascii_lower(line[i]) != ascii_lower(key[i])) return topic;
    topic.matches = true;
    // %li reads exactly as %i does (sign, 0x hexadecimal, leading-zero octal) and the C
    // library saturates a long rather than wrapping, so no huge number can pass as small.
    topic.complete = std::sscanf(line + name_length, "%li %li %li %li", &topic.x, &topic.y,
                                 &topic.width, &topic.height) == 4;
    return topic;
}

// The help window with its frame and shadow must lie on the screen.
bool fits_screen(const TopicLine& t) {
    if (t.x < 1 || t.y < 1 || t.width < 1 || t.height < 1) return false;
    if (t.x > 78 || t.y > 23 || t.width > 78 || t.height > 23) return false;
    return t.x + t.width <= 78 && t.y + t.height <= 23;
}

// Cuts a text line at its first CR or LF, and at the window's width: a longer line would
// spill over the frame, and those cells are not among the ones the window puts back when
// it closes. A "~" or "&" that would stand last is dropped: that markup takes the
// character after it, and after the last one there is none.
void prepare_text_line(char* text, int16_t width) {
    text[std::strcspn(text, "\r\n")] = '\0';
    int16_t cells = 0;
    for (size_t i = 0; text[i] != '\0'; ++i) {
        if (cells == width) {
            text[i] = '\0';
            break;
        }
        if (text[i] == '~' || text[i] == '&') {
            if (text[i + 1] == '\0') {
                text[i] = '\0';
                break;
            }
            ++i; // the character after the markup is drawn as it is
        }
        ++cells;
    }
}

// Shows the topic's text in the opened help window and waits for a key or a click.
void show_topic_text(HelpReader& reader, int16_t x, int16_t y, int16_t width, int16_t height) {
    Piece piece;
    for (int16_t row = y; row < y + height && read_piece(reader, piece);) {
        if (!piece.starts_line) continue; // the rest of an over-long line takes no row
        if (piece.text[0] == ':') break;
        if (piece.text[0] == ';') continue;
        prepare_text_line(piece.text, width);
        draw_item_text(x, row, width, piece.text, ITEM_PLAIN, nullptr);
        ++row;
    }
    wait_and_swallow();
}

} // namespace

void show_help(const char* topic, int16_t index) {
    if (!topic || !*topic) return;
    show_help_file_note();
    if (!help_file) {
        show_message(&help_not_loaded_box);
        return;
    }
    if (std::strlen(topic) > TOPIC_LIMIT) return;
    char key[48];
    std::snprintf(key, sizeof key, ":%s%02d", topic, int(index));

    std::rewind(help_file);
    HelpReader reader{help_file};
    Piece piece;
    while (read_piece(reader, piece)) {
        if (!piece.starts_line || piece.text[0] != ':') continue;
        TopicLine t = read_topic_line(piece.text, key);
        if (!t.matches) continue;
        if (!t.complete || !fits_screen(t)) break;
        // An open help window keeps the place its saved cells belong to: it is not moved.
        if (help_window.is_open) return;
        help_window.left = int16_t(t.x);
        help_window.top = int16_t(t.y);
        help_window.width = int16_t(t.width);
        help_window.height = int16_t(t.height);
        if (!open_window(&help_window)) return;
        show_topic_text(reader, help_window.left, help_window.top, help_window.width,
                        help_window.height);
        close_window(&help_window);
        return;
    }
    show_message(&help_missing_box);
}
