// Any bytes as the terminal could send them, keys and replies mixed: taking the replies out
// leaves the other bytes in their order and never more than were given, keeps the mark
// within what is left, and a reply cut off is found inside the bytes. The first byte sets
// the mark (a count of leading bytes held back).
#include "terminal/terminal_replies.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "terminal replies: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::vector<unsigned char> given(data + 1, data + size);
    std::vector<unsigned char> bytes = given;
    size_t mark = data[0] % (given.size() + 1);
    const size_t mark_before = mark;
    const size_t left = remove_terminal_replies(bytes.data(), bytes.size(), &mark);
    check(left <= given.size(), "more bytes than were given");
    check(mark <= mark_before && mark <= left, "the mark beyond what is left");
    // What is left is the given bytes with some taken out, in their order.
    size_t g = 0;
    for (size_t i = 0; i < left; ++i) {
        while (g < given.size() && given[g] != bytes[i]) ++g;
        check(g < given.size(), "a byte that was not given, or out of order");
        ++g;
    }
    check(unfinished_reply_start(bytes.data(), left) <= left, "a cut-off reply past the end");
    check(terminal_replies.cursor_style >= -1, "a cursor style below -1");
    return 0;
}
