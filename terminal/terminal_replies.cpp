// Taking the terminal's replies out of what it sends, before the bytes become keys.
#include "terminal/terminal_replies.h"

#include <cstring>

TerminalReplies terminal_replies;

namespace {

constexpr unsigned char ESC = 27;
// Longer replies than this are none of the program's: the bytes are left to the decoder.
constexpr size_t LONGEST_REPLY = 256;

enum class Shape { none, complete, unfinished };

struct Found {
    Shape shape = Shape::none;
    size_t end = 0; // one past its last byte, for a complete reply
};

bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// A cursor position report at bytes[i] (the Esc): CSI, a number, ';', a number, R. One
// cut off counts from its first digit (the start of a key's sequence cut off there, such
// as ESC [ 1 5 of F5, then waits as long for its rest).
Found position_report_at(const unsigned char* bytes, size_t i, size_t length) {
    size_t j = i + 2;
    for (int field = 0; field < 2; ++field) {
        const size_t digits_start = j;
        while (j < length && is_digit(bytes[j]) && j - digits_start < 5) ++j;
        if (j == length)
            return {field == 1 || j > digits_start ? Shape::unfinished : Shape::none, 0};
        if (j == digits_start) return {};
        if (field == 0) {
            if (bytes[j] != ';') return {};
            ++j;
            if (j == length) return {Shape::unfinished, 0};
        }
    }
    if (bytes[j] != 'R') return {};
    return {Shape::complete, j + 1};
}

// A device control string at bytes[i] (the Esc): ESC P, printable bytes, ESC \. One cut off
// counts from ESC P on.
Found control_string_at(const unsigned char* bytes, size_t i, size_t length) {
    size_t j = i + 2;
    if (j == length) return {Shape::unfinished, 0};
    for (; j < length && j - i < LONGEST_REPLY; ++j) {
        const unsigned char c = bytes[j];
        if (c == ESC) {
            if (j + 1 == length) return {Shape::unfinished, 0};
            if (bytes[j + 1] == '\\') return {Shape::complete, j + 2};
            return {}; // broken off by another sequence
        }
        if (c < 0x20 || c > 0x7E) return {};
    }
    return {j == length ? Shape::unfinished : Shape::none, 0};
}

Found reply_at(const unsigned char* bytes, size_t i, size_t length) {
    if (bytes[i] != ESC || i + 1 >= length) return {};
    if (bytes[i + 1] == '[') return position_report_at(bytes, i, length);
    if (bytes[i + 1] == 'P') return control_string_at(bytes, i, length);
    return {};
}

int number_at(const unsigned char* bytes, size_t& j, size_t end) {
    int n = 0;
    while (j < end && is_digit(bytes[j]) && n < 10000) n = n * 10 + (bytes[j++] - '0');
    return n;
}

// What a complete reply says: the cursor's place, or (a status report of the cursor's
// style: DCS 1 $ r Ps SP q ST, with 0 in place of 1 from older terminals) its style.
void note_reply(const unsigned char* bytes, size_t i, size_t end) {
    if (bytes[i + 1] == '[') {
        size_t j = i + 2;
        const int row = number_at(bytes, j, end);
        ++j; // the ';'
        const int col = number_at(bytes, j, end);
        terminal_replies.report_row = row;
        terminal_replies.report_col = col;
        ++terminal_replies.reports;
        return;
    }
    const size_t body = i + 2, body_end = end - 2;
    if (body_end - body < 6 || (bytes[body] != '0' && bytes[body] != '1') ||
        bytes[body + 1] != '$' || bytes[body + 2] != 'r')
        return;
    size_t j = body + 3;
    if (!is_digit(bytes[j])) return;
    const int style = number_at(bytes, j, body_end);
    if (j + 2 == body_end && bytes[j] == ' ' && bytes[j + 1] == 'q')
        terminal_replies.cursor_style = style;
}

} // namespace

size_t remove_terminal_replies(unsigned char* bytes, size_t length, size_t* mark) {
    size_t i = 0;
    while (i < length) {
        const Found found = reply_at(bytes, i, length);
        if (found.shape != Shape::complete) {
            ++i;
            continue;
        }
        note_reply(bytes, i, found.end);
        const size_t removed = found.end - i;
        std::memmove(bytes + i, bytes + found.end, length - found.end);
        length -= removed;
        if (mark && *mark > i) *mark -= *mark - i < removed ? *mark - i : removed;
    }
    return length;
}

size_t unfinished_reply_start(const unsigned char* bytes, size_t length) {
    const size_t from = length > LONGEST_REPLY ? length - LONGEST_REPLY : 0;
    for (size_t i = from; i < length; ++i)
        if (reply_at(bytes, i, length).shape == Shape::unfinished) return i;
    return length;
}
