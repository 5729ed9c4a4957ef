// The terminal's answers to the program's questions: a cursor position report
// (CSI row ; col R) and a device control string (DCS ... ST, the answer to a status
// request). They come on the same line as the keys, at any time (late, or cut across two
// reads), and are never keys: they are taken out of the bytes read before any key is
// named, and what they say is kept here.
#pragma once
#include <cstddef>

struct TerminalReplies {
    int reports = 0;    // cursor position reports taken so far
    int report_row = 0; // the last one's row and column, 1-based
    int report_col = 0;
    int cursor_style = -1; // the cursor style (DECSCUSR number) the terminal reported
};
extern TerminalReplies terminal_replies;

// Takes every complete reply out of bytes[0, length), noting what it says, and answers
// the length left. *mark counts bytes from the start; it is lowered by the bytes taken
// out before it.
size_t remove_terminal_replies(unsigned char* bytes, size_t length, size_t* mark);
// Where a reply begins in bytes[0, length) whose rest has not come yet (a device control
// string without its terminator, from ESC P on; a position report without its final R,
// from its first digit on); length when there is none. From there the bytes wait for
// their rest, longer than a key would, and are dropped when it never comes (a lone ESC P
// then goes as the key it also is, Alt with P).
size_t unfinished_reply_start(const unsigned char* bytes, size_t length);
