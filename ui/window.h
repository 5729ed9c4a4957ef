// Windows and their item rows: the records every pop-up is made of, the item-text markup
// (~ highlight switch, & hot key, * field cells), and opening and closing windows.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

struct Window;

constexpr int16_t ITEM_PLAIN = 0;
constexpr int16_t ITEM_ACTION = 1;
constexpr int16_t ITEM_STRING = 2;
constexpr int16_t ITEM_NUMBER = 3;
constexpr int16_t ITEM_SEPARATOR = 7;
constexpr int16_t ITEM_EXIT = -1;

constexpr int16_t KIND_MESSAGE = 1;
constexpr int16_t KIND_MENU = 2;
constexpr int16_t KIND_PICK = 3;

// The attribute of every window's shadow: dark grey on black.
constexpr int16_t SHADOW_ATTR = 8;

using ItemAction = int16_t (*)(Window*);
using DrawHook = int16_t (*)(Window*);

struct MenuItem {
    const char* text;
    int16_t type;
    void* data; // submenu Window*, string buffer char*, or int16_t*
    ItemAction action;
};

// A record names its place, its rows and its kind; the fields the program changes while it
// runs (the row under the bar, the choice, the open state, the cells kept underneath)
// start at their defaults, as do the optional hooks and texts.
struct Window {
    int16_t left;
    int16_t top;
    int16_t width = 0; // 0: the cells of row 0's text, computed at the first opening
    int16_t height;
    int16_t current = 0;
    int16_t chosen = 0;
    int16_t kind;
    int16_t is_open = 0;
    DrawHook draw_hook = nullptr;
    uint8_t* saved_cells = nullptr;
    MenuItem* items = nullptr;
    const char* help_topic = nullptr;
    const char* const* descriptions = nullptr;
};

// The windows a file owns, each with its record as the program started. Taken when the
// program starts (the records are constant), so that reset_windows can put them back: the
// cells an open window kept are freed, every field is as at start-up.
using StartRecords = std::vector<std::pair<Window*, Window>>;
StartRecords start_records(std::initializer_list<Window*> windows);
void reset_windows(const StartRecords& records);

void draw_item_text(int16_t x, int16_t y, int16_t width, const char* text, int16_t type,
                    const void* data);
// A plain row's text from a cell on, and the rest of width cells blank in the normal
// color: the cells of blanking the width and drawing the text over it, each written once.
void draw_text_line(int16_t x, int16_t y, int16_t width, const char* text);
void recolor_item(int16_t x, int16_t y, const char* text);
void draw_items(Window* w);
int16_t open_window(Window* w);
void close_window(Window* w);
// Formats into a 512-character buffer (a longer result is cut) and writes it with
// put_string; returns the number of characters written.
int16_t print_at(int16_t x, int16_t y, int16_t attr, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Draws w's frame and rows again. The cells of its last whole redraw are copied back
// instead while nothing they were drawn from has changed: the same cells either way.
int16_t redraw_window(Window* w);
// The frame and rows drawn, always.
void draw_window_whole(Window* w);
// How many redraws copied kept cells back, for the tests that the copy is taken.
extern long window_redraws_copied;

// Waits for one key or click; a key is read so that it reaches nothing underneath.
void wait_and_swallow();
// Asks for the left and right press counts and drops them.
void discard_presses();
// A message window: opens w, drops presses made before it showed, runs its draw hook,
// waits for a key or a click and swallows it, closes w.
void show_message(Window* w);

// A consistency check kept by open_window and close_window: the open windows, newest last,
// and a count of closes of a window that was not the newest open one. Windows are opened
// and closed in nested order, so out_of_order_closes stays 0; tests and the fuzz target
// watch it. Beyond WINDOW_STACK_SIZE windows only depth is kept.
constexpr int WINDOW_STACK_SIZE = 16;
struct WindowStack {
    Window* windows[WINDOW_STACK_SIZE];
    int depth;
    int out_of_order_closes;
};
extern WindowStack window_stack;
// Back to no open window and no out-of-order close, as at start-up.
void reset_window_state();

// A row is selectable when its text begins with a space.
bool item_selectable(const MenuItem& item);
// The field of an item text: the cell offset from the row's first cell at which the first
// '*' is drawn, and the number of '*' in the run that starts there. False when the text
// has no '*'.
bool find_item_field(const char* text, int16_t* offset, int16_t* length);
// The number of cells a text takes once its markup characters are left out.
int16_t item_text_cells(const char* text);
